#pragma once

#include "monitor_view/plot_layout.h"
#include "monitor_view/plot_markers.h"
#include "monitor_view/plot_navigation.h"
#include "monitor_view/plot_scene.h"
#include "monitor_view/plot_strokes.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The trend of the polled readings over a span ending now: one horizontal strip per unit, each
// with its own y axis, and the local clock time below. Every pixel column draws the min and max
// of the points that fall in it, so painting costs follow the width, not the number of points.
// A failed poll breaks the line. Each strip labels at least three values of its scale; a strip
// of states alone reads off and on. Its colours come from the theme's style sheet (qproperty-) and
// its palette's text colour; without a theme, from the palette.
//
// The operator questions it: the pointer, or Left, Right, Home and End with the plot focused,
// moves a cursor that reads each trace at its time; a drag zooms to the time dragged across, the
// wheel zooms about the pointer, Shift and drag pans, and Double-click or Escape goes back to the
// live span. Zoomed, the view says so and no longer follows the newest data. It paints the scene
// that monitor_view/ works out (plot_scene.h) and hands those actions to its navigation
// (plot_navigation.h).
class TrendPlot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor plot_background MEMBER plot_background_)
    Q_PROPERTY(QColor frame_colour MEMBER frame_colour_)
    Q_PROPERTY(QColor grid_colour MEMBER grid_colour_)
    Q_PROPERTY(QColor tick_text_colour MEMBER tick_text_colour_)

public:
    explicit TrendPlot(QWidget* parent = nullptr);

    // The colour of the index-th trace, trace_palette_colour's with the text colour filled in.
    QColor trace_colour(int index) const;

    void set_traces(std::vector<PlotTrace> traces);
    const std::vector<PlotTrace>& plotted_traces() const { return content_.traces; }
    // The live span, shown at once: a zoomed view goes back to it.
    void set_span(std::chrono::seconds span) { apply(navigation_.set_span(span)); }
    std::chrono::seconds span() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(navigation_.span());
    }
    // Paused, the view keeps its end while points keep coming; resumed, it ends now again.
    void set_paused(bool pause) { apply(navigation_.set_paused(pause)); }
    bool paused() const { return navigation_.paused(); }
    // Zoomed or panned by the operator, the view stays where it was put.
    bool zoomed() const { return navigation_.zoomed(); }
    void zoom_to(qint64 from_ms, qint64 to_ms) { apply(navigation_.zoom_to(from_ms, to_ms)); }
    void back_to_live() { apply(navigation_.back_to_live()); }
    // What the view says of itself in its top strip: "zoomed: 14:02:10–14:05:40", "Paused" or
    // nothing.
    QString status_text() const { return navigation_.status_text(); }
    // Where the cursor stands, if anywhere, and what it reads of every trace, as the accessible
    // description gives it: "Cursor at 14:03:05: lht? 31.5 °C, te? 25 °C".
    std::optional<qint64> cursor_time() const { return navigation_.cursor_ms(); }
    QString cursor_description() const
    {
        return navigation_.cursor_description(content_.traces, time_axis());
    }
    // A fixed y range (lowest, highest) for the strip of a unit; nullopt: follow what is visible.
    void set_fixed_range(const QString& unit, std::optional<std::pair<double, double>> range)
    {
        content_.fixed_ranges.set(unit, range);
        update();
    }
    std::optional<std::pair<double, double>> fixed_range(const QString& unit) const
    {
        return content_.fixed_ranges.of(unit);
    }
    // The event markers, replacing the ones before. Markers closer than the pointer can tell
    // apart are drawn as one with their count, and the pointer over it shows every event's text.
    void set_events(std::vector<PlotEvent> events)
    {
        content_.events = std::move(events);
        update();
    }
    const std::vector<PlotEvent>& plot_events() const { return content_.events; }
    // With a colour, the strip of a unit is framed in it and shows the mark (a short word such as
    // "⚠ alarm") in its header, so that the colour is never alone; nullopt: a normal strip.
    void set_strip_severity(const QString& unit, std::optional<QColor> colour, QString mark);
    // The limits of each unit's strip, replacing the ones before: a line across the strip in its
    // severity's colour, solid for an alarm, dashed for a warning.
    void set_limit_lines(std::map<QString, std::vector<PlotLimitLine>> lines)
    {
        content_.limit_lines = std::move(lines);
        update();
    }
    const std::map<QString, std::vector<PlotLimitLine>>& limit_lines() const
    {
        return content_.limit_lines;
    }
    // Where "now" comes from: milliseconds since the epoch. By default the system clock.
    void set_clock(std::function<qint64()> now_ms);

    // [from_ms, to_ms) shown now. It ends just after now, so that a reading taken now shows.
    std::pair<qint64, qint64> view_window() const { return navigation_.window(); }
    // The height at which each of `strips` strips has a plotting area of strip_height_min.
    int height_for_strips(int strips) const;
    // Repaints and describes the cursor anew, after points were added or the clock moved on.
    void refresh();
    // The time axis of the strips at the widget's present size and view.
    TimeAxis time_axis() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The strips as they are painted at the widget's present size, one per unit; with no trace,
    // one empty strip for the axes alone.
    std::vector<PlotStrip> lay_out() const;

signals:
    // The window shown was zoomed, panned or set back to live.
    void view_changed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct StripSeverity {
        QColor colour;
        QString mark;
    };
    // What it paints in: the style sheet's colours, where set, else the palette's.
    struct Colours {
        QColor background;
        QColor frame;
        QColor grid;
        QColor tick_text; // also the event markers'
        QColor text;
    };
    Colours paint_colours() const;
    // Repaints after an action that was taken, and tells of a window that moved; whether taken.
    bool apply(PlotActionResult result);
    void paint_strip(QPainter& painter, const StripScene& strip, const PlotScene& scene,
                     const Colours& colours, bool top_strip);
    void paint_cursor(QPainter& painter, const PlotScene& scene);
    QFont tick_font() const;
    PlotTextSizes text_sizes() const;

    PlotContent content_;
    PlotNavigation navigation_;
    MarkerHover marker_hover_;
    std::map<QString, StripSeverity> severities_;
    // Set by the style sheet; where not, the palette's.
    QColor plot_background_;
    QColor frame_colour_;
    QColor grid_colour_;
    QColor tick_text_colour_;
};
