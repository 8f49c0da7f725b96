#pragma once

#include <QString>

class QCloseEvent;
class QWidget;

// Whether the operator's close of `window` (from its frame, through the window system) waits
// for the answer to `question`: then the close is refused and the question put, window-modal
// and without an event loop of its own, so that polls and exchanges go on meanwhile. Keep Open
// is the default answer and Escape's; Close closes the window. No question, or a close the
// program makes itself (a stop signal, the end of the main window), does not wait. Asked again
// while the question is up, it brings that one forward.
bool close_waits_for_answer(QWidget& window, QCloseEvent& event, const QString& heading,
                            const QString& question);
