#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QSystemTrayIcon;
class QWidget;

// Tells the operator of a new alarm: a beep, repeated while the alarm sounds; the window asks
// for attention; and, when told to, a desktop notice, where the desktop offers notifications (a
// system tray that shows messages, or the freedesktop notification service), unless the desktop
// bus was set aside at start. Where there is none, nothing fails and nothing waits.
class AlarmAlert : public QObject {
    Q_OBJECT

public:
    // A child of the window.
    explicit AlarmAlert(QWidget& window);
    ~AlarmAlert() override;

    // A beep, and the window asks for attention.
    void raised();
    void notify(const QString& summary, const QString& body);
    // While sounding, the beep repeats; silenced or acknowledged, it stops.
    void set_sounding(bool sounding);
    bool sounding() const { return repeat_.isActive(); }

private:
    QWidget& window_;
    QTimer repeat_;
    QSystemTrayIcon* tray_ = nullptr; // made at the first notice, where the desktop has a tray
};
