#pragma once

#include "commands/reading.h"
#include "serial_link/exchange.h"

#include <QString>

// The reading a query's exchange gave. A port that could not be opened or failed gives a
// PortError whose text is the failure; a reply labelled with another query's name (late bytes
// of an earlier one) is not taken as this query's value.
Reading poll_reading(const QString& query, const ExchangeOutcome& outcome);
