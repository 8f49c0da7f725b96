#pragma once

#include "serial_link/exchange.h"
#include "serial_link/port_list.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

// Who asked for an exchange.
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

// The one owner of the serial line. It serves requests on a thread of its own, one at a time, in
// the order they were made; every exchange opens its port and closes it again. Outcomes come
// back by queued signal, on the requester's thread. Its functions may be called from any thread.
class SerialLine : public QObject {
    Q_OBJECT

public:
    using RequestId = quint64;

    // The facility is used on the line's thread only, until the line is destroyed. The pinned
    // ports come first in every port list.
    SerialLine(SerialFacility& facility, QStringList pinned_ports);
    // Cancels every request and waits until the port under way is closed.
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    RequestId request_exchange(ExchangeRequest request);
    RequestId request_port_list();

    // A running exchange stops within a wait slice, with the reply so far; one still waiting
    // for the line is never run and comes back as NotSent.
    void cancel(RequestId id);
    void cancel_all();

signals:
    void exchange_done(SerialLine::RequestId id, const ExchangeOutcome& outcome);
    void port_list_done(SerialLine::RequestId id, const PortListing& listing);

private:
    RequestId next_id();
    void post(const std::function<void()>& job);
    // On the line's thread: whether the request may start; marks it running when it may.
    bool start(RequestId id);
    void finish();
    ExchangeOutcome run_exchange(const ExchangeRequest& request);

    SerialFacility& facility_;
    const QStringList pinned_ports_;
    QThread thread_;
    QObject* worker_; // lives on thread_; jobs are posted to it

    std::atomic<RequestId> last_id_{0};
    std::atomic<bool> stop_running_{false}; // the stop check of the running exchange
    std::mutex mutex_;                      // guards what follows
    RequestId running_ = 0;
    RequestId last_started_ = 0;
    RequestId cancelled_through_ = 0;   // every request up to here is cancelled
    std::set<RequestId> cancelled_;     // and these, not yet started
};
