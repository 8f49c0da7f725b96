#include "trend/trend_series.h"

#include <type_traits>

void TrendSeries::add_value(qint64 time_ms, double value)
{
    add(time_ms, std::isfinite(value) ? float(value) : std::numeric_limits<float>::quiet_NaN());
}

void TrendSeries::add_gap(qint64 time_ms)
{
    add(time_ms, std::numeric_limits<float>::quiet_NaN());
}

void TrendSeries::add(qint64 time_ms, float value)
{
    // A clock set back must not break the order that the binary search relies on.
    if (!empty())
        time_ms = std::max(time_ms, last_time_ms());
    const qint64 oldest_kept = time_ms - kTrendRetention.count();
    while (!empty() && time_at(0) < oldest_kept) {
        ++first_number;
        if (slot_of(first_number) == 0)
            chunks.pop_front(); // its last point has gone
    }
    if (empty()) {
        chunks.clear();
        first_number = end_number = 0;
        origin_ms = time_ms;
    } else if (time_ms - origin_ms >= kMaxOffset) {
        // Every point kept lies within the retention of this one, so the oldest becomes the
        // origin; this happens once in some 24 days of polling.
        const qint32 shift = offset_of(first_number);
        for (qint64 number = first_number; number < end_number; ++number)
            chunks[chunk_index(number)].offsets[slot_of(number)] -= shift;
        origin_ms += shift;
    }
    const int slot = slot_of(end_number++);
    if (slot == 0)
        chunks.emplace_back();
    Chunk& chunk = chunks.back();
    chunk.offsets[slot] = qint32(time_ms - origin_ms);
    chunk.values[slot] = value;
    chunk.groups[slot >> kGroupShift].add(value);
    chunk.blocks[slot >> kBlockShift].add(value);
    chunk.whole.add(value);
}

bool TrendSeries::gaps_alone(int level, qint64 number) const
{
    const Chunk& chunk = chunk_of(number);
    const int slot = slot_of(number);
    switch (level) {
    case 0:
        return chunk.groups[slot >> kGroupShift].empty();
    case 1:
        return chunk.blocks[slot >> kBlockShift].empty();
    default:
        return chunk.whole.empty();
    }
}

qsizetype TrendSeries::first_from(qint64 offset, qsizetype low, qsizetype high) const
{
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (offset_of(number_of(middle)) < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qsizetype TrendSeries::index_from(qint64 time_ms) const
{
    return first_from(offset_limit(time_ms), 0, size());
}

qsizetype TrendSeries::index_from(qint64 time_ms, qsizetype near) const
{
    const qint64 offset = offset_limit(time_ms);
    auto before = [&](qsizetype index) { return offset_of(number_of(index)) < offset; };
    // Steps that double until they pass the time, onwards or back: the answer then lies in
    // [low, high].
    qsizetype low = std::clamp<qsizetype>(near, 0, size());
    qsizetype high = low;
    if (low < size() && before(low)) {
        for (qsizetype step = 1; high < size() && before(high); step *= 2) {
            low = high + 1;
            high = std::min(size(), high + step);
        }
    } else {
        for (qsizetype step = 1; low > 0 && !before(low - 1); step *= 2) {
            high = low - 1;
            low = std::max<qsizetype>(0, low - step);
        }
    }
    return first_from(offset, low, high);
}

template <typename Total> Total TrendSeries::gather(qsizetype from, qsizetype to) const
{
    // Extremes come from groups of 32 points, totals from blocks of 512.
    constexpr bool extremes = std::is_same_v<Total, Extremes>;
    constexpr int finest_size = 1 << (extremes ? kGroupShift : kBlockShift);
    // A whole chunk from its own summary; a part, from the largest groups or blocks that begin
    // where the last ended and end within the range, and from the points before the first and
    // after the last. Extremes need those points only where their group reaches beyond what the
    // rest gave.
    Total total;
    for_each_run(number_of(from), number_of(to), [&](const Chunk& chunk, int first, int end) {
        if (first == 0 && end == kChunkPoints) {
            total.add(chunk.whole);
            return;
        }
        const int first_whole = std::min(end, (first + finest_size - 1) & ~(finest_size - 1));
        int last_whole = first_whole;
        while (last_whole + finest_size <= end) {
            if (begins_level(last_whole, 1) && last_whole + level_size(1) <= end) {
                total.add(chunk.blocks[last_whole >> kBlockShift]);
                last_whole += int(level_size(1));
            } else if constexpr (extremes) {
                // Totals never come here: they begin on a block, and go on by blocks.
                total.add(chunk.groups[last_whole >> kGroupShift]);
                last_whole += int(level_size(0));
            }
        }
        auto add_points = [&](int from_slot, int to_slot) {
            if (from_slot == to_slot)
                return;
            if constexpr (extremes) {
                const Extremes& group = chunk.groups[from_slot >> kGroupShift];
                if (group.min >= total.min && group.max <= total.max)
                    return;
            }
            for (int slot = from_slot; slot < to_slot; ++slot)
                total.add(chunk.values[slot]);
        };
        add_points(first, first_whole);
        add_points(last_whole, end);
    });
    return total;
}

TrendSeries::Values TrendSeries::values_in(qsizetype from, qsizetype to) const
{
    const Totals total = gather<Totals>(from, to);
    if (total.count == 0)
        return {};
    return {qsizetype(total.count), total.min, total.max, total.sum};
}

std::pair<double, double> TrendSeries::extremes_in(qsizetype from, qsizetype to) const
{
    const Extremes total = gather<Extremes>(from, to);
    return {total.min, total.max};
}

qsizetype TrendSeries::first_value_in(qsizetype from, qsizetype to) const
{
    qint64 number = number_of(from);
    const qint64 end = number_of(to);
    while (number < end) {
        if (!is_gap(chunk_of(number).values[slot_of(number)]))
            return qsizetype(number - first_number);
        // Past the largest block of gaps alone that begins here, or the gap.
        qint64 step = 1;
        for (int level = int(kLevelShift.size()) - 1; level >= 0; --level) {
            if (begins_level(number, level) && number + level_size(level) <= end &&
                gaps_alone(level, number)) {
                step = level_size(level);
                break;
            }
        }
        number += step;
    }
    return to;
}

qsizetype TrendSeries::last_value_in(qsizetype from, qsizetype to) const
{
    const qint64 begin = number_of(from);
    qint64 end = number_of(to); // the points before it are yet to be looked at
    while (end > begin) {
        if (!is_gap(chunk_of(end - 1).values[slot_of(end - 1)]))
            return qsizetype(end - 1 - first_number);
        // Back over the largest block of gaps alone that ends here, or the gap.
        qint64 step = 1;
        for (int level = int(kLevelShift.size()) - 1; level >= 0; --level) {
            if (begins_level(end, level) && end - level_size(level) >= begin &&
                gaps_alone(level, end - level_size(level))) {
                step = level_size(level);
                break;
            }
        }
        end -= step;
    }
    return from - 1;
}
