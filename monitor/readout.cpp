#include "monitor/readout.h"

#include "monitor/age_text.h"
#include "monitor/plain_label.h"
#include "monitor/severity_style.h"
#include "monitor/style_flag.h"
#include "monitoring/query_names.h"
#include "monitoring/reading_text.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>

namespace {

// The decimals the controller writes a value with: 1 for "25.0".
int decimals_of(const QString& value_text)
{
    const qsizetype point = value_text.indexOf(u'.');
    return point < 0 ? 0 : int(value_text.size() - point - 1);
}

// A good reading as the readout and its description give it: "25.0 °C", or the text of a
// reply that is no value.
QString shown_value(const Reading& reading)
{
    if (is_text(reading))
        return readout_line(reading.text);
    return (reading.value_text + u' ' + reading.unit).trimmed();
}

} // namespace

Readout::Readout(const QString& query, const QString& name, bool state_reading)
    : query_(query)
    , state_reading_(state_reading)
    , name_label_(make_label("readout_name"))
    , value_label_(make_label("readout_value"))
    , unit_label_(make_label("readout_unit"))
    , age_label_(make_label("readout_age"))
    , stale_label_(make_label("readout_stale"))
    , statistics_label_(make_label("readout_statistics"))
    , severity_icon_(make_label("readout_severity_icon"))
    , severity_label_(make_label("readout_severity"))
{
    setObjectName(QStringLiteral("readout"));
    setAccessibleName(query);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setVerticalSpacing(2);
    name_label_->setText(name);
    name_label_->setToolTip(QStringLiteral("Double-click to rename"));
    name_label_->installEventFilter(this);
    auto* query_label = make_label("readout_query");
    query_label->setText(query);
    // A long name wraps rather than widening every readout of the flow.
    name_label_->setWordWrap(true);
    auto* title = new QHBoxLayout;
    title->addWidget(name_label_, 1);
    severity_icon_->hide();
    severity_label_->hide();
    title->addWidget(query_label, 0, Qt::AlignRight | Qt::AlignTop);
    auto* age_line = new QHBoxLayout;
    age_line->addWidget(age_label_, 1);
    // Beside the value's age: the readout keeps its height as the severity comes and goes.
    age_line->addWidget(severity_icon_, 0, Qt::AlignTop);
    age_line->addWidget(severity_label_, 0, Qt::AlignTop);
    age_line->addWidget(stale_label_, 0, Qt::AlignTop);
    stale_label_->setText(QStringLiteral("stale"));
    stale_label_->setContentsMargins(6, 0, 0, 0); // apart from the severity's word before it
    stale_label_->hide();
    layout->addLayout(title, 0, 0, 1, 2);
    layout->addWidget(value_label_, 1, 0, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addWidget(unit_label_, 1, 1, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addLayout(age_line, 2, 0, 1, 2);
    layout->addWidget(statistics_label_, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1); // in a row of higher readouts, the lines stay at the top
    for (QLabel* label : {value_label_, age_label_, statistics_label_})
        label->setWordWrap(true);
    value_label_->setText(QStringLiteral("–"));
    age_label_->setText(QStringLiteral("no value yet"));
    describe();
}

QSize Readout::sizeHint() const
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int width = margins.left() + margins.right() +
                      statistics_label_->fontMetrics().horizontalAdvance(
                          QStringLiteral("min\u00a0000.0  max\u00a0000.0"));
    return {width, QFrame::sizeHint().height()};
}

void Readout::show_reading(const QDateTime& time, const Reading& reading)
{
    failure_ = failure_text(reading);
    const bool unparsed = is_text(reading);
    set_style_flag(*value_label_, "failed", !failure_.isEmpty());
    set_style_flag(*value_label_, "unparsed", unparsed);
    if (failure_.isEmpty()) {
        last_good_ = reading;
        last_good_time_ = time;
        value_label_->setText(unparsed ? readout_line(reading.text) : reading.value_text);
        unit_label_->setText(reading.unit);
    } else {
        value_label_->setText(failure_);
        unit_label_->clear();
    }
    set_stale(!failure_.isEmpty());
    describe();
}

void Readout::show_age(const QDateTime& now, std::chrono::milliseconds stale_after)
{
    if (!last_good_)
        return;
    const qint64 age_ms = std::max<qint64>(0, last_good_time_.msecsTo(now));
    const QString age = duration_text(age_ms / 1000) + QStringLiteral(" ago");
    age_label_->setText(failure_.isEmpty()
                            ? age
                            : QStringLiteral("last %1, %2").arg(shown_value(*last_good_), age));
    const bool old = age_ms > stale_after.count();
    set_style_flag(*age_label_, "stale", old);
    set_stale(old || !failure_.isEmpty());
}

void Readout::set_stale(bool stale)
{
    for (QLabel* label : {name_label_, value_label_, unit_label_})
        set_style_flag(*label, "stale", stale);
    stale_label_->setVisible(stale);
}

void Readout::show_severity(Severity severity, const QString& description)
{
    severity_description_ = description;
    if (severity != severity_) {
        severity_ = severity;
        const bool shown = severity != Severity::Normal;
        const int icon_size = severity_label_->fontMetrics().height();
        severity_icon_->setPixmap(shown ? severity_icon(severity, *style()).pixmap(icon_size)
                                        : QPixmap());
        severity_label_->setText(severity_mark(severity).section(u' ', 1));
        severity_label_->setStyleSheet(shown ? QStringLiteral("color: %1; font-weight: 700;")
                                                   .arg(severity_colour(severity).name())
                                             : QString());
        severity_icon_->setVisible(shown);
        severity_label_->setVisible(shown);
        setStyleSheet(severity_frame_style(severity, objectName()));
    }
    describe();
}

void Readout::show_statistics(const TrendStatistics& statistics, bool paused_view)
{
    if (statistics.count == 0 || !last_good_) {
        statistics_label_->clear();
        return;
    }
    // As the controller writes its values; the mean one decimal finer.
    const int decimals = decimals_of(last_good_->value_text);
    const QLocale c = QLocale::c();
    // A paused view holds still while the value goes on: the statistics say what they cover.
    // Each figure stays with its name where the line wraps.
    // The mean of a state that is 0 or 1 means nothing to read.
    QString text = QStringLiteral("min\u00a0%1  max\u00a0%2")
                       .arg(c.toString(statistics.min, 'f', decimals),
                            c.toString(statistics.max, 'f', decimals));
    if (!state_reading_)
        text +=
            QStringLiteral("  mean\u00a0%1").arg(c.toString(statistics.mean, 'f', decimals + 1));
    statistics_label_->setText((paused_view ? QStringLiteral("in view: ") : QString()) + text);
}

QString Readout::name() const
{
    return name_label_->text();
}

void Readout::start_rename()
{
    if (name_editor_)
        return;
    name_editor_ = new QLineEdit(name_label_->text(), this);
    name_editor_->setObjectName(QStringLiteral("readout_name_editor"));
    name_editor_->setAccessibleName(QStringLiteral("Name of ") + query_);
    name_editor_->setMaxLength(int(readout_name_length_max));
    name_editor_->setGeometry(name_label_->geometry().adjusted(-2, -2, 60, 2));
    name_editor_->selectAll();
    name_editor_->installEventFilter(this);
    connect(name_editor_, &QLineEdit::returnPressed, this, [this] {
        QLineEdit* editor = std::exchange(name_editor_, nullptr);
        const QString name = editor->text().trimmed();
        editor->deleteLater();
        if (name.isEmpty() || name == name_label_->text())
            return;
        name_label_->setText(name);
        emit renamed(query_, name);
    });
    name_editor_->show();
    name_editor_->setFocus();
}

bool Readout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_label_ && event->type() == QEvent::MouseButtonDblClick) {
        start_rename();
        return true;
    }
    if (name_editor_ && watched == name_editor_) {
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (escape || event->type() == QEvent::FocusOut) {
            std::exchange(name_editor_, nullptr)->deleteLater();
            return escape;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void Readout::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Rename\u2026"), this, &Readout::start_rename);
    menu->popup(event->globalPos());
}

void Readout::describe()
{
    QString description;
    if (last_good_)
        description = shown_value(*last_good_);
    if (!failure_.isEmpty())
        description =
            last_good_ ? QStringLiteral("%1; last %2").arg(failure_, description) : failure_;
    // A limit passed is told with its limit and value; invalid is the failure above.
    if (is_limit_alarm(severity_) && !severity_description_.isEmpty())
        description = severity_description_;
    else if (severity_ == Severity::Invalid)
        description = severity_name(severity_) + QStringLiteral(": ") + description;
    setAccessibleDescription(description);
}
