#pragma once

#include "console/main_window.h"
#include "fake_serial.h"
#include "line/serial_line.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <memory>
#include <optional>

// Closes a shown window as the operator does from its frame: the window system's close event,
// which the program tells from a close of its own by its being spontaneous.
inline void close_as_operator(QWidget& window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

// A main window whose line runs over a fake serial facility on a fake clock, so that no test
// waits for a timeout. The facility may fail its first listing, the one the line makes while
// the window is built.
struct ConsoleFixture {
    explicit ConsoleFixture(QStringList ports = {"/dev/fake0"}, bool dpi_aware = false,
                            std::optional<SerialError> list_failure = std::nullopt)
    {
        facility.ports = std::move(ports);
        facility.list_failure = std::move(list_failure);
        line = std::make_unique<SerialLine>(shared_facility, QStringList{});
        ConsoleServices services;
        services.line = line.get();
        services.ask_log_path = [this](QWidget*,
                                       const std::function<void(const QString&)>& chosen) {
            chosen(log_path);
        };
        services.ask_reading_log_path = [this](QWidget*, const QString& folder,
                                               const std::function<void(const QString&)>& chosen) {
            reading_log_folder = folder;
            chosen(reading_log_path);
        };
        window = std::make_unique<MainWindow>(dpi_aware, services);
        settle();
    }
    ~ConsoleFixture()
    {
        window.reset();
        line.reset(); // before the facility it uses
    }

    // Shows the window on the test screen and waits until it is there.
    void show() const
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("main window not exposed");
    }

    // Waits until the operator's actions have run, the exchanges on the line included.
    void settle() const
    {
        if (!QTest::qWaitFor([this] { return !window->send_cycle().busy(); }, 20000))
            qFatal("the console's actions did not end");
    }
    // Waits until an exchange is held at the facility's hold point.
    void wait_until_held() const
    {
        if (!QTest::qWaitFor([this] { return facility.held(); }, 20000))
            qFatal("no exchange reached the hold point");
    }

    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QPlainTextEdit* pane(const char* name) const { return find<QPlainTextEdit>(name); }
    QString received() const { return pane("received_pane")->toPlainText(); }
    QLineEdit* entry() const { return find<QLineEdit>("command_entry"); }

    // Types a command and sends it with the Send button, without waiting for it.
    void click_send(const QString& command) const
    {
        entry()->setText(command);
        find<QPushButton>("send_button")->click();
    }
    // Types a command, sends it and waits until its exchange is over.
    void send(const QString& command) const
    {
        click_send(command);
        settle();
    }

    std::shared_ptr<FakeFacility> shared_facility = std::make_shared<FakeFacility>();
    FakeFacility& facility = *shared_facility;
    std::unique_ptr<SerialLine> line;
    QString log_path;
    QString reading_log_path;
    QString reading_log_folder; // where the Monitor's "Log to file…" last asked to open
    std::unique_ptr<MainWindow> window;
};
