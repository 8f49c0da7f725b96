#pragma once

#include "trend/trend_series.h"
#include "trend/trend_view.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// One query's line in the plot. The series belongs to the caller and must outlive its use here.
struct PlotTrace {
    QString query;
    QString unit; // traces of one unit share a strip and its y axis; may be empty
    const TrendSeries* series = nullptr;
    QColor colour;
    bool dashed = false;    // where its colour repeats one of the strip's
    bool steps = false;     // a state: each value holds until the next, no ramp between
    bool set_point = false; // drawn dashed and over the strip's other traces, never hidden
};

// Something that happened, marked in every strip by a thin vertical line at its time; its text
// shows when the pointer is over the line.
struct PlotEvent {
    qint64 time_ms = 0;
    QString text;
    QString query = {}; // the query it concerns, if any: the log's and the export's query column
};

// The number of trace colours before they repeat.
inline constexpr int kTraceColours = 8;

// The least height of a strip's plotting area that still reads; the widget is asked to be high
// enough for every strip to have it.
inline constexpr int kMinStripHeight = 60;

// The spans the operator chooses from, ending now.
inline constexpr std::array<std::chrono::seconds, 4> kTrendSpans{
    std::chrono::minutes(1), std::chrono::minutes(10), std::chrono::hours(1),
    std::chrono::hours(24)};

// The trend of the polled readings over a span ending now: one horizontal strip per unit, each
// with its own y axis, and the local clock time below. Every pixel column draws the min and max
// of the points that fall in it, so painting costs follow the width, not the number of points.
// A failed poll breaks the line. Its colours come from the theme's style sheet (qproperty-) and
// its palette's text colour; without a theme, from the palette.
//
// The operator questions it: the pointer, or Left, Right, Home and End with the plot focused,
// moves a cursor that reads each trace at its time; a drag zooms to the time dragged across, the
// wheel zooms about the pointer, Shift and drag pans, and Double-click or Escape goes back to the
// live span. Zoomed, the view says so and no longer follows the newest data.
class TrendPlot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor plot_background MEMBER plot_background)
    Q_PROPERTY(QColor frame_colour MEMBER frame_colour)
    Q_PROPERTY(QColor grid_colour MEMBER grid_colour)
    Q_PROPERTY(QColor tick_text_colour MEMBER tick_text_colour)

public:
    explicit TrendPlot(QWidget* parent = nullptr);

    // The colour of the index-th trace, from a fixed palette that readers with the common kinds
    // of colour blindness still tell apart; it repeats after kTraceColours.
    QColor trace_colour(int index) const;

    void set_traces(std::vector<PlotTrace> traces);
    const std::vector<PlotTrace>& plotted_traces() const { return traces; }
    // The live span, shown at once: a zoomed view goes back to it.
    void set_span(std::chrono::seconds span);
    std::chrono::seconds span() const;
    // Paused, the view keeps its end while points keep coming; resumed, it ends now again.
    void set_paused(bool pause);
    bool paused() const { return view.paused(); }
    // Zoomed or panned by the operator, the view stays where it was put.
    bool zoomed() const { return view.zoomed(); }
    void zoom_to(qint64 from_ms, qint64 to_ms);
    void back_to_live();
    // What the view says of itself in its top strip: "zoomed: 14:02:10–14:05:40", "Paused" or
    // nothing.
    QString status_text() const;
    // Where the cursor stands, if anywhere, and what it reads of every trace, as the accessible
    // description gives it: "Cursor at 14:03:05: lht? 31.5 °C, te? 25 °C".
    std::optional<qint64> cursor_time() const { return cursor_ms; }
    QString cursor_description() const;
    // A fixed y range (lowest, highest) for the strip of a unit; nullopt: follow what is visible.
    void set_fixed_range(const QString& unit, std::optional<std::pair<double, double>> range);
    std::optional<std::pair<double, double>> fixed_range(const QString& unit) const;
    // The event markers, replacing the ones before.
    void set_events(std::vector<PlotEvent> events);
    const std::vector<PlotEvent>& plot_events() const { return events; }
    // With a colour, the strip of a unit is framed in it and shows the mark (a short word such as
    // "⚠ alarm") in its header, so that the colour is never alone; nullopt: a normal strip.
    void set_strip_severity(const QString& unit, std::optional<QColor> colour, QString mark);
    // Where "now" comes from: milliseconds since the epoch. By default the system clock.
    void set_clock(std::function<qint64()> now_ms);

    // [from_ms, to_ms) shown now. It ends just after now, so that a reading taken now shows.
    std::pair<qint64, qint64> view_window() const;
    // The height at which each of `strips` strips has a plotting area of kMinStripHeight.
    int height_for_strips(int strips) const;
    // Repaints and describes the cursor anew, after points were added or the clock moved on.
    void refresh();
    // The time axis of the strips at the widget's present size and view.
    TimeAxis time_axis() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    struct Strip {
        QString unit;
        std::vector<int> traces; // indices into the traces
        QRectF area;             // where the lines are drawn
        QRectF header;           // the unit and the legend, above the area
    };
    // The strips as they are painted at the widget's present size, one per unit; with no trace,
    // one empty strip for the axes alone.
    std::vector<Strip> lay_out() const;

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
    struct Severity {
        QColor colour;
        QString mark;
    };
    // The marker within reach of x in the widget, if any.
    const PlotEvent* event_near(double x) const;
    // The index of the strip at y, or of the nearest one.
    int strip_at(double y) const;
    // The cursor on the column `column` of the axis, kept within it.
    void put_cursor(const TimeAxis& axis, int column);
    // The first and the newest point shown, of all traces.
    std::optional<qint64> first_time_shown() const;
    std::optional<qint64> newest_time_shown() const;
    // What the cursor reads of trace i, as "lht? 31.5 °C".
    QString cursor_line(const TimeAxis& axis, int i) const;
    // Applies `change` to the view; where the window shown moved, repaints and tells of it.
    void set_view(const std::function<void()>& change);
    void paint_cursor(QPainter& painter, const std::vector<Strip>& strips, const TimeAxis& axis);
    std::pair<double, double> y_range(const QString& unit, double lowest, double highest) const;
    QFont tick_font() const;

    std::vector<PlotTrace> traces;
    TrendView view;
    std::optional<qint64> cursor_ms;
    int cursor_strip = 0;
    bool cursor_from_pointer = false; // then it goes when the pointer leaves; the keys' stays
    // A drag under way: where it began, where it is, and the window shown when it began.
    struct Drag {
        double from_x = 0;
        double to_x = 0;
        bool pan = false;
        std::pair<qint64, qint64> window;
    };
    std::optional<Drag> drag;
    std::map<QString, std::pair<double, double>> fixed_ranges;
    std::vector<PlotEvent> events;
    std::map<QString, Severity> severities;
    std::function<qint64()> now_ms;
    // Set by the style sheet; where not, the palette's.
    QColor plot_background;
    QColor frame_colour;
    QColor grid_colour;
    QColor tick_text_colour;
};
