// The program's icon as the window shows it in the title bar and the task list: the pixels of
// the desktop icon (share/icons/hicolor/48x48/apps/kalvo.png), built into the program because
// SDL reads no PNG files. The build makes the definitions with tools/icon_pixels.
#pragma once

#include <cstdint>

// The icon is windowIconSize pixels square.
extern const int windowIconSize;
// Its pixels row by row, top first, as 0xAARRGGBB.
extern const uint32_t windowIconPixels[];
