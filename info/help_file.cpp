/*
 * Holds the operator's help as a constant table of lines and joins them into one string on
 * request. The entries have no line ends of their own, since text_from_lines adds them, and an
 * empty entry gives the blank line between two sections.
 */
#include "info/help_file.h"

#include "info/text_lines.h"

namespace {

// One entry per line, kept as the operator reads them (typos and doubled blanks included).
// clang-format off
constexpr QStringView help_lines[] = {
    u"Information",
    u"- this console application send commands to TAVRO controller, receives and displays the output",
    u"- sent commands will be terminated with \\r (no settings required)",
    u"- standard COM port settings are: baudrate=19200, bytesize=8, timeout=1, stopbits= One",
    u"",
    u"How to start ",
    u"- select the correct COM port (or test ports until no error message received)",
    u"- Update Ports can help to find controller COM port number (appear/disappear from list when controller powered on/off)",
    u"- press RETURN key or click on SEND button to send command ",
    u"",
    u"Features",
    u"- history window collects sent commands ",
    u"- recall last sent command with arrow UP key (UP and DOWN arrow keys cycle through sent commands)",
    u"- COM port property window show serial settings when connected successfully",
    u"- firmware info window shows shows standard firmware from which commands are taken",
    u"- buttons for clearing received, transmitted and history window",
    u"- checkbox for override/add received text",
    u"- received text can be saved to text file",
    u"- received text can be marked and STRG+C & STRG+V into external text file",
    u"- received text window has y-scrollbar. you can also resize  window (bottom right corner, drag with mouse)\u201D",
    u"",
    u"Debug Mode",
    u"- allow any input for controller. WARNING: this can lead to non-functioning system! ",
    u"- allow increased timeout for certain commands. default is 1s. values rounded to nearest integer. ",
    u"- allow increased wait between serial send and receive to prevent errors. default is 0.1s",
    u"- correct processing will return \"done\" for set-commands and the data for data-commands from controller",
    u"- maximum number of input chars accepted  = 33",
    u"- unknown or incorrect commands will return \u201Cinvalid command!\u201D or \u201Cdata format error!\u201D",
    u"",
    u"Note ",
    u"- ld= same as ld=0",
    u"- f= will set 0 Hz",
    u"- negative frequencies will force maximum frequency",
};
// clang-format on

} // namespace

// The string is built anew on each call and nothing is kept. The 33 entries give 34 line feeds,
// one after each entry and a closing one; an added entry also changes the count stated in the
// header.
QString help_text()
{
    // The table converts to a span that knows its length, so no count in the code has to follow a
    // new entry. The escaped backslash in the third entry reaches the reader as a backslash and an
    // r, not as a control character.
    return text_from_lines(help_lines);
}
