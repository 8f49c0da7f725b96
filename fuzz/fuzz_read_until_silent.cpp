// Reading until silent from a fake device whose bytes and pauses come from the input, on a fake
// clock. Input: the timeout (byte 0, 1 to 64 ms), the limit (bytes 1-2, 0 to 599 bytes), then
// steps of a pause byte (ms after the previous step) and a length byte followed by that many
// bytes; length 255 makes the device fail there instead.

#include "fuzz_check.h"
#include "serial_link/reply.h"
#include "support/fake_serial.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using std::chrono::milliseconds;

namespace {

constexpr std::uint8_t failure_length = 255;
constexpr std::chrono::hours time_limit{24 * 365};

struct Input {
    milliseconds timeout{1};
    qsizetype limit = 0;
    std::vector<ScriptedBytes> script;
    QByteArray sent;                    // every byte the device sends, in order
    std::vector<milliseconds> arrival;  // when each byte of `sent` arrives
    std::vector<milliseconds> nothings; // when the device announces bytes but sends none
    std::vector<milliseconds> failures; // when the device fails
};

Input parse(const std::uint8_t* data, std::size_t size)
{
    Input input;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    input.timeout = milliseconds(next() % 64 + 1);
    const unsigned low = next();
    input.limit = static_cast<qsizetype>((low | next() << 8) % 600);
    milliseconds when{0};
    while (at < size) {
        when += milliseconds(next());
        const std::uint8_t length = next();
        if (length == failure_length) {
            input.script.push_back(
                {when, {}, SerialError(SerialError::Kind::Other, QStringLiteral("gone"))});
            input.failures.push_back(when);
            continue;
        }
        const std::size_t taken = std::min<std::size_t>(length, size - at);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at),
                               static_cast<qsizetype>(taken));
        at += taken;
        input.script.push_back({when, bytes, std::nullopt});
        if (bytes.isEmpty())
            input.nothings.push_back(when);
        input.sent += bytes;
        input.arrival.insert(input.arrival.end(), bytes.size(), when);
    }
    return input;
}

bool nothing_announced_within(const Input& input, milliseconds from, milliseconds to)
{
    for (const milliseconds when : input.nothings) {
        if (from <= when && when <= to)
            return true;
    }
    return false;
}

void check_reply(const Input& input, const Reply& reply, milliseconds stopped_at)
{
    const milliseconds timeout = input.timeout;
    const QByteArray joined = reply.lines.join();
    const qsizetype read = joined.size();
    FUZZ_CHECK(read <= input.limit);
    FUZZ_CHECK(input.sent.startsWith(joined));
    const bool cut = reply.end == ReplyEnd::ByteLimit;
    FUZZ_CHECK(reply.end != ReplyEnd::TimeLimit && reply.end != ReplyEnd::Stopped);
    FUZZ_CHECK(!cut || read == input.limit);

    // Lines: never empty, a line feed only at the end, and every other end a pause.
    qsizetype end = 0;
    for (qsizetype i = 0; i < reply.lines.size(); ++i) {
        const QByteArray& line = reply.lines[i];
        FUZZ_CHECK(!line.isEmpty());
        const qsizetype line_feed = line.indexOf('\n');
        FUZZ_CHECK(line_feed < 0 || line_feed == line.size() - 1);
        end += line.size();
        if (i + 1 < reply.lines.size() && line_feed < 0)
            FUZZ_CHECK(input.arrival[end] - input.arrival[end - 1] > timeout);
    }
    // A pause longer than the timeout inside what was read ends a line that was under way.
    end = 0;
    std::vector<qsizetype> line_ends;
    for (const QByteArray& line : reply.lines)
        line_ends.push_back(end += line.size());
    for (qsizetype p = 1; p < read; ++p) {
        const milliseconds pause = input.arrival[p] - input.arrival[p - 1];
        if (pause <= timeout)
            continue;
        FUZZ_CHECK(pause <= 2 * timeout);
        FUZZ_CHECK(input.sent[p - 1] != '\n');
        FUZZ_CHECK(std::find(line_ends.begin(), line_ends.end(), p) != line_ends.end());
    }

    // Why reading stopped, unless the device announced bytes it never sent.
    const milliseconds last = read > 0 ? input.arrival[read - 1] : milliseconds(0);
    if (read < input.sent.size()) {
        const milliseconds pause = input.arrival[read] - last;
        if (!nothing_announced_within(input, last, input.arrival[read])) {
            if (read == input.limit) {
                FUZZ_CHECK(cut == (pause <= timeout));
            } else {
                const bool line_under_way = read > 0 && input.sent[read - 1] != '\n';
                FUZZ_CHECK(pause > (line_under_way ? 2 * timeout : timeout));
            }
        }
    } else if (cut) {
        FUZZ_CHECK(nothing_announced_within(input, last, last + timeout));
    }

    // Waiting is bounded: never more than two timeouts after the last byte read.
    FUZZ_CHECK(stopped_at <= last + 2 * timeout);
    for (const milliseconds when : input.failures)
        FUZZ_CHECK(when > stopped_at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = parse(data, size);
    FakeFacility facility;
    const FakeClock& clock = facility.clock;
    FakePort port(facility, std::make_shared<FakePortRecord>(), input.script, {});
    std::size_t waits = 0;
    port.on_wait = [&] { ++waits; };
    // A time limit no script reaches: the time bound has tests of its own.
    const Reply reply = read_until_silent(port, {input.timeout, input.limit, time_limit});
    if (reply.end == ReplyEnd::Failed) {
        bool failed = false;
        for (const milliseconds when : input.failures)
            failed = failed || when <= clock.now;
        FUZZ_CHECK(failed);
        FUZZ_CHECK(!reply.failure.isEmpty());
    } else {
        check_reply(input, reply, clock.now);
    }
    // Each step is met by at most one wait that gets it and one that times out before it.
    FUZZ_CHECK(waits <= 2 * input.script.size() + 2);
    return 0;
}
