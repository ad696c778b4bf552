// How the terminal shows the chart screen, as --graphics chooses it. The choice is kept in the
// binary, which parses the switch before any front-end is loaded; the terminal's module reads it
// when it opens.
#pragma once

#include <string>

// As the terminal answers when asked at the start (auto), as a sixel picture, in the RGB picture
// protocol (kitty), or in half blocks.
enum class TerminalGraphics { AUTO, SIXEL, KITTY, BLOCKS };
// Reads --graphics's value: auto, sixel, kitty or blocks. False with the reason for another.
bool terminalParseGraphics(const std::string& name, TerminalGraphics& graphics, std::string& error);
// How the next open shows the chart screen; auto until set.
void terminalSetGraphics(TerminalGraphics graphics);
TerminalGraphics terminalGraphicsChosen();
