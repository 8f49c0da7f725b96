#include "monitor/trend_plot.h"

#include "monitor/severity_style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <map>

namespace {

constexpr int cursor_label_padding = 4;

// A line's position on the middle of a device pixel, so that it stays one pixel thin.
double on_device_pixel(double position, double ratio)
{
    return std::round(position * ratio) / ratio + 0.5 / ratio;
}

void paint_trace(QPainter& painter, const TraceStrokes& trace)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(trace.colour);
    painter.drawRects(trace.bars);
    for (const QPointF& dot : trace.dots)
        painter.drawEllipse(dot, trace_line_width * 1.2, trace_line_width * 1.2);
    painter.setPen(QPen(trace.colour, trace_line_width, trace.dashed ? Qt::DashLine : Qt::SolidLine,
                        Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(trace.joins);
    if (trace.dashed) {
        // One path, so that the dashes run on from one polyline to the next.
        QPainterPath path;
        for (const QPolygonF& line : trace.polylines) {
            path.moveTo(line.front());
            for (qsizetype i = 1; i < line.size(); ++i)
                path.lineTo(line[i]);
        }
        painter.drawPath(path);
    }
}

PlotKey plot_key(int key)
{
    static const std::map<int, PlotKey> keys{{Qt::Key_Left, PlotKey::Left},
                                             {Qt::Key_Right, PlotKey::Right},
                                             {Qt::Key_Home, PlotKey::Home},
                                             {Qt::Key_End, PlotKey::End},
                                             {Qt::Key_Escape, PlotKey::Escape}};
    const auto found = keys.find(key);
    return found == keys.end() ? PlotKey::Other : found->second;
}

} // namespace

QColor TrendPlot::trace_colour(int index) const
{
    const QColor colour = trace_palette_colour(index);
    if (colour.isValid())
        return colour;
    ensurePolished(); // the style sheet's text colour is in the palette once polished
    return palette().color(QPalette::WindowText);
}

TrendPlot::TrendPlot(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trend_plot"));
    setAccessibleName(QStringLiteral("Trend plot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TrendPlot::set_traces(std::vector<PlotTrace> traces)
{
    content_.traces = std::move(traces);
    updateGeometry(); // a strip more or fewer
    update();
}

bool TrendPlot::apply(PlotActionResult result)
{
    if (result.taken)
        refresh();
    if (result.window_changed)
        emit view_changed();
    return result.taken;
}

void TrendPlot::refresh()
{
    setAccessibleDescription(cursor_description());
    update();
}

TimeAxis TrendPlot::time_axis() const
{
    return strips_time_axis(lay_out(), view_window(), devicePixelRatioF());
}

void TrendPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    navigation_.press(event->position().x(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    marker_hover_.tip_at(event->position().x(), plot_markers(content_.events, time_axis()));
    apply(navigation_.move(event->position().x(), strip_at(lay_out(), event->position().y()),
                           time_axis()));
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !apply(navigation_.release(time_axis())))
        QWidget::mouseReleaseEvent(event);
}

void TrendPlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        back_to_live();
}

void TrendPlot::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    event->setAccepted(apply(navigation_.turn_wheel(notches, event->position().x(), time_axis())));
}

void TrendPlot::keyPressEvent(QKeyEvent* event)
{
    if (!apply(navigation_.press_key(plot_key(event->key()), time_axis(), content_.traces)))
        QWidget::keyPressEvent(event);
}

void TrendPlot::leaveEvent(QEvent* event)
{
    marker_hover_.clear();
    apply(navigation_.leave());
    QWidget::leaveEvent(event);
}

void TrendPlot::set_strip_severity(const QString& unit, std::optional<QColor> colour, QString mark)
{
    if (colour)
        severities_[unit] = StripSeverity{*colour, std::move(mark)};
    else
        severities_.erase(unit);
    update();
}

bool TrendPlot::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        // An empty tip hides the one shown.
        QToolTip::showText(
            help->globalPos(),
            marker_hover_.tip_at(help->pos().x(), plot_markers(content_.events, time_axis())),
            this);
        return true;
    }
    return QWidget::event(e);
}

void TrendPlot::set_clock(std::function<qint64()> clock)
{
    navigation_.set_clock(std::move(clock));
    update();
}

int TrendPlot::height_for_strips(int strips) const
{
    return int(std::ceil(::height_for_strips(strips, text_sizes())));
}

QSize TrendPlot::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 40,
            height_for_strips(int(lay_out().size()))};
}

QSize TrendPlot::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 100, metrics.height() * 24};
}

QFont TrendPlot::tick_font() const
{
    QFont smaller = font();
    if (smaller.pointSizeF() > 0)
        smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    else
        smaller.setPixelSize(std::max(1, smaller.pixelSize() * 9 / 10));
    return smaller;
}

TrendPlot::Colours TrendPlot::paint_colours() const
{
    auto or_palette = [this](const QColor& set, QPalette::ColorRole role) {
        return set.isValid() ? set : palette().color(role);
    };
    return {or_palette(plot_background_, QPalette::Base), or_palette(frame_colour_, QPalette::Mid),
            or_palette(grid_colour_, QPalette::Midlight),
            or_palette(tick_text_colour_, QPalette::PlaceholderText),
            palette().color(QPalette::WindowText)};
}

PlotTextSizes TrendPlot::text_sizes() const
{
    const QFontMetricsF ticks(tick_font());
    const QFontMetricsF text(font());
    return {text.height(),
            ticks.height(),
            ticks.horizontalAdvance(QStringLiteral("-00000.0")),
            {ticks.horizontalAdvance(QStringLiteral("00:00:00")),
             ticks.horizontalAdvance(QStringLiteral("00:00"))}};
}

std::vector<PlotStrip> TrendPlot::lay_out() const
{
    return lay_out_strips(trace_units(content_.traces), size(), text_sizes());
}

// The cursor's line through every strip, and beside it in the strip under the pointer a label
// with its time and what each of that strip's traces reads there.
void TrendPlot::paint_cursor(QPainter& painter, const PlotScene& scene)
{
    const CursorScene& cursor = *scene.cursor;
    // On the device pixel the column's centre lies in.
    const double ratio = devicePixelRatioF();
    const double x = on_device_pixel(cursor.x - 0.5 / ratio, ratio);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (const StripScene& strip : scene.strips)
        painter.drawLine(QPointF(x, strip.strip.area.top()), QPointF(x, strip.strip.area.bottom()));

    const QStringList& lines = cursor.lines;
    const PlotStrip& strip = scene.strips[std::size_t(cursor.strip)].strip;
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    double label_width = 0;
    for (const QString& line : lines)
        label_width = std::max(label_width, metrics.horizontalAdvance(line));
    const QSizeF size(label_width + 2 * cursor_label_padding,
                      metrics.height() * double(lines.size()) + 2 * cursor_label_padding);
    // Right of the line, or left where the right has no room.
    const double left = x + 6 + size.width() <= strip.area.right() ? x + 6 : x - 6 - size.width();
    const QRectF label(QPointF(std::max(left, strip.area.left()), strip.area.top() + 4), size);
    QColor back = palette().color(QPalette::ToolTipBase);
    back.setAlphaF(0.92);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    painter.setBrush(back);
    painter.drawRect(label);
    painter.setPen(palette().color(QPalette::ToolTipText));
    double y = label.top() + cursor_label_padding;
    for (const QString& line : lines) {
        painter.drawText(
            QRectF(label.left() + cursor_label_padding, y, label_width, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

// A strip's background, grid and value labels, its traces and the event markers, its frame, and
// its header: the unit, the legend and the severity's mark.
void TrendPlot::paint_strip(QPainter& painter, const StripScene& drawn, const PlotScene& scene,
                            const Colours& colours, bool top_strip)
{
    const PlotStrip& strip = drawn.strip;
    const QRectF& area = strip.area;
    const QFont ticks_font = tick_font();
    const QFontMetricsF ticks(ticks_font);
    const QFontMetricsF text(font());
    const double ratio = devicePixelRatioF();
    const double half_pixel = 0.5 / ratio;
    auto on_pixel = [ratio](double position) { return on_device_pixel(position, ratio); };

    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.background);
    painter.drawRect(area);

    painter.setFont(ticks_font);
    for (const ValueTick& tick : drawn.value_ticks) {
        const double y = on_pixel(tick.y);
        painter.setPen(QPen(colours.grid, 0));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(colours.tick_text);
        const QRectF label(0, y - ticks.height() / 2, area.left() - 5, ticks.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    painter.setPen(QPen(colours.grid, 0));
    for (const TimeTick& tick : scene.time_ticks) {
        const double x = on_pixel(tick.x);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }

    for (const StripLimitLine& line : drawn.limit_lines) {
        const double y = on_pixel(line.y);
        painter.setPen(QPen(severity_colour(line.severity), 0,
                            line.severity == Severity::Alarm ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }

    painter.save();
    painter.setClipRect(area);
    // Only the traces run across pixels: the lines of the grid, the limits and the markers lie
    // on them, where smoothing would cost the most of a paint and change no pixel.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TraceStrokes& trace : drawn.traces)
        paint_trace(painter, trace);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colours.tick_text, 0));
    painter.setFont(ticks_font);
    for (const PlotMarker& marker : scene.markers) {
        const double x = on_pixel(marker.x);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        // The count of the events merged, once, beside the line's top.
        if (marker.events.size() > 1 && top_strip)
            painter.drawText(QPointF(x + 2, area.top() + ticks.ascent()),
                             QString::number(marker.events.size()));
    }
    painter.restore();

    const auto severity = severities_.find(strip.unit);
    const bool alarmed = severity != severities_.end();
    painter.setPen(alarmed ? QPen(severity->second.colour, 2) : QPen(colours.frame, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(-half_pixel, -half_pixel, half_pixel, half_pixel));
    if (alarmed) {
        // Left of the view's own status, which the top strip shows at the right.
        const QString status = top_strip ? status_text() : QString();
        const double status_width =
            status.isEmpty() ? 0 : text.horizontalAdvance(status) + text.height();
        painter.setFont(font());
        painter.setPen(severity->second.colour);
        painter.drawText(strip.header.adjusted(0, 0, -status_width, 0),
                         Qt::AlignRight | Qt::AlignVCenter, severity->second.mark);
    }

    // The unit over its axis, then each query's name in its colour.
    painter.setFont(font());
    painter.setPen(colours.text);
    const QRectF& header = strip.header;
    painter.drawText(QRectF(header.left(), header.top(), area.left() - 5, header.height()),
                     Qt::AlignRight | Qt::AlignVCenter, strip.unit);
    const double swatch = text.height() * 0.9;
    double x = area.left();
    for (const int i : strip.traces) {
        const PlotTrace& trace = content_.traces[std::size_t(i)];
        painter.setPen(QPen(trace.colour, 3, trace.drawn_dashed() ? Qt::DashLine : Qt::SolidLine,
                            Qt::FlatCap));
        painter.drawLine(QPointF(x, header.center().y()), QPointF(x + swatch, header.center().y()));
        x += swatch + 4;
        painter.drawText(QRectF(x, header.top(), header.right() - x, header.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, trace.query);
        x += text.horizontalAdvance(trace.query) + text.height();
    }
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const PlotScene scene =
        plot_scene(content_, navigation_, size(), devicePixelRatioF(), text_sizes());
    const Colours colours = paint_colours();
    for (const StripScene& strip : scene.strips)
        paint_strip(painter, strip, scene, colours, &strip == &scene.strips.front());

    const std::vector<StripScene>& strips = scene.strips;
    painter.setFont(font());
    painter.setPen(colours.text);
    painter.drawText(strips.front().strip.header, Qt::AlignRight | Qt::AlignVCenter, status_text());

    if (const auto& band = scene.zoom_band) {
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlphaF(0.25);
        for (const StripScene& strip : strips) {
            const QRectF& area = strip.strip.area;
            painter.fillRect(
                QRectF(QPointF(band->first, area.top()), QPointF(band->second, area.bottom())),
                colour);
        }
    }
    if (scene.cursor)
        paint_cursor(painter, scene);

    // The clock under the last strip, each label centred on its tick and kept inside.
    const QFont ticks_font = tick_font();
    const QFontMetricsF ticks(ticks_font);
    painter.setFont(ticks_font);
    painter.setPen(colours.tick_text);
    const QRectF& last_area = strips.back().strip.area;
    for (const TimeTick& tick : scene.time_ticks) {
        const double label_width = ticks.horizontalAdvance(tick.label);
        const double left = std::clamp(tick.x - label_width / 2, 0.0, width() - label_width);
        painter.drawText(QPointF(left, last_area.bottom() + 4 + ticks.ascent()), tick.label);
    }
}
