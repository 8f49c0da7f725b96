/*
 * Shows pairs as a column of small framed readouts and keeps them in step with a MonitorView. A
 * readout's constructor lays out its labels once and ends with a call to show(), which later
 * updates use too. The column refreshes itself when it is made and on the view's two change
 * signals. While the list of pairs stays equal it updates the readouts in place, and otherwise it
 * deletes them and builds new ones, so the readouts and the remembered pairs must stay in the same
 * order.
 */
#include "monitor/pair_readout.h"

#include "alarms/alarm_text.h"
#include "monitor/elided_label.h"
#include "monitor/plain_label.h"
#include "monitor/severity_style.h"
#include "monitor/style_flag.h"
#include "monitoring/query_names.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// "21.5" with "K" gives "21.5 K"; without a unit the number stands alone, with no space after it.
QString with_unit(const QString& number, const QString& unit)
{
    return unit.isEmpty() ? number : number + u' ' + unit;
}

} // namespace

PairReadout::PairReadout(const PairShown& shown)
    : name_label_(new ElidedLabel(QStringLiteral("readout_name"), Qt::ElideRight))
    , value_label_(make_label("readout_value"))
    , unit_label_(make_label("readout_unit"))
    , set_label_(make_label("pair_set"))
    , difference_label_(make_label("pair_difference"))
    , condition_label_(make_label("pair_condition"))
    , severity_label_(make_label("readout_severity"))
    , stale_label_(make_label("readout_stale"))
{
    setObjectName(QStringLiteral("pair_readout"));
    const Pair& pair = shown.pair;
    setAccessibleName(QStringLiteral("Pair ") + pair.key());
    // Named before it is laid out, so that the layout makes room for the name from the start.
    name_label_->set_status(shown.actual_name);
    auto* key = make_label("readout_query");
    key->setText(pair.key());
    // A long name is cut, told whole in its tooltip, rather than run into the key, widen the
    // pair or push its value down; the plain name always has its room.
    name_label_->ensurePolished();
    // The label is polished first so that these metrics measure the font its style sheet gives it,
    // not the default one.
    name_label_->setMinimumWidth(
        name_label_->fontMetrics().horizontalAdvance(default_query_name(pair.actual_query)));
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(name_label_, 1);
    title->addWidget(key, 0, Qt::AlignTop);
    auto* beside = new QVBoxLayout;
    beside->addWidget(set_label_);
    beside->addWidget(difference_label_);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setVerticalSpacing(2);
    // Three columns: value, unit, and the set value stacked over the difference. The title and the
    // condition line span all three.
    layout->addLayout(title, 0, 0, 1, 3);
    layout->addWidget(value_label_, 1, 0, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addWidget(unit_label_, 1, 1, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addLayout(beside, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    // What changes over a night (the condition, its severity) wraps on a line of its own rather
    // than widen the readout, and the Monitor with it past the screen.
    auto* condition_line = new QHBoxLayout;
    condition_label_->setWordWrap(true);
    condition_line->addWidget(condition_label_, 1);
    condition_line->addWidget(severity_label_, 0, Qt::AlignTop);
    // Hidden here because show() touches this label only when the severity changes, and severity_
    // starts as Normal: a pair that begins Normal would otherwise show an empty label.
    severity_label_->hide();
    condition_line->addWidget(stale_label_, 0, Qt::AlignTop);
    stale_label_->setText(QStringLiteral("stale"));
    stale_label_->hide();
    layout->addLayout(condition_line, 2, 0, 1, 3);
    // The last column takes the spare width, which keeps the unit close to its value.
    layout->setColumnStretch(2, 1);
    show(shown);
}

// The key and the accessible name are set in the constructor alone, so a readout must be given
// states of the same pair for its whole life. This function also hides QWidget::show(), so a call
// on a PairReadout needs the argument.
void PairReadout::show(const PairShown& shown)
{
    const PairState& state = shown.state;
    const QString& decimals_like = shown.decimals_like;
    const bool stale = shown.stale;
    if (name_label_->text() != shown.actual_name)
        name_label_->set_status(shown.actual_name);
    for (QLabel* label : {value_label_, unit_label_, set_label_, difference_label_})
        set_style_flag(*label, "stale", stale);
    stale_label_->setVisible(stale);
    // The set value and the difference fall back to the set value's own unit where the state has
    // none; the actual value below uses the state's unit alone.
    const QString& unit = state.unit.isEmpty() ? shown.set_unit : state.unit;
    const auto number = [&](double value) { return number_text(value, decimals_like); };
    value_label_->setText(state.actual ? number(*state.actual) : QStringLiteral("–"));
    // Without a value the unit is cleared too, so that no unit stands beside the dash.
    unit_label_->setText(state.actual ? state.unit : QString());
    set_label_->setText(QStringLiteral("set ") +
                        (state.set ? with_unit(number(*state.set), unit) : QStringLiteral("–")));
    QString difference;
    if (state.difference) {
        // The sign always, so that above and below read apart; U+2212 for minus.
        const QString magnitude = number(std::abs(*state.difference));
        // The sign is taken from the difference itself and the magnitude is formatted apart, so
        // the formatter adds no minus of its own. A difference of -0.25 formatted as "0.25" with
        // the unit K reads "Δ −0.25 K"; zero takes the plus.
        const QChar sign = *state.difference < 0 ? QChar(0x2212) : u'+';
        difference = QStringLiteral("Δ ") + sign + with_unit(magnitude, unit);
    }
    difference_label_->setText(difference);
    QString condition = pair_condition_text(state.condition);
    // The cast drops fractions of a second: 59.9 s is told as 59 s.
    if (state.since_set_change) {
        const QString since = duration_text(
            std::chrono::duration_cast<std::chrono::seconds>(*state.since_set_change).count());
        // A change is told only once one was seen: before it, only how long the value held.
        condition += state.set_change_seen ? QStringLiteral(", set changed %1 ago").arg(since)
                                           : QStringLiteral(", set unchanged for %1").arg(since);
    }
    condition_label_->setText(condition);

    // Style sheets are costly to apply, so they are set only when the severity differs from the
    // last one shown.
    if (shown.severity != severity_) {
        severity_ = shown.severity;
        severity_label_->setText(severity_mark(severity_));
        severity_label_->setStyleSheet(severity_ == Severity::Normal
                                           ? QString()
                                           : QStringLiteral("color: %1; font-weight: 700;")
                                                 .arg(severity_colour(severity_).name()));
        severity_label_->setVisible(severity_ != Severity::Normal);
        // Uses the object name, which the constructor therefore sets before it calls show().
        setStyleSheet(severity_frame_style(severity_, objectName()));
    }
    // Joins the parts into one line such as "21.5 K; set 21.0 K; Δ +0.5 K; settled". Empty parts
    // are left out, so a missing difference leaves no doubled separator.
    QStringList description;
    for (const QString& part :
         {state.actual ? with_unit(number(*state.actual), state.unit) : QStringLiteral("no value"),
          set_label_->text(), difference, condition})
        if (!part.isEmpty())
            description.append(part);
    if (stale)
        description.append(QStringLiteral("stale"));
    QString told = description.join(QStringLiteral("; "));
    // Reads severity_ after the block above has updated it, so the prefix matches the frame.
    if (severity_ != Severity::Normal)
        told.prepend(severity_name(severity_) + QStringLiteral(": "));
    setAccessibleDescription(told);
}

PairReadouts::PairReadouts(const MonitorView& view, QWidget* parent)
    : QWidget(parent)
    , view_(view)
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("pair_readouts"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&view_, &MonitorView::pairs_changed, this, &PairReadouts::refresh);
    connect(&view_, &MonitorView::names_changed, this, &PairReadouts::refresh);
    refresh();
}

void PairReadouts::refresh()
{
    const std::vector<PairShown> pairs = view_.pairs();
    std::vector<Pair> now;
    for (const PairShown& shown : pairs)
        now.push_back(shown.pair);
    // An empty optional equals no vector, so the first refresh goes on to the rebuild even with no
    // pairs, and sets the visibility. The order counts: the same pairs in another order are built
    // anew.
    if (now == shown_pairs_) {
        // The readouts were built from a list equal to this one, so an index means the same pair
        // in both.
        for (std::size_t index = 0; index < readouts_.size(); ++index)
            readouts_[index]->show(pairs[index]);
        return;
    }
    // Deleting a child widget also takes it out of the layout, so no removal is needed first.
    for (PairReadout* readout : readouts_)
        delete readout;
    readouts_.clear();
    shown_pairs_ = std::move(now);
    for (const PairShown& shown : pairs) {
        auto* readout = new PairReadout(shown);
        layout_->addWidget(readout);
        readouts_.push_back(readout);
    }
    // Hidden when there are no pairs, so that it takes no room in the layout around it.
    setVisible(!readouts_.empty());
}
