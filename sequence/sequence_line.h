#pragma once

#include "line/serial_line.h"
#include "serial_link/exchange.h"

#include <QObject>
#include <QString>

#include <functional>

// Where a sequence sends its commands: the serial line in the programs, a fake in tests.
class SequenceLine {
public:
    using Id = quint64;
    using Done = std::function<void(const ExchangeOutcome& outcome)>;
    virtual ~SequenceLine() = default;
    // `done` is called later with the outcome, never from within this call. Ahead of the queue,
    // the exchange goes before every exchange waiting, behind only the one under way.
    virtual Id exchange(const QString& command, bool ahead_of_queue, Done done) = 0;
    // One still waiting is dropped and told as NotSent; one under way stops at its next slice.
    virtual void cancel(Id id) = 0;
};

// The sequence's exchanges on the serial line, as a script's: one-line queries read as such.
class SerialSequenceLine : public QObject, public SequenceLine {
public:
    SerialSequenceLine(SerialLine& line, ExchangeSettings settings);

    Id exchange(const QString& command, bool ahead_of_queue, Done done) override;
    void cancel(Id id) override { line_.cancel(id); }

private:
    SerialLine& line_;
    ExchangeSettings settings_;
};
