// Vector pictures and the turning chart of a batch run: the SVG and PDF of each example and of a
// view, rasterised by independent tools, against the PNG of the same run scaled to 640x480; the
// same bytes from two runs; and every frame of the animated PNG, decoded here, against the
// picture --view gives for its view.
#include <gtest/gtest.h>

#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/common/frame.h"
#include "frontends/common/screenshot.h"
#include "support/picture.h"
#include "support/png_reader.h"
#include "support/run.h"

namespace {

bool toolFound(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A rasterised picture as colour numbers, each pixel the nearest palette colour: a pixel smoothed
// at an edge takes the colour that covers most of it.
Picture readRaster(const std::string& path) {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        ADD_FAILURE() << "cannot read " << path;
        cairo_surface_destroy(surface);
        return picture;
    }
    cairo_surface_flush(surface);
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.width; ++x) {
            int best = 0, bestDistance = 1 << 30;
            for (int c = 0; c < 16; ++c) {
                int distance = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    int d = static_cast<int>((row[x] >> shift) & 0xFF) -
                            static_cast<int>((egaPalette[c] >> shift) & 0xFF);
                    distance += d * d;
                }
                if (distance < bestDistance) best = c, bestDistance = distance;
            }
            picture.pixels.push_back(static_cast<uint8_t>(best));
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

// The 640x350 screen as the 640x480 page shows it: each page row takes the screen row its middle
// falls in. The command line (text rows 24, pixel rows 336 on) is not part of the drawing.
Picture scaledScreen(const Picture& screen) {
    Picture scaled;
    scaled.width = 640;
    scaled.height = 480;
    for (int y = 0; y < 480; ++y) {
        int from = (2 * y + 1) * 350 / 960;
        for (int x = 0; x < 640; ++x) scaled.pixels.push_back(from >= 336 ? 0 : screen.at(x, from));
    }
    return scaled;
}

struct Comparison {
    int compared = 0;
    int differing = 0;
    int comparedFace = 0; // compared pixels of a bar's colours
    std::string firstDifference;
};

// Compares every pixel of the page that lies more than 2 pixels from an edge of the expected
// picture (a place where its colour changes).
Comparison compareAwayFromEdges(const Picture& expected, const Picture& actual) {
    Comparison result;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            uint8_t want = expected.at(x, y);
            bool nearEdge = false;
            for (int dy = -2; dy <= 2 && !nearEdge; ++dy)
                for (int dx = -2; dx <= 2 && !nearEdge; ++dx) {
                    uint8_t other = expected.at(x + dx, y + dy);
                    nearEdge = other != 0xFF && other != want;
                }
            if (nearEdge) continue;
            ++result.compared;
            if (want == 4 || want == 12) ++result.comparedFace;
            if (actual.at(x, y) != want) {
                if (result.differing++ == 0)
                    result.firstDifference = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                             ") is " + std::to_string(actual.at(x, y)) + ", not " +
                                             std::to_string(want);
            }
        }
    return result;
}

// Rasterises the run's out.svg and out.pdf (and their -N siblings for index > 0) at 640x480 and
// compares each with the run's PNG of the same picture.
void expectVectorsMatchPicture(const TempDir& dir, const std::string& suffix,
                               const std::string& what) {
    Picture expected = scaledScreen(readShotPng(dir.file("out" + suffix + ".png")));
    // Each tool reads its file without a complaint (a broken cross-reference table is mended by
    // the PDF reader, but not silently).
    ASSERT_EQ(std::system(("rsvg-convert -w 640 -h 480 -b black -o " + dir.file("svg.png") + " " +
                           dir.file("out" + suffix + ".svg") + " 2>" + dir.file("svg.err"))
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("pdftoppm -r 72 -png -singlefile " + dir.file("out" + suffix + ".pdf") +
                           " " + dir.file("pdf") + " 2>" + dir.file("pdf.err"))
                              .c_str()),
              0);
    EXPECT_EQ(readFile(dir.file("svg.err")), "") << what;
    EXPECT_EQ(readFile(dir.file("pdf.err")), "") << what;
    for (const char* raster : {"svg.png", "pdf.png"}) {
        Picture actual = readRaster(dir.file(raster));
        ASSERT_EQ(actual.width, 640) << what << " " << raster;
        ASSERT_EQ(actual.height, 480) << what << " " << raster;
        Comparison result = compareAwayFromEdges(expected, actual);
        EXPECT_EQ(result.differing, 0) << what << " " << raster << ": " << result.firstDifference;
        // Most of the page is compared, the inside of the bars among it.
        EXPECT_GT(result.compared, 640 * 480 / 2) << what << " " << raster;
        EXPECT_GT(result.comparedFace, 2000) << what << " " << raster;
    }
}

class VectorExample : public ::testing::TestWithParam<std::string> {};

TEST_P(VectorExample, RasterisedVectorsAreThePicture) {
    if (!toolFound("rsvg-convert") || !toolFound("pdftoppm"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) and pdftoppm (poppler-utils) are needed";
    TempDir dir;
    copyExample(dir, GetParam());
    RunResult run = runKalvo(
        dir, {"--render", GetParam(), "--png", "out.png", "--svg", "out.svg", "--pdf", "out.pdf"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    expectVectorsMatchPicture(dir, "", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Examples, VectorExample, ::testing::ValuesIn(exampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A view seen from near and high, the second picture of its run: numbered as the PNGs are.
TEST(VectorPictures, ViewsAreNumberedAndMatchTheirPictures) {
    if (!toolFound("rsvg-convert") || !toolFound("pdftoppm"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) and pdftoppm (poppler-utils) are needed";
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--png", "out.png", "--svg", "out.svg",
                                   "--pdf", "out.pdf", "--view", "30,18,0", "--view", "64,40,9"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    expectVectorsMatchPicture(dir, "-2", "view 64,40,9");
    EXPECT_FALSE(fileExists(dir.file("out-3.svg")));
}

// Two runs, the same bytes; the vector pictures alone need no PNG; no picture or font inside.
TEST(VectorPictures, SameInputGivesTheSameBytesWithoutRasterOrFont) {
    std::string svg[2], pdf[2];
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        copyExample(dir, "SALES.DAT");
        RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--svg", "chart.SVG", "--pdf",
                                       "chart", "--view", "20,30,2", "--view", "45,10,0"});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        svg[i] = readFile(dir.file("chart-2.SVG"));
        pdf[i] = readFile(dir.file("chart-2"));
        EXPECT_TRUE(fileExists(dir.file("chart.SVG")));
        EXPECT_TRUE(fileExists(dir.file("chart")));
        EXPECT_FALSE(fileExists(dir.file("chart.png")));
    }
    EXPECT_TRUE(svg[0] == svg[1]);
    EXPECT_TRUE(pdf[0] == pdf[1]);
    EXPECT_EQ(svg[0].rfind("<?xml", 0), 0u);
    EXPECT_EQ(pdf[0].rfind("%PDF-", 0), 0u);
    for (const char* word : {"<image", "<text", "font", "id="})
        EXPECT_EQ(svg[0].find(word), std::string::npos) << word;
    for (const char* word : {"/Image", "/Font", "/XObject", "/CreationDate", "/ID"})
        EXPECT_EQ(pdf[0].find(word), std::string::npos) << word;
}

TEST(VectorPictures, OutputSwitchesAreCheckedBeforeAnythingIsDrawn) {
    const std::vector<std::vector<std::string>> cases = {
        {"--render", "SALES.DAT"},
        {"--svg", "x.svg"},
        {"--pdf", "x.pdf"},
        {"--animate", "x.png"},
        {"--render", "SALES.DAT", "--svg", "x.svg", "--svg", "y.svg"},
        {"--render", "SALES.DAT", "--pdf", ""},
        {"--render", "SALES.DAT", "--animate", "x.png", "--animate", "y.png"},
        {"--render", "SALES.DAT", "--svg"},
        {"--render", "SALES.DAT", "--png", "x.png", "--size", "8193x1"},
        {"--render", "SALES.DAT", "--svg", "x.svg", "--size", "640x480"},
    };
    for (const auto& args : cases) {
        TempDir dir;
        copyExample(dir, "SALES.DAT");
        RunResult run = runKalvo(dir, args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.stderrText.find("Try 'kalvo --help'."), std::string::npos) << args.back();
        for (const char* name : {"x.svg", "y.svg", "x.pdf", "x.png", "y.png"})
            EXPECT_FALSE(fileExists(dir.file(name))) << args.back() << ": " << name;
    }
}

// A picture that cannot be written ends the run with status 4 and says which.
TEST(VectorPictures, UnwritablePicturesEndWithTheirReason) {
    for (const char* option : {"--svg", "--pdf", "--animate"}) {
        TempDir dir;
        copyExample(dir, "SALES.DAT");
        RunResult run = runKalvo(dir, {"--render", "SALES.DAT", option, "missing/out"});
        EXPECT_EQ(run.status, 4) << option;
        EXPECT_EQ(run.stderrText.rfind("kalvo: ", 0), 0u) << option << ": " << run.stderrText;
        EXPECT_NE(run.stderrText.find("missing/out"), std::string::npos) << run.stderrText;
    }
}

// An animated PNG read back: its chunks in order, and each frame's colour numbers.
struct Animation {
    int width = 0, height = 0;
    uint32_t frameCount = 0, plays = 1;
    std::vector<std::string> chunkOrder;
    // The pHYs chunk's data (empty without one).
    std::string phys;
    std::vector<uint16_t> delayNumerators, delayDenominators;
    std::vector<Picture> frames;
};

// A 4-bit palette frame from its zlib stream; the palette must be the EGA one, each row filtered
// with "none" (what the writer promises; any other filter fails here).
Picture decodeFrame(const std::string& stream, int width, int height) {
    Picture frame;
    size_t rowBytes = (static_cast<size_t>(width) + 1) / 2 + 1;
    std::string rows(rowBytes * height, '\0');
    uLongf size = static_cast<uLongf>(rows.size());
    int status = uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                            reinterpret_cast<const Bytef*>(stream.data()),
                            static_cast<uLong>(stream.size()));
    EXPECT_EQ(status, Z_OK);
    EXPECT_EQ(size, rows.size());
    if (status != Z_OK) return frame;
    frame.width = width;
    frame.height = height;
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(rows[y * rowBytes], 0) << "row " << y;
        for (int x = 0; x < width; ++x) {
            uint8_t pair = static_cast<uint8_t>(rows[y * rowBytes + 1 + x / 2]);
            frame.pixels.push_back(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
        }
    }
    return frame;
}

Animation readAnimation(const std::string& bytes) {
    Animation animation;
    std::vector<PngChunk> chunks;
    std::string error;
    EXPECT_TRUE(readPngChunks(bytes, chunks, error)) << error;
    uint32_t expectedSequence = 0;
    std::string frameData;
    auto endFrame = [&]() {
        if (!frameData.empty())
            animation.frames.push_back(decodeFrame(frameData, animation.width, animation.height));
        frameData.clear();
    };
    for (const PngChunk& chunk : chunks) {
        const std::string& type = chunk.type;
        const std::string& data = chunk.data;
        animation.chunkOrder.push_back(type);
        if (type == "IHDR") {
            animation.width = static_cast<int>(pngBigEndian(data, 0));
            animation.height = static_cast<int>(pngBigEndian(data, 4));
            EXPECT_EQ(data.substr(8), std::string("\x04\x03\x00\x00\x00", 5));
        } else if (type == "PLTE") {
            EXPECT_EQ(data.size(), 48u);
            for (int c = 0; c < 16 && data.size() == 48u; ++c)
                EXPECT_EQ(pngBigEndian(std::string(1, '\0') + data.substr(c * 3, 3), 0),
                          egaPalette[c])
                    << c;
        } else if (type == "pHYs") {
            animation.phys = data;
        } else if (type == "acTL") {
            animation.frameCount = pngBigEndian(data, 0);
            animation.plays = pngBigEndian(data, 4);
        } else if (type == "fcTL") {
            endFrame();
            EXPECT_EQ(pngBigEndian(data, 0), expectedSequence++);
            EXPECT_EQ(pngBigEndian(data, 4), static_cast<uint32_t>(animation.width));
            EXPECT_EQ(pngBigEndian(data, 8), static_cast<uint32_t>(animation.height));
            EXPECT_EQ(pngBigEndian(data, 12), 0u);
            EXPECT_EQ(pngBigEndian(data, 16), 0u);
            animation.delayNumerators.push_back(
                static_cast<uint16_t>(pngBigEndian(data, 20) >> 16));
            animation.delayDenominators.push_back(static_cast<uint16_t>(pngBigEndian(data, 20)));
        } else if (type == "IDAT") {
            frameData += data;
        } else if (type == "fdAT") {
            EXPECT_EQ(pngBigEndian(data, 0), expectedSequence++);
            frameData += data.substr(4);
        }
    }
    endFrame();
    return animation;
}

// The turning chart at 40 degrees up and perspective 5: 18 frames, 0 to 90 and back to 10 in
// steps of 10, each the very picture of --view H,40,5; the first frame is the plain PNG's
// picture, and the animation loops.
TEST(TurningChart, FramesAreThePicturesOfTheirViews) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--animate", "turn.png", "--view",
                                   "0,40,5", "--view", "1,2,3"});
    ASSERT_EQ(run.status, 0) << run.stderrText;

    std::vector<int> angles;
    std::vector<std::string> views = {"--render", "SALES.DAT", "--png", "view.png"};
    for (int angle = 0; angle <= 90; angle += 10) angles.push_back(angle);
    for (int angle = 80; angle >= 10; angle -= 10) angles.push_back(angle);
    for (int angle : angles) {
        views.push_back("--view");
        views.push_back(std::to_string(angle) + ",40,5");
    }
    RunResult pictures = runKalvo(dir, views);
    ASSERT_EQ(pictures.status, 0) << pictures.stderrText;

    Animation animation = readAnimation(readFile(dir.file("turn.png")));
    EXPECT_EQ(animation.width, 640);
    EXPECT_EQ(animation.height, 350);
    EXPECT_EQ(animation.frameCount, angles.size());
    EXPECT_EQ(animation.plays, 0u);
    ASSERT_GE(animation.chunkOrder.size(), 7u);
    EXPECT_EQ(animation.chunkOrder[0], "IHDR");
    // The stills' pixel shape (pHYs), acTL before the first IDAT, the first frame's fcTL before
    // its IDAT, IEND last.
    EXPECT_EQ(animation.chunkOrder[2], "pHYs");
    EXPECT_EQ(animation.chunkOrder[3], "acTL");
    EXPECT_EQ(animation.chunkOrder[4], "fcTL");
    EXPECT_EQ(animation.chunkOrder[5], "IDAT");
    EXPECT_EQ(animation.chunkOrder.back(), "IEND");
    ASSERT_EQ(animation.frames.size(), angles.size());
    for (size_t k = 0; k < angles.size(); ++k) {
        std::string name = k == 0 ? "view.png" : "view-" + std::to_string(k + 1) + ".png";
        Picture view = readShotPng(dir.file(name));
        EXPECT_TRUE(animation.frames[k].pixels == view.pixels) << "frame " << k << ", " << name;
        EXPECT_EQ(animation.delayNumerators[k] * 1000 / animation.delayDenominators[k], 100);
    }
    // Ordinary PNG readers see the first frame.
    Picture first = readShotPng(dir.file("turn.png"));
    EXPECT_TRUE(first.pixels == animation.frames[0].pixels);
    // The frames are not all one picture.
    EXPECT_FALSE(animation.frames[0].pixels == animation.frames[9].pixels);
}

// Without --view the chart turns at the start's 18 degrees and perspective 0.
TEST(TurningChart, DefaultViewIsTheStartsVerticalAngle) {
    TempDir dir;
    copyExample(dir, "SALES.DAT");
    RunResult run = runKalvo(dir, {"--render", "SALES.DAT", "--animate", "turn.png"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    RunResult view =
        runKalvo(dir, {"--render", "SALES.DAT", "--png", "v.png", "--view", "50,18,0"});
    ASSERT_EQ(view.status, 0) << view.stderrText;
    Animation animation = readAnimation(readFile(dir.file("turn.png")));
    ASSERT_EQ(animation.frames.size(), 18u);
    EXPECT_TRUE(animation.frames[5].pixels == readShotPng(dir.file("v.png")).pixels);
    EXPECT_TRUE(animation.frames[13].pixels == animation.frames[5].pixels); // 50 on the way back
}

// The pHYs chunk of a PNG file: pixels per unit across and down, and the unit.
struct PixelShape {
    uint32_t across = 0, down = 0;
    int unit = -1;
    bool operator==(const PixelShape&) const = default;
};
PixelShape pixelShape(const std::string& phys) {
    if (phys.size() != 9) return {};
    return {pngBigEndian(phys, 0), pngBigEndian(phys, 4), static_cast<unsigned char>(phys[8])};
}
PixelShape pngPixelShape(const std::string& bytes) {
    std::vector<PngChunk> chunks;
    std::string error;
    EXPECT_TRUE(readPngChunks(bytes, chunks, error)) << error;
    for (const PngChunk& chunk : chunks)
        if (chunk.type == "pHYs") return pixelShape(chunk.data);
    return {};
}

// The SALES chart in dir at the screen's own size: plain.png, and plain-turn.png turning.
void renderAtTheScreensSize(const TempDir& dir) {
    copyExample(dir, "SALES.DAT");
    RunResult plain = runKalvo(
        dir, {"--render", "SALES.DAT", "--png", "plain.png", "--animate", "plain-turn.png"});
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
}

// --size scales the still and every frame of the turning chart by the nearest pixel: at twice
// the screen each 2x2 block is one screen pixel, the pixel shape stays the screen's 48:35; at
// 640x480 the picture fills the monitor's 4:3 with square pixels, which pHYs says, the animation
// too.
TEST(PictureSizes, PicturesAreTheScreenScaledWithTheirPixelShape) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(renderAtTheScreensSize(dir));
    RunResult twice = runKalvo(dir, {"--render", "SALES.DAT", "--size", "1280x700", "--png",
                                     "twice.png", "--animate", "twice-turn.png"});
    ASSERT_EQ(twice.status, 0) << twice.stderrText;
    RunResult square = runKalvo(dir, {"--render", "SALES.DAT", "--size", "640x480", "--png",
                                      "square.png", "--animate", "square-turn.png"});
    ASSERT_EQ(square.status, 0) << square.stderrText;

    Picture screen = readShotPng(dir.file("plain.png"));
    ASSERT_EQ(screen.width, 640);
    PngPixels big;
    std::string error;
    ASSERT_TRUE(readPngFile(dir.file("twice.png"), big, error)) << error;
    ASSERT_EQ(big.width, 1280);
    ASSERT_EQ(big.height, 700);
    Animation turn = readAnimation(readFile(dir.file("twice-turn.png")));
    Animation plainTurn = readAnimation(readFile(dir.file("plain-turn.png")));
    ASSERT_EQ(turn.width, 1280);
    ASSERT_EQ(turn.frames.size(), plainTurn.frames.size());
    int wrong = 0, wrongFrames = 0;
    for (int y = 0; y < 700; y++)
        for (int x = 0; x < 1280; x++) {
            uint8_t number = screen.at(x / 2, y / 2);
            wrong += (big.argb[static_cast<size_t>(y) * 1280 + x] & 0xFFFFFF) != egaPalette[number];
            for (size_t f = 0; f < turn.frames.size(); f += 6)
                wrongFrames += turn.frames[f].at(x, y) != plainTurn.frames[f].at(x / 2, y / 2);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongFrames, 0);

    const PixelShape screenShape{48, 35, 0}, squareShape{1, 1, 0};
    EXPECT_EQ(pngPixelShape(readFile(dir.file("plain.png"))), screenShape);
    EXPECT_EQ(pixelShape(plainTurn.phys), screenShape);
    EXPECT_EQ(pngPixelShape(readFile(dir.file("twice.png"))), screenShape);
    EXPECT_EQ(pixelShape(turn.phys), screenShape);
    EXPECT_EQ(pngPixelShape(readFile(dir.file("square.png"))), squareShape);
    Animation squareTurn = readAnimation(readFile(dir.file("square-turn.png")));
    EXPECT_EQ(squareTurn.width, 640);
    EXPECT_EQ(squareTurn.height, 480);
    EXPECT_EQ(pixelShape(squareTurn.phys), squareShape);
    // The 4:3 picture starts and ends with the screen's corner pixels.
    PngPixels tall;
    ASSERT_TRUE(readPngFile(dir.file("square.png"), tall, error)) << error;
    ASSERT_EQ(tall.height, 480);
    EXPECT_EQ(tall.argb[0] & 0xFFFFFF, egaPalette[screen.at(0, 0)]);
    EXPECT_EQ(tall.argb.back() & 0xFFFFFF, egaPalette[screen.at(639, 349)]);
}

// Smaller than the screen, the still and the turning chart are the screen's pictures reduced as
// every smaller picture is (each pixel the colour its block's lines leave, so that no line or
// letter stroke of the labels is lost), half as wide and half as high, and narrower but taller.
TEST(PictureSizes, SmallerPicturesKeepEveryLineOfTheScreen) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(renderAtTheScreensSize(dir));
    Picture screen = readShotPng(dir.file("plain.png"));
    Animation plainTurn = readAnimation(readFile(dir.file("plain-turn.png")));
    ASSERT_EQ(screen.width, 640);
    ASSERT_FALSE(plainTurn.frames.empty());
    struct Size {
        int width, height;
    } sizes[] = {{320, 175}, {480, 500}};
    for (const Size& size : sizes) {
        std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(text);
        RunResult small = runKalvo(dir, {"--render", "SALES.DAT", "--size", text, "--png",
                                         "small.png", "--animate", "small-turn.png"});
        ASSERT_EQ(small.status, 0) << small.stderrText;
        Picture still = readShotPng(dir.file("small.png"), size.width, size.height);
        EXPECT_EQ(still.pixels,
                  scaleColourPicture(screen.pixels.data(), 640, 350, size.width, size.height));
        Animation turn = readAnimation(readFile(dir.file("small-turn.png")));
        ASSERT_EQ(turn.frames.size(), plainTurn.frames.size());
        for (size_t f = 0; f < turn.frames.size(); f += 5)
            EXPECT_EQ(turn.frames[f].pixels, scaleColourPicture(plainTurn.frames[f].pixels.data(),
                                                                640, 350, size.width, size.height))
                << "frame " << f;
    }
}

// The pictures a user keeps, each example's chart, two printed pages and a chart scaled up, are
// compressed nearly as small as zlib's smallest: at most 1.2 times its level 9 of the same rows.
TEST(PictureSizes, KeptPicturesAreNearlyAsSmallAsZlibsSmallest) {
    auto imageData = [](const std::string& bytes) {
        std::vector<PngChunk> chunks;
        std::string error;
        EXPECT_TRUE(readPngChunks(bytes, chunks, error)) << error;
        std::string data;
        for (const PngChunk& chunk : chunks)
            if (chunk.type == "IDAT") data += chunk.data;
        return data;
    };
    // The size of zlib's level 9 of the rows.
    auto level9 = [](const std::string& rows) {
        uLongf size = compressBound(static_cast<uLong>(rows.size()));
        std::string out(size, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                            reinterpret_cast<const Bytef*>(rows.data()),
                            static_cast<uLong>(rows.size()), 9),
                  Z_OK);
        return static_cast<double>(size);
    };
    auto smallest = [&](const std::string& compressed) {
        std::string rows;
        EXPECT_TRUE(inflateAll(compressed, rows));
        return level9(rows);
    };
    for (const char* example :
         {"SALES.DAT", "BUDGET.DAT", "DECIMAL.DAT", "GRID14.DAT", "SINGLE.DAT", "SURVEY.DAT"}) {
        SCOPED_TRACE(example);
        TempDir dir;
        copyExample(dir, example);
        bool print = std::string(example) == "GRID14.DAT" || std::string(example) == "SALES.DAT";
        std::vector<std::string> args = {"--render", example, "--png", "chart.png"};
        if (print) args.insert(args.end(), {"--print", "paper"});
        RunResult run = runKalvo(dir, args);
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::vector<std::string> files = {dir.file("chart.png")};
        if (print) files.push_back(dir.file("paper/kalvo-print-001.png"));
        for (const std::string& file : files) {
            std::string data = imageData(readFile(file));
            ASSERT_FALSE(data.empty()) << file;
            EXPECT_LE(static_cast<double>(data.size()), 1.2 * smallest(data)) << file;
        }
    }
    // Pictures of other sizes (twice as wide, the monitor's 4:3, four times across and down),
    // of the example that compresses least and of one that compresses most, against zlib's
    // smallest of their colour numbers packed plainly (each row after filter byte 0).
    for (const char* example : {"SALES.DAT", "SINGLE.DAT"}) {
        for (const char* size : {"1280x700", "1280x960", "640x480", "2560x1920"}) {
            SCOPED_TRACE(std::string(example) + " at " + size);
            TempDir dir;
            copyExample(dir, example);
            RunResult run =
                runKalvo(dir, {"--render", example, "--size", size, "--png", "big.png"});
            ASSERT_EQ(run.status, 0) << run.stderrText;
            PngPixels big;
            std::string error;
            ASSERT_TRUE(readPngFile(dir.file("big.png"), big, error)) << error;
            ASSERT_EQ(big.width % 2, 0);
            std::string rows;
            for (int y = 0; y < big.height; y++) {
                rows += '\0';
                for (int x = 0; x < big.width; x += 2) {
                    size_t at = static_cast<size_t>(y) * big.width + x;
                    rows +=
                        static_cast<char>(colourNumberIn(egaPalette, big.argb[at] & 0xFFFFFF) << 4 |
                                          colourNumberIn(egaPalette, big.argb[at + 1] & 0xFFFFFF));
                }
            }
            EXPECT_LE(static_cast<double>(imageData(readFile(dir.file("big.png"))).size()),
                      1.2 * level9(rows));
        }
    }
}

} // namespace
