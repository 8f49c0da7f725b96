#include "console/input_hold.h"

#include "base/waiting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool is_mouse_event(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

// The input the window system hands to a window, as Qt delivers it there.
bool is_window_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
        return true;
    default:
        return is_mouse_event(type);
    }
}

// Touch and tablet input that no one takes comes back from Qt as mouse input, which is held.
bool becomes_mouse_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

// A pointer event's point is shared with the device's live point, which later events overwrite;
// its positions are therefore kept apart and given a point of their own when handed on.
struct PointPositions {
    QPointF position;
    QPointF scene_position;
    QPointF global_position;
};

struct InputHold::Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event; // a clone: spontaneous as the original was
    std::optional<PointPositions> positions;

    void hand_on()
    {
        if (!receiver)
            return;
        if (positions) {
            auto& pointer = static_cast<QSinglePointEvent&>(*event);
            const bool mouse = is_mouse_event(event->type());
            QMouseEvent fresh(mouse ? event->type() : QEvent::MouseMove, positions->position,
                              positions->scene_position, positions->global_position,
                              mouse ? pointer.button() : Qt::NoButton, pointer.buttons(),
                              pointer.modifiers(), pointer.pointingDevice());
            pointer.point(0) = fresh.point(0);
        }
        // Straight to notify, which keeps the event spontaneous (sendEvent would not): a click
        // handed on gives the focus as the click itself would have.
        QCoreApplication::instance()->notify(receiver, event.get());
    }
};

InputHold::InputHold(QWidget& main_window)
    : main_window_(main_window)
{
    qApp->installEventFilter(this);
}

InputHold::~InputHold()
{
    qApp->removeEventFilter(this);
}

InputHold::Cycle::Cycle(InputHold& hold)
    : hold_(hold)
{
    ++hold_.cycles_;
}

InputHold::Cycle::~Cycle()
{
    --hold_.cycles_;
}

void InputHold::release()
{
    if (holding() || releasing_)
        return; // the cycle or the handing on under way finishes the job
    releasing_ = true;
    while (!held_.empty() && !close_asked_) {
        Held next = std::move(held_.front());
        held_.pop_front();
        next.hand_on();
    }
    releasing_ = false;
    if (close_asked_)
        close_main_window();
}

void InputHold::close_at_once()
{
    if (holding() || releasing_) {
        close_asked_ = true;
        request_stop();
        return;
    }
    close_main_window();
}

void InputHold::close_main_window()
{
    held_.clear();
    close_asked_ = false;
    main_window_.close();
}

void InputHold::hold(QObject* receiver, const QEvent& event)
{
    Held held{receiver, std::unique_ptr<QEvent>(event.clone()), std::nullopt};
    if (event.isSinglePointEvent()) {
        const auto& pointer = static_cast<const QSinglePointEvent&>(event);
        held.positions =
            PointPositions{pointer.position(), pointer.scenePosition(), pointer.globalPosition()};
    }
    held_.push_back(std::move(held));
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    if (!holding())
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::InputMethod || type == QEvent::Shortcut) {
        hold(receiver, *event);
        return true;
    }
    if (!receiver->isWindowType())
        return false;
    const bool in_main_window = receiver == main_window_.windowHandle();
    if (type == QEvent::Close) {
        if (in_main_window) {
            close_at_once();
        } else {
            hold(receiver, *event);
        }
        event->ignore(); // not closed yet
        return true;
    }
    if (in_main_window && (type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (type == QEvent::KeyPress)
            request_stop();
        return true;
    }
    if (is_window_input(type)) {
        hold(receiver, *event);
        return true;
    }
    if (becomes_mouse_input(type)) {
        event->ignore();
        return true;
    }
    return false;
}
