#pragma once

// How new output meets what the Received pane already shows.
enum class DisplayMode {
    Add,      // on top of the earlier output, followed by a line break
    Override, // in place of the earlier output
};
