#include "fake_serial.h"

FakePort::FakePort(FakeClock& clock, std::shared_ptr<FakePortRecord> record,
                   std::vector<ScriptedBytes> script)
    : clock_(clock)
    , record_(std::move(record))
    , script_(script.begin(), script.end())
{
}

FakePort::~FakePort()
{
    record_->destroyed = true;
}

void FakePort::discard_input()
{
    ++record_->input_discards;
    deliver_due();
    buffered_.clear();
}

void FakePort::discard_output()
{
    ++record_->output_discards;
}

void FakePort::write(const QByteArray& bytes, std::chrono::milliseconds limit)
{
    if (fail_on_write)
        fail_on_write();
    if (line_takes > std::chrono::milliseconds::zero()) {
        wait_begins();
        if (line_takes > limit) {
            clock_.now += limit;
            throw SerialError(SerialError::Kind::WriteTimeout, QStringLiteral("not taken"));
        }
        clock_.now += line_takes;
    }
    record_->writes.append(bytes);
}

void FakePort::wait_begins()
{
    if (on_wait)
        on_wait();
    if (between_slices && !between_slices())
        throw WaitStopped();
}

bool FakePort::wait_for_bytes(std::chrono::milliseconds timeout)
{
    wait_begins();
    deliver_due();
    if (!buffered_.isEmpty())
        return true;
    if (script_.empty() || script_.front().at > clock_.now + timeout) {
        clock_.now += timeout;
        return false;
    }
    clock_.now = std::max(clock_.now, script_.front().at);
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

void FakePort::deliver_due()
{
    while (!script_.empty() && script_.front().at <= clock_.now) {
        ScriptedBytes next = std::move(script_.front());
        script_.pop_front();
        if (next.failure)
            throw *next.failure;
        buffered_ += next.bytes;
    }
}

QStringList FakeFacility::list_ports()
{
    if (list_failure)
        throw *list_failure;
    return ports;
}

std::unique_ptr<SerialPort> FakeFacility::open(const QString& name, const LinkSettings& settings)
{
    if (open_failure)
        throw *open_failure;
    auto record = std::make_shared<FakePortRecord>();
    record->name = name;
    record->settings = settings;
    opened.push_back(record);
    // Script times count from the moment of opening.
    std::vector<ScriptedBytes> script = next_script;
    for (ScriptedBytes& step : script)
        step.at += clock.now;
    auto port = std::make_unique<FakePort>(clock, record, std::move(script));
    port->between_slices = between_slices;
    if (prepare_port)
        prepare_port(*port);
    return port;
}
