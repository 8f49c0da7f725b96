/*
 * Makes links out of tagged text, with the tag names stored in the characters' formats and the
 * actions in the manager's map. A caller gets a pair of tags from add() and inserts the link's
 * text under them with text_tags::insert. A binding object filters the viewport's events and has
 * the manager work out which character is under the pointer; that character's tags decide the
 * pointer's shape and, on a left press, the action. The common tag's look must be configured
 * before text is inserted, which the manager's constructor does.
 */
#include "info/tkHyperLinkManager.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVariantMap>

namespace {

// The looks of a document's tags travel with the document itself.
constexpr char looks_property[] = "text_tag_looks";

const QString common_tag = QStringLiteral("hyper");
const QString link_tag_prefix = QStringLiteral("hyper-");

} // namespace

namespace text_tags {

void configure(QTextDocument& document, const QString& tag, const QTextCharFormat& look)
{
    // property() returns a copy, so the changed map has to be written back. Text inserted earlier
    // keeps the look it got then.
    QVariantMap looks = document.property(looks_property).toMap();
    looks.insert(tag, QVariant::fromValue(QTextFormat(look)));
    document.setProperty(looks_property, looks);
}

void insert(QTextCursor& cursor, const QString& text, const QStringList& tags)
{
    // Only the given tags, nothing taken over from the neighbouring text.
    const QVariantMap looks = cursor.document()->property(looks_property).toMap();
    QTextCharFormat format;
    // Looks merge in the order of the tags, so a later tag wins where two set the same property. A
    // tag without a look adds nothing here, but its name is still stored below.
    for (const QString& tag : tags)
        format.merge(looks.value(tag).value<QTextFormat>().toCharFormat());
    format.setProperty(names_property, tags);
    const QTextCharFormat outside = cursor.charFormat();
    cursor.insertText(text, format);
    cursor.setCharFormat(outside); // what the cursor inserts next carries none of these tags
}

QStringList names_at(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    // A block is split into fragments of one format each, so the fragment holding the position has
    // the character's tags. A block's end lies in no fragment and gives an empty list.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return fragment.charFormat().property(names_property).toStringList();
    }
    return {};
}

std::optional<int> character_at(const QTextEdit& text, const QPoint& viewport_point)
{
    // The layout measures from the top of the document, the pointer from the top of the visible
    // part; the scroll bars' values are the difference.
    const QPointF in_document =
        QPointF(viewport_point) +
        QPointF(text.horizontalScrollBar()->value(), text.verticalScrollBar()->value());
    // This gives the nearest block even for a point beside or below the text, so the checks
    // further down must still reject such points.
    const QTextBlock block = text.cursorForPosition(viewport_point).block();
    const QTextLayout* layout = block.layout();
    if (!layout)
        return std::nullopt;
    const QPointF in_block =
        in_document - text.document()->documentLayout()->blockBoundingRect(block).topLeft();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (!line.rect().contains(in_block))
            continue;
        // A line's rectangle can be wider than its text. With x() 0 and a text width of 100, a
        // point at 250 may lie in the rectangle but is on no character.
        if (in_block.x() < line.x() || in_block.x() >= line.x() + line.naturalTextWidth())
            return std::nullopt;
        const int index = line.xToCursor(in_block.x(), QTextLine::CursorOnCharacter);
        // For a line starting at 10 with length 5, the indexes 10 to 14 are valid; 15 already
        // belongs to what follows.
        if (index < line.textStart() || index >= line.textStart() + line.textLength())
            return std::nullopt;
        return block.position() + index;
    }
    return std::nullopt;
}

} // namespace text_tags

// Delivers the pointer's moves and presses on the text area to its manager.
class HyperlinkBinding : public QObject {
public:
    HyperlinkBinding(HyperlinkManager& manager, QObject* parent)
        : QObject(parent)
        , manager_(manager)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            manager_.pointer_at(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            // The press sets current_ and inside_ afresh, since the text may have scrolled under a
            // resting pointer.
            manager_.pointer_at(press->position().toPoint());
            if (press->button() == Qt::LeftButton && manager_.inside_)
                manager_._click();
            break;
        }
        case QEvent::Leave:
            // Without this, _click() could still act on the last character the pointer was over.
            manager_.current_.reset();
            if (manager_.inside_) {
                manager_.inside_ = false;
                manager_._leave();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event); // the text area still gets every event
    }

private:
    HyperlinkManager& manager_;
};

HyperlinkManager::HyperlinkManager(QTextEdit& text)
    : text(text)
{
    QTextCharFormat look;
    look.setForeground(QColor(Qt::blue));
    look.setFontUnderline(true);
    text_tags::configure(*text.document(), common_tag, look);

    QWidget* viewport = text.viewport();
    viewport->setMouseTracking(true); // moves without a pressed button reach the binding
    // The text area owns the binding as its child, while the binding refers to the manager, so it
    // must not outlive either of them.
    auto* binding = new HyperlinkBinding(*this, &text);
    viewport->installEventFilter(binding);
    binding_ = binding;
    reset();
}

HyperlinkManager::~HyperlinkManager()
{
    // Deleting the binding also removes it as an event filter, so no event reaches a destroyed
    // manager. If the text area went first, the QPointer is null and the delete does nothing.
    delete binding_.data();
}

void HyperlinkManager::reset()
{
    // Only the actions go. Text inserted before keeps its tags, so an old hyper-0 finds whichever
    // action is registered next under that name.
    links.clear();
}

std::pair<QString, QString> HyperlinkManager::add(Action action)
{
    QString tag = link_tag_prefix + QString::number(links.size());
    links[tag] = std::move(action);
    return {common_tag, tag};
}

void HyperlinkManager::_enter()
{
    text.viewport()->setCursor(Qt::PointingHandCursor);
}

void HyperlinkManager::_leave()
{
    text.viewport()->unsetCursor();
}

void HyperlinkManager::_click()
{
    if (!current_)
        return;
    for (const QString& tag : text_tags::names_at(*text.document(), *current_)) {
        // The common tag "hyper" has only five characters, so it fails this comparison with the
        // six of "hyper-". The return below ends the search at the first link tag, so a press runs
        // at most one action.
        if (tag.left(6) == link_tag_prefix) {
            const auto link = links.find(tag);
            if (link != links.end() && link->second)
                link->second();
            return;
        }
    }
}

void HyperlinkManager::pointer_at(const QPoint& viewport_point)
{
    // Stored before the early return below, because _click() needs the exact character even while
    // the pointer stays inside links.
    current_ = text_tags::character_at(text, viewport_point);
    const bool on_link =
        current_ && text_tags::names_at(*text.document(), *current_).contains(common_tag);
    // _enter() and _leave() run only when the pointer crosses the border of tagged text, not on
    // each move.
    if (on_link == inside_)
        return;
    inside_ = on_link;
    if (inside_)
        _enter();
    else
        _leave();
}
