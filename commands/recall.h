#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The inputs recorded for Up/Down recall, oldest first, and the cursor that walks them.
// With n entries, cursor 0..n-1 names the entry in the command entry and n means past the
// newest (an empty entry). The cursor has no value until the first non-empty input is sent.
class RecallList {
public:
    // What a key press asks of the command entry.
    struct Step {
        bool clear_entry = false;   // empty the entry and focus it
        std::optional<QString> put; // then put this text into it (focusing it)
    };

    // Records a sent input (when recallable) and puts the cursor past the newest entry.
    void record_sent(const QString& input);

    Step up();
    Step down();

    // Empties the list; the cursor keeps its value.
    void clear() { entries_.clear(); }

    const QStringList& entries() const { return entries_; }
    std::optional<qsizetype> cursor() const { return cursor_; }

private:
    Step show_at_cursor(Step step) const;

    QStringList entries_;
    std::optional<qsizetype> cursor_;
};
