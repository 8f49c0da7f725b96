#pragma once

#include "serial_link/reading.h"
#include "serial_link/exchange.h"

// The reading a query's exchange gave, the same for the Monitor's polls and tavro-send's
// snapshots and restores. A port that could not be opened or failed gives a PortError whose
// text is the failure; a reply cut at a limit or by a stop is Cut with its text; a value
// labelled with another query's name is OtherQuery.
Reading exchange_reading(const QString& query, const ExchangeOutcome& outcome);
