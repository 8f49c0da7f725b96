#pragma once

class ClearButtons;
class CommandGroup;
class DebugTimingBox;
class DisplayModeBox;
class LogoGroup;
class PortGroup;
class PortSelection;
class QString;
class QWidget;
class ReceivedPane;
class SidePanes;

// The main window's controls, laid out: the top band (ports, command entry, options), the side
// panes and the Received pane. The window connects them to its handlers.
struct MainWindowControls {
    PortGroup* port_group = nullptr;
    CommandGroup* command_group = nullptr;
    DebugTimingBox* debug_box = nullptr;
    DisplayModeBox* display_mode_box = nullptr;
    ClearButtons* clear_buttons = nullptr;
    LogoGroup* logo_group = nullptr;
    SidePanes* side_panes = nullptr;
    ReceivedPane* received_pane = nullptr;
};

// Lays them out in `central`, which is in its window already, so that each group is moved once:
// under a style sheet, a widget given another parent restyles anew, and the port selector
// builds its list's popup then.
// The port selector writes `port_selection`; the side panes name `firmware`, the command
// catalogue's.
MainWindowControls lay_out_main_window_controls(QWidget& central, PortSelection& port_selection,
                                                const QString& firmware, bool dpi_aware);
