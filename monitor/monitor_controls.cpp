// The Monitor window's controls: the queries to watch, the poll controls and the plot's.

#include "monitor/monitor_window.h"

#include "commands/command_list.h"
#include "monitor/elided_label.h"
#include "monitor/flow_layout.h"
#include "monitor/kept_settings.h"
#include "monitor/plot_export.h"
#include "monitor/trend_plot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds the rows of controls of the Monitor window and wires them up. Each builder returns a
// widget without a parent, which the constructor lays out, and leaves in members the controls that
// other methods read later. The status labels and plot_ must exist before the builders that place
// or use them run. A changed query or poll number goes through settings_changed to the session,
// while the plot controls act on plot_ directly and then have it drawn. Starting values are set
// before the signals are connected, so building triggers none of the handlers.
QDoubleSpinBox* make_seconds_box(const char* name, double low, double high, double value,
                                 int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    // Range and decimals come before the value, since setValue clamps to the range and rounds to
    // the decimals in force at that moment. With the default two decimals, 0.012 would be stored
    // as 0.01.
    box->setRange(low, high);
    box->setDecimals(decimals);
    // The step has to be visible at the precision shown: with one decimal, 0.05 would be lost to
    // rounding, so such a box steps by 0.1.
    box->setSingleStep(decimals >= 2 ? 0.05 : 0.1);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" s"));
    box->setAccelerated(true);
    return box;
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
    // Whole units only, the rest cut off: 600 s gives "10 min" and 7200 s "2 h", but 5400 s would
    // give "1 h". Spans added to the list should therefore be whole minutes, or whole hours from
    // one hour up.
    if (span >= hours(1))
        return QStringLiteral("%1 h").arg(duration_cast<hours>(span).count());
    return QStringLiteral("%1 min").arg(duration_cast<minutes>(span).count());
}

} // namespace

QWidget* MonitorWindow::build_query_choice()
{
    auto* group = new QGroupBox(QStringLiteral("Queries to watch"));
    group->setObjectName(QStringLiteral("query_choice"));
    auto* flow = new FlowLayout(group);
    // The default queries stand in only where no list was kept. A kept list that is empty counts
    // as a choice and leaves the boxes unticked.
    const QStringList first_watched =
        load_monitor_settings().queries.value_or(PollSettings().queries);
    for (const QString& query : command_catalogue().queries) {
        auto* box = new QCheckBox(query);
        box->setObjectName(QStringLiteral("watch ") + query);
        // Ticked before the connection is made: settings_changed reads the number boxes, which
        // build_poll_controls has not created yet, and looks up all the query boxes, of which some
        // are still to come.
        box->setChecked(first_watched.contains(query));
        connect(box, &QCheckBox::toggled, this, [this] {
            settings_changed();
            show_watched();
        });
        // watched_queries looks the boxes up here with at(), which throws for a query without one,
        // so both loops must go over the same catalogue.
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
    // A default reply supplies the starting timeout and grace, so the boxes agree with it. The
    // cast to duration<double> turns its durations into fractional seconds, 250 ms into 0.25.
    const OneLineReply reply;
    reply_timeout_box_ =
        make_seconds_box("reply_timeout_box", poll_reply_timeout_min_s, poll_reply_timeout_max_s,
                         std::chrono::duration<double>(reply.reply_timeout).count(), 2);
    // Three decimals let the grace be set to the millisecond, the unit settings_changed rounds to.
    grace_box_ = make_seconds_box("grace_box", poll_grace_min_s, poll_grace_max_s,
                                  std::chrono::duration<double>(reply.grace).count(), 3);
    log_button_ = new QPushButton(QStringLiteral("Log to file…"));
    log_button_->setObjectName(QStringLiteral("log_button"));
    auto* limits_button = new QPushButton(QStringLiteral("Li&mits…"));
    limits_button->setObjectName(QStringLiteral("limits_button"));

    row->addWidget(start_button_);
    row->addWidget(stop_button_);
    row->addSpacing(12);
    row->addWidget(label_for(interval_box_, QStringLiteral("&Interval")));
    row->addWidget(interval_box_);
    row->addWidget(label_for(reply_timeout_box_, QStringLiteral("&Reply timeout")));
    row->addWidget(reply_timeout_box_);
    row->addWidget(label_for(grace_box_, QStringLiteral("&Grace")));
    row->addWidget(grace_box_);
    // The polls' and the log's state in the room the row has to spare, beside what they tell
    // of: they keep their place, and push nothing aside as they come and go.
    row->addSpacing(12);
    // The stretch factors share out the spare width, three parts to the poll status and two to the
    // log's; the buttons and boxes have none and keep their own width.
    row->addWidget(poll_status_, 3);
    row->addWidget(limits_button);
    row->addWidget(log_button_);
    row->addWidget(log_status_, 2);

    connect(start_button_, &QPushButton::clicked, this, &MonitorWindow::start_polling);
    connect(stop_button_, &QPushButton::clicked, this, &MonitorWindow::stop_polling);
    connect(log_button_, &QPushButton::clicked, this, &MonitorWindow::log_to_file);
    connect(limits_button, &QPushButton::clicked, this, &MonitorWindow::edit_limits);
    // Connected after the starting values are in. Later code that sets these boxes without wanting
    // a new round of settings must block their signals, as restore_kept does.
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
    // The span in seconds goes along as item data. The handler below and restore_kept work with
    // that number, so the text can change without harm to a kept choice.
    for (const std::chrono::seconds span : trend_spans)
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
        box->setRange(-1e6, 1e6); // wider than any reading, narrow enough for a small screen
        box->setDecimals(2);
    }
    // The low box starts at 0, so ticking "Fixed" before typing anything gives 0 to 100, a range
    // that apply_y_range accepts.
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
    row->addSpacing(12);
    row->addWidget(new PlotExport(plot_), 1);

    // Set by hand because the box took its first item before the handler was connected.
    plot_->set_span(trend_spans[0]);
    connect(span_box_, &QComboBox::currentIndexChanged, this, [this] {
        plot_->set_span(std::chrono::seconds(span_box_->currentData().toLongLong()));
        replot();
    });
    connect(plot_, &TrendPlot::view_changed, this, &MonitorWindow::replot);
    // Pausing changes which span the plot shows, so replot brings the event markers into line with
    // it as well as the lines.
    connect(pause_box_, &QCheckBox::toggled, this, [this](bool paused) {
        plot_->set_paused(paused);
        replot();
    });
    // The unit chosen shows its range as it stands; a change to the controls fixes or frees it.
    connect(range_unit_box_, &QComboBox::currentTextChanged, this, [this](const QString& unit) {
        const auto fixed = plot_->fixed_range(unit);
        // Without the blockers, setChecked(true) would run apply_y_range while the number boxes
        // still hold the former unit's bounds, and would fix the new unit to them.
        const QSignalBlocker blockers[] = {QSignalBlocker(fixed_range_box_),
                                           QSignalBlocker(range_low_box_),
                                           QSignalBlocker(range_high_box_)};
        fixed_range_box_->setChecked(fixed.has_value());
        // For a unit with no fixed range the numbers stay as they are, ready to be used if "Fixed"
        // is ticked.
        if (fixed) {
            range_low_box_->setValue(fixed->first);
            range_high_box_->setValue(fixed->second);
        }
    });
    // Serves both ways: ticked, it fixes the unit's range to the two numbers; unticked, it frees
    // it.
    connect(fixed_range_box_, &QCheckBox::toggled, this, &MonitorWindow::apply_y_range);
    for (QDoubleSpinBox* box : {range_low_box_, range_high_box_})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            // Bounds typed while "Fixed" is off just wait in the boxes; the tick applies them.
            if (fixed_range_box_->isChecked())
                apply_y_range();
        });
    return controls;
}
