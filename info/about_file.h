#pragma once

#include <QString>

// The text of the About window. The window puts its link at the end of line 5, so the
// first six lines keep their form.
QString about_text();
