#pragma once

#include <QListWidget>

class ElidedLabel;
class MonitorSession;
struct Event;

// The session's events, the newest at the top: the time and what happened, each whole, wrapped
// at the list's width, with its date in the tooltip; above them, in the list's own frame, the
// line that sums up what happened since the last acknowledge.
class EventList : public QListWidget {
    Q_OBJECT

public:
    // The session outlives the list.
    explicit EventList(MonitorSession& session, QWidget* parent = nullptr);

    void set_summary(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidgetItem* make_item(const Event& event) const;
    // Its height at wrap_width_, fixed, so that laying out the list wraps no text anew.
    void fit(QListWidgetItem& item) const;
    // The width the texts wrap at: the list's, less the scroll bar's, whether it shows or not.
    int wrap_width() const;
    // The scroll bar's width, which the texts leave free whether it shows or not.
    int wrap_width_margin() const;

    int wrap_width_ = 0;
    ElidedLabel* summary_;
};
