#pragma once

#include "monitoring/monitor_session.h"
#include "serial_link/port_selection.h"
#include "support/fake_serial.h"
#include "support/manual_poll_clock.h"
#include "support/trace_capture.h"

#include <QTest>

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

// A session watching te?, ld? and lht? every second on a device that answers each by name.
struct SessionFixture {
    SessionFixture()
    {
        facility.answer = [this](const QByteArray& request) {
            const std::lock_guard lock(answers_mutex);
            const auto found = answers.find(request);
            return found == answers.end() ? answer_by_name(request) : found->second;
        };
        facility.on_open = [this](const QString&) {
            if (gone)
                throw SerialError(SerialError::Kind::NotFound, "gone");
            if (busy)
                throw SerialError(SerialError::Kind::Busy, "held");
        };
        port.set_port(QStringLiteral("/dev/fake0"));
        auto manual = std::make_unique<ManualPollClock>();
        clock = manual.get();
        session = std::make_unique<MonitorSession>(line, port, std::move(manual));
        PollSettings settings;
        settings.queries = {"te?", "ld?", "lht?"};
        settings.interval = std::chrono::seconds(1);
        session->set_settings(settings);
        QObject::connect(session.get(), &MonitorSession::latest_reading,
                         [this](const QString& query, const QDateTime&, const Reading& reading) {
                             latest[query] = reading;
                         });
        QObject::connect(session.get(), &MonitorSession::poll_status_changed,
                         [this](const QString& text, bool) { poll_status = text; });
        QObject::connect(session.get(), &MonitorSession::log_status_changed,
                         [this](const QString& text, bool) { log_status = text; });
    }
    ~SessionFixture()
    {
        session.reset();
        line.cancel_all();
    }

    // From now on the device answers `query` with `reply` (a line without its end).
    void answer(const QByteArray& query, const QByteArray& reply)
    {
        const std::lock_guard lock(answers_mutex);
        answers[query + '\r'] = reply + "\r\n";
    }
    void watch(const QStringList& queries)
    {
        PollSettings settings = session->settings();
        settings.queries = queries;
        session->set_settings(settings);
    }
    // The events' texts, newest first.
    QStringList event_texts() const
    {
        QStringList texts;
        for (int i = 0; i < session->events().size(); ++i)
            texts.append(session->events().newest(i).text);
        return texts;
    }
    // Each alarm as "source severity state: value, limit".
    QStringList alarm_rows() const
    {
        QStringList rows;
        for (const AlarmRecord& alarm : session->alarms())
            rows.append(QStringLiteral("%1 %2 %3: %4, %5")
                            .arg(alarm.source, severity_name(alarm.severity),
                                 alarm_state_text(alarm.state), alarm.value, alarm.limit));
        return rows;
    }

    // Lets the round under way end, then moves the clock to the next one's start.
    bool next_round()
    {
        if (!QTest::qWaitFor([this] { return clock->due_at().has_value(); }, 10000))
            return false;
        clock->advance(*clock->due_at() - clock->now());
        return true;
    }
    // Waits until the round under way has ended.
    bool round_ended() const
    {
        return QTest::qWaitFor([this] { return clock->due_at().has_value(); }, 10000);
    }
    // Each point of a query's series, oldest first: its value, or "gap".
    QStringList points(const QString& query) const
    {
        QStringList found;
        if (const TrendSeries* series = session->series(query))
            series->for_each_point(0, std::numeric_limits<qint64>::max(), [&](qint64, double v) {
                found.append(TrendSeries::is_gap(v) ? QStringLiteral("gap") : QString::number(v));
            });
        return found;
    }

    TraceCapture trace;
    std::shared_ptr<FakeFacility> shared_facility = std::make_shared<FakeFacility>();
    FakeFacility& facility = *shared_facility;
    std::atomic<bool> gone{false};
    std::atomic<bool> busy{false};
    std::mutex answers_mutex;
    std::map<QByteArray, QByteArray> answers; // in place of answer_by_name's
    SerialLine line{shared_facility, {}};
    PortSelection port;
    ManualPollClock* clock = nullptr;
    std::unique_ptr<MonitorSession> session;
    std::map<QString, Reading> latest;
    QString poll_status;
    QString log_status;
};
