#pragma once

// What a screen reader says for each of the console's controls and panes, and the short tooltip
// shown on hovering over them; both found by the control's object name. Buttons and check boxes
// keep their visible text as their accessible name, as screen readers expect.

class QWidget;

struct ControlText {
    const char* object_name;
    const char* accessible_name; // nullptr: the visible text
    const char* tooltip;         // nullptr: none
};

inline constexpr ControlText control_texts[] = {
    // Main window
    {"port_selector", "Serial port", nullptr},
    {"update_ports_button", nullptr, "Update Ports: look for serial ports again"},
    {"send_button", nullptr, "Send: send the command to the controller (Return)"},
    {"command_entry", "Command", nullptr},
    {"timeout_slider", "Read timeout",
     "Timeout: how long to wait for a reply, 1 to 9 s (Debug mode)"},
    {"wait_slider", "Wait before reading",
     "Wait: pause between sending and reading, 0.1 to 9 s (Debug mode)"},
    {"debug_check_box", nullptr, "Debug: send any input; unlocks the timeout and wait sliders"},
    {"clear_check_box", nullptr, "Clear: new replies replace the Received pane"},
    {"clear_received_button", nullptr, "Clear Received: empty the Received pane"},
    {"clear_transmitted_button", nullptr,
     "Clear Transmitted: empty the Transmitted pane and the recall list"},
    {"logo", "Quellwave logo", nullptr},
    {"save_button", nullptr, "Save Received: save the Received pane to a text file"},
    {"port_properties_pane", "Port properties", nullptr},
    {"firmware_pane", "Firmware", nullptr},
    {"transmitted_pane", "Transmitted", nullptr},
    {"received_pane", "Received", nullptr},
    {"size_grip", "Resize window", nullptr},
    // Monitor window
    {"start_button", nullptr, "Start: poll the ticked queries every interval"},
    {"stop_button", nullptr, "Stop: begin no new poll; the one under way ends"},
    {"interval_box", "Poll interval", "Interval: how often the ticked queries are polled"},
    {"reply_timeout_box", "Reply timeout",
     "Reply timeout: a query that gives no byte this long after it is written has no reply"},
    {"grace_box", "Grace after the line end",
     "Grace: a one-line reply ends when the controller is silent this long after its line end"},
    {"log_button", nullptr, "Log to file: append every reading to a CSV file"},
    {"span_box", "Plot span", "Span: how far back the plot reaches"},
    {"pause_box", nullptr, "Pause: freeze the plot while polling goes on"},
    {"range_unit_box", "Unit of the Y range", nullptr},
    {"fixed_range_box", nullptr,
     "Fixed: fix the Y range of this unit; unticked, it follows the data"},
    {"range_low_box", "Lowest value of the Y range", nullptr},
    {"range_high_box", "Highest value of the Y range", nullptr},
    {"poll_status", "Poll status", nullptr},
    {"log_status", "Log status", nullptr},
    // Information windows
    {"close_button", nullptr, "Close: close this window (Escape)"},
};

// The About window's text area, whose object name it shares with the other windows' content.
inline constexpr const char* about_text_accessible_name = "About text";

// Gives the controls of a window that the table names their accessible names and tooltips.
void describe_controls(QWidget& window);
