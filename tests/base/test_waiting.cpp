// The sliced wait on a fake clock: between-slices work never runs within a slice of the
// deadline, the wait ends on its deadline whatever that work costs, bytes end it early, and the
// work ends it at once when it asks to stop.

#include "base/waiting.h"

#include <QTest>

#include <optional>
#include <vector>

Q_DECLARE_METATYPE(WaitEnd)

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

class TestWaiting : public QObject {
    Q_OBJECT

private slots:
    void sliced_wait_data()
    {
        QTest::addColumn<int>("duration_us");
        QTest::addColumn<int>("work_us");     // what one between-slices call costs
        QTest::addColumn<int>("late_us");     // how late every block ends
        QTest::addColumn<int>("bytes_at_us"); // -1: no bytes come
        QTest::addColumn<int>("stop_at_us");  // the work asks to stop from then on; -1: never
        QTest::addColumn<int>("ended_at_us");
        QTest::addColumn<WaitEnd>("end");

        const WaitEnd deadline = WaitEnd::Deadline;
        QTest::newRow("wait of 100 ms") << 100000 << 0 << 0 << -1 << -1 << 100000 << deadline;
        QTest::newRow("a repaint of 12 ms does not delay the end")
            << 100000 << 12000 << 0 << -1 << -1 << 100000 << deadline;
        QTest::newRow("a silence of 1 s with slow repaints")
            << 1000000 << 14000 << 0 << -1 << -1 << 1000000 << deadline;
        QTest::newRow("blocks ending late delay the end once")
            << 100000 << 3000 << 300 << -1 << -1 << 100300 << deadline;
        QTest::newRow("fraction of a millisecond")
            << 1000700 << 0 << 0 << -1 << -1 << 1000700 << deadline;
        QTest::newRow("shorter than a slice")
            << 10000 << 5000 << 0 << -1 << -1 << 10000 << deadline;
        QTest::newRow("nothing to wait") << 0 << 0 << 0 << -1 << -1 << 0 << deadline;
        QTest::newRow("bytes end it early")
            << 1000000 << 2000 << 0 << 40000 << -1 << 40000 << WaitEnd::Early;
        QTest::newRow("bytes in the last stretch")
            << 1000000 << 2000 << 0 << 993000 << -1 << 993000 << WaitEnd::Early;
        // The work after the slice ending at 49 ms is the first to see the request.
        QTest::newRow("stopped by the work")
            << 1000000 << 2000 << 0 << -1 << 40000 << 51000 << WaitEnd::Stopped;
        QTest::newRow("a stop in the last stretch is not seen")
            << 100000 << 0 << 0 << -1 << 90000 << 100000 << deadline;
    }

    void sliced_wait()
    {
        QFETCH(int, duration_us);
        QFETCH(int, work_us);
        QFETCH(int, late_us);
        QFETCH(int, bytes_at_us);
        QFETCH(int, stop_at_us);
        QFETCH(int, ended_at_us);
        QFETCH(WaitEnd, end);

        WaitClock::time_point now{};
        const WaitClock::time_point start = now;
        const WaitClock::time_point deadline = start + microseconds(duration_us);
        const std::optional<WaitClock::time_point> bytes_at =
            bytes_at_us < 0 ? std::nullopt : std::optional(start + microseconds(bytes_at_us));
        std::vector<WaitClock::duration> blocks;
        std::vector<WaitClock::time_point> work_started;

        const WaitEnd ended = ::sliced_wait(
            deadline, wait_slice,
            [&](WaitClock::duration block) {
                blocks.push_back(block);
                if (bytes_at && *bytes_at <= now + block) {
                    now = std::max(now, *bytes_at);
                    return true;
                }
                now += block + microseconds(late_us);
                return false;
            },
            [&] {
                work_started.push_back(now);
                now += microseconds(work_us);
                return stop_at_us < 0 || now - start < microseconds(stop_at_us);
            },
            [&] { return now; });

        QCOMPARE(ended, end);
        QCOMPARE(std::chrono::duration_cast<microseconds>(now - start).count(), ended_at_us);
        for (const WaitClock::duration block : blocks)
            QVERIFY(block > WaitClock::duration::zero() && block <= wait_slice);
        for (const WaitClock::time_point at : work_started)
            QVERIFY2(deadline - at > wait_slice, "no work within a slice of the deadline");
        // Kept painted: from the start to the last stretch, work comes at least every slice.
        WaitClock::time_point previous = start;
        for (const WaitClock::time_point at : work_started) {
            QVERIFY(at - previous <= wait_slice + microseconds(work_us + late_us));
            previous = at;
        }
        if (end == WaitEnd::Deadline)
            QVERIFY(deadline - previous <= 2 * wait_slice + microseconds(work_us + late_us));
    }
};

QTEST_MAIN(TestWaiting)
#include "test_waiting.moc"
