#pragma once

#include "base/waiting.h"
#include "console/main_window.h"
#include "fake_serial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>
#include <optional>

// A main window over a fake serial facility whose waits move only the fake clock and run the
// event loop once, as the real ones do between their slices. The facility may fail its first
// listing, the one the window makes while it is built.
struct ConsoleFixture {
    explicit ConsoleFixture(QStringList ports = {"/dev/fake0"}, bool dpi_aware = false,
                            std::optional<SerialError> list_failure = std::nullopt)
    {
        facility.ports = std::move(ports);
        facility.list_failure = std::move(list_failure);
        facility.between_slices = keep_painted; // as the real facility is given
        ConsoleServices services;
        services.facility = &facility;
        services.pause = [this](std::chrono::duration<double> wait) {
            waits.push_back(wait.count());
            if (during_pause)
                during_pause();
            facility.clock.now += std::chrono::duration_cast<std::chrono::milliseconds>(wait);
        };
        services.ask_log_path = [this](QWidget*) { return log_path; };
        window = std::make_unique<MainWindow>(dpi_aware, services);
    }

    // Shows the window on the test screen and waits until it is there.
    void show() const
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("main window not exposed");
    }

    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QPlainTextEdit* pane(const char* name) const { return find<QPlainTextEdit>(name); }
    QString received() const { return pane("received_pane")->toPlainText(); }
    QLineEdit* entry() const { return find<QLineEdit>("command_entry"); }

    // Types a command and sends it with the Send button.
    void send(const QString& command)
    {
        entry()->setText(command);
        find<QPushButton>("send_button")->click();
    }

    FakeFacility facility;
    std::vector<double> waits;
    std::function<void()> during_pause;
    QString log_path;
    std::unique_ptr<MainWindow> window;
};
