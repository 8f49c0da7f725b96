#include "line/serial_line.h"

#include "base/messages.h"
#include "base/trace.h"

#include <exception>

SerialLine::SerialLine(SerialFacility& facility, QStringList pinned_ports)
    : facility_(facility)
    , pinned_ports_(std::move(pinned_ports))
    , worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("serial line"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

SerialLine::~SerialLine()
{
    cancel_all();
    thread_.quit();
    thread_.wait();
    delete worker_;
}

SerialLine::RequestId SerialLine::next_id()
{
    return ++last_id_;
}

void SerialLine::post(const std::function<void()>& job)
{
    // Jobs posted to one object run in the order posted.
    QMetaObject::invokeMethod(worker_, job, Qt::QueuedConnection);
}

SerialLine::RequestId SerialLine::request_exchange(ExchangeRequest request)
{
    const std::lock_guard lock(mutex_); // ids reach the queue in their order
    const RequestId id = next_id();
    post([this, id, request = std::move(request)] {
        ExchangeOutcome outcome;
        if (start(id)) {
            outcome = run_exchange(request);
            finish();
        } else {
            outcome.status = ExchangeStatus::NotSent;
            outcome.written_at = QDateTime::currentDateTimeUtc();
        }
        emit exchange_done(id, outcome);
    });
    return id;
}

SerialLine::RequestId SerialLine::request_port_list()
{
    const std::lock_guard lock(mutex_);
    const RequestId id = next_id();
    post([this, id] {
        start(id);
        const PortListing listing = list_ports(facility_, pinned_ports_);
        finish();
        emit port_list_done(id, listing);
    });
    return id;
}

void SerialLine::cancel(RequestId id)
{
    const std::lock_guard lock(mutex_);
    if (id == running_)
        stop_running_ = true;
    else if (id > last_started_)
        cancelled_.insert(id);
}

void SerialLine::cancel_all()
{
    const std::lock_guard lock(mutex_);
    cancelled_through_ = last_id_;
    if (running_ != 0)
        stop_running_ = true;
}

bool SerialLine::start(RequestId id)
{
    const std::lock_guard lock(mutex_);
    last_started_ = id;
    const bool cancelled = id <= cancelled_through_ || cancelled_.erase(id) > 0;
    if (cancelled)
        return false;
    running_ = id;
    stop_running_ = false;
    return true;
}

void SerialLine::finish()
{
    const std::lock_guard lock(mutex_);
    running_ = 0;
}

ExchangeOutcome SerialLine::run_exchange(const ExchangeRequest& request)
{
    QStringList listing_failures;
    if (request.list_ports_first) {
        const PortListing listing = list_ports(facility_, pinned_ports_);
        if (!listing.failure.isEmpty()) {
            listing_failures.append(listing.failure);
        } else if (listing.ports.isEmpty()) {
            ExchangeOutcome none;
            none.status = ExchangeStatus::PortError;
            none.failures.append(message::error_5);
            none.written_at = QDateTime::currentDateTimeUtc();
            return none;
        }
    }
    ExchangeOutcome outcome;
    try {
        outcome = exchange(facility_, request.command, request.settings,
                           [this] { return stop_running_.load(); });
    } catch (const std::exception& e) {
        // What the facility does not foresee; the exchange closed the port on its way out.
        const QString reason = QString::fromStdString(e.what());
        trace::line({"exception caught: ", reason});
        outcome = {};
        outcome.status = ExchangeStatus::IoError;
        outcome.failures = {message::error_3, message::error_3_reason(reason)};
        outcome.written_at = QDateTime::currentDateTimeUtc();
    }
    outcome.failures = listing_failures + outcome.failures;
    return outcome;
}
