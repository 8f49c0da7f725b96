#pragma once

#include "commands/command_list.h"
#include "info/hyperlink_manager.h"

#include <QPointer>

#include <QTextEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QUrl;

// The host name of the maker's web site, a setting of the build.
QString maker_host();

// Opens an address in the system's default browser. Tests stand in their own opener;
// set_url_opener returns the one it replaces.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener set_url_opener(UrlOpener opener);
void open_url(const QUrl& url);

// The Commands window's text: the catalogue's commands sorted by their lower-case form.
QString commands_text(const CommandCatalogue& catalogue);

// A pop-up information window: a top-level window of its own beside the main window, so the
// main window's keys do not act in it; it closes with the main window and is deleted when
// closed, by its Close button, Escape or the window manager. Its content stands above a
// "Close" button that spans its width.
class InfoWindow : public QWidget {
    Q_OBJECT

public:
    InfoWindow(QWidget* main_window, const QString& name, const QString& title, QWidget* content);
};

// An information window that is open at most once: asking for it while it is open does
// nothing, not even raising it.
class SingleWindow {
public:
    bool is_open() const { return window_ && window_->isVisible(); }
    // Builds the window with `build` and shows it, unless it is open already.
    void open(const std::function<InfoWindow*()>& build);

private:
    QPointer<InfoWindow> window_;
};

// A label showing a fixed text as it stands.
QLabel* make_text_label(const QString& text);

// The About window's text area: the about text with the link to the maker's site at the end
// of line 5. The operator may edit it.
class AboutText : public QTextEdit {
    Q_OBJECT

public:
    AboutText();

private:
    HyperlinkManager hyperlink_;
};
