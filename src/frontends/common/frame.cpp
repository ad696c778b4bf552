// The frame: the displayed page rendered by the adapter, compared row by row with the page as the
// frame last held it, and the palette of the mode it is in.
#include "frontends/common/frame.h"

#include <algorithm>
#include <numeric>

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

// A picture that fills the monitor's 4:3 has pixels 4/W wide and 3/H tall: as pixels per unit,
// 3W across and 4H down, reduced (the 640x350 screen's 48 and 35, a 640x480 picture's 1 and 1).
PngFormat colourPngFormat(const uint32_t* palette, int width, int height) {
    PngFormat format;
    format.bitDepth = 4;
    format.palette.assign(palette, palette + 16);
    uint32_t across = 3 * static_cast<uint32_t>(width), down = 4 * static_cast<uint32_t>(height);
    uint32_t common = std::gcd(across, down);
    format.physX = across / common;
    format.physY = down / common;
    format.physUnit = 0;
    return format;
}

ScaledColourRows::ScaledColourRows(const uint8_t* pixels, int width, int height, int outWidth,
                                   int outHeight)
    : pixels_(pixels), width_(width), height_(height), outHeight_(outHeight),
      columns_(static_cast<size_t>(outWidth)) {
    for (int x = 0; x < outWidth; x++)
        columns_[x] = static_cast<int>((2 * int64_t{x} + 1) * width / (2 * int64_t{outWidth}));
}

void ScaledColourRows::packRow(const void* context, int y, uint8_t* out) {
    const ScaledColourRows& rows = *static_cast<const ScaledColourRows*>(context);
    int sourceY =
        static_cast<int>((2 * int64_t{y} + 1) * rows.height_ / (2 * int64_t{rows.outHeight_}));
    const uint8_t* in = rows.pixels_ + static_cast<size_t>(sourceY) * rows.width_;
    size_t outWidth = rows.columns_.size();
    for (size_t x = 0; x + 1 < outWidth; x += 2)
        out[x / 2] = static_cast<uint8_t>((in[rows.columns_[x]] & 0x0F) << 4 |
                                          (in[rows.columns_[x + 1]] & 0x0F));
    if (outWidth % 2 != 0)
        out[outWidth / 2] = static_cast<uint8_t>((in[rows.columns_[outWidth - 1]] & 0x0F) << 4);
}
