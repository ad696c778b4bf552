// The frame: the displayed page rendered by the adapter, compared row by row with the page as the
// frame last held it, and the palette of the mode it is in.
#include "frontends/common/frame.h"

#include <algorithm>

#include "pc/video.h"

static_assert(Frame::FRAME_WIDTH == PC_PIXEL_WIDTH && Frame::FRAME_HEIGHT == PC_PIXEL_HEIGHT);

static constexpr uint32_t PHOSPHOR_DARK = 0x001000;
static constexpr uint32_t PHOSPHOR_NORMAL = 0x22BB22;
static constexpr uint32_t PHOSPHOR_BRIGHT = 0x66FF66;

// Every colour number has its entry, should one ever be drawn: the bright half glows brighter.
const uint32_t monochromePalette[16] = {
    PHOSPHOR_DARK,   PHOSPHOR_NORMAL, PHOSPHOR_NORMAL, PHOSPHOR_NORMAL,
    PHOSPHOR_NORMAL, PHOSPHOR_NORMAL, PHOSPHOR_NORMAL, PHOSPHOR_NORMAL,
    PHOSPHOR_BRIGHT, PHOSPHOR_BRIGHT, PHOSPHOR_BRIGHT, PHOSPHOR_BRIGHT,
    PHOSPHOR_BRIGHT, PHOSPHOR_BRIGHT, PHOSPHOR_BRIGHT, PHOSPHOR_BRIGHT,
};

const uint32_t* videoModePalette(uint8_t mode) {
    return mode == 7 ? monochromePalette : egaPalette;
}

bool Frame::update() {
    constexpr size_t PIXELS = static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT;
    if (pixels_.empty()) {
        pixels_.assign(PIXELS, 0);
        drawn_.assign(PIXELS, 0);
        forgotten_ = true;
    }
    const uint32_t* palette = videoModePalette(pcVideoMode());
    uint64_t changes = pcVideoChanges();
    bool whole = forgotten_ || palette != palette_;
    firstChanged_ = endChanged_ = 0;
    if (!whole && changes == changes_) return false;
    pcRenderPage(pcDisplayedPage(), drawn_.data());
    int first = FRAME_HEIGHT, end = 0;
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
        size_t offset = static_cast<size_t>(y) * FRAME_WIDTH;
        if (!whole && std::equal(drawn_.begin() + offset, drawn_.begin() + offset + FRAME_WIDTH,
                                 pixels_.begin() + offset))
            continue;
        first = std::min(first, y);
        end = y + 1;
    }
    pixels_.swap(drawn_);
    palette_ = palette;
    changes_ = changes;
    forgotten_ = false;
    if (first >= end) return false;
    firstChanged_ = first;
    endChanged_ = end;
    return true;
}

void packColourRow(const uint8_t* pixels, int width, int y, uint8_t* __restrict out) {
    const uint8_t* __restrict in = pixels + static_cast<size_t>(y) * width;
    // One pass over the pairs, which the compiler does many at a time.
    int pairs = width / 2;
    for (int i = 0; i < pairs; i++)
        out[i] = static_cast<uint8_t>((in[2 * i] & 0x0F) << 4 | (in[2 * i + 1] & 0x0F));
    if (width % 2 != 0) out[pairs] = static_cast<uint8_t>((in[width - 1] & 0x0F) << 4);
}

// A pixel of the 640x350 screen on the monitor's 4:3 picture is 35/48 as wide as it is tall
// (4/3 * 350 / 640): as pixels per unit, 48 across and 35 down.
static constexpr uint32_t SCREEN_PIXELS_ACROSS = 48;
static constexpr uint32_t SCREEN_PIXELS_DOWN = 35;

PngFormat colourPngFormat(const uint32_t* palette) {
    PngFormat format;
    format.bitDepth = 4;
    format.palette.assign(palette, palette + 16);
    format.physX = SCREEN_PIXELS_ACROSS;
    format.physY = SCREEN_PIXELS_DOWN;
    format.physUnit = 0;
    return format;
}
