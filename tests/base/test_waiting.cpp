// The sliced wait on a fake clock: between-slices work never runs within a slice of the
// deadline, the wait ends on its deadline whatever that work costs, and bytes end it early.

#include "base/waiting.h"

#include <QTest>

#include <optional>
#include <vector>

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
        QTest::addColumn<int>("ended_at_us");
        QTest::addColumn<bool>("bytes_came");

        QTest::newRow("wait of 100 ms") << 100000 << 0 << 0 << -1 << 100000 << false;
        QTest::newRow("a repaint of 12 ms does not delay the end")
            << 100000 << 12000 << 0 << -1 << 100000 << false;
        QTest::newRow("a silence of 1 s with slow repaints")
            << 1000000 << 14000 << 0 << -1 << 1000000 << false;
        QTest::newRow("blocks ending late delay the end once")
            << 100000 << 3000 << 300 << -1 << 100300 << false;
        QTest::newRow("fraction of a millisecond") << 1000700 << 0 << 0 << -1 << 1000700 << false;
        QTest::newRow("shorter than a slice") << 10000 << 5000 << 0 << -1 << 10000 << false;
        QTest::newRow("nothing to wait") << 0 << 0 << 0 << -1 << 0 << false;
        QTest::newRow("bytes end it early") << 1000000 << 2000 << 0 << 40000 << 40000 << true;
        QTest::newRow("bytes in the last stretch")
            << 1000000 << 2000 << 0 << 993000 << 993000 << true;
    }

    void sliced_wait()
    {
        QFETCH(int, duration_us);
        QFETCH(int, work_us);
        QFETCH(int, late_us);
        QFETCH(int, bytes_at_us);
        QFETCH(int, ended_at_us);
        QFETCH(bool, bytes_came);

        WaitClock::time_point now{};
        const WaitClock::time_point start = now;
        const WaitClock::time_point deadline = start + microseconds(duration_us);
        const std::optional<WaitClock::time_point> bytes_at =
            bytes_at_us < 0 ? std::nullopt : std::optional(start + microseconds(bytes_at_us));
        std::vector<WaitClock::duration> blocks;
        std::vector<WaitClock::time_point> work_started;

        const bool came = ::sliced_wait(
            deadline, paint_slice,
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
            },
            [&] { return now; });

        QCOMPARE(came, bytes_came);
        QCOMPARE(std::chrono::duration_cast<microseconds>(now - start).count(), ended_at_us);
        for (const WaitClock::duration block : blocks)
            QVERIFY(block > WaitClock::duration::zero() && block <= paint_slice);
        for (const WaitClock::time_point at : work_started)
            QVERIFY2(deadline - at > paint_slice, "no work within a slice of the deadline");
        // Kept painted: from the start to the last stretch, work comes at least every slice.
        WaitClock::time_point previous = start;
        for (const WaitClock::time_point at : work_started) {
            QVERIFY(at - previous <= paint_slice + microseconds(work_us + late_us));
            previous = at;
        }
        if (!bytes_came)
            QVERIFY(deadline - previous <= 2 * paint_slice + microseconds(work_us + late_us));
    }
};

QTEST_MAIN(TestWaiting)
#include "test_waiting.moc"
