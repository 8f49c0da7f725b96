#pragma once

#include "alarms/pair_check.h"
#include "alarms/severity.h"
#include "monitor_view/plot_limits.h"
#include "monitor_view/readout_state.h"
#include "monitoring/laser_lamp.h"
#include "monitoring/query_names.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class MonitorSession;
class TrendSeries;

// What a pair shows, finished: its state with the decimals and unit to tell it in, and whether
// either of its values is older than current.
struct PairShown {
    Pair pair;
    QString actual_name;
    PairState state;
    QString decimals_like; // a value as the controller writes the actual query's ("24.31")
    QString set_unit;      // the set value's unit, for when the actual one has none to tell
    bool stale = false;
    // The worse of the pair's own and its actual reading's: the box carries both.
    Severity severity = Severity::Normal;
};

// What stands above everything else while an alarm is active: the worst of them, by its source's
// condition now, and how many more there are. Empty text: no alarm is active.
struct AlarmBanner {
    QString text; // "✖ ALARM: Diode temperature above 28.5 °C high alarm; 30.3 °C (+1 more)"
    bool operator==(const AlarmBanner&) const = default;
};

// How a query's trace is drawn: its colour is the `colour_index`-th of its strip's.
struct TraceStyle {
    QString query;
    QString unit;
    const TrendSeries* series = nullptr;
    int colour_index = 0;
    bool steps = false;     // it holds until the next reading (holds_until_next_reading)
    bool set_point = false; // the set query of a pair, drawn over the actual one
    bool state = false;     // a state, 0 or 1, labelled off and on
};

// What the Monitor shows, without widgets: it turns the session's state into each readout's
// finished state, the laser lamp, the pairs, the strips' severities and the traces' styles, as of
// the session's clock. The widgets render what it hands them, and forward the operator's
// actions. A change is told only when what is shown changed, so that no text is laid out again
// for nothing.
class MonitorView : public QObject {
    Q_OBJECT

public:
    // The session outlives the view.
    explicit MonitorView(MonitorSession& session);

    // The queries the operator ticked, in the catalogue's order: their readouts, the lamp's
    // and the state line's sources.
    void set_watched(const QStringList& queries);
    const QStringList& watched() const { return watched_; }

    // The window of time the plot shows, which the statistics cover, asked for at each value:
    // a live one moves on with the clock.
    struct PlotWindow {
        qint64 from_ms = 0;
        qint64 to_ms = 0;
        bool paused_view = false; // it no longer follows the newest reading
    };
    void set_plot_window(std::function<PlotWindow()> plot_window)
    {
        plot_window_ = std::move(plot_window);
    }

    // Ages, staleness and the lamp as of the session's clock now.
    void tick();

    const ReadoutState& readout(const QString& query) const;
    const LaserLamp& lamp() const { return lamp_; }
    // state?'s reply on one line beneath the lamp; empty while state? is not watched.
    const QString& state_text() const { return state_text_; }
    std::vector<PairShown> pairs() const;
    const AlarmBanner& alarm_banner() const { return banner_; }
    // The worst severity of the plotted queries of each unit: the strips' frames.
    std::map<QString, Severity> strip_severities() const;
    // The limits of the plotted queries of each unit, as lines across its strip.
    std::map<QString, std::vector<PlotLimitLine>> strip_limit_lines() const;
    // The plotted queries' traces, in the order they are watched; colours repeat only across
    // strips.
    std::vector<TraceStyle> trace_styles() const;
    // The watched queries whose values can have limits: not those read as text (version?).
    QStringList limit_queries() const;

    // An alarm's source or a query as the operator knows it: "Diode temperature" for ldtemp?,
    // "Controller" for the controller's own alarm, a pair's key as it is.
    QString source_name(const QString& source) const;
    QString query_name(const QString& query) const;
    void rename(const QString& query, const QString& name);

signals:
    void readout_changed(const QString& query);
    void lamp_changed();
    void state_text_changed();
    // The pairs' states may have changed, or the pairs did.
    void pairs_changed();
    // A readout's name changed: the pairs and the alarm rows that name it follow.
    void names_changed();
    void alarm_banner_changed();

private:
    struct Timed;
    void take_reading(const QString& query, const Timed& reading);
    // The readout's state anew; told when it changed.
    void update_readout(const QString& query);
    void update_lamp();
    void set_state_text(const QString& text);
    void update_banner();

    MonitorSession& session_;
    QueryNames names_;
    // The names as the settings hold them, read once each: the pairs ask at every tick.
    mutable std::map<QString, QString> names_read_;
    QStringList watched_;
    std::function<PlotWindow()> plot_window_ = [] { return PlotWindow{}; };

    struct Timed {
        Reading reading;
        qint64 time_ms = 0; // on the session's trend time
    };
    // Each watched query's latest reading and last good one; forgotten when it is no longer
    // watched, so that a readout ticked again starts afresh.
    struct Latest {
        std::optional<Timed> reading;
        std::optional<Timed> good;
    };
    std::map<QString, Latest> latest_;
    // The latest value of every query read: the pairs' decimals and units.
    std::map<QString, Timed> last_good_;
    std::map<QString, ReadoutState> readouts_;
    LaserLamp lamp_;
    QString state_text_;
    AlarmBanner banner_;
};
