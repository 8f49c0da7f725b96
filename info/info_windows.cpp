/*
 * Builds the frames and contents of the information windows and opens web addresses. InfoWindow
 * sets a content widget above a Close button, and SingleWindow keeps such a window from being
 * opened twice. A press on the link in AboutText goes through its HyperlinkManager to open_url,
 * which calls the shared opener that set_url_opener can replace.
 */
#include "info/info_windows.h"

#include "base/platform.h"
#include "info/about_file.h"

#include <QDesktopServices>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Hands out a reference to the one opener, made on the first call, so that a replacement by
// set_url_opener is what open_url calls next.
UrlOpener& url_opener()
{
    static UrlOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

// The link goes at the end of "For updates visit Support at ".
constexpr int link_line = 5;
constexpr int link_column = 29;

} // namespace

QString maker_host()
{
    return QStringLiteral(TAVRO_MAKER_HOST);
}

UrlOpener set_url_opener(UrlOpener opener)
{
    return std::exchange(url_opener(), std::move(opener));
}

void open_url(const QUrl& url)
{
    // An empty opener makes this a no-op instead of an exception.
    if (url_opener())
        url_opener()(url);
}

QString commands_text(const CommandCatalogue& catalogue)
{
    QStringList commands = catalogue.queries + catalogue.settings;
    // Being stable, the sort leaves commands that differ only in case in their joined order,
    // queries first: LD among the queries and ld among the settings come out as LD, ld.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return QStringLiteral("Commands for Firmware ") + catalogue.fw + QStringLiteral(":") +
           QStringLiteral("\n") + commands.join(QStringLiteral(", ")) + QStringLiteral("\n\n") +
           QStringLiteral("Note:") + QStringLiteral("\n") +
           QStringLiteral("Commands requiring certain options installed/purchased will have no "
                          "influence if the feature is") +
           QStringLiteral(" not available/installed.") + QStringLiteral("\n ");
}

InfoWindow::InfoWindow(QWidget* main_window, const QString& name, const QString& title,
                       QWidget* content)
    : QWidget(main_window, Qt::Window)
{
    setObjectName(name);
    // Closing ends the object's life, so whoever keeps a pointer needs one that notices, such as
    // the QPointer in SingleWindow.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setWindowIcon(QIcon(resource_path(window_icon_file)));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content, 1);
    auto* close_button = new QPushButton(QStringLiteral("Close"));
    close_button->setObjectName(QStringLiteral("close_button"));
    layout->addWidget(close_button);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
}

void SingleWindow::open(const std::function<InfoWindow*()>& build)
{
    // A closed window is hidden at once but deleted later; is_open() also asks for visibility, so
    // a new window can be built in between.
    if (is_open())
        return;
    window_ = build();
    window_->show();
    window_->activateWindow();
    window_->setFocus();
}

QLabel* make_text_label(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("content"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

AboutText::AboutText()
    : hyperlink_(*this)
{
    setObjectName(QStringLiteral("content"));
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::ArrowCursor);

    QTextCursor start(document());
    start.insertText(about_text());

    const QTextBlock line = document()->findBlockByNumber(link_line - 1);
    QTextCursor at(document());
    // length() includes the block's separator: 29 characters give 30, and min(29, 29) is the end
    // of the line. On a shorter line the link would go to that line's end, not into the next line.
    at.setPosition(line.position() + std::min(link_column, line.length() - 1));
    const QString host = maker_host();
    // The host is captured by value because the action runs long after the constructor has
    // returned.
    hyperlink_.insert(at, host, [host] { open_url(QUrl(QStringLiteral("https://") + host)); });

    moveCursor(QTextCursor::Start); // the operator starts reading at the top
}
