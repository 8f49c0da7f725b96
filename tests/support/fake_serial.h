#pragma once

#include "serial_link/serial_facility.h"

#include <QByteArrayList>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A clock that only moves when a fake port waits on it: no test sleeps for a timeout.
struct FakeClock {
    std::chrono::milliseconds now{0};
};

// What a fake device sends, and when.
struct ScriptedBytes {
    std::chrono::milliseconds at;
    QByteArray bytes;
    std::optional<SerialError> failure; // the device fails here instead of sending
};

// What a fake port saw, kept alive after the port itself is gone.
struct FakePortRecord {
    QString name;
    LinkSettings settings;
    QByteArrayList writes;
    int input_discards = 0;
    int output_discards = 0;
    int closes = 0;
    bool destroyed = false;
};

class FakeFacility;

// A controller that answers version?, te?, ld? and lht? with a reading each, and refuses every
// other command: for FakeFacility::answer.
QByteArray answer_by_name(const QByteArray& request);

class FakePort : public SerialPort {
public:
    FakePort(FakeFacility& facility, std::shared_ptr<FakePortRecord> record,
             std::vector<ScriptedBytes> script, StopCheck stop);
    ~FakePort() override;

    LinkSettings settings() const override { return record_->settings; }
    std::chrono::steady_clock::time_point now() const override;
    void discard_input() override;
    void discard_output() override;
    void write(const QByteArray& bytes, std::chrono::milliseconds limit) override;
    bool wait_for_bytes(std::chrono::milliseconds timeout) override;
    QByteArray read_buffered(qsizetype max_bytes) override;
    bool pause(std::chrono::duration<double> duration) override;
    void close() override;

    // Makes write fail with this error (a SerialError, or any other exception).
    std::function<void()> fail_on_write;
    // Makes discard_input fail, as on a device that vanished while the port was open.
    std::function<void()> fail_on_discard;
    // How long the line takes to take a write; past the write's limit it never does.
    std::chrono::milliseconds line_takes{0};
    // Runs at every wait, before the clock moves.
    std::function<void()> on_wait;

private:
    void deliver_due();
    void wait_begins();
    // Moves the clock to `until`, stopping at the facility's hold point on the way.
    void advance_to(std::chrono::milliseconds until);

    FakeFacility& facility_;
    FakeClock& clock_;
    StopCheck stop_; // asked at every wait, as the real port asks between its slices
    std::shared_ptr<FakePortRecord> record_;
    std::deque<ScriptedBytes> script_;
    QByteArray buffered_;
};

// A facility with a fixed port list; each opening makes a fake port from `next_script`, then
// hands it to `prepare_port`. Used on the line's thread; a test reads it once the outcome is in.
class FakeFacility : public SerialFacility {
public:
    QStringList list_ports() override;
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings,
                                     const StopCheck& stop) override;

    // Holds the clock at `hold_at` when a wait reaches it, in real time, until release() or a
    // stop: the test acts meanwhile, as an operator would during a long exchange.
    void hold(std::chrono::milliseconds at) { hold_at = at; }
    bool held() const { return holding; }
    void release() { released = true; }

    FakeClock clock;
    QStringList ports;
    std::atomic<int> listings{0}; // the port listings made
    std::atomic<int> closings{0}; // the ports closed, for a test to wait on
    std::optional<SerialError> list_failure;
    std::optional<SerialError> open_failure;
    std::vector<ScriptedBytes> next_script;
    std::function<void(FakePort&)> prepare_port;
    // Runs at each opening and may throw a SerialError, as a port that is gone or busy.
    std::function<void(const QString& name)> on_open;
    // A device that answers what it is sent: the bytes it sends 5 ms after each write.
    std::function<QByteArray(const QByteArray& request)> answer;
    std::vector<std::shared_ptr<FakePortRecord>> opened;
    std::vector<double> pauses; // each wait between sending and reading, in seconds

    std::optional<std::chrono::milliseconds> hold_at;
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
};
