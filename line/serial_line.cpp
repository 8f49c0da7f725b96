#include "line/serial_line.h"

#include "base/messages.h"
#include "base/trace.h"

#include <QMetaObject>

#include <exception>

namespace {

ExchangeOutcome not_sent()
{
    ExchangeOutcome outcome;
    outcome.status = ExchangeStatus::NotSent;
    outcome.written_at = QDateTime::currentDateTimeUtc();
    return outcome;
}

} // namespace

SerialLine::SerialLine(SerialFacility& facility, QStringList pinned_ports)
    : facility_(facility)
    , pinned_ports_(std::move(pinned_ports))
    , thread_(QThread::create([this] { serve(); }))
{
    thread_->setObjectName(QStringLiteral("serial line"));
    thread_->start();
}

SerialLine::~SerialLine()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        waiting_.clear();
        stop_running_ = true;
    }
    wake_.notify_one();
    thread_->wait();
    // What the thread left is dropped under the lock it was left under.
    const std::lock_guard lock(mutex_);
    results_.clear();
}

SerialLine::RequestId SerialLine::request_exchange(ExchangeRequest request)
{
    return queue(std::move(request));
}

SerialLine::RequestId SerialLine::request_port_list()
{
    return queue(PortListRequest{});
}

SerialLine::RequestId SerialLine::queue(std::variant<ExchangeRequest, PortListRequest> what)
{
    RequestId id = 0;
    {
        const std::lock_guard lock(mutex_);
        id = ++last_id_;
        waiting_.push_back({id, std::move(what)});
    }
    wake_.notify_one();
    return id;
}

void SerialLine::cancel(RequestId id)
{
    const std::lock_guard lock(mutex_);
    if (id == running_) {
        stop_running_ = true;
        return;
    }
    for (auto request = waiting_.begin(); request != waiting_.end(); ++request) {
        if (request->id == id && std::holds_alternative<ExchangeRequest>(request->what)) {
            waiting_.erase(request);
            post_result({id, not_sent()}, lock);
            return;
        }
    }
}

void SerialLine::cancel_all()
{
    const std::lock_guard lock(mutex_);
    for (const Request& request : waiting_)
        post_result({request.id, not_sent()}, lock);
    waiting_.clear();
    if (running_ != 0)
        stop_running_ = true;
}

void SerialLine::serve()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
            if (closing_)
                return;
            request = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = request.id;
            stop_running_ = false;
        }
        Result result{request.id, {}};
        if (const auto* exchange = std::get_if<ExchangeRequest>(&request.what))
            result.what = run_exchange(*exchange);
        else
            result.what = list_ports(facility_, pinned_ports_);
        const std::lock_guard lock(mutex_);
        running_ = 0;
        post_result(std::move(result), lock);
    }
}

void SerialLine::post_result(Result result, const std::lock_guard<std::mutex>&)
{
    results_.push_back(std::move(result));
    // Under the lock, which the destructor takes after the thread has ended: nothing of the
    // line is touched by its thread after that.
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void SerialLine::deliver()
{
    std::deque<Result> results;
    {
        const std::lock_guard lock(mutex_);
        results.swap(results_);
    }
    for (const Result& result : results) {
        if (const auto* outcome = std::get_if<ExchangeOutcome>(&result.what))
            emit exchange_done(result.id, *outcome);
        else
            emit port_list_done(result.id, std::get<PortListing>(result.what));
    }
}

ExchangeOutcome SerialLine::run_exchange(const ExchangeRequest& request)
{
    const trace::Muted poll_untraced(request.requester == Requester::Monitor);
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
