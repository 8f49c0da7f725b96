#pragma once

#include "monitor_view/alarm_notices.h"
#include "monitor_view/monitor_view.h"
#include "monitoring/monitor_session.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class AlarmAlert;
class AlarmList;
class ElidedLabel;
class EventList;
class FlowLayout;
class LaserKnowledge;
class LaserLampView;
class PairReadouts;
class QBoxLayout;
class PortSelection;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class Readout;
class TrendPlot;

// What the Monitor window needs from the console.
struct MonitorServices {
    SerialLine* line = nullptr;                   // outlives the window
    const PortSelection* selected_port = nullptr; // the port to poll; outlives the window
    // Asks for the CSV log's path with a dialog that opens in `folder`, and hands it to `chosen`,
    // at once or later; empty: cancelled.
    std::function<void(QWidget* parent, const QString& folder,
                       std::function<void(const QString&)> chosen)>
        ask_log_path;
    // What the console knows of the laser, which the ld? readings add to; outlives the window.
    LaserKnowledge* laser = nullptr;
};

// The Monitor window: polls the ticked queries on a schedule, shows the laser's lamp, each
// query's latest value in a readout with its severity, the pairs of set and actual values, the
// alarms and events, plots their trend and logs every reading to a CSV file. Closing it stops the
// polls and the log, after asking the operator while they run or the laser is on; what was read
// stays for the next time it opens.
class MonitorWindow : public QWidget {
    Q_OBJECT

public:
    MonitorWindow(QWidget* main_window, MonitorServices services);
    ~MonitorWindow() override;

    void start_polling() { session_->start(); }
    void stop_polling() { session_->stop(); }
    // "Log to file…": asks for the file, then logs to it.
    void log_to_file();

    // The queries ticked, in the catalogue's order.
    QStringList watched_queries() const;
    const MonitorSession& session() const { return *session_; }
    const MonitorView& view() const { return *view_; }

    // "Limits…": the limits and pairs dialog, applied to the session and kept when OK'd.
    void edit_limits();
    void apply_alarm_settings(const AlarmSettings& settings);
    // A command the main window sent, with its reply's first line: an event while polling.
    void record_command(const QString& command, const QString& reply_first_line);

    // The height its content asks for at `width`, never more than its screen has room for.
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* build_query_choice();
    QWidget* build_poll_controls();
    QWidget* build_plot_controls();
    void connect_session();
    // The controls as the operator left them at the last run; their changes kept from now on.
    void restore_kept();
    void settings_changed();
    // Readouts and traces follow the ticked queries.
    void show_watched();
    void set_traces();
    void apply_y_range();
    // Ages, statistics and the plot, as time goes on.
    void tick();
    // The same, with the plot drawn anew whatever came: its view changed.
    void replot();
    void set_controls_enabled(bool polling);
    // Each strip in the severity of its queries.
    void show_severities();
    // The events within the plotted span, as markers.
    void show_events();
    QWidget* build_alarm_area();
    // Rows of readouts and wrapped lines get the height they need at the window's width: the
    // plot gives way first, scrolling, then the window grows, never past its screen.
    void fit_height();
    // The pairs beside the lamp where the screen is wide enough for both, else beneath it.
    void arrange_top_row();

    MonitorServices services_;
    std::unique_ptr<MonitorSession> session_;
    std::unique_ptr<MonitorView> view_;
    std::map<QString, Readout*> readouts_;
    LaserLampView* lamp_ = nullptr;
    QTimer ticker_;
    bool plot_behind_ = true; // a reading came since the plot was last drawn
    PairReadouts* pairs_ = nullptr;
    QBoxLayout* top_row_ = nullptr;
    std::vector<Pair> traced_pairs_; // the pairs whose set queries the traces show as set points
    AlarmList* alarm_list_ = nullptr;
    EventList* event_list_ = nullptr;
    AlarmAlert* alert_ = nullptr;
    AlarmNotices notices_{[this] { return session_->now_ms(); }};
    std::size_t events_shown_ = 0; // the events in the record when the markers were last set
    std::pair<qint64, qint64> events_window_;

    std::map<QString, QCheckBox*> query_boxes_;
    QPushButton* start_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QDoubleSpinBox* interval_box_ = nullptr;
    QDoubleSpinBox* reply_timeout_box_ = nullptr;
    QDoubleSpinBox* grace_box_ = nullptr;
    QPushButton* log_button_ = nullptr;
    FlowLayout* readout_flow_ = nullptr;
    QComboBox* span_box_ = nullptr;
    QCheckBox* pause_box_ = nullptr;
    QComboBox* range_unit_box_ = nullptr;
    QCheckBox* fixed_range_box_ = nullptr;
    QDoubleSpinBox* range_low_box_ = nullptr;
    QDoubleSpinBox* range_high_box_ = nullptr;
    TrendPlot* plot_ = nullptr;
    QLabel* alarm_banner_ = nullptr;
    ElidedLabel* poll_status_ = nullptr;
    ElidedLabel* log_status_ = nullptr;
};
