#pragma once

#include <QString>

// How a query's reply reads. Their names are the one set of status words that tavro-send's
// JSON lines, snapshots and the Monitor's log share.
enum class ReadingStatus {
    Ok,          // label, tab, a number and its unit: a value
    Unparsed,    // some other text
    OtherQuery,  // a value labelled with another query's name: late bytes of an earlier query
    DeviceError, // the controller refused the command ("invalid command!", "data format error!")
    NoReply,     // nothing came
    Cut,         // the reply was cut at one of its limits or by a stop: its text, no value
    Busy,        // another program held the port for as long as it was tried
    PortError,   // the port could not be opened, or failed during the exchange
};

// ok, unparsed, other-query, device-error, no-reply, cut, busy or port-error.
QString reading_status_name(ReadingStatus status);

// A query's reply as a reading, such as "lht<TAB>31.5°C": label lht, value 31.5, unit °C.
struct Reading {
    ReadingStatus status = ReadingStatus::NoReply;
    QString label;
    double value = 0;   // when Ok
    QString value_text; // when Ok: the number as the controller wrote it, "25.0"
    QString unit;       // when Ok; may be empty ("ld<TAB>1")
    QString text;       // the reply's lines without their line ends, joined by line feeds
};

// Reads the reply's text as the window shows it (ISO 8859-1 decoded, carriage returns removed).
// A number beyond a float's range is text: no controller reading comes near it, and the
// Monitor's trend stores floats.
Reading parse_reading(const QString& reply_text);

// The reading a query's reply gives: a value labelled with another name is OtherQuery.
Reading parse_query_reading(const QString& query, const QString& reply_text);

// Whether two readings hold the same value: as numbers with their unit where both are values,
// as text otherwise.
bool same_reading(const Reading& a, const Reading& b);

// Whether a reading holds the value a setting command asked for (the text after its "="): how a
// setting is read back.
bool reads_as_set(const Reading& reading, const QString& set_text);
