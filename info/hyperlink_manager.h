#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QPoint;
class QTextCursor;
class QTextEdit;

// Makes stretches of a text area clickable. A link is an anchor, blue and underlined, named
// "hyper" and "hyper-<n>"; its address "hyper-<n>" selects its action.
class HyperlinkManager : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    explicit HyperlinkManager(QTextEdit& text);

    // Inserts a link's text at the cursor and returns the link's name; what the cursor
    // inserts next is plain text.
    QString insert(QTextCursor& cursor, const QString& text, Action action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointer_at(const QPoint& viewport_point);
    void click();

    QTextEdit& text_;
    std::map<QString, Action> links_;
    QString current_; // the address of the link under the pointer, if any
};
