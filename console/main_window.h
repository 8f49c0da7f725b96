#pragma once

#include "commands/recall.h"
#include "console/geometry.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScreen;
class QSlider;
class QWidget;
class SerialFacility;
class SerialLink;

// What the console needs from outside its window.
struct ConsoleServices {
    SerialFacility* facility = nullptr;
    QStringList pinned_ports; // devices put first in every port list
    // The wait between sending and reading; a test may stand in a fake clock.
    std::function<void(std::chrono::duration<double>)> pause;
    // Asks the operator for the log file's path; an empty result means cancelled.
    std::function<QString(QWidget* parent)> ask_log_path;
};

// The console's one main window. It owns every control and the whole application state;
// its handlers keep the names the console's behaviour is known by.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(bool dpi_awa, ConsoleServices services);
    ~MainWindow() override;

    // Received pane
    void display_output(int a, const QString& text_to_displayed);
    void display_mode_description();
    void clear_window_r();
    void save_file();

    // Commands
    void start_work();
    QString check_command();
    const QStringList& entry_list(const QString& inp);
    void history(const QString& inp);
    void index(int key);
    void clear_window_t();
    void debug_info();
    void timeout_display();
    void wait_display();

    // Serial link
    std::optional<QStringList> update_ports();

    // Information windows
    void help_menu();
    void commands_menu();
    void about_menu();
    void close_hlp_win();
    void close_cmd_win();
    void close_about_win();

    // Application state, read off the controls it is bound to.
    QString selected_option() const;
    int debug() const;
    int display_mode() const;
    double timeout_var() const;
    double wait_var() const;
    bool dpi_awa() const { return dpi_awa_; }
    const RecallList& recall() const { return recall_; }

    // The main window's placement, computed afresh from its screen's metrics.
    WindowGeometry scaling() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    QWidget* build_top_band();
    QWidget* build_work_area();
    int read_timeout_s() const;

    bool dpi_awa_;
    ConsoleServices services_;
    std::unique_ptr<SerialLink> link_;
    RecallList recall_;

    QComboBox* portmenu = nullptr;
    QPushButton* b_update = nullptr;
    QPushButton* b_send = nullptr;
    QLabel* l_enter = nullptr;
    QLineEdit* e_command = nullptr;
    QLabel* l_scale = nullptr;
    QSlider* scale = nullptr;
    QLabel* l_wscale = nullptr;
    QSlider* wscale = nullptr;
    QCheckBox* checkbutton1 = nullptr;
    QLabel* description = nullptr;
    QCheckBox* checkbutton2 = nullptr;
    QPushButton* b_clear_r = nullptr;
    QPushButton* b_clear_t = nullptr;
    QLabel* logo = nullptr;
    QPushButton* b_save = nullptr;
    QPlainTextEdit* text_port = nullptr;
    QPlainTextEdit* text_fw = nullptr;
    QPlainTextEdit* text_cmd_history = nullptr;
    QPlainTextEdit* console_text = nullptr;

    // Information windows; at most one of each kind is open.
    int counter_hlp = 1;
    int counter_cmd = 1;
    int counter_about = 1;
    QPointer<QWidget> help_window;
    QPointer<QWidget> commands_window;
    QPointer<QWidget> about_window;
    void reset_counter(int& counter, QPointer<QWidget>& window);
};

// The metrics of a screen in physical pixels.
ScreenMetrics screen_metrics(const QScreen& screen);
