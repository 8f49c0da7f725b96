#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextFormat>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class QPoint;
class QTextCursor;
class QTextDocument;
class QTextEdit;

// Text tags: names carried by stretches of a text area's characters. They live in the
// characters' formats, so they move with the text when it is edited. A tag may have a look
// that text inserted under it takes on.
namespace text_tags {

inline constexpr int names_property = QTextFormat::UserProperty + 1;

// Gives a tag its look for the text inserted under it from now on.
void configure(QTextDocument& document, const QString& tag, const QTextCharFormat& look);

// Inserts text at the cursor, carrying exactly the given tags.
void insert(QTextCursor& cursor, const QString& text, const QStringList& tags);

// The tags of the character at a position, in the order they were given.
QStringList names_at(const QTextDocument& document, int position);

// The position of the character under a point of the text area's viewport; none when the
// point is not on a character (past the end of a line, in a margin).
std::optional<int> character_at(const QTextEdit& text, const QPoint& viewport_point);

} // namespace text_tags

// Makes stretches of a text area clickable. Every link carries the common tag "hyper", which
// gives the look and the pointer, and its own tag "hyper-<n>", which selects its action.
class HyperlinkManager {
public:
    using Action = std::function<void()>;

    explicit HyperlinkManager(QTextEdit& text);
    ~HyperlinkManager();
    HyperlinkManager(const HyperlinkManager&) = delete;
    HyperlinkManager& operator=(const HyperlinkManager&) = delete;

    // Forgets every link; numbering starts again at 0.
    void reset();
    // Registers an action; returns the tags under which to insert the link's text.
    std::pair<QString, QString> add(Action action);

    // The bindings of the common tag.
    void _enter();
    void _leave();
    void _click();

    QTextEdit& text;
    std::map<QString, Action> links;

private:
    friend class HyperlinkBinding;
    void pointer_at(const QPoint& viewport_point);

    QPointer<QObject> binding_;  // owned by the text area, removed with the manager
    std::optional<int> current_; // the character under the pointer
    bool inside_ = false;        // the pointer is on text tagged "hyper"
};
