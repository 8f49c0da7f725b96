#pragma once

#include <QString>

// The text of the Help window: 33 lines, each ended by a line feed, and one more line feed.
QString help_text();
