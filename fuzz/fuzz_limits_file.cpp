// The limits file read back from any bytes: what it accepts holds usable limits and pairs, and
// reads back the same once written; what it refuses says why.

#include "alarms/limits_file.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LimitsRead read = parse_limits_json(json, QStringLiteral("f"));
    FUZZ_CHECK(read.settings.has_value() == read.error.isEmpty());
    if (!read.settings)
        return 0;
    for (const auto& [query, limits] : read.settings->limits) {
        FUZZ_CHECK(limits.any());
        FUZZ_CHECK(limits_problem(limits).isEmpty());
    }
    for (const Pair& pair : read.settings->pairs)
        FUZZ_CHECK(pair.tolerance >= 0 && pair.settle_time.count() >= 0 && pair.delay.count() >= 0);
    const LimitsRead again = parse_limits_json(limits_json(*read.settings), QStringLiteral("f"));
    FUZZ_CHECK(again.settings.has_value());
    FUZZ_CHECK(*again.settings == *read.settings);
    return 0;
}
