// The Monitor window: the queries to watch, the poll controls, the readouts, the trend plot and
// the CSV log.

#include "monitor/monitor_window.h"

#include "base/messages.h"
#include "base/platform.h"
#include "commands/command_list.h"
#include "polling/poll_timing.h"
#include "monitor/flow_layout.h"
#include "monitor/readout.h"
#include "monitor/style_flag.h"
#include "monitor/trend_plot.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::milliseconds tick_period{250};
// A value older than this many intervals is greyed.
constexpr int stale_intervals = 3;

QDoubleSpinBox* make_seconds_box(const char* name, double low, double high, double value,
                                 int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSingleStep(decimals >= 2 ? 0.05 : 0.1);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" s"));
    box->setAccelerated(true);
    return box;
}

// A status line takes no room while it has nothing to say.
void show_status(QLabel& label, const QString& text, bool failed)
{
    label.setText(text);
    label.setVisible(!text.isEmpty());
    set_style_flag(label, "failed", failed);
}

QLabel* label_for(QWidget* control, const QString& text)
{
    auto* label = new QLabel(text);
    label->setBuddy(control);
    return label;
}

QString span_text(std::chrono::seconds span)
{
    using namespace std::chrono;
    if (span >= hours(1))
        return QStringLiteral("%1 h").arg(duration_cast<hours>(span).count());
    return QStringLiteral("%1 min").arg(duration_cast<minutes>(span).count());
}

} // namespace

MonitorWindow::MonitorWindow(QWidget* main_window, MonitorServices services)
    : QWidget(main_window, Qt::Window)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("monitor_window"));
    setWindowTitle(QStringLiteral("Monitor"));
    setWindowIcon(QIcon(resource_path(window_icon_file)));

    schedule_ = std::make_unique<PollSchedule>(*services_.line, services_.selected_port);
    connect(schedule_.get(), &PollSchedule::reading_taken, this, &MonitorWindow::take_reading);
    connect(schedule_.get(), &PollSchedule::rounds_skipped, this,
            [this](int rounds, std::chrono::milliseconds round_took) {
                show_status(*poll_status_,
                            message::polls_skipped(rounds, seconds_text(round_took, 1)), false);
            });
    connect(schedule_.get(), &PollSchedule::port_lost, this, [this](const QString& reason) {
        mark_gap();
        show_status(*poll_status_,
                    message::polls_lost_port(reason, seconds_text(schedule_->settings().interval)),
                    true);
    });
    connect(schedule_.get(), &PollSchedule::port_back, this,
            [this] { show_status(*poll_status_, message::polls_port_back, false); });

    plot_ = new TrendPlot;
    plot_->set_clock([this] { return clock_.now_ms(); });
    plot_->setObjectName(QStringLiteral("trend_plot"));
    // Strips too many for the window's height scroll rather than shrink past reading.
    auto* plot_scroller = new QScrollArea;
    plot_scroller->setObjectName(QStringLiteral("plot_scroller"));
    plot_scroller->setFrameShape(QFrame::NoFrame);
    plot_scroller->setWidgetResizable(true);
    plot_scroller->setWidget(plot_);
    // On the window's background, as it was outside the scroll area.
    plot_scroller->viewport()->setAutoFillBackground(false);
    plot_->setAutoFillBackground(false);
    plot_scroller->setMinimumHeight(plot_->height_for_strips(1));
    auto* readouts = new QWidget;
    readout_flow_ = new FlowLayout(readouts);
    readout_flow_->setContentsMargins(0, 0, 0, 0);
    poll_status_ = new QLabel;
    poll_status_->setObjectName(QStringLiteral("poll_status"));
    poll_status_->setWordWrap(true);
    log_status_ = new QLabel;
    log_status_->setObjectName(QStringLiteral("log_status"));
    log_status_->setWordWrap(true);
    log_status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_query_choice());
    layout->addWidget(build_poll_controls());
    layout->addWidget(poll_status_);
    layout->addWidget(log_status_);
    layout->addWidget(readouts);
    layout->addWidget(build_plot_controls());
    layout->addWidget(plot_scroller, 1);

    ticker_.setInterval(tick_period);
    connect(&ticker_, &QTimer::timeout, this, &MonitorWindow::tick);
    settings_changed();
    show_watched();
    set_controls_enabled(false);
    show_status(*poll_status_, {}, false);
    show_status(*log_status_, {}, false);
}

MonitorWindow::~MonitorWindow() = default;

QWidget* MonitorWindow::build_query_choice()
{
    auto* group = new QGroupBox(QStringLiteral("Queries to watch"));
    group->setObjectName(QStringLiteral("query_choice"));
    auto* flow = new FlowLayout(group);
    const QStringList first_watched = PollSettings().queries;
    for (const QString& query : command_catalogue().queries) {
        auto* box = new QCheckBox(query);
        box->setObjectName(QStringLiteral("watch ") + query);
        box->setChecked(first_watched.contains(query));
        connect(box, &QCheckBox::toggled, this, [this] {
            settings_changed();
            show_watched();
        });
        query_boxes_[query] = box;
        flow->addWidget(box);
    }
    return group;
}

QWidget* MonitorWindow::build_poll_controls()
{
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    start_button_ = new QPushButton(QStringLiteral("Start"));
    start_button_->setObjectName(QStringLiteral("start_button"));
    stop_button_ = new QPushButton(QStringLiteral("Stop"));
    stop_button_->setObjectName(QStringLiteral("stop_button"));
    interval_box_ = make_seconds_box("interval_box", poll_interval_min_s, poll_interval_max_s,
                                     poll_interval_default_s, 1);
    const OneLineReply reply;
    reply_timeout_box_ =
        make_seconds_box("reply_timeout_box", poll_reply_timeout_min_s, poll_reply_timeout_max_s,
                         std::chrono::duration<double>(reply.reply_timeout).count(), 2);
    grace_box_ = make_seconds_box("grace_box", poll_grace_min_s, poll_grace_max_s,
                                  std::chrono::duration<double>(reply.grace).count(), 3);
    log_button_ = new QPushButton(QStringLiteral("Log to file…"));
    log_button_->setObjectName(QStringLiteral("log_button"));

    row->addWidget(start_button_);
    row->addWidget(stop_button_);
    row->addSpacing(12);
    row->addWidget(label_for(interval_box_, QStringLiteral("&Interval")));
    row->addWidget(interval_box_);
    row->addWidget(label_for(reply_timeout_box_, QStringLiteral("&Reply timeout")));
    row->addWidget(reply_timeout_box_);
    row->addWidget(label_for(grace_box_, QStringLiteral("&Grace")));
    row->addWidget(grace_box_);
    row->addStretch(1);
    row->addWidget(log_button_);

    connect(start_button_, &QPushButton::clicked, this, &MonitorWindow::start_polling);
    connect(stop_button_, &QPushButton::clicked, this, &MonitorWindow::stop_polling);
    connect(log_button_, &QPushButton::clicked, this, &MonitorWindow::log_to_file);
    for (QDoubleSpinBox* box : {interval_box_, reply_timeout_box_, grace_box_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &MonitorWindow::settings_changed);
    return controls;
}

QWidget* MonitorWindow::build_plot_controls()
{
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    span_box_ = new QComboBox;
    span_box_->setObjectName(QStringLiteral("span_box"));
    for (const std::chrono::seconds span : kTrendSpans)
        span_box_->addItem(span_text(span), qint64(span.count()));
    span_box_->setCurrentIndex(0);
    pause_box_ = new QCheckBox(QStringLiteral("&Pause"));
    pause_box_->setObjectName(QStringLiteral("pause_box"));
    range_unit_box_ = new QComboBox;
    range_unit_box_->setObjectName(QStringLiteral("range_unit_box"));
    fixed_range_box_ = new QCheckBox(QStringLiteral("&Fixed"));
    fixed_range_box_->setObjectName(QStringLiteral("fixed_range_box"));
    range_low_box_ = new QDoubleSpinBox;
    range_low_box_->setObjectName(QStringLiteral("range_low_box"));
    range_high_box_ = new QDoubleSpinBox;
    range_high_box_->setObjectName(QStringLiteral("range_high_box"));
    for (QDoubleSpinBox* box : {range_low_box_, range_high_box_}) {
        box->setRange(-1e9, 1e9);
        box->setDecimals(2);
    }
    range_high_box_->setValue(100);

    // The style sheet's frame is not counted in a combo box's own width: room for the longest
    // item is asked for outright.
    for (QComboBox* box : {span_box_, range_unit_box_}) {
        box->setMinimumContentsLength(7);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    row->addWidget(label_for(span_box_, QStringLiteral("&Span")));
    row->addWidget(span_box_);
    row->addWidget(pause_box_);
    row->addSpacing(12);
    row->addWidget(label_for(range_unit_box_, QStringLiteral("&Y range of")));
    row->addWidget(range_unit_box_);
    row->addWidget(fixed_range_box_);
    row->addWidget(range_low_box_);
    row->addWidget(label_for(range_high_box_, QStringLiteral("to")));
    row->addWidget(range_high_box_);
    row->addStretch(1);

    plot_->set_span(kTrendSpans[0]);
    connect(span_box_, &QComboBox::currentIndexChanged, this, [this] {
        plot_->set_span(std::chrono::seconds(span_box_->currentData().toLongLong()));
        tick();
    });
    connect(pause_box_, &QCheckBox::toggled, this, [this](bool paused) {
        plot_->set_paused(paused);
        tick();
    });
    // The unit chosen shows its range as it stands; a change to the controls fixes or frees it.
    connect(range_unit_box_, &QComboBox::currentTextChanged, this, [this](const QString& unit) {
        const auto fixed = fixed_ranges_.find(unit);
        const QSignalBlocker blockers[] = {QSignalBlocker(fixed_range_box_),
                                           QSignalBlocker(range_low_box_),
                                           QSignalBlocker(range_high_box_)};
        fixed_range_box_->setChecked(fixed != fixed_ranges_.end());
        if (fixed != fixed_ranges_.end()) {
            range_low_box_->setValue(fixed->second.first);
            range_high_box_->setValue(fixed->second.second);
        }
    });
    connect(fixed_range_box_, &QCheckBox::toggled, this, &MonitorWindow::apply_y_range);
    for (QDoubleSpinBox* box : {range_low_box_, range_high_box_})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            if (fixed_range_box_->isChecked())
                apply_y_range();
        });
    return controls;
}

QStringList MonitorWindow::watched_queries() const
{
    QStringList watched;
    for (const QString& query : command_catalogue().queries)
        if (query_boxes_.at(query)->isChecked())
            watched.append(query);
    return watched;
}

void MonitorWindow::start_polling()
{
    if (watched_queries().isEmpty()) {
        show_status(*poll_status_, message::nothing_to_watch, true);
        return;
    }
    show_status(*poll_status_, {}, false);
    schedule_->start();
    set_controls_enabled(true);
}

void MonitorWindow::stop_polling()
{
    schedule_->stop();
    mark_gap(); // the time until the next Start is no data
    set_controls_enabled(false);
}

void MonitorWindow::set_controls_enabled(bool polling)
{
    start_button_->setEnabled(!polling);
    stop_button_->setEnabled(polling);
}

void MonitorWindow::settings_changed()
{
    PollSettings settings;
    settings.queries = watched_queries();
    settings.interval = std::chrono::milliseconds(qRound64(interval_box_->value() * 1000));
    settings.reply = {std::chrono::milliseconds(qRound64(reply_timeout_box_->value() * 1000)),
                      std::chrono::milliseconds(qRound64(grace_box_->value() * 1000))};
    schedule_->set_settings(std::move(settings));
}

void MonitorWindow::take_reading(const QString& query, const QDateTime& wall_time,
                                 const Reading& reading)
{
    // The plot, the series and the ages go by the steady clock; the log gives the wall time.
    const QDateTime time = clock_.now();
    TrendSeries& series = series_[query];
    if (reading.status == ReadingStatus::Ok) {
        series.add_value(time.toMSecsSinceEpoch(), reading.value);
        if (units_.find(query) == units_.end()) {
            units_[query] = reading.unit;
            set_traces();
        }
    } else {
        series.add_gap(time.toMSecsSinceEpoch());
    }
    if (reading.status == ReadingStatus::PortError || reading.status == ReadingStatus::Busy) {
        // The round ends here, and no query has a current value while the port is gone.
        for (const auto& [watched, readout] : readouts_)
            readout->show_reading(time, reading);
    } else if (const auto readout = readouts_.find(query); readout != readouts_.end()) {
        readout->second->show_reading(time, reading);
    }
    if (log_)
        log_->append(wall_time, query, reading);
    // The ages, the statistics and the plot follow at the next tick.
}

void MonitorWindow::mark_gap()
{
    const qint64 now_ms = clock_.now_ms();
    for (auto& [query, series] : series_)
        series.add_gap(now_ms);
}

void MonitorWindow::show_watched()
{
    const QStringList watched = watched_queries();
    for (auto it = readouts_.begin(); it != readouts_.end();) {
        if (watched.contains(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = readouts_.erase(it);
    }
    // In the catalogue's order, a query ticked later among the others.
    for (const auto& [query, readout] : readouts_)
        readout_flow_->removeWidget(readout);
    for (const QString& query : watched) {
        Readout*& readout = readouts_[query];
        if (readout == nullptr)
            readout = new Readout(query);
        readout_flow_->addWidget(readout);
    }
    set_traces();
    tick();
}

void MonitorWindow::set_traces()
{
    std::vector<PlotTrace> traces;
    QStringList units;
    int index = 0;
    for (const QString& query : watched_queries()) {
        const auto unit = units_.find(query);
        if (unit == units_.end())
            continue; // no value yet
        traces.push_back({query, unit->second, &series_[query], trace_colour(index++)});
        if (!units.contains(unit->second))
            units.append(unit->second);
    }
    plot_->set_traces(std::move(traces));
    const QString chosen = range_unit_box_->currentText();
    const QSignalBlocker blocker(range_unit_box_);
    range_unit_box_->clear();
    for (const QString& unit : units)
        range_unit_box_->addItem(unit.isEmpty() ? QStringLiteral("(none)") : unit, unit);
    range_unit_box_->setCurrentIndex(std::max(0, range_unit_box_->findText(chosen)));
}

void MonitorWindow::apply_y_range()
{
    if (range_unit_box_->currentIndex() < 0)
        return;
    const QString unit = range_unit_box_->currentData().toString();
    if (fixed_range_box_->isChecked() && range_low_box_->value() < range_high_box_->value()) {
        fixed_ranges_[unit] = {range_low_box_->value(), range_high_box_->value()};
        plot_->set_fixed_range(unit, fixed_ranges_[unit]);
    } else {
        fixed_ranges_.erase(unit);
        plot_->set_fixed_range(unit, std::nullopt);
    }
    plot_->refresh();
}

void MonitorWindow::tick()
{
    const QDateTime now = clock_.now();
    const auto [from_ms, to_ms] = plot_->view_window();
    const auto stale_after = schedule_->settings().interval * stale_intervals;
    for (const auto& [query, readout] : readouts_) {
        readout->show_age(now, stale_after);
        const auto series = series_.find(query);
        readout->show_statistics(series == series_.end()
                                     ? TrendStatistics{}
                                     : span_statistics(series->second, from_ms, to_ms),
                                 plot_->paused());
    }
    plot_->refresh();
}

void MonitorWindow::log_to_file()
{
    if (!services_.ask_log_path)
        return;
    services_.ask_log_path(this, [this](const QString& path) {
        if (!path.isEmpty())
            start_log(path);
    });
}

void MonitorWindow::start_log(const QString& path)
{
    log_.reset();
    log_ = ReadingLog::open(path);
    connect(log_.get(), &ReadingLog::failed, this, [this](const QString& failure) {
        log_.reset();
        show_status(*log_status_, message::logging_stopped(failure), true);
    });
    show_status(*log_status_, message::logging_to(QDir::toNativeSeparators(path)), false);
}

bool MonitorWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        fit_height();
    return handled;
}

void MonitorWindow::fit_height()
{
    const QRect available = screen()->availableGeometry();
    const int frame_height = frameGeometry().height() - height();
    const int height_before = height();
    setMinimumHeight(
        std::min(layout()->totalMinimumHeightForWidth(width()), available.height() - frame_height));
    // Grown, it moves up where it would reach below the screen; else it stays where it was put.
    const int below = frameGeometry().bottom() - available.bottom();
    if (height() > height_before && below > 0)
        move(x(), std::max(available.top(), y() - below));
}

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    stop_polling();
    if (log_) {
        log_.reset();
        show_status(*log_status_, {}, false);
    }
    QWidget::closeEvent(event);
}

void MonitorWindow::showEvent(QShowEvent* event)
{
    ticker_.start();
    QWidget::showEvent(event);
}

void MonitorWindow::hideEvent(QHideEvent* event)
{
    ticker_.stop();
    QWidget::hideEvent(event);
}
