/*
 * Shows the session's alarms as table rows and passes the operator's button presses back to the
 * session. The session holds the state: its change signals lead to refresh, which rebuilds the
 * rows, or to enable_buttons, which only works out which buttons apply. Rows are tied to alarms by
 * the id stored in the Raised cell, as row numbers shift when alarms come and go. The selection is
 * therefore saved and restored by id around each rebuild.
 */
#include "monitor/alarm_list.h"

#include "alarms/alarm_text.h"
#include "monitor/severity_style.h"
#include "monitor_view/readout_state.h"
#include "monitoring/monitor_session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

// What latched (raised, value, limit, severity), and where it stands with its source's condition
// now.
enum Column { Raised, Name, Value, Limit, SeverityColumn, State, Columns };

// Leaving out ItemIsEditable makes the cell read-only while it can still be selected.
QTableWidgetItem* item(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

} // namespace

AlarmList::AlarmList(MonitorSession& session, SourceName source_name, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , source_name_(std::move(source_name))
    , table_(new QTableWidget(0, Columns))
    , acknowledge_button_(new QPushButton(QStringLiteral("&Acknowledge")))
    , acknowledge_all_button_(new QPushButton(QStringLiteral("Acknowledge a&ll")))
    , silence_button_(new QPushButton(QStringLiteral("Si&lence")))
{
    setObjectName(QStringLiteral("alarm_list"));
    table_->setObjectName(QStringLiteral("alarm_table"));
    table_->setAccessibleName(QStringLiteral("Alarms"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Raised"), QStringLiteral("Name"),
                                       QStringLiteral("Value"), QStringLiteral("Limit"),
                                       QStringLiteral("Severity"), QStringLiteral("State")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    acknowledge_button_->setObjectName(QStringLiteral("acknowledge_button"));
    acknowledge_all_button_->setObjectName(QStringLiteral("acknowledge_all_button"));
    silence_button_->setObjectName(QStringLiteral("silence_button"));

    // Two to a row, so that the list asks for little height.
    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    buttons->addWidget(acknowledge_button_, 0, 0);
    buttons->addWidget(acknowledge_all_button_, 0, 1);
    buttons->addWidget(silence_button_, 1, 0);
    // A header and two rows at least; more where the window has the height.
    table_->setMinimumHeight(table_->fontMetrics().height() * 4);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    layout->setAlignment(buttons, Qt::AlignTop);

    connect(acknowledge_button_, &QPushButton::clicked, this, &AlarmList::acknowledge_selected);
    connect(acknowledge_all_button_, &QPushButton::clicked, &session_,
            &MonitorSession::acknowledge_all);
    connect(silence_button_, &QPushButton::clicked, &session_, &MonitorSession::silence);
    connect(&session_, &MonitorSession::alarms_changed, this, &AlarmList::refresh);
    // Sounding appears in no row, so a change of it needs only the buttons worked out again, not a
    // rebuild.
    connect(&session_, &MonitorSession::sounding_changed, this, &AlarmList::enable_buttons);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &AlarmList::enable_buttons);
    refresh();
}

// Selection is by position in the table but by alarm for the operator. If row 0 is selected and a
// newer alarm takes row 0, the selected alarm moves to row 1 and the selection has to follow it.
// The ids are read before any cell is replaced, since they live in the cells.
void AlarmList::refresh()
{
    const std::vector<AlarmId> selected = selected_ids();
    // Holds back itemSelectionChanged, which would otherwise run enable_buttons for selection
    // changes in the middle of the rebuild; the call at the end does it once.
    const QSignalBlocker blocker(table_);
    table_->clearSelection();
    const std::vector<AlarmRecord>& alarms = session_.alarms();
    table_->setRowCount(static_cast<int>(alarms.size()));
    int row = 0;
    // Walks the session's list backwards: with three alarms, the last one lands in row 0 and the
    // first in row 2.
    for (auto alarm = alarms.rbegin(); alarm != alarms.rend(); ++alarm, ++row) {
        auto* raised = item(clock_time_text(alarm->raised_at));
        raised->setToolTip(alarm->raised_at.toString(Qt::ISODate));
        // The key that shown and selected_ids read back with toULongLong; both rely on this cell
        // being set in each row.
        raised->setData(Qt::UserRole, QVariant::fromValue(alarm->id));
        auto* severity = item(severity_name(alarm->severity));
        severity->setIcon(severity_icon(alarm->severity, *style()));
        severity->setForeground(severity_colour(alarm->severity));
        // Still to be acknowledged: it stands out from those only waiting to clear.
        QFont font = table_->font();
        font.setBold(!alarm->acknowledged());
        auto* name = item(source_name_(alarm->source));
        name->setToolTip(alarm->source);
        const AlarmCondition& current = alarm->current;
        auto* state = item(alarm_row_state_text(*alarm));
        // Value and Limit show what the alarm record holds, while this tooltip describes the
        // condition as it is now, so the two may differ.
        state->setToolTip(::severity_description(current.severity, current.limit, current.value));
        // Must stay in the order of the Column enum, since the position in this list is the table
        // column.
        const QList<QTableWidgetItem*> cells{raised,   name, item(alarm->value), item(alarm->limit),
                                             severity, state};
        for (int column = 0; column < Columns; ++column) {
            cells[column]->setFont(font);
            // The table takes ownership of the cell and deletes the one it replaces.
            table_->setItem(row, column, cells[column]);
        }
        // Select without Clear adds to the selection, so several rows can be restored one after
        // another. The id of an alarm that has left the list matches no row and drops out.
        if (std::find(selected.begin(), selected.end(), alarm->id) != selected.end())
            table_->selectionModel()->select(table_->model()->index(row, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    }
    enable_buttons();
}

std::vector<AlarmId> AlarmList::shown() const
{
    std::vector<AlarmId> ids;
    for (int row = 0; row < table_->rowCount(); ++row)
        ids.push_back(table_->item(row, Raised)->data(Qt::UserRole).toULongLong());
    return ids;
}

// selectedRows counts only rows selected across all columns, which the SelectRows behaviour set in
// the constructor ensures.
std::vector<AlarmId> AlarmList::selected_ids() const
{
    std::vector<AlarmId> ids;
    for (const QModelIndex& row : table_->selectionModel()->selectedRows())
        ids.push_back(table_->item(row.row(), Raised)->data(Qt::UserRole).toULongLong());
    return ids;
}

void AlarmList::acknowledge_selected()
{
    // The ids are collected once, before the first call, so a refresh during the loop can replace
    // the cells they came from without harm.
    for (const AlarmId id : selected_ids())
        session_.acknowledge(id);
}

void AlarmList::enable_buttons()
{
    const std::vector<AlarmId> selected = selected_ids();
    const auto& alarms = session_.alarms();
    // One unacknowledged alarm among the selected is enough: with one acknowledged and one not,
    // the button is on; with only acknowledged ones selected, it is off.
    acknowledge_button_->setEnabled(
        std::any_of(alarms.begin(), alarms.end(), [&](const AlarmRecord& alarm) {
            return !alarm.acknowledged() &&
                   std::find(selected.begin(), selected.end(), alarm.id) != selected.end();
        }));
    acknowledge_all_button_->setEnabled(
        std::any_of(alarms.begin(), alarms.end(),
                    [](const AlarmRecord& alarm) { return !alarm.acknowledged(); }));
    silence_button_->setEnabled(session_.sounding());
}
