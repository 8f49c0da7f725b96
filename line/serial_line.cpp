#include "line/serial_line.h"

#include "base/messages.h"
#include "base/trace.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace {

ExchangeOutcome not_sent()
{
    ExchangeOutcome outcome;
    outcome.status = ExchangeStatus::NotSent;
    outcome.written_at = QDateTime::currentDateTimeUtc();
    return outcome;
}

struct PortListRequest {};

struct Request {
    SerialLine::RequestId id = 0;
    std::variant<ExchangeRequest, PortListRequest> what;
};

struct Result {
    SerialLine::RequestId id = 0;
    std::variant<ExchangeOutcome, PortListing> what;
};

// A port kept open after an exchange, for the next one that may use it.
struct HeldPort {
    std::unique_ptr<SerialPort> port;
    QString name;
    LinkSettings settings;
    Requester requester;
    std::chrono::milliseconds follow_wait; // how long the next request is waited for

    // The operator's exchange opens a port of its own; the program's own may go on here.
    bool serves(const Request& next) const
    {
        const auto* exchange = std::get_if<ExchangeRequest>(&next.what);
        return exchange && exchange->requester != Requester::Operator &&
               exchange->settings.port == name &&
               exchange_link_settings(exchange->settings) == settings;
    }
};

// An outcome after which the port is fit for the next exchange: the device answered, or said
// nothing. A failure, a stop or a cut reply closes it.
bool leaves_port_fit(const ExchangeOutcome& outcome)
{
    return outcome.status == ExchangeStatus::Ok || outcome.status == ExchangeStatus::Silent;
}

// A port that vanished while held fails at once, before anything is written: the exchange then
// opens it afresh, so that its requester hears what an opening says.
bool still_answers(SerialPort& port)
{
    try {
        port.discard_input();
        return true;
    } catch (const SerialError&) {
        return false;
    }
}

} // namespace

// What the line's thread uses. The thread holds it, and the facility with it, until it ends,
// which may be after the line is gone.
struct SerialLine::Shared {
    Shared(std::shared_ptr<SerialFacility> facility, QStringList pinned_ports,
           std::chrono::milliseconds follow_wait, SerialLine* owner)
        : facility(std::move(facility))
        , pinned_ports(std::move(pinned_ports))
        , follow_wait(follow_wait)
        , owner(owner)
    {
    }

    RequestId queue(std::variant<ExchangeRequest, PortListRequest> what);
    // The line's thread: serves the queue until the line closes.
    void serve();
    ExchangeOutcome run_exchange(const ExchangeRequest& request);
    // The operator's exchange on a port of its own; the program's own on the held port, else on
    // one opened for it and held after it.
    ExchangeOutcome exchange_on_line(const ExchangeRequest& request);
    // Closes the held port, if any.
    void release_port();
    // The request first in the queue can use the held port.
    bool next_waiting_served();
    // Keeps a result for the owner and wakes it, unless the line is closing.
    void post_result(Result result, const std::lock_guard<std::mutex>& lock);

    const std::shared_ptr<SerialFacility> facility;
    const QStringList pinned_ports;
    const std::chrono::milliseconds follow_wait;
    SerialLine* const owner;      // woken while the line is not closing
    std::optional<HeldPort> held; // the line's thread's alone

    std::atomic<bool> stop_running{false}; // the stop check of the running exchange
    std::mutex mutex;                      // guards what follows
    std::condition_variable wake;          // a request came, or the line closes
    std::condition_variable ended;         // the thread has ended
    bool closing = false;
    bool thread_ended = false;
    RequestId last_id = 0;
    RequestId running = 0;
    std::deque<Request> waiting;
    std::deque<Result> results;
};

SerialLine::SerialLine(std::shared_ptr<SerialFacility> facility, QStringList pinned_ports,
                       std::chrono::milliseconds follow_wait)
    : shared_(
          std::make_shared<Shared>(std::move(facility), std::move(pinned_ports), follow_wait, this))
    , thread_(QThread::create([shared = shared_] {
        shared->serve();
        // The last the thread does with what it shares, under the lock.
        const std::lock_guard lock(shared->mutex);
        shared->thread_ended = true;
        shared->ended.notify_all();
    }))
{
    connect(this, &SerialLine::results_came, this, &SerialLine::deliver, Qt::QueuedConnection);
    thread_->setObjectName(QStringLiteral("serial line"));
    thread_->start();
}

SerialLine::~SerialLine()
{
    std::unique_lock lock(shared_->mutex);
    shared_->closing = true;
    shared_->waiting.clear();
    shared_->results.clear();
    shared_->stop_running = true;
    shared_->wake.notify_one();
    const bool ended =
        shared_->ended.wait_for(lock, end_wait, [this] { return shared_->thread_ended; });
    lock.unlock();
    if (!ended) {
        // Held up in the driver: the thread keeps what it uses alive and tells no one when it
        // ends, and its QThread goes with it. The lock orders the thread's last steps before
        // that, also for ThreadSanitizer, which does not see Qt's own locks.
        trace::line({"serial line still busy at its end, left to end on its own"});
        connect(thread_, &QThread::finished, thread_, [thread = thread_, shared = shared_] {
            const std::lock_guard lock(shared->mutex);
            thread->deleteLater();
        });
        if (!thread_->isFinished())
            return;
    }
    thread_->wait();
    delete thread_;
}

SerialLine::RequestId SerialLine::request_exchange(ExchangeRequest request, QObject* receiver,
                                                   ExchangeDone done)
{
    const RequestId id = shared_->queue(std::move(request));
    completions_.emplace(id, Completion{receiver, std::move(done)});
    return id;
}

SerialLine::RequestId SerialLine::request_port_list(QObject* receiver, PortListDone done)
{
    const RequestId id = shared_->queue(PortListRequest{});
    completions_.emplace(id, Completion{receiver, std::move(done)});
    return id;
}

SerialLine::RequestId SerialLine::Shared::queue(std::variant<ExchangeRequest, PortListRequest> what)
{
    RequestId id = 0;
    {
        const std::lock_guard lock(mutex);
        id = ++last_id;
        const auto* exchange = std::get_if<ExchangeRequest>(&what);
        if (exchange && exchange->ahead_of_queue)
            waiting.push_front({id, std::move(what)});
        else
            waiting.push_back({id, std::move(what)});
    }
    wake.notify_one();
    // The system often wakes the line's thread on this thread's processor, where it would wait
    // until the requester is done with what it does next (a window repaints): it starts now.
    std::this_thread::yield();
    return id;
}

void SerialLine::cancel(RequestId id)
{
    const std::lock_guard lock(shared_->mutex);
    if (id == shared_->running) {
        shared_->stop_running = true;
        return;
    }
    std::deque<Request>& waiting = shared_->waiting;
    for (auto request = waiting.begin(); request != waiting.end(); ++request) {
        if (request->id == id && std::holds_alternative<ExchangeRequest>(request->what)) {
            waiting.erase(request);
            shared_->post_result({id, not_sent()}, lock);
            return;
        }
    }
}

void SerialLine::cancel_all()
{
    const std::lock_guard lock(shared_->mutex);
    for (const Request& request : shared_->waiting)
        shared_->post_result({request.id, not_sent()}, lock);
    shared_->waiting.clear();
    if (shared_->running != 0)
        shared_->stop_running = true;
}

void SerialLine::Shared::serve()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex);
            const auto came = [this] { return closing || !waiting.empty(); };
            if (held && (!wake.wait_for(lock, held->follow_wait, came) || closing ||
                         !held->serves(waiting.front()))) {
                lock.unlock();
                release_port();
                continue;
            }
            wake.wait(lock, came);
            if (closing)
                return;
            request = std::move(waiting.front());
            waiting.pop_front();
            running = request.id;
            stop_running = false;
        }
        Result result{request.id, {}};
        if (const auto* exchange = std::get_if<ExchangeRequest>(&request.what))
            result.what = run_exchange(*exchange);
        else
            result.what = list_ports(*facility, pinned_ports);
        const std::lock_guard lock(mutex);
        running = 0;
        post_result(std::move(result), lock);
    }
}

void SerialLine::Shared::post_result(Result result, const std::lock_guard<std::mutex>&)
{
    if (closing)
        return;
    results.push_back(std::move(result));
    if (results.size() > 1)
        return; // the wake-up for the first is still to come
    // The results are handed over by the lock, which deliver takes before anything else. The
    // queued connection was made on the owner's thread, so that nothing the line's thread makes
    // is read there before the lock is taken, as a functor posted from here would be. Never
    // emitted once the line is closing, so that the owner is never reached after its end.
    emit owner->results_came(QPrivateSignal{});
}

void SerialLine::deliver()
{
    std::deque<Result> results;
    {
        const std::lock_guard lock(shared_->mutex);
        results.swap(shared_->results);
    }
    for (const Result& result : results) {
        const auto found = completions_.find(result.id);
        if (found == completions_.end())
            continue;
        const Completion completion = std::move(found->second);
        completions_.erase(found);
        if (!completion.receiver)
            continue;
        if (const auto* outcome = std::get_if<ExchangeOutcome>(&result.what))
            std::get<ExchangeDone>(completion.done)(*outcome);
        else
            std::get<PortListDone>(completion.done)(std::get<PortListing>(result.what));
    }
}

ExchangeOutcome SerialLine::Shared::run_exchange(const ExchangeRequest& request)
{
    const trace::Muted poll_untraced(request.requester == Requester::Monitor);
    QStringList listing_failures;
    if (request.list_ports_first) {
        const PortListing listing = list_ports(*facility, pinned_ports);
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
        outcome = exchange_on_line(request);
    } catch (const std::exception& e) {
        // What the facility does not foresee; the exchange closed its own port on its way out,
        // and a held one is closed here.
        release_port();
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

ExchangeOutcome SerialLine::Shared::exchange_on_line(const ExchangeRequest& request)
{
    const StopCheck stop = [this] { return stop_running.load(); };
    if (request.requester == Requester::Operator) // its own port, opened and closed for it
        return exchange(*facility, request.command, request.settings, stop);
    if (held && !still_answers(*held->port))
        release_port();
    if (!held) {
        auto opened = open_for_exchange(*facility, request.settings, stop);
        if (auto* failed = std::get_if<ExchangeOutcome>(&opened))
            return std::move(*failed);
        held = HeldPort{std::move(std::get<std::unique_ptr<SerialPort>>(opened)),
                        request.settings.port, exchange_link_settings(request.settings),
                        request.requester, std::chrono::milliseconds::zero()};
    }
    ExchangeOutcome outcome = exchange_on_port(*held->port, request.command, request.settings);
    held->requester = request.requester;
    held->follow_wait = request.another_follows ? follow_wait : std::chrono::milliseconds::zero();
    // Closed before the outcome is told, unless another exchange is to use it.
    if (!leaves_port_fit(outcome) || (!request.another_follows && !next_waiting_served()))
        release_port();
    return outcome;
}

void SerialLine::Shared::release_port()
{
    if (!held)
        return;
    const trace::Muted poll_untraced(held->requester == Requester::Monitor);
    close_port(*held->port);
    held.reset();
}

bool SerialLine::Shared::next_waiting_served()
{
    const std::lock_guard lock(mutex);
    return !waiting.empty() && held->serves(waiting.front());
}
