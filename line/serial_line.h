#pragma once

#include "serial_link/exchange.h"
#include "serial_link/port_list.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <variant>

// Who asked for an exchange. The monitor's polls leave no line in the trace.
enum class Requester { Operator, Monitor, Script };

// One exchange as its requester asks for it.
struct ExchangeRequest {
    QString command; // checked already
    ExchangeSettings settings;
    Requester requester = Requester::Operator;
    // The window's Send lists the ports first: Error 5 when there is none, and a failed
    // listing is told but does not stop the exchange.
    bool list_ports_first = false;
};

// The one owner of the serial line. It serves a first-in, first-out queue of requests on a
// thread of its own, one at a time; every exchange opens its port and closes it again. Outcomes
// come back by signal on the thread the line was made on. Its functions may be called from any
// thread. The two threads share only the queues below, under their lock, and the stop flag.
class SerialLine : public QObject {
    Q_OBJECT

public:
    using RequestId = quint64;

    // The facility is used on the line's thread only, until the line is destroyed. The pinned
    // ports come first in every port list.
    SerialLine(SerialFacility& facility, QStringList pinned_ports);
    // Drops what waits, stops what runs and waits until its port is closed.
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    RequestId request_exchange(ExchangeRequest request);
    RequestId request_port_list();

    // A running exchange stops within a wait slice, with the reply so far; one still waiting
    // for the line is taken out of the queue and comes back as NotSent.
    void cancel(RequestId id);
    void cancel_all();

signals:
    void exchange_done(SerialLine::RequestId id, const ExchangeOutcome& outcome);
    void port_list_done(SerialLine::RequestId id, const PortListing& listing);

private:
    struct PortListRequest {};
    struct Request {
        RequestId id;
        std::variant<ExchangeRequest, PortListRequest> what;
    };
    struct Result {
        RequestId id;
        std::variant<ExchangeOutcome, PortListing> what;
    };

    RequestId queue(std::variant<ExchangeRequest, PortListRequest> what);
    // The line's thread: serves the queue until the line closes.
    void serve();
    ExchangeOutcome run_exchange(const ExchangeRequest& request);
    // Hands a result to the line's own thread; `lock` holds mutex_.
    void post_result(Result result, const std::lock_guard<std::mutex>& lock);
    // On the thread the line was made on: emits the results that came in.
    Q_INVOKABLE void deliver();

    SerialFacility& facility_;
    const QStringList pinned_ports_;
    std::unique_ptr<QThread> thread_;

    std::atomic<bool> stop_running_{false}; // the stop check of the running exchange
    std::mutex mutex_;                      // guards what follows
    std::condition_variable wake_;          // a request came, or the line closes
    bool closing_ = false;
    RequestId last_id_ = 0;
    RequestId running_ = 0;
    std::deque<Request> waiting_;
    std::deque<Result> results_;
};
