/*
 * Plays a serial port against a clock that moves only when a port waits, so long timeouts pass at
 * once. Opening a port copies the facility's script, shifted to the current clock time; waits then
 * move the clock, and steps that have fallen due pass from the script into the buffer that reads
 * take from. Writes are noted in a record the facility shares, and may add a reply to the script.
 * Ports refer to the facility and its clock, so the facility must outlive them.
 */
#include "fake_serial.h"

#include <algorithm>
#include <thread>

FakePort::FakePort(FakeFacility& facility, std::shared_ptr<FakePortRecord> record,
                   std::vector<ScriptedBytes> script, StopCheck stop)
    : facility_(facility)
    , clock_(facility.clock)
    , stop_(std::move(stop))
    , record_(std::move(record))
    , script_(script.begin(), script.end())
{
}

FakePort::~FakePort()
{
    record_->destroyed = true;
}

std::chrono::steady_clock::time_point FakePort::now() const
{
    return std::chrono::steady_clock::time_point(clock_.now);
}

void FakePort::discard_input()
{
    // Input already due is delivered first so that it is discarded too; later script steps stay. A
    // failure that is due with nothing buffered is thrown from here.
    if (fail_on_discard)
        fail_on_discard();
    ++record_->input_discards;
    deliver_due();
    buffered_.clear();
}

void FakePort::close()
{
    ++record_->closes;
    ++facility_.closings;
}

void FakePort::discard_output()
{
    ++record_->output_discards;
}

void FakePort::write(const QByteArray& bytes, std::chrono::milliseconds limit)
{
    if (fail_on_write)
        fail_on_write();
    // With a limit of 100 ms and a line that takes 150, the clock moves 100 ms and the write
    // throws before it is recorded or answered.
    if (line_takes > std::chrono::milliseconds::zero()) {
        wait_begins();
        if (line_takes > limit) {
            advance_to(clock_.now + limit);
            throw SerialError(SerialError::Kind::WriteTimeout, QStringLiteral("not taken"));
        }
        advance_to(clock_.now + line_takes);
    }
    record_->writes.append(bytes);
    if (facility_.answer) {
        // In its place in time, after what the script sends as early or earlier.
        ScriptedBytes reply{clock_.now + std::chrono::milliseconds(5), facility_.answer(bytes), {}};
        const auto later =
            std::find_if(script_.begin(), script_.end(),
                         [&](const ScriptedBytes& step) { return step.at > reply.at; });
        script_.insert(later, std::move(reply));
    }
}

void FakePort::wait_begins()
{
    // The hook runs before the stop check, so a stop it requests ends this same wait.
    if (on_wait)
        on_wait();
    if (stop_ && stop_())
        throw WaitStopped();
}

void FakePort::advance_to(std::chrono::milliseconds until)
{
    const std::optional<std::chrono::milliseconds> hold_at = facility_.hold_at;
    // Going from 0 to 200 with a hold at 50, the clock rests at 50 until released, then moves on
    // to 200. Clearing the hold point makes it work once.
    if (hold_at && clock_.now <= *hold_at && *hold_at <= until) {
        clock_.now = *hold_at;
        facility_.hold_at.reset();
        facility_.holding = true;
        while (!facility_.released) {
            if (stop_ && stop_()) {
                facility_.holding = false;
                throw WaitStopped();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        facility_.holding = false;
        facility_.released = false;
    }
    clock_.now = std::max(clock_.now, until);
}

bool FakePort::wait_for_bytes(std::chrono::milliseconds timeout)
{
    wait_begins();
    deliver_due();
    if (!buffered_.isEmpty())
        return true;
    // From 0, with the next step at 30, a timeout of 20 ends at 20 with false, while a timeout of
    // 30 still gets the step.
    if (script_.empty() || script_.front().at > clock_.now + timeout) {
        advance_to(clock_.now + timeout);
        return false;
    }
    advance_to(script_.front().at);
    deliver_due();
    return true;
}

QByteArray FakePort::read_buffered(qsizetype max_bytes)
{
    deliver_due();
    const QByteArray taken = buffered_.left(max_bytes);
    buffered_.remove(0, taken.size());
    return taken;
}

bool FakePort::pause(std::chrono::duration<double> duration)
{
    // Noted before the wait, so a pause cut short by a stop is listed too.
    facility_.pauses.push_back(duration.count());
    try {
        wait_begins();
        advance_to(clock_.now + std::chrono::duration_cast<std::chrono::milliseconds>(duration));
    } catch (const WaitStopped&) {
        return false;
    }
    return true;
}

void FakePort::deliver_due()
{
    while (!script_.empty() && script_.front().at <= clock_.now) {
        // A failure comes once the bytes before it have been taken, as a real port's would.
        if (script_.front().failure && !buffered_.isEmpty())
            return;
        ScriptedBytes next = std::move(script_.front());
        // Removed before the throw, so a scripted failure is raised once.
        script_.pop_front();
        if (next.failure)
            throw *next.failure;
        buffered_ += next.bytes;
    }
}

QStringList FakeFacility::list_ports()
{
    ++listings;
    if (list_failure)
        throw *list_failure;
    return ports;
}

std::unique_ptr<SerialPort> FakeFacility::open(const QString& name, const LinkSettings& settings,
                                               const StopCheck& stop)
{
    if (open_failure)
        throw *open_failure;
    if (on_open)
        on_open(name);
    auto record = std::make_shared<FakePortRecord>();
    record->name = name;
    record->settings = settings;
    opened.push_back(record);
    // Script times count from the moment of opening.
    std::vector<ScriptedBytes> script = next_script;
    // A step at 10 in a port opened at 200 falls due at 210; shifting the copy leaves
    // `next_script` fit for the next opening.
    for (ScriptedBytes& step : script)
        step.at += clock.now;
    auto port = std::make_unique<FakePort>(*this, record, std::move(script), stop);
    if (prepare_port)
        prepare_port(*port);
    return port;
}

QByteArray answer_by_name(const QByteArray& request)
{
    if (request == "version?\r")
        return "version\tV11AEe\r\n";
    // The literal is split because C is a hex digit and would be read as part of the escape before
    // it.
    if (request == "te?\r")
        return "te\t25.0\xb0"
               "C\r\n";
    if (request == "ld?\r")
        return "ld\t1\r\n";
    if (request == "lht?\r")
        return "lht\t31.5\xb0"
               "C\r\n";
    return "invalid command!\r\n";
}
