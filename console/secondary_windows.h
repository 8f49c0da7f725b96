#pragma once

#include "commands/command_list.h"
#include "info/info_windows.h"
#include "monitor/monitor_window.h"
#include "placement/geometry.h"

#include <QWidget>

#include <functional>

// The windows the main window's menu opens: Help, Commands and About, each made at its first
// opening and brought forward after, and the Monitor, made at its first opening and kept, with
// what it read, until the end.
class SecondaryWindows {
public:
    struct Context {
        QWidget* parent = nullptr; // the main window
        bool dpi_aware = false;
        const CommandCatalogue* catalogue = nullptr;
        // The main window's placement, asked afresh at each opening.
        std::function<WindowGeometry()> main_geometry;
        MonitorServices monitor_services;
    };

    explicit SecondaryWindows(Context context);

    void open_help();
    void open_commands();
    void open_about();
    void open_monitor();
    MonitorWindow* monitor() const { return monitor_; }

private:
    Context context_;
    SingleWindow help_;
    SingleWindow commands_;
    SingleWindow about_;
    MonitorWindow* monitor_ = nullptr;
};
