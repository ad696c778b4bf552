// The picture every front-end presents and every shot writes: the displayed page as 640x350
// colour numbers, the palette its video mode is seen in, and the rows that changed since the
// frame was last brought up to date. No front-end colours a pixel of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/common/palette.h"
#include "frontends/common/png.h"

// Mode 7 on a monochrome monitor: green phosphor, dark, normal (7) and bright (15). The adapter
// draws that mode in colour numbers 0, 7 and 15 only.
extern const uint32_t monochromePalette[16];
// The palette a video mode is seen in, 0xRRGGBB by colour number: the monochrome monitor's for
// mode 7, the EGA's for every other mode.
const uint32_t* videoModePalette(uint8_t mode);

// The displayed page as the monitor shows it. Text pages are drawn with the 8x14 font as
// pcRenderPage draws them, without the cursor: a front-end that shows a blinking cursor draws it
// over the frame in the frame's palette, and a shot has none.
class Frame {
  public:
    // Brings the frame up to the displayed page (the first call takes its memory). Returns whether
    // any row changed since the last update; firstChangedRow..endChangedRow then covers them all.
    // A change of palette (a change to or from mode 7) changes every row.
    bool update();
    // Makes the next update report every row as changed, as for a window drawn afresh.
    void forget() { forgotten_ = true; }

    // 640x350 colour numbers (0-15), row by row; empty before the first update.
    const uint8_t* pixels() const { return pixels_.data(); }
    const uint8_t* row(int y) const {
        return pixels_.data() + static_cast<size_t>(y) * FRAME_WIDTH;
    }
    // The palette of the mode the frame was last brought up to date in (the EGA's before that).
    const uint32_t* palette() const { return palette_; }
    // The palette's colour of a colour number.
    uint32_t colour(uint8_t number) const { return palette_[number & 0x0F]; }
    int firstChangedRow() const { return firstChanged_; }
    int endChangedRow() const { return endChanged_; }

    static constexpr int FRAME_WIDTH = 640;
    static constexpr int FRAME_HEIGHT = 350;

  private:
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> drawn_;
    const uint32_t* palette_ = egaPalette;
    uint64_t changes_ = 0;
    bool forgotten_ = true;
    int firstChanged_ = 0;
    int endChanged_ = 0;
};

// Packs row y of width x height colour numbers (0-15, row by row) as a 4-bit PNG keeps it: two
// pixels to a byte, the first in the high half.
void packColourRow(const uint8_t* pixels, int width, int y, uint8_t* out);
// A whole picture of colour numbers, width to a row, as the rows a PNG writer packs one at a time
// (packRow takes the picture as its context and packs as packColourRow does).
struct ColourPicture {
    const uint8_t* pixels;
    int width;
    static void packRow(const void* context, int y, uint8_t* out);
};
// How a shot of the screen is kept as a PNG: 4-bit colour numbers, palette (16 colours, the
// frame's) in its PLTE, so that colour number n is palette entry n, and in its pHYs the shape a
// pixel of a width x height picture has when the picture fills the monitor's 4:3 (the 640x350
// screen's 48:35; a 640x480 picture's square). Compressed by the fastest level.
PngFormat colourPngFormat(const uint32_t* palette, int width = Frame::FRAME_WIDTH,
                          int height = Frame::FRAME_HEIGHT);

// The colour a block of a picture shows when the block is made one pixel: the colour that covers
// most of it, background (colour 0) only when nothing else is there, so that a line or a letter
// stroke one pixel thin survives the reduction (of two colours that cover as much, the lower
// number). pixels holds colour numbers row by row, stride to a row; the block is columns x0..x1-1
// of rows y0..y1-1 (one pixel where it has no width or no height) and must lie in the picture.
uint8_t blockColour(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1);

// Width x height colour numbers (row by row) scaled to outWidth x outHeight, each axis on its own.
// On an axis made smaller, output pixel i stands for the source's block i * in / out up to
// (i + 1) * in / out and takes the block's colour (blockColour); on an axis kept or made larger,
// it is the source pixel under its centre (the nearest pixel). packRow packs a scaled row as
// packColourRow does, without the scaled picture ever being made whole.
class ScaledColourRows {
  public:
    ScaledColourRows(const uint8_t* pixels, int width, int height, int outWidth, int outHeight);
    // Output row y (0..outHeight-1) as outWidth colour numbers.
    void row(int y, uint8_t* out) const;
    static void packRow(const void* context, int y, uint8_t* out);

  private:
    const uint8_t* pixels_;
    int width_, height_, outHeight_;
    // The source columns of each output column: first, and one past the last.
    std::vector<int> firstColumns_, endColumns_;
    // Room for one output row, packed by packRow.
    mutable std::vector<uint8_t> line_;
};

// The whole of width x height colour numbers scaled to outWidth x outHeight as ScaledColourRows
// scales them, row by row.
std::vector<uint8_t> scaleColourPicture(const uint8_t* pixels, int width, int height, int outWidth,
                                        int outHeight);
