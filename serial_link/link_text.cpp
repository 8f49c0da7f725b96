/*
 * Builds the texts shown to the operator for the port list, the open port's settings and a failed
 * opening.
 */
#include "serial_link/link_text.h"

#include "base/messages.h"

QString port_list_text(const QStringList& ports)
{
    QStringList quoted;
    for (const QString& port : ports)
        quoted.append(u'\'' + port + u'\'');
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

QString port_properties_text(const LinkSettings& settings)
{
    // Each arg call fills the lowest marker left, so the calls must keep the order of the labels.
    return QStringLiteral("Baud: \t%1\nByte: \t%2\nTimeout:\t%3\nStopbit: \t%4")
        .arg(settings.baud_rate)
        .arg(settings.data_bits)
        .arg(settings.timeout_s)
        .arg(settings.stop_bits);
}

QString open_failure_message(const SerialError& error, const QString& port_name)
{
    switch (error.kind()) {
    case SerialError::Kind::Busy:
        return message::port_busy(port_name);
    case SerialError::Kind::NotFound:
        return message::port_gone(port_name);
    case SerialError::Kind::NoPermission:
    case SerialError::Kind::WriteTimeout:
    case SerialError::Kind::Other:
        break;
    }
    // These kinds have no message of their own, so the facility's text is passed on.
    return message::port_failed(error.text());
}
