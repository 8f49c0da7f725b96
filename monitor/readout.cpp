#include "monitor/readout.h"

#include "monitor/style_flag.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace {

QLabel* make_label(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString age_text(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s ago").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    return QStringLiteral("%1 h %2 min ago").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// The decimals the controller writes a value with: 1 for "25.0".
int decimals_of(const QString& value_text)
{
    const qsizetype point = value_text.indexOf(u'.');
    return point < 0 ? 0 : int(value_text.size() - point - 1);
}

// A reply's text on one line, cut where it would not fit a readout: a device that babbles
// sends up to 64 kB.
QString one_line(QString text)
{
    constexpr qsizetype shown_chars = 60;
    if (text.size() > shown_chars)
        text = text.left(shown_chars - 1) + u'\u2026';
    return text.replace(u'\t', u' ').replace(u'\n', u' ');
}

// A reply that came but holds no value of this query: the readout shows its text.
bool is_text(const Reading& reading)
{
    return reading.status == ReadingStatus::Unparsed ||
           reading.status == ReadingStatus::OtherQuery || reading.status == ReadingStatus::Cut;
}

// A good reading as the readout and its description give it: "25.0 °C", or the text of a
// reply that is no value.
QString shown_value(const Reading& reading)
{
    if (is_text(reading))
        return one_line(reading.text);
    return (reading.value_text + u' ' + reading.unit).trimmed();
}

// How a failed poll reads in the value's place; empty for a value or a text.
QString failure_text(const Reading& reading)
{
    switch (reading.status) {
    case ReadingStatus::Ok:
    case ReadingStatus::Unparsed:
    case ReadingStatus::OtherQuery:
    case ReadingStatus::Cut:
        return {};
    case ReadingStatus::DeviceError:
        return one_line(reading.text);
    case ReadingStatus::NoReply:
        return QStringLiteral("no reply");
    case ReadingStatus::Busy:
        return QStringLiteral("port busy: used by another program");
    case ReadingStatus::PortError:
        break;
    }
    return QStringLiteral("port not available");
}

} // namespace

Readout::Readout(const QString& query)
    : query_(query)
    , value_label_(make_label("readout_value"))
    , unit_label_(make_label("readout_unit"))
    , age_label_(make_label("readout_age"))
    , statistics_label_(make_label("readout_statistics"))
{
    setObjectName(QStringLiteral("readout"));
    setAccessibleName(query);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setVerticalSpacing(2);
    auto* title = make_label("readout_query");
    title->setText(query);
    layout->addWidget(title, 0, 0, 1, 2);
    layout->addWidget(value_label_, 1, 0, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addWidget(unit_label_, 1, 1, Qt::AlignLeft | Qt::AlignBaseline);
    layout->addWidget(age_label_, 2, 0, 1, 2);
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
        value_label_->setText(unparsed ? one_line(reading.text) : reading.value_text);
        unit_label_->setText(reading.unit);
    } else {
        value_label_->setText(failure_);
        unit_label_->clear();
    }
    describe();
}

void Readout::show_age(const QDateTime& now, std::chrono::milliseconds stale_after)
{
    if (!last_good_)
        return;
    const qint64 age_ms = std::max<qint64>(0, last_good_time_.msecsTo(now));
    const QString age = age_text(age_ms / 1000);
    age_label_->setText(failure_.isEmpty()
                            ? age
                            : QStringLiteral("last %1, %2").arg(shown_value(*last_good_), age));
    set_style_flag(*age_label_, "stale", age_ms > stale_after.count());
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
    statistics_label_->setText((paused_view ? QStringLiteral("in view: ") : QString()) +
                               QStringLiteral("min\u00a0%1  max\u00a0%2  mean\u00a0%3")
                                   .arg(c.toString(statistics.min, 'f', decimals),
                                        c.toString(statistics.max, 'f', decimals),
                                        c.toString(statistics.mean, 'f', decimals + 1)));
}

void Readout::describe()
{
    QString description;
    if (last_good_)
        description = shown_value(*last_good_);
    if (!failure_.isEmpty())
        description =
            last_good_ ? QStringLiteral("%1; last %2").arg(failure_, description) : failure_;
    setAccessibleDescription(description);
}
