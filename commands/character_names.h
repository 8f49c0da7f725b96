#pragma once

#include <QList>
#include <QString>

// A code point as U+ and at least four upper-case hex digits.
QString code_point(char32_t c);

// A character as a refusal names it: "c" (U+XXXX) when it shows on its own between quotes
// (letters, digits, punctuation, symbols), else by its code alone: controls, spaces, format
// characters, combining marks (they would sit on the quote), surrogates, unassigned ones.
QString character_name(char32_t c);

// Each character named, in the order given, separated by commas.
QString character_names(const QList<char32_t>& characters);
