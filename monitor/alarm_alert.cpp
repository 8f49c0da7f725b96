/*
 * Turns alarm events into sound, a window attention request and a desktop notice. The repeat timer
 * is also the record of whether the alarm sounds, so no separate flag has to be kept in step with
 * it. A notice goes out by one route at most: the tray if it can show messages, else the session
 * bus where that is built in.
 */
#include "monitor/alarm_alert.h"

#include "base/desktop_bus.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#ifdef TAVRO_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#endif

namespace {

constexpr std::chrono::seconds beep_period{3};
constexpr int notice_ms = 10000;

} // namespace

AlarmAlert::AlarmAlert(QWidget& window)
    : QObject(&window)
    , window_(window)
{
    repeat_.setInterval(beep_period);
    connect(&repeat_, &QTimer::timeout, this, [] { QApplication::beep(); });
}

AlarmAlert::~AlarmAlert() = default;

void AlarmAlert::raised()
{
    QApplication::beep();
    QApplication::alert(&window_);
}

void AlarmAlert::set_sounding(bool sounding)
{
    // Starting a running QTimer restarts its interval: without this check, a call every 2 s would
    // keep putting off the 3 s beep.
    if (sounding && !repeat_.isActive())
        repeat_.start();
    else if (!sounding)
        repeat_.stop();
}

void AlarmAlert::notify(const QString& summary, const QString& body)
{
    if (desktop_bus_set_aside())
        return; // the desktop bus did not answer at start, as the console said then
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        if (tray_ == nullptr) {
            tray_ = new QSystemTrayIcon(window_.windowIcon(), this);
            tray_->setToolTip(window_.windowTitle());
        }
        // Shown first, because Qt drops a message for an icon that is not visible.
        tray_->show();
        tray_->showMessage(summary, body, QSystemTrayIcon::Warning, notice_ms);
        return;
    }
#ifdef TAVRO_HAS_DBUS
    // Sent without waiting for the answer: a desktop without the service only drops it.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notice = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify takes its arguments by position and type: the 0u must stay unsigned, and zero
    // replaces no earlier notice.
    notice << QApplication::applicationName() << 0u << QStringLiteral("dialog-warning") << summary
           << body << QStringList() << QVariantMap() << notice_ms;
    bus.asyncCall(notice);
#endif
}
