#include "monitor/trend_plot.h"

#include "trend/trend_reduction.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace {

// The theme's light colours (resources/quellwave.qss).
const QColor kPlotBackground(0xff, 0xff, 0xff);
const QColor kFrameColour(0xb7, 0xc3, 0xcf);
const QColor kGridColour(0xe6, 0xeb, 0xf0);
const QColor kTextColour(0x1d, 0x27, 0x33);
const QColor kTickTextColour(0x4a, 0x58, 0x66);

constexpr double kLineWidth = 1.5;
constexpr int kStripSpacing = 10;
constexpr int kRightMargin = 10;
// Spacing that keeps tick labels apart, in multiples of the font's height.
constexpr double kYTickSpacing = 2.2;
constexpr int kTimeLabelSpacing = 24;

// Steps that tick labels land on, aligned to the local clock.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr std::array<qint64, 18> kTimeSteps{
    kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   24 * kHour};

const QString kPausedText = QStringLiteral("Paused");

// 1, 2 or 5 times a power of ten, at least raw.
double nice_step(double raw)
{
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10 * power;
}

QString tick_label(double value, double step)
{
    const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    // Rounding must not show -0.
    return QString::number(std::abs(value) < step / 2 ? 0.0 : value, 'f', decimals);
}

} // namespace

QColor trace_colour(int index)
{
    // Okabe and Ito's palette, its yellow left out: too faint on a light background.
    static const std::array<QColor, 8> palette{QColor(0x00, 0x72, 0xb2), QColor(0xd5, 0x5e, 0x00),
                                               QColor(0x00, 0x9e, 0x73), QColor(0xcc, 0x79, 0xa7),
                                               QColor(0xe6, 0x9f, 0x00), QColor(0x56, 0xb4, 0xe9),
                                               QColor(0x1d, 0x27, 0x33), QColor(0x8c, 0x56, 0x1e)};
    return palette[std::size_t(index) % palette.size()];
}

TrendPlot::TrendPlot(QWidget* parent)
    : QWidget(parent)
    , now_ms([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("trend_plot"));
    setAccessibleName(QStringLiteral("Trend plot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TrendPlot::set_traces(std::vector<PlotTrace> new_traces)
{
    traces = std::move(new_traces);
    update();
}

void TrendPlot::set_span(std::chrono::seconds span)
{
    shown_span = std::max(span, std::chrono::seconds(1));
    update();
}

void TrendPlot::set_paused(bool paused)
{
    if (paused == this->paused())
        return;
    paused_end_ms.reset();
    if (paused)
        paused_end_ms = view_window().second;
    update();
}

void TrendPlot::set_fixed_range(const QString& unit, std::optional<std::pair<double, double>> range)
{
    if (range)
        fixed_ranges[unit] = *range;
    else
        fixed_ranges.erase(unit);
    update();
}

void TrendPlot::set_clock(std::function<qint64()> clock)
{
    now_ms = std::move(clock);
    update();
}

std::pair<qint64, qint64> TrendPlot::view_window() const
{
    const qint64 end_ms = paused_end_ms.value_or(now_ms() + 1);
    return {end_ms - std::chrono::milliseconds(shown_span).count(), end_ms};
}

QRectF TrendPlot::strip_area(const QString& unit) const
{
    for (const Strip& strip : lay_out()) {
        if (strip.unit == unit && !strip.traces.empty())
            return strip.area;
    }
    return {};
}

QSize TrendPlot::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 40, metrics.height() * 10};
}

QSize TrendPlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 100, metrics.height() * 24};
}

QFont TrendPlot::tick_font() const
{
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    return smaller;
}

// The strips share the time axis: one column of y labels on the left, the time labels below.
std::vector<TrendPlot::Strip> TrendPlot::lay_out() const
{
    std::vector<Strip> strips;
    for (int i = 0; i < int(traces.size()); ++i) {
        auto same_unit = [&](const Strip& s) { return s.unit == traces[i].unit; };
        auto strip = std::find_if(strips.begin(), strips.end(), same_unit);
        if (strip == strips.end())
            strip = strips.insert(strips.end(), Strip{traces[i].unit, {}, {}, {}});
        strip->traces.push_back(i);
    }
    if (strips.empty())
        strips.push_back({}); // the axes alone

    const QFontMetricsF ticks(tick_font());
    const QFontMetricsF text(font());
    // Wide enough for the labels of a reading such as -1234.5, so that the plot does not move
    // sideways as the ranges change.
    const double axis_width = ticks.horizontalAdvance(QStringLiteral("-00000.0")) + 8;
    const double header_height = text.height() + 4;
    const double bottom = height() - ticks.height() - 6;
    const double count = double(strips.size());
    const double strip_height = (bottom - 2 - kStripSpacing * (count - 1)) / count;
    double top = 2;
    for (Strip& strip : strips) {
        strip.header = QRectF(0, top, width() - kRightMargin, header_height);
        strip.area = QRectF(axis_width, top + header_height, width() - kRightMargin - axis_width,
                            std::max(1.0, strip_height - header_height));
        top += strip_height + kStripSpacing;
    }
    return strips;
}

// The range a strip shows: the operator's, or what is visible with a margin; a flat line gets a
// range around it.
std::pair<double, double> TrendPlot::y_range(const QString& unit, double lowest,
                                             double highest) const
{
    const auto fixed = fixed_ranges.find(unit);
    if (fixed != fixed_ranges.end()) {
        lowest = std::min(fixed->second.first, fixed->second.second);
        highest = std::max(fixed->second.first, fixed->second.second);
    } else if (lowest > highest) {
        return {0.0, 1.0}; // nothing visible
    } else {
        const double margin = (highest - lowest) * 0.08;
        lowest -= margin;
        highest += margin;
    }
    if (highest - lowest < 1e-9) {
        const double half = std::max(0.5, std::abs(lowest) * 0.02);
        return {lowest - half, highest + half};
    }
    return {lowest, highest};
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [from_ms, to_ms] = view_window();
    const double span_ms = double(to_ms - from_ms);
    const std::vector<Strip> strips = lay_out();
    const QFont ticks_font = tick_font();
    const QFontMetricsF ticks(ticks_font);
    const QFontMetricsF text(font());
    const double ratio = devicePixelRatioF();

    // The time ticks: the finest step whose labels keep apart, on the local clock.
    const double plot_width = strips.front().area.width();
    qint64 time_step = kTimeSteps.back();
    for (const qint64 step : kTimeSteps) {
        const QString widest =
            step < kMinute ? QStringLiteral("00:00:00") : QStringLiteral("00:00");
        if (double(step) / span_ms * plot_width >=
            ticks.horizontalAdvance(widest) + kTimeLabelSpacing) {
            time_step = step;
            break;
        }
    }
    const qint64 utc_offset_ms =
        qint64(QDateTime::fromMSecsSinceEpoch(from_ms).offsetFromUtc()) * kSecond;
    std::vector<qint64> time_ticks;
    for (qint64 t =
             (from_ms + utc_offset_ms + time_step - 1) / time_step * time_step - utc_offset_ms;
         t < to_ms; t += time_step)
        time_ticks.push_back(t);
    auto x_of = [&](const QRectF& area, qint64 t) {
        return area.left() + double(t - from_ms) / span_ms * area.width();
    };

    for (const Strip& strip : strips) {
        const QRectF& area = strip.area;
        const int columns = std::max(1, int(area.width() * ratio));
        std::vector<std::vector<TrendColumn>> reduced;
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (const int i : strip.traces) {
            reduced.push_back(traces[i].series
                                  ? reduce_to_columns(*traces[i].series, from_ms, to_ms, columns)
                                  : std::vector<TrendColumn>{});
            for (const TrendColumn& column : reduced.back()) {
                if (column.has_points) {
                    lowest = std::min(lowest, column.min);
                    highest = std::max(highest, column.max);
                }
            }
        }
        const auto [y_low, y_high] = y_range(strip.unit, lowest, highest);
        auto y_of = [&](double value) {
            return area.bottom() - (value - y_low) / (y_high - y_low) * area.height();
        };

        painter.setPen(Qt::NoPen);
        painter.setBrush(kPlotBackground);
        painter.drawRect(area);

        // The grid, and the value labels beside it.
        painter.setFont(ticks_font);
        const double y_step = nice_step(
            (y_high - y_low) / std::max(1.0, area.height() / (ticks.height() * kYTickSpacing)));
        for (double v = std::ceil(y_low / y_step) * y_step; v <= y_high + y_step * 1e-6;
             v += y_step) {
            const double y = std::round(y_of(v) * ratio) / ratio + 0.5 / ratio;
            painter.setPen(QPen(kGridColour, 0));
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            painter.setPen(kTickTextColour);
            const QRectF label(0, y - ticks.height() / 2, area.left() - 5, ticks.height());
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tick_label(v, y_step));
        }
        painter.setPen(QPen(kGridColour, 0));
        for (const qint64 t : time_ticks) {
            const double x = std::round(x_of(area, t) * ratio) / ratio + 0.5 / ratio;
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }

        // The lines: per column a stroke through first, min, max and last, joined to the next
        // column unless a failed poll lies between. A reading alone between gaps is a dot.
        painter.save();
        painter.setClipRect(area);
        painter.setBrush(Qt::NoBrush);
        QPolygonF run;
        for (std::size_t k = 0; k < strip.traces.size(); ++k) {
            const QColor colour = traces[strip.traces[k]].colour;
            painter.setPen(QPen(colour, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            auto draw_run = [&] {
                if (run.isEmpty())
                    return;
                if (run.front().x() != run.back().x()) {
                    painter.drawPolyline(run);
                } else if (std::abs(run[1].y() - run[2].y()) >= 1) {
                    painter.drawLine(run[1], run[2]);
                } else {
                    painter.setBrush(colour);
                    painter.drawEllipse(run[1], kLineWidth, kLineWidth);
                    painter.setBrush(Qt::NoBrush);
                }
                run.clear();
            };
            const std::vector<TrendColumn>& columns_of_trace = reduced[k];
            for (int c = 0; c < int(columns_of_trace.size()); ++c) {
                const TrendColumn& column = columns_of_trace[c];
                if (!column.has_points)
                    continue;
                if (column.gap_before)
                    draw_run();
                const double x = area.left() + (c + 0.5) / ratio;
                run << QPointF(x, y_of(column.first)) << QPointF(x, y_of(column.min))
                    << QPointF(x, y_of(column.max)) << QPointF(x, y_of(column.last));
            }
            draw_run();
        }
        painter.restore();

        painter.setPen(QPen(kFrameColour, 0));
        painter.setBrush(Qt::NoBrush);
        const double half_pixel = 0.5 / ratio;
        painter.drawRect(area.adjusted(-half_pixel, -half_pixel, half_pixel, half_pixel));

        // The unit over its axis, then each query's name in its colour.
        painter.setFont(font());
        painter.setPen(kTextColour);
        const QRectF& header = strip.header;
        painter.drawText(QRectF(header.left(), header.top(), area.left() - 5, header.height()),
                         Qt::AlignRight | Qt::AlignVCenter, strip.unit);
        double x = area.left();
        for (const int i : strip.traces) {
            const double swatch = text.height() * 0.9;
            const double middle = header.center().y();
            painter.setPen(QPen(traces[i].colour, 3, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(x, middle), QPointF(x + swatch, middle));
            x += swatch + 4;
            painter.drawText(QRectF(x, header.top(), header.right() - x, header.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, traces[i].query);
            x += text.horizontalAdvance(traces[i].query) + text.height();
        }
    }

    if (paused()) {
        painter.setPen(kTextColour);
        const QRectF& header = strips.front().header;
        painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, kPausedText);
    }

    // The clock under the last strip, each label centred on its tick and kept inside.
    painter.setFont(ticks_font);
    painter.setPen(kTickTextColour);
    const QRectF& last_area = strips.back().area;
    const QString format =
        time_step < kMinute ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    for (const qint64 t : time_ticks) {
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(format);
        const double label_width = ticks.horizontalAdvance(label);
        const double left =
            std::clamp(x_of(last_area, t) - label_width / 2, 0.0, width() - label_width);
        painter.drawText(QPointF(left, last_area.bottom() + 4 + ticks.ascent()), label);
    }
}
