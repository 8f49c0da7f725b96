/*
 * Turns inserted text into links by giving it an anchor whose address is also the key of its
 * action in links_. An event filter on the viewport follows the pointer: a move or press stores
 * the address below it in current_, and a left press then runs the action found under that
 * address.
 */
#include "info/hyperlink_manager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

namespace {

const QString common_name = QStringLiteral("hyper");
const QString link_name_prefix = QStringLiteral("hyper-");

} // namespace

HyperlinkManager::HyperlinkManager(QTextEdit& text)
    : text_(text)
{
    text_.viewport()->setMouseTracking(true); // moves without a pressed button reach the filter
    text_.viewport()->installEventFilter(this);
    // The operator's typing next to a link must not extend it: Qt would carry the anchor on.
    connect(&text_, &QTextEdit::currentCharFormatChanged, this,
            [this](const QTextCharFormat& format) {
                // With a selection, setCurrentCharFormat would restyle the selected text and strip
                // its links, so that case is left alone. The plain format set here is no anchor,
                // so the handler does not set off itself again.
                if (format.isAnchor() && !text_.textCursor().hasSelection())
                    text_.setCurrentCharFormat(QTextCharFormat());
            });
}

QString HyperlinkManager::insert(QTextCursor& cursor, const QString& text, Action action)
{
    // The number is the count before this entry is added: hyper-0, then hyper-1. Entries are not
    // removed, which keeps the names unique.
    const QString name = link_name_prefix + QString::number(links_.size());
    links_[name] = std::move(action);
    QTextCharFormat look;
    look.setForeground(QColor(Qt::blue));
    look.setFontUnderline(true);
    look.setAnchor(true);
    look.setAnchorHref(name);
    look.setAnchorNames({common_name, name});
    const QTextCharFormat outside = cursor.charFormat();
    cursor.insertText(text, look);
    cursor.setCharFormat(outside);
    return name;
}

bool HyperlinkManager::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        pointer_at(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Text may have scrolled under a resting pointer, so the link is looked up again before
        // the click.
        pointer_at(press->position().toPoint());
        if (press->button() == Qt::LeftButton)
            click();
        break;
    }
    case QEvent::Leave:
        pointer_at(QPoint(-1, -1));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event); // the text area still gets every event
}

void HyperlinkManager::pointer_at(const QPoint& viewport_point)
{
    QString address = text_.anchorAt(viewport_point);
    // Anchors that insert() did not make, such as pasted ones, count as plain text.
    if (!links_.contains(address))
        address.clear();
    // Going straight from hyper-0 to hyper-1 changes the address but not the pointer's shape.
    if (address.isEmpty() == current_.isEmpty()) {
        current_ = address;
        return;
    }
    current_ = address;
    if (current_.isEmpty())
        text_.viewport()->unsetCursor();
    else
        text_.viewport()->setCursor(Qt::PointingHandCursor);
}

void HyperlinkManager::click()
{
    const auto link = links_.find(current_);
    // Calling an empty std::function would throw, so a link without an action does nothing.
    if (link != links_.end() && link->second)
        link->second();
}
