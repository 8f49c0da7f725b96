#include "monitor/event_list.h"

#include "monitor/elided_label.h"
#include "monitor_view/readout_state.h"
#include "monitoring/monitor_session.h"

#include <QScrollBar>

namespace {

// As many as an operator scrolls through; the session keeps more, and the log all.
constexpr int shown_events = 2000;

QString event_line(const Event& event)
{
    return clock_time_text(event.wall_time) + QStringLiteral("  ") + event.text;
}

} // namespace

EventList::EventList(MonitorSession& session, QWidget* parent)
    : QListWidget(parent)
    // Cut at its end: the counts come first.
    , summary_(new ElidedLabel(QStringLiteral("event_summary"), Qt::ElideRight, this))
{
    setObjectName(QStringLiteral("event_list"));
    setAccessibleName(QStringLiteral("Events"));
    setWordWrap(true);
    setAlternatingRowColors(true); // where an event wraps onto the next line, they read apart
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMinimumHeight(fontMetrics().height() * 4);
    // The summary takes a line of the list's own height: the Monitor grows no taller for it.
    setViewportMargins(0, summary_->sizeHint().height(), 0, 0);
    const EventRecord& events = session.events();
    for (int index = 0; index < std::min(events.size(), shown_events); ++index)
        addItem(make_item(events.newest(index)));
    connect(&session, &MonitorSession::event_recorded, this, [this](const Event& event) {
        insertItem(0, make_item(event));
        if (count() > shown_events)
            delete takeItem(count() - 1);
    });
}

QListWidgetItem* EventList::make_item(const Event& event) const
{
    auto* item = new QListWidgetItem(event_line(event));
    item->setToolTip(event.wall_time.toString(Qt::ISODate) + u' ' + event.text);
    item->setData(Qt::AccessibleTextRole, item->text());
    fit(*item);
    return item;
}

void EventList::fit(QListWidgetItem& item) const
{
    if (wrap_width_ <= 0)
        return; // not laid out yet: resizeEvent fits every item
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = item.text();
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, wrap_width_, 1); // a valid rectangle: the style wraps at its width
    const QSize wrapped = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this);
    item.setSizeHint({wrap_width_, wrapped.height()});
}

int EventList::wrap_width_margin() const
{
    return verticalScrollBar()->sizeHint().width();
}

int EventList::wrap_width() const
{
    return contentsRect().width() - wrap_width_margin();
}

void EventList::set_summary(const QString& text)
{
    summary_->set_status(text);
}

void EventList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // In the top margin of the frame, beside where the scroll bar runs.
    const int frame = frameWidth();
    summary_->setGeometry(frame + 4, frame, width() - 2 * frame - 4 - wrap_width_margin(),
                          viewportMargins().top());
    if (wrap_width() == wrap_width_)
        return;
    wrap_width_ = wrap_width();
    for (int row = 0; row < count(); ++row)
        fit(*item(row));
}
