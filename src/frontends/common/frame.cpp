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
void ColourPicture::packRow(const void* context, int y, uint8_t* out) {
    const ColourPicture& picture = *static_cast<const ColourPicture*>(context);
    packColourRow(picture.pixels, picture.width, y, out);
}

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

uint8_t blockColour(const uint8_t* pixels, int stride, int x0, int y0, int x1, int y1) {
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) y1 = y0 + 1;
    // Most blocks of a chart are of one colour (the background, a face): those need no counting.
    uint8_t only = pixels[static_cast<size_t>(y0) * stride + x0] & 0x0F;
    bool one = true;
    for (int y = y0; y < y1 && one; ++y) {
        const uint8_t* in = pixels + static_cast<size_t>(y) * stride;
        for (int x = x0; x < x1; ++x) one &= (in[x] & 0x0F) == only;
    }
    if (one) return only;
    int counts[16] = {};
    for (int y = y0; y < y1; ++y) {
        const uint8_t* in = pixels + static_cast<size_t>(y) * stride;
        for (int x = x0; x < x1; ++x) ++counts[in[x] & 0x0F];
    }
    int best = 0;
    for (int colour = 1; colour < 16; ++colour)
        if (counts[colour] > 0 && (best == 0 || counts[colour] > counts[best])) best = colour;
    return static_cast<uint8_t>(best);
}

// The source span of output pixel i of out along an axis of in pixels: a block where the axis is
// made smaller, else the one pixel under the output pixel's centre.
static void sourceSpan(int i, int in, int out, int& first, int& end) {
    if (out < in) {
        first = static_cast<int>(int64_t{i} * in / out);
        end = static_cast<int>((int64_t{i} + 1) * in / out);
    } else {
        first = static_cast<int>((2 * int64_t{i} + 1) * in / (2 * int64_t{out}));
        end = first + 1;
    }
}

ScaledColourRows::ScaledColourRows(const uint8_t* pixels, int width, int height, int outWidth,
                                   int outHeight)
    : pixels_(pixels), width_(width), height_(height), outHeight_(outHeight),
      firstColumns_(static_cast<size_t>(outWidth)), endColumns_(static_cast<size_t>(outWidth)),
      line_(static_cast<size_t>(outWidth)) {
    for (int x = 0; x < outWidth; x++)
        sourceSpan(x, width, outWidth, firstColumns_[x], endColumns_[x]);
}

void ScaledColourRows::row(int y, uint8_t* out) const {
    int firstRow, endRow;
    sourceSpan(y, height_, outHeight_, firstRow, endRow);
    size_t outWidth = firstColumns_.size();
    bool reducedAcross = static_cast<int>(outWidth) < width_;
    if (!reducedAcross && endRow == firstRow + 1) {
        // Nearest pixels both ways: no block to look through.
        const uint8_t* in = pixels_ + static_cast<size_t>(firstRow) * width_;
        for (size_t x = 0; x < outWidth; x++) out[x] = in[firstColumns_[x]] & 0x0F;
        return;
    }
    for (size_t x = 0; x < outWidth; x++)
        out[x] = blockColour(pixels_, width_, firstColumns_[x], firstRow, endColumns_[x], endRow);
}

void ScaledColourRows::packRow(const void* context, int y, uint8_t* out) {
    const ScaledColourRows& rows = *static_cast<const ScaledColourRows*>(context);
    rows.row(y, rows.line_.data());
    packColourRow(rows.line_.data(), static_cast<int>(rows.line_.size()), 0, out);
}

std::vector<uint8_t> scaleColourPicture(const uint8_t* pixels, int width, int height, int outWidth,
                                        int outHeight) {
    std::vector<uint8_t> scaled(static_cast<size_t>(outWidth) * outHeight);
    ScaledColourRows rows(pixels, width, height, outWidth, outHeight);
    for (int y = 0; y < outHeight; y++)
        rows.row(y, scaled.data() + static_cast<size_t>(y) * outWidth);
    return scaled;
}
