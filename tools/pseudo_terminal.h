#pragma once

// The simulator's end of the line: a new pseudo-terminal, or an existing device.

#include <string>

namespace sim {

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // A new pseudo-terminal; a stopped one takes no byte from the console. Prints why not.
    bool open_new(bool stopped);
    // An existing device, raw at 19200 baud when it is a terminal. Prints why not.
    bool open_device(const std::string& path);
    void close();

    // What the simulator reads and writes; non-blocking.
    int fd() const { return fd_; }
    // The device the console opens.
    const std::string& path() const { return path_; }
    // The line settings the console's side has set, e.g. "19200 8N1 flow=none".
    std::string line_settings() const;
    // Whether the console's side is held here, so that unread_by_console() can tell.
    bool holds_console_side() const { return console_side_ >= 0; }
    // Bytes written and not yet read by the console; false if that cannot be asked.
    bool unread_by_console(int& count) const;

private:
    int fd_ = -1;
    int console_side_ = -1;
    std::string path_;
};

} // namespace sim
