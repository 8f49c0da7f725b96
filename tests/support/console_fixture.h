#pragma once

#include "console/main_window.h"
#include "fake_serial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>

// A main window over a fake serial facility whose waits move only the fake clock.
struct ConsoleFixture {
    explicit ConsoleFixture(QStringList ports = {"/dev/fake0"}, bool dpi_awa = false)
    {
        facility.ports = std::move(ports);
        ConsoleServices services;
        services.facility = &facility;
        services.pause = [this](std::chrono::duration<double> wait) {
            waits.push_back(wait.count());
            facility.clock.now += std::chrono::duration_cast<std::chrono::milliseconds>(wait);
        };
        services.ask_log_path = [this](QWidget*) { return log_path; };
        window = std::make_unique<MainWindow>(dpi_awa, services);
    }

    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QPlainTextEdit* pane(const char* name) const { return find<QPlainTextEdit>(name); }
    QString received() const { return pane("console_text")->toPlainText(); }
    QLineEdit* entry() const { return find<QLineEdit>("e_command"); }

    // Types a command and sends it with the Send button.
    void send(const QString& command)
    {
        entry()->setText(command);
        find<QPushButton>("b_send")->click();
    }

    FakeFacility facility;
    std::vector<double> waits;
    QString log_path;
    std::unique_ptr<MainWindow> window;
};
