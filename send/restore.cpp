#include "send/restore.h"

#include "commands/command_list.h"

#include <QLocale>

QStringList restored_settings()
{
    return {QStringLiteral("te"),  QStringLiteral("ts"), QStringLiteral("tl"),
            QStringLiteral("tm"),  QStringLiteral("ld"), QStringLiteral("cw"),
            QStringLiteral("cwl"), QStringLiteral("f"),  QStringLiteral("tune")};
}

QStringList serial_queries()
{
    return {QStringLiteral("EIGserial?"), QStringLiteral("LHserial?")};
}

QString value_text(const Reading& reading)
{
    return QLocale::c().toString(reading.value, 'g', 15);
}

bool reads_as_set(const Reading& reading, const QString& set_text)
{
    bool number = false;
    const double set = QLocale::c().toDouble(set_text.trimmed(), &number);
    return reading.status == ReadingStatus::Ok && number && reading.value == set;
}

QString setting_name(const QString& command)
{
    const qsizetype equals = command.indexOf(u'=');
    if (equals <= 0)
        return {};
    const QString name = command.left(equals).trimmed();
    return command_catalogue().queries.contains(name + u'?') ? name : QString();
}
