#pragma once

#include "base/waiting.h"
#include "commands/input_check.h"
#include "commands/recall.h"
#include "placement/geometry.h"
#include "console/received_pane.h"
#include "info/info_windows.h"

#include <QMainWindow>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DebugTimingBox;
class InputHold;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScreen;
class SerialFacility;
class SerialLink;

// What the console needs from outside its window.
struct ConsoleServices {
    SerialFacility* facility = nullptr;
    QStringList pinned_ports; // devices put first in every port list
    // The wait between sending and reading; a test may stand in a fake clock. A stop request
    // (base/waiting.h) may end it early.
    std::function<void(std::chrono::duration<double>)> pause = wait_painted;
    // Asks the operator for the log file's path; an empty result means cancelled.
    std::function<QString(QWidget* parent)> ask_log_path;
};

// The console's one main window. It owns the application state and composes the controls;
// its handlers keep the names the console's behaviour is known by.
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
    // The send cycle; Escape in this window ends its exchange, and so does a close.
    void start_work();
    // Checks the entry as Send does, records it for the Transmitted pane and recall, and clears
    // it.
    InputCheck check_command();
    // Up and Down: walks the recall list into the command entry.
    void walk_recall(Qt::Key key);
    void clear_transmitted();

    // Serial link
    std::optional<QStringList> update_ports();

    // Closes the window as the window manager's close does: at once, or, during a send cycle,
    // as soon as its exchange has stopped and the port is closed.
    void close_at_once();

    // Information windows
    void open_help_window();
    void open_commands_window();
    void open_about_window();

    // Application state, read off the controls it is bound to.
    QString selected_port() const;
    bool debug() const;
    DisplayMode display_mode() const;
    double timeout_s() const;
    double wait_s() const;
    const RecallList& recall() const { return recall_; }

    // The main window's placement, computed afresh from its screen's metrics.
    WindowGeometry scaling() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run_send_cycle();
    void build_controls();
    QWidget* build_top_band();
    QWidget* build_work_area();
    void show_display_mode();
    void switch_debug_mode(bool on);
    void record_transmitted(const QString& input);
    int read_timeout_s() const;

    bool dpi_aware_;
    ConsoleServices services_;
    std::unique_ptr<SerialLink> link_;
    std::unique_ptr<InputHold> input_hold_;
    RecallList recall_;

    QComboBox* port_selector_ = nullptr;
    QLineEdit* command_entry_ = nullptr;
    DebugTimingBox* debug_box_ = nullptr;
    QLabel* display_mode_label_ = nullptr;
    QCheckBox* clear_check_box_ = nullptr;
    QPlainTextEdit* port_properties_pane_ = nullptr;
    QPlainTextEdit* firmware_pane_ = nullptr;
    QPlainTextEdit* transmitted_pane_ = nullptr;
    ReceivedPane* received_pane_ = nullptr;

    SingleWindow help_window_;
    SingleWindow commands_window_;
    SingleWindow about_window_;
};

// The metrics of a screen in physical pixels.
ScreenMetrics screen_metrics(const QScreen& screen);
