// The trace on standard output when nobody reads it: the window's thread goes on (timers run,
// the window repaints), lines past the bound are dropped and counted in one later line, the
// order of what is written is kept, and a flush gives up at its bound.

#include "base/trace.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A pipe put in place of standard output, full from the start, read only when asked.
class StuckStdout {
public:
    StuckStdout()
    {
        ::signal(SIGPIPE, SIG_IGN); // a write left stuck when the pipe closes fails instead
        if (::pipe(ends_) != 0)
            qFatal("no pipe");
#ifdef F_SETPIPE_SZ
        ::fcntl(ends_[1], F_SETPIPE_SZ, 4096); // fills sooner
#endif
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
        while (::write(ends_[1], "filler\n", 7) == 7) {
        }
        ::fcntl(ends_[1], F_SETFL, 0); // the trace's writes block, as on a paused pager
        saved_stdout_ = ::dup(STDOUT_FILENO);
        ::dup2(ends_[1], STDOUT_FILENO);
    }
    // Reads what is there, without waiting.
    void drain()
    {
        char buffer[65536];
        qsizetype got = 0;
        while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0)
            read.append(buffer, got);
    }
    ~StuckStdout()
    {
        ::dup2(saved_stdout_, STDOUT_FILENO);
        for (int fd : {saved_stdout_, ends_[0], ends_[1]})
            ::close(fd);
    }
    StuckStdout(const StuckStdout&) = delete;
    StuckStdout& operator=(const StuckStdout&) = delete;

    QByteArray read;

private:
    int ends_[2] = {-1, -1};
    int saved_stdout_ = -1;
};

} // namespace

class TestTrace : public QObject {
    Q_OBJECT

private slots:
    void window_runs_while_stdout_is_stuck()
    {
        int traced = 0;
        int ticks = 0;
        bool window_ran = false;
        bool flush_gave_up = false;
        bool drained = false;
        QByteArray read;
        {
            StuckStdout stdout_pipe;
            PaintCounter window;
            window.show();
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, &window, [&] {
                for (int i = 0; i < 200; ++i)
                    trace::line({"traced", traced++});
                ++ticks;
                window.update();
            });
            timer.start(1);
            // Far more lines than the queue holds, and the window's thread still at work.
            window_ran =
                QTest::qWaitFor([&] { return ticks >= 100 && window.paints >= 10; }, 30000);
            timer.stop();
            flush_gave_up = !trace::flush_stdout(50ms);
            // Read at last: what was queued goes out, with the count of what was not.
            drained = QTest::qWaitFor(
                [&] {
                    stdout_pipe.drain();
                    return trace::flush_stdout(0ms);
                },
                30000);
            trace::line({"last"}); // and the trace goes on
            drained = drained && QTest::qWaitFor(
                                     [&] {
                                         stdout_pipe.drain();
                                         return stdout_pipe.read.endsWith("last\n");
                                     },
                                     30000);
            read = stdout_pipe.read;
        }
        // Checked with standard output back in place, where Qt Test writes.
        QVERIFY(window_ran);
        QVERIFY(flush_gave_up);
        QVERIFY(drained);
        QVERIFY(trace::flush_stdout(10s));
        // Every line traced is either written in its order, or counted where it was left out.
        static const QRegularExpression dropped_line(
            QStringLiteral("^\\((\\d+) trace lines dropped\\)$"));
        int expected = 0;
        int dropped_lines = 0;
        for (const QByteArray& line : read.split('\n')) {
            if (line.isEmpty() || line == "filler" || line == "last")
                continue;
            const QRegularExpressionMatch dropped = dropped_line.match(QString::fromUtf8(line));
            if (dropped.hasMatch()) {
                ++dropped_lines;
                expected += dropped.captured(1).toInt();
                continue;
            }
            QCOMPARE(line, "traced " + QByteArray::number(expected));
            ++expected;
        }
        QCOMPARE(expected, traced);
        QVERIFY(dropped_lines >= 1);
    }
};

QTEST_MAIN(TestTrace)
#include "test_trace.moc"
