#pragma once

#include "serial_link/exchange.h"
#include "serial_link/port_list.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <variant>

class QThread;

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
    // The requester asks for another exchange on the same port as soon as this one's outcome is
    // in (the next query of a Monitor round or of a snapshot): the line keeps the port open for
    // it, at most the line's follow_wait.
    bool another_follows = false;
    // Goes ahead of every request waiting, behind only the one under way: a sequence's abort
    // switches the laser off before any poll or Send queued.
    bool ahead_of_queue = false;
};

// The one owner of the serial line. It serves a first-in, first-out queue of requests on a
// thread of its own, one at a time. The operator's exchange opens its port and closes it again.
// The program's own exchanges (the Monitor's, a script's) keep their port open for the next
// one on the same port with the same link settings, when it is waiting in the queue or
// announced by another_follows; the port is closed as soon as none follows, or another
// request, a failure or a stop comes. Each outcome goes to its own requester only, on the thread
// the line was made on, which is also the thread that calls the line's functions. The line's
// thread shares with that one only a state of its own (the queues under their lock, and the stop
// flag), which, like the facility, it keeps alive for as long as it runs.
class SerialLine : public QObject {
    Q_OBJECT

public:
    using RequestId = quint64;
    using ExchangeDone = std::function<void(const ExchangeOutcome& outcome)>;
    using PortListDone = std::function<void(const PortListing& listing)>;

    // How long the end of the line waits for its thread to close the port. A thread held up
    // longer (a driver that never returns from an open) is left to end on its own.
    static constexpr std::chrono::seconds end_wait{1};
    // How long a port is kept open for an exchange announced to follow: the requester's thread
    // asks for it as soon as it has the outcome, well within this even on a loaded machine.
    static constexpr std::chrono::milliseconds default_follow_wait{100};

    // The facility is used on the line's thread only. The pinned ports come first in every
    // port list.
    SerialLine(std::shared_ptr<SerialFacility> facility, QStringList pinned_ports,
               std::chrono::milliseconds follow_wait = default_follow_wait);
    // Drops what waits, stops what runs and waits until its port is closed, at most end_wait.
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // `done` is called with the outcome if `receiver` still lives by then.
    RequestId request_exchange(ExchangeRequest request, QObject* receiver, ExchangeDone done);
    RequestId request_port_list(QObject* receiver, PortListDone done);

    // A running exchange stops within a wait slice, with the reply so far; one still waiting
    // for the line is taken out of the queue and comes back as NotSent.
    void cancel(RequestId id);
    void cancel_all();

signals:
    // Wakes the owner's thread when results came; the line's own.
    void results_came(QPrivateSignal);

private:
    struct Shared;
    struct Completion {
        QPointer<QObject> receiver;
        std::variant<ExchangeDone, PortListDone> done;
    };

    // Hands the outcomes that came in to their requesters.
    void deliver();

    std::shared_ptr<Shared> shared_;
    QThread* thread_;
    std::unordered_map<RequestId, Completion> completions_; // of the requests not yet answered
};
