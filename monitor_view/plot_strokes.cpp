/*
 * Turns a trace's reduced columns into the shapes that paint it, and picks trace colours by index.
 * The columns are walked once from left to right, and each is joined to the last one that had
 * points unless a gap lies between. A solid trace becomes bars, joins and dots; a dashed one
 * becomes polylines, with dots for its lone columns too.
 */
#include "monitor_view/plot_strokes.h"

#include <algorithm>
#include <array>

QColor trace_palette_colour(int index)
{
    // Okabe and Ito's colours, which readers with the common colour blindnesses tell apart. The
    // text colour stands in for their black, and a brown for their yellow, too faint on the
    // light background.
    static const std::array<QColor, trace_colours> palette{QColor(0x00, 0x72, 0xb2),
                                                           QColor(0xd5, 0x5e, 0x00),
                                                           QColor(0x00, 0x9e, 0x73),
                                                           QColor(0xcc, 0x79, 0xa7),
                                                           QColor(0xe6, 0x9f, 0x00),
                                                           QColor(0x56, 0xb4, 0xe9),
                                                           QColor(),
                                                           QColor(0x8c, 0x56, 0x1e)};
    // Index 8 gives the first colour again.
    return palette[std::size_t(index) % palette.size()];
}

TraceStrokes trace_strokes(const std::vector<TrendColumn>& columns, const TimeAxis& axis,
                           const ValueScale& scale, const PlotTrace& trace)
{
    const bool dashed = trace.drawn_dashed();
    const bool steps = trace.steps;
    TraceStrokes strokes;
    strokes.colour = trace.colour;
    strokes.dashed = dashed;
    // The last column that had points, or -1 before the first; columns without points leave it
    // alone, so a join can span them.
    int previous = -1;
    double previous_last = 0;
    bool previous_joined = false;
    for (int c = 0; c < int(columns.size()); ++c) {
        const TrendColumn& column = columns[c];
        if (!column.has_points)
            continue;
        const bool joined = previous >= 0 && !column.gap_before;
        const double x = axis.x_of_column(c);
        double top = scale.y_of(column.max);
        double bottom = scale.y_of(column.min);
        if (dashed) {
            if (!joined)
                strokes.polylines.append(QPolygonF());
            // There is always a polyline to take here: the first column with points is never
            // joined, so it has just started one.
            QPolygonF& line = strokes.polylines.back();
            // Holds the old value level up to this x, so that the line then steps straight up or
            // down.
            if (joined && steps)
                line.append(QPointF(x, previous_last));
            line << QPointF(x, scale.y_of(column.first)) << QPointF(x, bottom) << QPointF(x, top)
                 << QPointF(x, scale.y_of(column.last));
        } else if (joined && (previous == c - 1 || steps)) {
            if (previous != c - 1)
                strokes.joins.append(
                    QLineF(axis.x_of_column(previous), previous_last, x, previous_last));
            // Stretches the bar to the previous value. With y growing downwards, a bar from 50 to
            // 60 after a value at 40 becomes one from 40 to 60, which also draws the upright part
            // of a step.
            top = std::min(top, previous_last);
            bottom = std::max(bottom, previous_last);
        } else if (joined) {
            strokes.joins.append(
                QLineF(axis.x_of_column(previous), previous_last, x, scale.y_of(column.first)));
        }
        // Whether a column stands alone is known only when the next one turns out not to join it,
        // so its dot comes one column late.
        if (!joined && previous >= 0 && !previous_joined)
            strokes.dots.append(QPointF(axis.x_of_column(previous), previous_last));
        if (!dashed) {
            // Half the line's width is added on every side, so a column whose min equals its max
            // is still 1.5 pixels high.
            const QRectF bar(x - trace_line_width / 2, top - trace_line_width / 2, trace_line_width,
                             bottom - top + trace_line_width);
            // A flat run of columns is one rectangle: a day of a steady reading paints as one.
            QList<QRectF>& bars = strokes.bars;
            if (previous == c - 1 && !bars.isEmpty() && bars.back().top() == bar.top() &&
                bars.back().bottom() == bar.bottom())
                bars.back().setRight(bar.right());
            else
                bars.append(bar);
        }
        previous = c;
        previous_last = scale.y_of(column.last);
        previous_joined = joined;
    }
    // No later column follows to settle the last one, so its dot is decided here.
    if (previous >= 0 && !previous_joined)
        strokes.dots.append(QPointF(axis.x_of_column(previous), previous_last));
    return strokes;
}
