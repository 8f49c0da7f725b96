#pragma once

#include <QString>

// How a query's reply reads.
enum class ReadingStatus {
    Ok,          // label, tab, a number and its unit: a value
    Unparsed,    // some other text
    DeviceError, // the controller refused the command ("invalid command!", "data format error!")
    NoReply,     // nothing came
    PortError,   // the port failed; set by whoever made the exchange
};

// ok, unparsed, device-error, no-reply or port-error.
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
Reading parse_reading(const QString& reply_text);

// Whether two readings hold the same value: as numbers with their unit where both are values,
// as text otherwise.
bool same_reading(const Reading& a, const Reading& b);
