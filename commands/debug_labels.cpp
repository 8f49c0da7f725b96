#include "commands/debug_labels.h"

#include <charconv>

int whole_seconds(double timeout_s)
{
    return static_cast<int>(timeout_s);
}

QString timeout_label(double timeout_s)
{
    return QStringLiteral("timeout %1s").arg(whole_seconds(timeout_s));
}

QString wait_label(double wait_s)
{
    // to_chars rounds the exact binary value, exact ties to even: 0.15 (stored below)
    // gives 0.1, 0.45 (stored above) gives 0.5. Unlike printf it ignores the locale.
    char digits[32];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, wait_s, std::chars_format::fixed, 1);
    return QStringLiteral("wait %1s").arg(QLatin1String(digits, result.ptr - digits));
}
