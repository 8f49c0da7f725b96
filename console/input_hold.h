#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>

class QEvent;
class QWidget;

// What the operator does while a send cycle runs, kept for after it. The cycle's waits run the
// event loop, so that the windows repaint and Escape and a close can be seen at once; every other
// input the window system delivers to the console's windows is held here and handed on, in the
// order made, when the cycle is over, as if it had been made then.
//
// Escape in the main window cancels the exchange. A close of the main window (by the window
// manager, or asked for by close_at_once) cancels it too and closes the window after the cycle,
// dropping the input held: the program is ending, and no held Return may send another command.
class InputHold : public QObject {
    Q_OBJECT

public:
    explicit InputHold(QWidget& main_window);
    ~InputHold() override;

    // Holds input for as long as it lives.
    class Cycle {
    public:
        explicit Cycle(InputHold& hold);
        ~Cycle();
        Cycle(const Cycle&) = delete;
        Cycle& operator=(const Cycle&) = delete;

    private:
        InputHold& hold_;
    };

    // After a cycle: closes the main window when asked to, else hands on the input held. Input
    // handed on may start another cycle; what that one holds is handed on after it, in order.
    void release();

    // Closes the main window now, or, while a cycle runs or held input is handed on, stops the
    // exchange and closes it when the cycle is over.
    void close_at_once();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Held;
    bool holding() const { return cycles_ > 0; }
    void hold(QObject* receiver, const QEvent& event);
    void close_main_window();

    QWidget& main_window_;
    std::deque<Held> held_;
    int cycles_ = 0;
    bool releasing_ = false;
    bool close_asked_ = false;
};
