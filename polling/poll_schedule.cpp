/*
 * Runs rounds as a chain of callbacks rather than a loop. poll_next hands one query to the line,
 * take_outcome tells its result and calls poll_next again, and once no query is left end_round
 * sets the clock for the next begin_round. Slots are counted from first_start_, so the time a
 * round takes does not shift the later ones. A stopped schedule ends the chain at poll_next.
 */
#include "polling/poll_schedule.h"

#include "base/messages.h"
#include "commands/command_list.h"
#include "serial_link/exchange_reading.h"

void read_as_poll(ExchangeSettings& settings, const QString& query, const OneLineReply& reply)
{
    if (command_catalogue().answers_in_one_line(query)) {
        settings.one_line = reply;
        return;
    }
    settings.silence = std::chrono::round<std::chrono::milliseconds>(
        std::chrono::duration<double>(monitor_silence_s));
    settings.wait = std::chrono::duration<double>(monitor_wait_s);
    settings.reply_time_limit = poll_time_limit;
}

PollSchedule::PollSchedule(SerialLine& line, std::function<QString()> port,
                           std::unique_ptr<PollClock> clock)
    : line_(line)
    , port_(std::move(port))
    , clock_(std::move(clock))
{
}

PollSchedule::~PollSchedule()
{
    // The callback given to the line captures this object, so a poll still under way is cancelled
    // before the members go.
    if (in_flight_)
        line_.cancel(in_flight_->id);
}

void PollSchedule::start()
{
    if (polling_)
        return;
    polling_ = true;
    first_start_ = clock_->now();
    // Kept apart from settings_, which may change during a round, so that the round under way
    // keeps its deadline. At least 1 ms, because the interval is a divisor in next_poll_slot.
    schedule_interval_ = std::max(settings_.interval, std::chrono::milliseconds(1));
    slot_ = 0;
    round_left_ = settings_.queries;
    round_began_ = first_start_;
    if (!in_flight_) // else the round goes on once the poll still under way is in
        poll_next();
}

// The stopped poll stays in in_flight_ until its outcome comes, which makes a start() in the
// meantime wait for it instead of sending a second one. A repeated stop() returns nothing, so the
// same query is not handed out twice.
std::optional<QString> PollSchedule::stop()
{
    polling_ = false;
    round_left_.clear();
    clock_->cancel();
    if (!in_flight_ || in_flight_->stopped)
        return std::nullopt;
    in_flight_->stopped = true;
    line_.cancel(in_flight_->id);
    return in_flight_->query;
}

void PollSchedule::begin_round()
{
    round_left_ = settings_.queries;
    round_began_ = clock_->now();
    poll_next();
}

void PollSchedule::poll_next()
{
    if (!polling_)
        return;
    if (round_left_.isEmpty())
        return end_round();
    const QString query = round_left_.takeFirst();
    ExchangeRequest request;
    request.command = query;
    request.requester = Requester::Monitor;
    request.settings.port = port_();
    request.another_follows = !round_left_.isEmpty(); // the round's port stays open for it
    read_as_poll(request.settings, query, settings_.reply);
    const auto id = line_.request_exchange(
        request, this, [this](const ExchangeOutcome& outcome) { take_outcome(outcome); });
    in_flight_ = Poll{id, query};
}

std::chrono::milliseconds PollSchedule::round_deadline() const
{
    // With a first start at 0 ms, an interval of 2000 ms and slot 3, the round starts at 6000 and
    // its deadline is 8000.
    return first_start_ + (slot_ + 1) * schedule_interval_;
}

void PollSchedule::end_round()
{
    using std::chrono::milliseconds;
    const milliseconds now = clock_->now();
    round_took_ = now - round_began_;
    const milliseconds interval = std::max(settings_.interval, milliseconds(1));
    const milliseconds round_start = first_start_ + slot_ * schedule_interval_;
    // Slots already counted belong to the old interval, so the count restarts at this round. Going
    // from 2000 to 5000 ms in slot 3, first_start_ moves from 0 to 6000 and the next round is due
    // at 11000.
    if (interval != schedule_interval_) {
        first_start_ = round_start;
        schedule_interval_ = interval;
        slot_ = 0;
    }
    const qint64 next = next_poll_slot(slot_, now - first_start_, interval);
    // A round of slot 3 that ends at 11000 ms with a 2000 ms interval gets next slot 6: slots 4
    // and 5 are told as skipped, and the next call comes 1000 ms later, at 12000.
    if (next > slot_ + 1)
        emit rounds_skipped(int(next - slot_ - 1), now - round_start);
    slot_ = next;
    clock_->call_after(first_start_ + next * interval - now, [this] { begin_round(); });
}

void PollSchedule::take_outcome(const ExchangeOutcome& outcome)
{
    // A copy, because in_flight_ is emptied before the signals go out while query is still used.
    const Poll poll = *in_flight_;
    const QString& query = poll.query;
    in_flight_.reset();
    if (!poll.stopped && outcome.status != ExchangeStatus::NotSent) {
        const Reading reading = exchange_reading(query, outcome);
        if (reading.status == ReadingStatus::Busy && polling_ &&
            clock_->now() + poll_busy_retry < round_deadline()) {
            // Put back in front, so the queries keep their order. With a deadline of 8000 ms, a
            // busy port at 7899 is tried again, but at 7900 the retry would fall on the deadline
            // and busy is told instead.
            round_left_.prepend(query);
            clock_->call_after(poll_busy_retry, [this] { poll_next(); });
            return;
        }
        // The port is told back before the reading that shows it, so that what follows from
        // the reading (the controller came back changed) comes after.
        const bool back = port_failed_ && reading.status != ReadingStatus::Busy &&
                          reading.status != ReadingStatus::PortError;
        if (back) {
            port_failed_ = false;
            emit port_back();
        }
        emit reading_taken(query, outcome.written_at, reading);
        if (reading.status == ReadingStatus::Busy) {
            round_left_.clear(); // the round's time is up
        } else if (reading.status == ReadingStatus::PortError) {
            if (!port_failed_)
                emit port_lost(reading.text);
            port_failed_ = true;
            round_left_.clear(); // the rest of the round would fail the same way
        }
    }
    // With round_left_ cleared above this ends the round; after a stop it does nothing, unless
    // start() has begun a new round meanwhile, which goes on from here.
    poll_next();
}
