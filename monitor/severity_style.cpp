/*
 * Turns a severity into what the Monitor draws for it: a colour, a sign with its word, an icon and
 * a frame's style sheet. Normal falls through to an empty result.
 */
#include "monitor/severity_style.h"

#include <QStyle>

QColor severity_colour(Severity severity)
{
    switch (severity) {
    case Severity::Normal:
        break;
    case Severity::Warning:
        return QColor(0xd9, 0x8c, 0x00); // amber, darker than the lamp's so that it reads as a line
    case Severity::Alarm:
        return QColor(0xc6, 0x28, 0x28);
    case Severity::Invalid:
        return QColor(0xa0, 0x20, 0xa0);
    }
    return {};
}

QString severity_mark(Severity severity)
{
    switch (severity) {
    case Severity::Normal:
        break;
    case Severity::Warning:
        return QStringLiteral("\u26a0 warning");
    case Severity::Alarm:
        return QStringLiteral("\u2716 alarm");
    case Severity::Invalid:
        return QStringLiteral("? invalid");
    }
    return {};
}

QIcon severity_icon(Severity severity, const QStyle& style)
{
    switch (severity) {
    case Severity::Normal:
        break;
    case Severity::Warning:
        return style.standardIcon(QStyle::SP_MessageBoxWarning);
    case Severity::Alarm:
        return style.standardIcon(QStyle::SP_MessageBoxCritical);
    case Severity::Invalid:
        return style.standardIcon(QStyle::SP_MessageBoxQuestion);
    }
    return {};
}

QString severity_frame_style(Severity severity, const QString& object_name)
{
    // Must come first: for normal, severity_colour returns an invalid colour, and name() of that
    // is black.
    if (severity == Severity::Normal)
        return {};
    // Invalid is outlined, dashed: it is no limit passed, only a value that cannot be trusted.
    const QString line =
        severity == Severity::Invalid ? QStringLiteral("dashed") : QStringLiteral("solid");
    // The #%1 selector keeps the border to the frame with that object name, off the labels inside
    // it, which are QFrames too. An alarm on plot gives "QFrame#plot { border: 3px solid #c62828;
    // padding: 0px; }".
    return QStringLiteral("QFrame#%1 { border: 3px %2 %3; padding: 0px; }")
        .arg(object_name, line, severity_colour(severity).name());
}
