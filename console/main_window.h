#pragma once

#include "commands/command_list.h"
#include "commands/recall.h"
#include "console/received_pane.h"
#include "console/secondary_windows.h"
#include "line/serial_line.h"
#include "monitoring/laser_knowledge.h"
#include "placement/geometry.h"
#include "send_cycle/port_lister.h"
#include "send_cycle/received_save.h"
#include "send_cycle/send_cycle.h"
#include "serial_link/port_selection.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class CommandGroup;
class DebugTimingBox;
class DisplayModeBox;
class PortGroup;
class SidePanes;

// What the console needs from outside its window.
struct ConsoleServices {
    SerialLine* line = nullptr; // outlives the window
    // Asks the operator for the log file's path and hands it to `chosen`, at once or later; an
    // empty path means cancelled.
    std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)> ask_log_path;
    // The same for the Monitor window's CSV log, with a dialog that opens in `folder`.
    std::function<void(QWidget* parent, const QString& folder,
                       std::function<void(const QString&)> chosen)>
        ask_reading_log_path;
    // Puts on the application's theme before the controls are made: a style sheet put on later
    // restyles every control made before it.
    std::function<void()> apply_theme;
    // Lets a Send leave out its port listing while the system's ports have not changed.
    PortsMark ports_mark;
};

// The console's one main window. It owns the application state and composes the controls;
// its handlers keep the names the console's behaviour is known by. What the operator does
// goes to the send cycle as actions in order, and the window shows what the cycle, the port
// lister and the save tell; the window itself never waits.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(bool dpi_aware, ConsoleServices services);
    ~MainWindow() override;

    // Received pane
    void display_output(DisplayMode mode, const QString& text);
    void clear_received();
    void save_file();

    // Commands
    // The Send: the entry's text goes to the send cycle with the settings in force.
    void start_work();
    // Up and Down: walks the recall list into the command entry.
    void walk_recall(Qt::Key key);
    void clear_transmitted();

    // Serial link
    void update_ports();

    // Information windows
    void open_help_window() { secondary_windows_->open_help(); }
    void open_commands_window() { secondary_windows_->open_commands(); }
    void open_about_window() { secondary_windows_->open_about(); }
    // The Monitor window, made at its first opening and kept, with what it read, until the end.
    void open_monitor_window() { secondary_windows_->open_monitor(); }
    MonitorWindow* monitor_window() const { return secondary_windows_->monitor(); }

    // Application state, read off the controls it is bound to.
    QString selected_port() const;
    bool debug() const;
    DisplayMode display_mode() const;
    double timeout_s() const;
    double wait_s() const;
    const RecallList& recall() const { return send_cycle_->input_record().recall(); }
    // The operator's actions under way and waiting.
    const SendCycle& send_cycle() const { return *send_cycle_; }

    // The main window's placement, computed afresh from its screen's metrics.
    WindowGeometry placement_geometry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_controls();
    void build_menu_bar();
    void show_send_cycle();
    void show_busy_pointer(bool busy);
    void switch_debug_mode(bool on);
    int read_timeout_s() const;

    bool dpi_aware_;
    ConsoleServices services_;
    const CommandCatalogue& catalogue_ = command_catalogue();
    PortSelection port_selection_; // written by the port selector
    LaserKnowledge laser_;         // from the commands sent and the Monitor's readings
    std::unique_ptr<SendCycle> send_cycle_;
    std::unique_ptr<PortLister> port_lister_;
    std::unique_ptr<ReceivedSave> received_save_;

    PortGroup* port_group_ = nullptr;
    CommandGroup* command_group_ = nullptr;
    DebugTimingBox* debug_box_ = nullptr;
    DisplayModeBox* display_mode_box_ = nullptr;
    SidePanes* side_panes_ = nullptr;
    ReceivedPane* received_pane_ = nullptr;
    std::unique_ptr<SecondaryWindows> secondary_windows_;
    bool pointer_follows_cycle_ = false; // from the event loop's first pass
    bool busy_pointer_ = false;
};
