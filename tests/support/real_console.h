#pragma once

#include "console/main_window.h"
#include "line/serial_line.h"
#include "qt_serial/serial_ports.h"
#include "serial_link/serial_facility.h"
#include "support/open_descriptors.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

// A main window whose line runs over the system's serial facility, with the given devices first in
// its port list; as in the program, a Send lists the ports only when /dev changed.
struct RealConsole {
    explicit RealConsole(const QStringList& devices)
        : line(std::make_unique<SerialLine>(system_serial_facility(), devices))
    {
        ConsoleServices services;
        services.line = line.get();
        services.ports_mark = serial_ports_mark;
        services.ask_reading_log_path = [this](QWidget*, const QString&,
                                               const std::function<void(const QString&)>& chosen) {
            chosen(reading_log_path);
        };
        window = std::make_unique<MainWindow>(false, services);
        settle();
    }
    ~RealConsole()
    {
        window.reset();
        line.reset();
    }

    // Waits until the operator's actions have run, the exchanges included.
    void settle() const
    {
        if (!QTest::qWaitFor([this] { return !window->send_cycle().busy(); }, 120000))
            qFatal("the console's actions did not end");
    }

    // Types a command, presses Send, and returns the Received pane after the exchange.
    QString send(const QString& command)
    {
        window->findChild<QLineEdit*>("command_entry")->setText(command);
        window->findChild<QPushButton*>("send_button")->click();
        settle();
        return received();
    }
    // The pane's text as held, characters such as the non-breaking space included.
    QString received() const
    {
        QString text = window->findChild<QPlainTextEdit*>("received_pane")->document()->toRawText();
        return text.replace(QChar::ParagraphSeparator, u'\n');
    }
    void clear_received() { window->clear_received(); }
    void set_debug(bool on)
    {
        auto* debug = window->findChild<QCheckBox*>("debug_check_box");
        if (debug->isChecked() != on)
            debug->click();
    }

    std::unique_ptr<SerialLine> line;
    QString reading_log_path; // what the Monitor's "Log to file…" is given
    std::unique_ptr<MainWindow> window;
};
