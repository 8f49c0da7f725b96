#pragma once

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

// How far back a series reaches, counted from its newest point.
inline constexpr std::chrono::milliseconds kTrendRetention = std::chrono::hours(24);

// The readings of one query, oldest first, and the gaps where a poll failed. Times are
// milliseconds since the epoch (UTC) and never go back.
//
// A point takes 8 bytes: its time as a 32-bit offset from the series' origin (24 h is 8.6e7 ms,
// well inside 2^31) and its value as a float. A float keeps 24 bits of mantissa, so a reading
// given with one decimal comes back to the same decimal up to 2^20 (about a million), far above
// what the controller reports in °C, mA or Hz.
//
// Beside the points, a summary of blocks of them (their values' min, max, sum and count) lets a
// reduction read a long run of points in a few steps: a day polled every 0.2 s is 432,000
// points, a plot's column of it some 360. The summary adds 0.3 bytes a point; 24 h at 1 Hz is
// 0.7 MB a query.
class TrendSeries {
public:
    // A value that is not finite is stored as a gap.
    void add_value(qint64 time_ms, double value);
    // The line breaks here: the poll at this time failed.
    void add_gap(qint64 time_ms);

    qsizetype size() const { return qsizetype(end_number - first_number); } // gaps included
    bool empty() const { return end_number == first_number; }
    qint64 last_time_ms() const { return time_at(size() - 1); } // not empty

    static bool is_gap(double value) { return std::isnan(value); }

    // Calls visit(time_ms, value) for each point in [from_ms, to_ms), oldest first; a gap's value
    // is NaN. The start is found by binary search, so the cost follows the points inside.
    template <typename Visit> void for_each_point(qint64 from_ms, qint64 to_ms, Visit visit) const
    {
        if (to_ms <= from_ms)
            return;
        for_each_run(number_of(index_from(from_ms)), number_of(index_from(to_ms)),
                     [&](const Chunk& chunk, int from, int to) {
                         for (int slot = from; slot < to; ++slot)
                             visit(origin_ms + chunk.offsets[slot], double(chunk.values[slot]));
                     });
    }

    // The latest point before `time_ms` (a gap's value is NaN), if any.
    struct TimedValue {
        qint64 time_ms;
        double value;
    };
    std::optional<TimedValue> point_before(qint64 time_ms) const
    {
        const qsizetype index = index_from(time_ms);
        if (index == 0)
            return std::nullopt;
        return TimedValue{time_at(index - 1), value_at(index - 1)};
    }
    // The time of the first point at or after `time_ms`, if any.
    std::optional<qint64> first_time_from(qint64 time_ms) const
    {
        const qsizetype index = index_from(time_ms);
        return index == size() ? std::nullopt : std::optional(time_at(index));
    }

    // The points by index, the oldest kept at 0, for the reductions. An index holds only until
    // the next point is added, which may drop the oldest.
    //
    // The index of the first point at or after `time_ms`, size() if none: by binary search, or
    // searched for outwards from `near`, a guess, with steps that double. A walk through a
    // window's columns that guesses from the column before finds each end in a few steps.
    qsizetype index_from(qint64 time_ms) const;
    qsizetype index_from(qint64 time_ms, qsizetype near) const;
    qint64 time_at(qsizetype index) const { return origin_ms + offset_of(number_of(index)); }
    double value_at(qsizetype index) const
    {
        const qint64 number = number_of(index);
        return chunk_of(number).values[slot_of(number)];
    }

    // The values among the points [from, to), gaps left out; min and max are 0 where count is 0.
    // Whole blocks of 512 and chunks of 4096 come from the summary, and only the points before
    // the first and after the last are read: a day at 0.2 s is some 100 chunks.
    struct Values {
        qsizetype count = 0;
        double min = 0;
        double max = 0;
        double sum = 0;
    };
    Values values_in(qsizetype from, qsizetype to) const;
    // The min and max alone, as a plot's column needs them, where the range holds a value: from
    // groups of 32 too, and from the points at either end only where their group reaches beyond
    // what the rest gave.
    std::pair<double, double> extremes_in(qsizetype from, qsizetype to) const;
    // The index of the first value among the points [from, to), `to` if all are gaps; of the last,
    // `from - 1` if all are. A long run of gaps is passed over a block at a time.
    qsizetype first_value_in(qsizetype from, qsizetype to) const;
    qsizetype last_value_in(qsizetype from, qsizetype to) const;

private:
    // Stored offsets stay below this; the origin moves up before they would reach it.
    static constexpr qint64 kMaxOffset = std::numeric_limits<qint32>::max();

    // The min and max of some points' values; where they hold none, min is above max.
    struct Extremes {
        float min = std::numeric_limits<float>::infinity();
        float max = -std::numeric_limits<float>::infinity();
        bool empty() const { return min > max; }
        // A gap leaves them as they were.
        void add(float value)
        {
            min = std::min(min, value);
            max = std::max(max, value);
        }
        void add(const Extremes& other)
        {
            min = std::min(min, other.min);
            max = std::max(max, other.max);
        }
    };
    // Their count and sum too.
    struct Totals : Extremes {
        double sum = 0;
        quint32 count = 0;
        void add(float value)
        {
            if (is_gap(value))
                return;
            Extremes::add(value);
            sum += double(value);
            ++count;
        }
        void add(const Totals& other)
        {
            Extremes::add(other);
            sum += other.sum;
            count += other.count;
        }
    };

    // The points are numbered in the order they came, from the first this series was begun
    // with, and kept in chunks of 4096: chunk k holds the numbers [k * 4096, (k + 1) * 4096), its
    // times apart from its values, so that a scan of values or a search of times reads no more
    // memory than it needs. A chunk summarises itself, its blocks of 512 points, and the
    // extremes of its groups of 32: the three levels of the summary. A plot's column needs only
    // extremes, the finest level; the statistics of a span read the values up to its first and
    // from its last block of 512 instead.
    static constexpr int kChunkShift = 12;
    static constexpr int kBlockShift = 9;
    static constexpr int kGroupShift = 5;
    static constexpr qint64 kChunkPoints = qint64(1) << kChunkShift;
    // The levels, finest first, by the logarithm of their points.
    static constexpr std::array<int, 3> kLevelShift{kGroupShift, kBlockShift, kChunkShift};
    static constexpr qint64 level_size(int level) { return qint64(1) << kLevelShift[level]; }
    // Whether a group, block or chunk of `level` begins at the point numbered `number`.
    static constexpr bool begins_level(qint64 number, int level)
    {
        return (number & (level_size(level) - 1)) == 0;
    }
    struct Chunk {
        std::array<qint32, kChunkPoints> offsets;
        std::array<float, kChunkPoints> values;
        std::array<Extremes, (kChunkPoints >> kGroupShift)> groups;
        std::array<Totals, (kChunkPoints >> kBlockShift)> blocks;
        Totals whole;
    };

    static int slot_of(qint64 number) { return int(number & (kChunkPoints - 1)); }
    qint64 number_of(qsizetype index) const { return first_number + index; }
    std::size_t chunk_index(qint64 number) const
    {
        return std::size_t((number >> kChunkShift) - (first_number >> kChunkShift));
    }
    const Chunk& chunk_of(qint64 number) const { return chunks[chunk_index(number)]; }
    qint32 offset_of(qint64 number) const { return chunk_of(number).offsets[slot_of(number)]; }
    // Whether the group, block or chunk of `level` that begins at the point numbered `number`
    // holds gaps alone.
    bool gaps_alone(int level, qint64 number) const;
    // Calls visit(chunk, from_slot, to_slot) for each chunk's share of the points numbered
    // [from_number, to_number).
    template <typename Visit>
    void for_each_run(qint64 from_number, qint64 to_number, Visit visit) const
    {
        while (from_number < to_number) {
            const qint64 chunk_end = (from_number | (kChunkPoints - 1)) + 1;
            const qint64 run_end = std::min(to_number, chunk_end);
            visit(chunk_of(from_number), slot_of(from_number), slot_of(run_end - 1) + 1);
            from_number = run_end;
        }
    }
    template <typename Total> Total gather(qsizetype from, qsizetype to) const;
    // The first index in [low, high) whose point lies at or after `offset`, high if none.
    qsizetype first_from(qint64 offset, qsizetype low, qsizetype high) const;
    qint64 offset_limit(qint64 time_ms) const
    {
        return std::clamp<qint64>(time_ms - origin_ms, -1, kMaxOffset);
    }
    void add(qint64 time_ms, float value);

    // A deque drops its oldest chunk in O(1) and keeps each chunk where it was put.
    std::deque<Chunk> chunks;
    qint64 first_number = 0; // the number of the oldest point kept
    qint64 end_number = 0;   // the number the next point gets
    qint64 origin_ms = 0;
};
