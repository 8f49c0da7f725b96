#pragma once

#include <QString>

// The plain name a readout carries above its query, "Set temperature" for te?; the query itself
// for one the program does not know.
QString default_query_name(const QString& query);

// A query whose value is a state, 0 or 1 (ld?, cw?): it holds until the next reading, and has
// no mean.
bool is_state_query(const QString& query);

// A query whose value holds until the next reading: a state, or a setting that the controller
// keeps until it is set again (te?, f?). Its trend steps at each reading and never ramps, which
// would show a set value passing through values it never had.
bool holds_until_next_reading(const QString& query);

// The longest name a readout carries, in UTF-16 code units, as QLineEdit::maxLength counts:
// a readout wide enough for a longer one would take the Monitor's width.
inline constexpr qsizetype readout_name_length_max = 64;

// The names the operator gave the readouts, kept between runs in the program's settings. A name
// is cut to readout_name_length_max when given and when read back, so that one edited into the
// settings by hand is cut too.
class QueryNames {
public:
    // The operator's name for `query`, else its default.
    QString name(const QString& query) const;
    // An empty or default name forgets the operator's.
    void rename(const QString& query, const QString& name);
};
