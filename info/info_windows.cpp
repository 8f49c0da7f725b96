#include "info/info_windows.h"

#include "console/platform.h"
#include "info/about_file.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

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
    if (url_opener())
        url_opener()(url);
}

QString commands_text(const CommandCatalogue& catalogue)
{
    QStringList commands = catalogue.queries + catalogue.settings;
    std::stable_sort(commands.begin(), commands.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return QStringLiteral("Commands for Firmware ") + catalogue.fw + QStringLiteral(":") +
           QStringLiteral("\n") + commands.join(QStringLiteral(", ")) + QStringLiteral("\n\n") +
           QStringLiteral("Note:") + QStringLiteral("\n") +
           QStringLiteral("Commands requiring certain options installed/purchased will have no "
                          "influence if the feature is") +
           QStringLiteral(" not available/installed.") + QStringLiteral("\n ");
}

InfoWindow::InfoWindow(QWidget* main_window, const QString& name, const QString& title)
    : QWidget(main_window, Qt::Window)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setWindowIcon(QIcon(resource_path(QStringLiteral("RedPulse.ico"))));
}

void InfoWindow::bind_closing(std::function<void()> close_window,
                              std::function<void()> window_manager_close)
{
    close_window_ = std::move(close_window);
    window_manager_close_ = std::move(window_manager_close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { close_window_(); });
}

void InfoWindow::set_content(QWidget* content)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content, 1);
    close_button_ = new QPushButton(QStringLiteral("Close"));
    close_button_->setObjectName(QStringLiteral("b_close"));
    layout->addWidget(close_button_);
    connect(close_button_, &QPushButton::clicked, this, [this] { close_window_(); });
}

void InfoWindow::closeEvent(QCloseEvent* event)
{
    if (window_manager_close_)
        window_manager_close_();
    event->accept();
}

void place(QWidget& window, QPoint top_left, std::optional<QSize> size)
{
    // The geometry is reckoned in physical pixels, Qt places in device-independent ones.
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    window.move(qRound(top_left.x() / ratio), qRound(top_left.y() / ratio));
    if (size)
        window.resize(qRound(size->width() / ratio), qRound(size->height() / ratio));
}

void show_info_window(QWidget& window)
{
    window.show();
    window.activateWindow();
    window.setFocus();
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
{
    setObjectName(QStringLiteral("content"));
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::ArrowCursor);

    QTextCursor start(document());
    start.insertText(about_text());

    hyperlink_ = std::make_unique<HyperlinkManager>(*this);
    const QTextBlock line = document()->findBlockByNumber(link_line - 1);
    QTextCursor at(document());
    at.setPosition(line.position() + std::min(link_column, line.length() - 1));
    const QString host = maker_host();
    const auto [common, link] =
        hyperlink_->add([host] { open_url(QUrl(QStringLiteral("https://") + host)); });
    text_tags::insert(at, host, {common, link});

    moveCursor(QTextCursor::Start); // the operator starts reading at the top
}
