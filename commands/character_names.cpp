/*
 * Spells out characters for messages, choosing each one's form by its Unicode category and joining
 * several with commas.
 */
#include "commands/character_names.h"

#include <QChar>
#include <QStringList>

QString code_point(char32_t c)
{
    // Four is the least width, not a limit: 0x85 gives U+0085 and 0x1F600 gives U+1F600. The hex
    // digits come out in lower case, hence toUpper.
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper();
}

QString character_name(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        // fromUcs4 makes a surrogate pair when c lies above U+FFFF, which a single QChar could not
        // hold.
        return QStringLiteral("\"%1\" (%2)").arg(QString::fromUcs4(&c, 1), code_point(c));
    default:
        return code_point(c);
    }
}

QString character_names(const QList<char32_t>& characters)
{
    QStringList names;
    for (const char32_t c : characters)
        names.append(character_name(c));
    return names.join(QStringLiteral(", "));
}
