// The Monitor window over its session: the readouts, the trend plot and the status lines.

#include "monitor/monitor_window.h"

#include "alarms/alarm_text.h"
#include "base/messages.h"
#include "base/platform.h"
#include "commands/command_list.h"
#include "monitor/alarm_alert.h"
#include "monitor/alarm_list.h"
#include "monitor/close_question_box.h"
#include "monitor/elided_label.h"
#include "monitor/event_list.h"
#include "monitor/flow_layout.h"
#include "monitor/kept_settings.h"
#include "monitor/laser_lamp_view.h"
#include "monitor/limits_dialog.h"
#include "monitor/pair_readout.h"
#include "monitor/plain_label.h"
#include "monitor/readout.h"
#include "monitor/severity_style.h"
#include "monitor/style_flag.h"
#include "monitor/trend_plot.h"
#include "monitor_view/dialog_folders.h"
#include "monitor_view/event_summary.h"
#include "monitoring/close_question.h"
#include "monitoring/laser_knowledge.h"
#include "monitoring/laser_lamp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Joins the session, which polls and records, to the view, which prepares what is shown, and to
// the widgets that show it. Signals from the session and the view update the lamp, readouts,
// banner and status lines as they come. The plot is slower: a reading only sets plot_behind_, and
// the ticker, every 250 ms while the window is shown, draws once for however many came. Ticked
// queries run the other way, through settings_changed to the session and show_watched to the
// readouts and traces. Changes to the controls are kept as they are made, and restore_kept reads
// them back when the window is built.
constexpr std::chrono::milliseconds tick_period{250};

// A status line keeps its place, also while it has nothing to say: nothing moves as it comes
// and goes.
void show_status(ElidedLabel& label, const QString& text, bool failed)
{
    label.set_status(text);
    set_style_flag(label, "failed", failed);
}

} // namespace

// The order of the steps matters: session, view and plot first, as the widgets are built on them;
// then the controls; then the kept values; and last the signals and the first full update. The
// line, the port and the laser in `services` are dereferenced without a check, so they must be
// set, while ask_log_path may be empty. With Qt::Window it is a window of its own although it has
// a parent.
MonitorWindow::MonitorWindow(QWidget* main_window, MonitorServices services)
    : QWidget(main_window, Qt::Window)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("monitor_window"));
    setWindowTitle(QStringLiteral("Monitor"));
    setWindowIcon(QIcon(resource_path(window_icon_file)));

    session_ = std::make_unique<MonitorSession>(*services_.line, *services_.selected_port);
    // The view works on the session, so it is created after it. The members are declared in the
    // same order, so the view is also destroyed first.
    view_ = std::make_unique<MonitorView>(*session_);

    plot_ = new TrendPlot;
    // The plot takes its time from the session, so that its window can be compared with the times
    // of the recorded events, as show_events does.
    plot_->set_clock([this] { return session_->now_ms(); });
    plot_->setObjectName(QStringLiteral("trend_plot"));
    // The view asks through this callback whenever it needs the window, so no copy can go stale.
    // The last value is true while the plot is paused or zoomed.
    view_->set_plot_window([this] {
        const auto [from_ms, to_ms] = plot_->view_window();
        return MonitorView::PlotWindow{from_ms, to_ms, plot_->paused() || plot_->zoomed()};
    });
    // Strips too many for the window's height scroll rather than shrink past reading.
    auto* plot_scroller = new QScrollArea;
    plot_scroller->setObjectName(QStringLiteral("plot_scroller"));
    plot_scroller->setFrameShape(QFrame::NoFrame);
    plot_scroller->setWidgetResizable(true);
    plot_scroller->setWidget(plot_);
    // On the window's background, as it was outside the scroll area.
    plot_scroller->viewport()->setAutoFillBackground(false);
    plot_->setAutoFillBackground(false);
    // Room for one strip at least: this enters the layout's minimum height, from which fit_height
    // works, so the plot cannot be squeezed away altogether.
    plot_scroller->setMinimumHeight(plot_->height_for_strips(1));
    auto* readouts = new QWidget;
    readout_flow_ = new FlowLayout(readouts);
    readout_flow_->setContentsMargins(0, 0, 0, 0);
    // Both status labels are made here since build_poll_controls puts them into its row.
    poll_status_ = new ElidedLabel(QStringLiteral("poll_status"));
    log_status_ = new ElidedLabel(QStringLiteral("log_status"));
    alarm_banner_ = new QLabel;
    alarm_banner_->setObjectName(QStringLiteral("alarm_banner"));
    alarm_banner_->setAccessibleName(QStringLiteral("Active alarm"));
    alarm_banner_->setWordWrap(true);
    alarm_banner_->hide();

    lamp_ = new LaserLampView;
    pairs_ = new PairReadouts(*view_);
    alert_ = new AlarmAlert(*this);

    // The lamp first and widest; the pairs beside it, as they are read together.
    top_row_ = new QBoxLayout(QBoxLayout::LeftToRight);
    top_row_->addWidget(lamp_, 3);
    top_row_->addWidget(pairs_, 2);
    auto* layout = new QVBoxLayout(this);
    // Close together: every pixel of a small screen's height goes to the readouts and the plot.
    layout->setSpacing(4);
    // An active alarm is seen before anything else.
    layout->addWidget(alarm_banner_);
    layout->addLayout(top_row_);
    layout->addWidget(build_query_choice());
    layout->addWidget(build_poll_controls());
    layout->addWidget(readouts);
    layout->addWidget(build_alarm_area());
    layout->addWidget(build_plot_controls());
    // The one row with a stretch factor, so spare height goes to the plot.
    layout->addWidget(plot_scroller, 1);

    // Must come before settings_changed below, which keeps whatever the boxes hold: the other way
    // round, the defaults would overwrite the operator's numbers. connect_session follows later,
    // so signals from restoring the alarm settings reach none of its handlers; show_watched then
    // sets traces, limit lines and severities in full.
    restore_kept();
    // The lamp's text is large: on a narrow screen the pairs go beneath it.
    ensurePolished();
    // Measured after polishing, when the style sheet's fonts count in the size hints.
    arrange_top_row();

    ticker_.setInterval(tick_period);
    connect(&ticker_, &QTimer::timeout, this, &MonitorWindow::tick);
    connect_session();
    // The session gets its first settings here, since restore_kept sets the number boxes silently.
    settings_changed();
    show_watched();
    set_controls_enabled(false);
    show_status(*poll_status_, {}, false);
    show_status(*log_status_, {}, false);
}

MonitorWindow::~MonitorWindow() = default;

// Goes through the catalogue rather than the map, whose keys are in sorted order, to keep the
// catalogue's order. at() throws for a query without a box, so build_query_choice must have run.
QStringList MonitorWindow::watched_queries() const
{
    QStringList watched;
    for (const QString& query : command_catalogue().queries)
        if (query_boxes_.at(query)->isChecked())
            watched.append(query);
    return watched;
}

void MonitorWindow::connect_session()
{
    connect(view_.get(), &MonitorView::readout_changed, this, [this](const QString& query) {
        // Only ticked queries have a readout. A change to another query is passed over here, and
        // show_watched fetches the current state when its readout is made.
        if (const auto readout = readouts_.find(query); readout != readouts_.end())
            readout->second->show(view_->readout(query));
    });
    connect(view_.get(), &MonitorView::lamp_changed, this,
            [this] { lamp_->show_lamp(view_->lamp()); });
    connect(view_.get(), &MonitorView::state_text_changed, this,
            [this] { lamp_->show_state_text(view_->state_text()); });
    connect(view_.get(), &MonitorView::alarm_banner_changed, this, [this] {
        const QString& text = view_->alarm_banner().text;
        alarm_banner_->setText(text);
        alarm_banner_->setVisible(!text.isEmpty());
    });
    connect(view_.get(), &MonitorView::names_changed, this, [this] {
        for (const auto& [query, readout] : readouts_)
            readout->set_name(view_->query_name(query));
    });
    // What the close of either window asks about: the laser as the polls read it; and the plot
    // has a reading to draw.
    connect(session_.get(), &MonitorSession::latest_reading, this,
            [this](const QString& query, const QDateTime&, const Reading& reading) {
                // Nothing is drawn here: if five readings come between two ticks, the next tick
                // draws them in one go.
                plot_behind_ = true;
                if (query == laser_query)
                    services_.laser->take_reading(reading);
            });
    connect(session_.get(), &MonitorSession::plotted_changed, this, &MonitorWindow::set_traces);
    connect(session_.get(), &MonitorSession::severity_changed, this,
            &MonitorWindow::show_severities);
    // The limits come with the alarm settings, and the plot's limit lines with the severities.
    connect(session_.get(), &MonitorSession::pairs_changed, this, &MonitorWindow::show_severities);
    // A set query's trace is drawn as a set point: the traces follow the pairs, not their states.
    connect(session_.get(), &MonitorSession::pairs_changed, this, [this] {
        // The signal comes for changes of state as well, and set_traces rebuilds the traces and
        // refills the unit box, so it runs only when the pairs themselves differ.
        if (session_->pairs() == traced_pairs_)
            return;
        traced_pairs_ = session_->pairs();
        set_traces();
    });
    connect(session_.get(), &MonitorSession::event_recorded, this, &MonitorWindow::show_events);
    connect(session_.get(), &MonitorSession::alarm_raised, this, [this](const AlarmRecord& alarm) {
        alert_->raised();
        // notice_body may return nothing, and then no notification is shown; the alert has been
        // told of the alarm by then in either case.
        if (const std::optional<QString> body = notices_.notice_body(
                alarm.source, QStringList{alarm.limit, alarm.value}.join(QStringLiteral("; "))))
            alert_->notify(QStringLiteral("%1: %2").arg(severity_name(alarm.severity),
                                                        view_->source_name(alarm.source)),
                           *body);
    });
    connect(session_.get(), &MonitorSession::sounding_changed, alert_, &AlarmAlert::set_sounding);
    connect(session_.get(), &MonitorSession::polling_changed, this,
            &MonitorWindow::set_controls_enabled);
    connect(session_.get(), &MonitorSession::poll_status_changed, this,
            [this](const QString& text, bool failed) { show_status(*poll_status_, text, failed); });
    connect(session_.get(), &MonitorSession::log_status_changed, this,
            [this](const QString& text, bool failed) { show_status(*log_status_, text, failed); });
}

// Sets only what was kept; a missing field leaves its control at the default from the builders.
// The ticks are not handled here, as build_query_choice reads them itself.
void MonitorWindow::restore_kept()
{
    const KeptMonitorSettings kept = load_monitor_settings();
    if (kept.alarms)
        session_->set_alarm_settings(*kept.alarms);
    const std::pair<QDoubleSpinBox*, const std::optional<double>&> boxes[] = {
        {interval_box_, kept.interval_s},
        {reply_timeout_box_, kept.reply_timeout_s},
        {grace_box_, kept.grace_s}};
    for (const auto& [box, value] : boxes)
        if (value) {
            // Unblocked, the first box would run settings_changed, which would keep the restored
            // interval together with a reply timeout and grace still at their defaults, and pass
            // that mixture to the session.
            const QSignalBlocker blocker(box);
            box->setValue(*value);
        }
    // A kept span that is no longer offered gives index -1 and the first span stays. The signal is
    // left on here, as the handler from build_plot_controls must pass the span to the plot.
    if (kept.span_s)
        if (const int index = span_box_->findData(*kept.span_s); index >= 0)
            span_box_->setCurrentIndex(index);
    // Connected only after the restoring, so that setting the kept span does not write it back. It
    // is the second handler on this signal.
    connect(span_box_, &QComboBox::currentIndexChanged, this, [this] {
        KeptMonitorSettings kept;
        kept.span_s = span_box_->currentData().toLongLong();
        keep_monitor_settings(kept);
    });
}

// Exactly one of the two buttons is enabled at a time: "Stop" while polling, "Start" otherwise.
void MonitorWindow::set_controls_enabled(bool polling)
{
    QPushButton* now_enabled = polling ? stop_button_ : start_button_;
    QPushButton* now_disabled = polling ? start_button_ : stop_button_;
    // Enabled before the other is disabled, because a disabled button cannot take the focus, and
    // disabling the focused one would make Qt move the focus on by itself.
    now_enabled->setEnabled(true);
    // The focus goes over to the button that takes over, not on to the number box beside it,
    // where a stray key would change the polls.
    if (focusWidget() == now_disabled)
        now_enabled->setFocus();
    now_disabled->setEnabled(false);
}

void MonitorWindow::settings_changed()
{
    PollSettings settings;
    settings.queries = watched_queries();
    // Rounded, not cut off: 1.001 * 1000 comes out just below 1001 in floating point, and a plain
    // cast would make it 1000 ms.
    settings.interval = std::chrono::milliseconds(qRound64(interval_box_->value() * 1000));
    settings.reply = {std::chrono::milliseconds(qRound64(reply_timeout_box_->value() * 1000)),
                      std::chrono::milliseconds(qRound64(grace_box_->value() * 1000))};
    KeptMonitorSettings kept;
    kept.queries = settings.queries;
    kept.interval_s = interval_box_->value();
    kept.reply_timeout_s = reply_timeout_box_->value();
    kept.grace_s = grace_box_->value();
    keep_monitor_settings(kept);
    // Last, because it moves the settings away: the kept copy above still needs the list of
    // queries.
    session_->set_settings(std::move(settings));
}

// Brings the readouts into line with the ticks: those of unticked queries are deleted, the others
// reused, new ones made. Reuse keeps a readout's own state when some other query is ticked.
void MonitorWindow::show_watched()
{
    const QStringList watched = watched_queries();
    view_->set_watched(watched);
    for (auto it = readouts_.begin(); it != readouts_.end();) {
        if (watched.contains(it->first)) {
            ++it;
            continue;
        }
        // Deleting the widget also takes it out of its layout. erase returns the next entry, which
        // is why the loop advances by hand only in the branch above.
        delete it->second;
        it = readouts_.erase(it);
    }
    // In the catalogue's order, a query ticked later among the others.
    for (const auto& [query, readout] : readouts_)
        readout_flow_->removeWidget(readout);
    // With A and C shown and B ticked, A and C have just been taken out and A, B, C are added in
    // turn; adding B alone would put it last.
    for (const QString& query : watched) {
        // A reference into the map: a query not there yet gets a null entry, and the assignment
        // below fills that same entry.
        Readout*& readout = readouts_[query];
        if (readout == nullptr) {
            readout = new Readout(query, view_->query_name(query));
            // Filled at once, or it would stay blank until the query's next change.
            readout->show(view_->readout(query));
            connect(readout, &Readout::renamed, view_.get(), &MonitorView::rename);
        }
        readout_flow_->addWidget(readout);
    }
    set_traces();
    replot();
}

// Rebuilds the traces from the view's styles, and the unit box from the units in use, each listed
// once in the order it first appears.
void MonitorWindow::set_traces()
{
    std::vector<PlotTrace> traces;
    QStringList units;
    for (const TraceStyle& style : view_->trace_styles()) {
        // The comparison marks traces whose index lies past the palette: with six colours, 0 to 5
        // would leave the mark off and 6 would set it.
        traces.push_back(
            {style.query, style.unit, style.series, plot_->trace_colour(style.colour_index),
             style.colour_index >= trace_colours, style.steps, style.set_point, style.state});
        if (!units.contains(style.unit))
            units.append(style.unit);
    }
    plot_->set_traces(std::move(traces));
    // The new traces need their limit lines and strip severities straight away, without waiting
    // for the next severity change.
    show_severities();
    // Remembered by its text, as clear() empties the box and an index could point to another unit
    // after refilling.
    const QString chosen = range_unit_box_->currentText();
    // Clearing and refilling change the current text on the way; blocked, these steps do not
    // disturb the range controls.
    const QSignalBlocker blocker(range_unit_box_);
    range_unit_box_->clear();
    for (const QString& unit : units)
        range_unit_box_->addItem(unit.isEmpty() ? QStringLiteral("(none)") : unit, unit);
    // If the unit is gone, findText gives -1 and max makes that 0, the first unit. In an empty box
    // the index stays -1, which apply_y_range checks for.
    range_unit_box_->setCurrentIndex(std::max(0, range_unit_box_->findText(chosen)));
}

void MonitorWindow::apply_y_range()
{
    // No unit is selected while nothing is plotted, so there is no strip to set a range for.
    if (range_unit_box_->currentIndex() < 0)
        return;
    const QString unit = range_unit_box_->currentData().toString();
    // The low bound must lie strictly below the high one, else the range is freed for now. With
    // low at 10, typing 50 as the high bound passes through 5, which frees the range, and then 50,
    // which fixes it at 10 to 50.
    const bool fixed =
        fixed_range_box_->isChecked() && range_low_box_->value() < range_high_box_->value();
    plot_->set_fixed_range(
        unit, fixed ? std::optional(std::pair(range_low_box_->value(), range_high_box_->value()))
                    : std::nullopt);
    plot_->refresh();
}

void MonitorWindow::tick()
{
    view_->tick();
    // Called on every tick, not just for new events, because the plotted span moves with time and
    // old markers drop out of it.
    show_events();
    // The plot moves on at the poll's rate: between readings it would draw the same lines.
    if (std::exchange(plot_behind_, false))
        plot_->refresh();
}

// Setting the flag first keeps tick from skipping the draw when no reading has come.
void MonitorWindow::replot()
{
    plot_behind_ = true;
    tick();
}

void MonitorWindow::show_severities()
{
    plot_->set_limit_lines(view_->strip_limit_lines());
    // A Normal strip is passed no colour, which takes back the one set by an earlier alarm or
    // warning.
    for (const auto& [unit, severity] : view_->strip_severities())
        plot_->set_strip_severity(
            unit,
            severity == Severity::Normal ? std::nullopt : std::optional(severity_colour(severity)),
            severity_mark(severity));
    plot_->refresh();
}

void MonitorWindow::show_events()
{
    const auto view = plot_->view_window();
    const EventRecord& record = session_->events();
    // Both must match to skip the work: a new event changes the size, while moving, zooming or
    // changing the span changes the window.
    if (static_cast<std::size_t>(record.size()) == events_shown_ && view == events_window_)
        return;
    events_shown_ = static_cast<std::size_t>(record.size());
    events_window_ = view;
    std::vector<PlotEvent> markers;
    // Only events inside the window become markers. Time, text and query are read from the
    // record's pointers right here, and no pointer is held on to.
    for (const Event* event : record.between(view.first, view.second))
        markers.push_back({event->time_ms, event->text, event->query});
    plot_->set_events(std::move(markers));
}

QWidget* MonitorWindow::build_alarm_area()
{
    // The list asks for names through the callback, so a renamed query needs just the refresh
    // connected below.
    alarm_list_ = new AlarmList(
        *session_, [this](const QString& source) { return view_->source_name(source); });
    connect(view_.get(), &MonitorView::names_changed, alarm_list_, &AlarmList::refresh);
    event_list_ = new EventList(*session_);
    // What happened while no one watched, above the events.
    const auto sum_up = [this] { event_list_->set_summary(event_summary(session_->events())); };
    // Called once by hand, so that the summary is there before the first event.
    sum_up();
    connect(session_.get(), &MonitorSession::event_recorded, event_list_, sum_up);
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("alarm_area"));
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(alarm_list_, 4);
    row->addWidget(event_list_, 1);
    // A few rows each: the plot keeps the height.
    const int rows_high = fontMetrics().height() * 7;
    area->setMaximumHeight(rows_high);
    return area;
}

// open() returns at once, with the dialog modal to this window. The dialog therefore lives on the
// heap and deletes itself on closing, and its result comes through the applied signal, not a
// return value.
void MonitorWindow::edit_limits()
{
    auto* dialog = new LimitsDialog(session_->alarm_settings(), view_->limit_queries(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &LimitsDialog::applied, this, &MonitorWindow::apply_alarm_settings);
    dialog->open();
}

// Takes effect in the session at once and is kept as well, so restore_kept finds it at the next
// run. Only the alarm field is filled in.
void MonitorWindow::apply_alarm_settings(const AlarmSettings& settings)
{
    session_->set_alarm_settings(settings);
    KeptMonitorSettings kept;
    kept.alarms = settings;
    keep_monitor_settings(kept);
}

void MonitorWindow::record_command(const QString& command, const QString& reply_first_line)
{
    // Commands sent while no polls run are dropped, not saved up for the next start.
    if (session_->polling())
        session_->record_command(command, reply_first_line);
}

void MonitorWindow::log_to_file()
{
    if (!services_.ask_log_path)
        return;
    services_.ask_log_path(this, dialog_folder(DialogFiles::ReadingLog),
                           [this](const QString& path) {
                               // An empty path means the operator cancelled: the remembered folder
                               // and any running log stay as they are.
                               if (path.isEmpty())
                                   return;
                               // The folder of the chosen file is kept, for dialog_folder to offer
                               // the next time.
                               keep_dialog_folder(DialogFiles::ReadingLog, path);
                               session_->start_log(path);
                           });
}

bool MonitorWindow::event(QEvent* event)
{
    // The base class goes first, so the layout has dealt with the event before anything is
    // measured.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        // The arrangement comes before the height, since placing the pairs beneath the lamp raises
        // the minimum that fit_height reads. Either call may cause another event; this settles
        // because a repeated call with the same result changes nothing.
        arrange_top_row();
        fit_height();
    }
    return handled;
}

void MonitorWindow::arrange_top_row()
{
    const QMargins margins = layout()->contentsMargins();
    const int frame_width = frameGeometry().width() - width();
    // The narrowest width at which both fit. With margins of 9, a lamp of 600, spacing of 6 and
    // pairs of 300, it is 924: side by side on a screen 1280 wide, stacked on one 800 wide.
    const int side_by_side = margins.left() + lamp_->minimumSizeHint().width() +
                             top_row_->spacing() + pairs_->minimumSizeHint().width() +
                             margins.right();
    // Compared with the screen, not with the window's present width, so resizing the window does
    // not flip the arrangement.
    const bool fits = side_by_side <= screen()->availableGeometry().width() - frame_width;
    const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Setting the direction invalidates the layout and brings another LayoutRequest, so it is done
    // only on a real change; otherwise event() would keep coming back here.
    if (top_row_->direction() != direction)
        top_row_->setDirection(direction);
}

int MonitorWindow::heightForWidth(int width) const
{
    // Widget heights leave out the window's frame while the screen's area must hold it too, so the
    // frame is taken off the room available.
    const int frame_height = frameGeometry().height() - height();
    return std::min(QWidget::heightForWidth(width),
                    screen()->availableGeometry().height() - frame_height);
}

void MonitorWindow::fit_height()
{
    const QRect available = screen()->availableGeometry();
    const int frame_height = frameGeometry().height() - height();
    // Noted before the minimum is raised, because a raised minimum can make the window grow at
    // once; the comparison below detects that.
    const int height_before = height();
    // The lesser of what the content needs and what the screen can hold: 900 needed, with 800
    // available and a frame of 30, gives 770, and the plot scrolls.
    setMinimumHeight(
        std::min(layout()->totalMinimumHeightForWidth(width()), available.height() - frame_height));
    // Grown, it moves up where it would reach below the screen; else it stays where it was put.
    const int below = frameGeometry().bottom() - available.bottom();
    // If the bottom edge is 60 pixels too low, the window moves up by 60, but never above the top
    // of the available area, so the title bar stays within reach.
    if (height() > height_before && below > 0)
        move(x(), std::max(available.top(), y() - below));
}

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    // While the operator's answer is awaited nothing is stopped: polls and log go on until a close
    // gets past this point.
    if (close_waits_for_answer(*this, *event, message::close_monitor,
                               close_question(work_under_way(session_.get(), *services_.laser))))
        return;
    // Stopped already, it records no second stop.
    if (session_->polling())
        session_->stop();
    session_->stop_log();
    QWidget::closeEvent(event);
}

void MonitorWindow::showEvent(QShowEvent* event)
{
    // Readings that came while the window was hidden left plot_behind_ set, so the first tick
    // draws them.
    ticker_.start();
    // The sound was switched off on hiding, so the session's present state is asked for again; an
    // alarm still sounding is heard once more.
    alert_->set_sounding(session_->sounding());
    QWidget::showEvent(event);
}

void MonitorWindow::hideEvent(QHideEvent* event)
{
    // Hiding ends the drawing and the sound but not the polls, which closeEvent stops.
    ticker_.stop();
    // No sound from a window that is not there; it sounds again when it opens.
    alert_->set_sounding(false);
    KeptMonitorSettings kept;
    // pos() includes the window's frame and size() does not, so this rectangle goes back with
    // move() and resize(); setGeometry() would shift the window by its frame.
    kept.geometry = QRect(pos(), size());
    keep_monitor_settings(kept);
    QWidget::hideEvent(event);
}
