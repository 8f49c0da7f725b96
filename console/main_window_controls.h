#pragma once

class ClearButtons;
class CommandGroup;
class DebugTimingBox;
class DisplayModeBox;
class LogoGroup;
class PortGroup;
class PortSelection;
class QWidget;
class ReceivedPane;
class SidePanes;

// The main window's controls, laid out: the top band (ports, command entry, options), the side
// panes and the Received pane. The window connects them to its handlers.
struct MainWindowControls {
    QWidget* central = nullptr; // all of them, for the window's centre
    PortGroup* port_group = nullptr;
    CommandGroup* command_group = nullptr;
    DebugTimingBox* debug_box = nullptr;
    DisplayModeBox* display_mode_box = nullptr;
    ClearButtons* clear_buttons = nullptr;
    LogoGroup* logo_group = nullptr;
    SidePanes* side_panes = nullptr;
    ReceivedPane* received_pane = nullptr;
};

// The port selector writes `port_selection`.
MainWindowControls lay_out_main_window_controls(PortSelection& port_selection, bool dpi_aware);
