/*
 * Stores the Monitor's settings in QSettings under one group and reads them back as optionals.
 * Loading checks the numbers and the geometry one by one, so a bad value costs its own default and
 * not the others. Saving writes just the values present, so a partly filled struct leaves the
 * remaining keys as they were.
 */
#include "monitor/kept_settings.h"

#include "monitor/trend_plot.h"
#include "polling/poll_schedule.h"
#include "polling/poll_timing.h"

#include <QSettings>
#include <QWidget>

#include <cmath>

namespace {

// Loading and saving share these names. Changing one leaves the values already stored under the
// old name unread, and the operator gets the default instead.
const QString group = QStringLiteral("monitor");
const QString queries_key = QStringLiteral("queries");
const QString interval_key = QStringLiteral("interval_s");
const QString reply_timeout_key = QStringLiteral("reply_timeout_s");
const QString grace_key = QStringLiteral("grace_s");
const QString span_key = QStringLiteral("span_s");
const QString geometry_key = QStringLiteral("geometry");
const QString alarms_key = QStringLiteral("limits");

// A number the control takes; any other (nan, inf, one out of its range, a file edited by
// hand) is left for the default.
std::optional<double> read_number(const QSettings& settings, const QString& key, double low,
                                  double high)
{
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    return ok && std::isfinite(value) && value >= low && value <= high ? std::optional(value)
                                                                       : std::nullopt;
}

// A place and size that no screen has are no window's.
bool within_screens(const QRect& geometry)
{
    const auto small = [](int coordinate) { return std::abs(coordinate) <= QWIDGETSIZE_MAX; };
    return geometry.isValid() && small(geometry.x()) && small(geometry.y()) &&
           small(geometry.width()) && small(geometry.height());
}

} // namespace

KeptMonitorSettings load_monitor_settings()
{
    QSettings settings;
    settings.beginGroup(group);
    KeptMonitorSettings kept;
    // Kept as one line, so that "none ticked" stays apart from "never kept".
    if (settings.contains(queries_key))
        kept.queries = settings.value(queries_key).toString().split(u' ', Qt::SkipEmptyParts);
    kept.interval_s = read_number(settings, interval_key, poll_interval_min_s, poll_interval_max_s);
    kept.reply_timeout_s = read_number(settings, reply_timeout_key, poll_reply_timeout_min_s,
                                       poll_reply_timeout_max_s);
    kept.grace_s = read_number(settings, grace_key, poll_grace_min_s, poll_grace_max_s);
    // The bounds are the first and last of trend_spans, which must therefore stay in ascending
    // order. A number between two listed spans passes too, rounded to a whole second.
    if (const auto span = read_number(settings, span_key, double(trend_spans.front().count()),
                                      double(trend_spans.back().count())))
        kept.span_s = qRound64(*span);
    // A missing key reads as a null rectangle, which isValid() in within_screens turns down.
    if (const QRect geometry = settings.value(geometry_key).toRect(); within_screens(geometry))
        kept.geometry = geometry;
    // Settings that no longer read are left for the defaults.
    if (settings.contains(alarms_key))
        kept.alarms = parse_limits_json(settings.value(alarms_key).toString().toUtf8(),
                                        QStringLiteral("settings"))
                          .settings;
    return kept;
}

void keep_monitor_settings(const KeptMonitorSettings& kept)
{
    QSettings settings;
    settings.beginGroup(group);
    // Loading splits this line at spaces, so a query's name must hold none.
    if (kept.queries)
        settings.setValue(queries_key, kept.queries->join(u' '));
    // The pairs hold references, not copies; they refer to the keys above and to kept, which both
    // outlive the loop.
    const std::pair<const QString&, const std::optional<double>&> numbers[] = {
        {interval_key, kept.interval_s},
        {reply_timeout_key, kept.reply_timeout_s},
        {grace_key, kept.grace_s}};
    for (const auto& [key, value] : numbers)
        if (value)
            settings.setValue(key, *value);
    if (kept.span_s)
        settings.setValue(span_key, *kept.span_s);
    if (kept.geometry)
        settings.setValue(geometry_key, *kept.geometry);
    if (kept.alarms)
        settings.setValue(alarms_key, QString::fromUtf8(limits_json(*kept.alarms)));
}
