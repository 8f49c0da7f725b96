#pragma once

#include "commands/command_list.h"
#include "info/tkHyperLinkManager.h"

#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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
// closed. Its content stands above a "Close" button that spans its width.
class InfoWindow : public QWidget {
    Q_OBJECT

public:
    InfoWindow(QWidget* main_window, const QString& name, const QString& title);

    // close_window serves the Close button and Escape, window_manager_close the window
    // manager's close request.
    void bind_closing(std::function<void()> close_window,
                      std::function<void()> window_manager_close);
    void set_content(QWidget* content);
    QPushButton* close_button() const { return close_button_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> close_window_;
    std::function<void()> window_manager_close_;
    QPushButton* close_button_ = nullptr;
};

// Puts a window's top-left corner, and optionally its size, given in physical pixels.
void place(QWidget& window, QPoint top_left, std::optional<QSize> size = std::nullopt);

// Shows a new information window and gives it the keyboard focus.
void show_info_window(QWidget& window);

// A label showing a fixed text as it stands.
QLabel* make_text_label(const QString& text);

// The About window's text area: the about text with the link to the maker's site at the end
// of line 5. The operator may edit it.
class AboutText : public QTextEdit {
    Q_OBJECT

public:
    AboutText();
    HyperlinkManager& hyperlink() { return *hyperlink_; }

private:
    std::unique_ptr<HyperlinkManager> hyperlink_;
};
