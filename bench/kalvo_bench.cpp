// The program's speed, each path measured beside a plain baseline in the same run so that the
// figure to read is a ratio: reading and building the 14x14 example, the projection of a full
// vertex list, the drawing of the 14x14 chart, the print path into a null printer, and the whole
// headless run from start to the first picture against the same binary started and ended at once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontends/common/frame.h"
#include "frontends/common/palette.h"
#include "frontends/common/printout_files.h"
#include "frontends/common/screenshot.h"
#include "frontends/terminal/kittygfx.h"
#include "frontends/terminal/sixel.h"
#include "model/vertexlist.h"
#include "paths.h"
#include "pc/fxprinter.h"
#include "pc/printer.h"
#include "pc/video.h"
#include "print/printout.h"
#include "print/rasterize.h"
#include "view/projection.h"
#include "view/render.h"

extern char** environ;

namespace {

const char* const GRID14 = "GRID14.DAT";
// The picture a terminal of 1000x750 pixels (125x50 cells of 8x15) gets of the chart screen.
constexpr int TERMINAL_PICTURE_WIDTH = 1000;
constexpr int TERMINAL_PICTURE_HEIGHT = 720;

// The unit a benchmark's time is divided by (vertex, pixel, byte), kept as a counter so that
// the summary can give the time per unit.
void setUnits(benchmark::State& state, double units, const char* name) {
    state.counters["units"] = units;
    state.SetLabel(name);
    state.SetItemsProcessed(static_cast<int64_t>(units) * state.iterations());
}

void readAndBuildGrid14(benchmark::State& state) {
    benchStartMachine();
    const std::string path = benchExamplePath(GRID14);
    for (auto _ : state) {
        benchReadAndBuild(path);
        benchmark::DoNotOptimize(vertexList.count);
    }
    setUnits(state, vertexList.count, "vertex");
}

// The file's bytes read with the C library: the floor under the reader.
void readBytesGrid14(benchmark::State& state) {
    const std::string path = benchExamplePath(GRID14);
    std::vector<char> buffer(1 << 16);
    size_t total = 0;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("cannot open the example");
            return;
        }
        total = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
    }
    setUnits(state, static_cast<double>(total), "byte");
}

void projectFullList(benchmark::State& state) {
    benchStartMachine();
    benchBuildFullList();
    for (auto _ : state) {
        projectVertexList();
        benchmark::ClobberMemory();
    }
    setUnits(state, benchProjectedVertices(), "vertex");
}

void projectFullListBaseline(benchmark::State& state) {
    benchStartMachine();
    benchBuildFullList();
    for (auto _ : state) {
        benchProjectBaseline();
        benchmark::ClobberMemory();
    }
    setUnits(state, benchProjectedVertices(), "vertex");
}

void projectGrid14(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    for (auto _ : state) {
        projectVertexList();
        benchmark::ClobberMemory();
    }
    setUnits(state, benchProjectedVertices(), "vertex");
}

void drawGrid14(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    int64_t pixels = benchCountDrawnPixels();
    for (auto _ : state) drawVertexList();
    setUnits(state, static_cast<double>(pixels), "pixel");
}

// As many pixels as the drawing paints, written through biosWritePixel.
void drawGrid14Baseline(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    int64_t pixels = benchCountDrawnPixels();
    for (auto _ : state) benchWritePixels(pixels);
    setUnits(state, static_cast<double>(pixels), "pixel");
}

// The same number of pixels stored into plain memory.
void drawGrid14MemoryBaseline(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    int64_t pixels = benchCountDrawnPixels();
    for (auto _ : state) {
        benchWritePixelMemory(pixels);
        benchmark::ClobberMemory();
    }
    setUnits(state, static_cast<double>(pixels), "pixel");
}

// The redraw of the chart screen without its text: the projection and the drawing.
void redrawGrid14(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    for (auto _ : state) {
        projectVertexList();
        drawVertexList();
    }
    setUnits(state, 1, "redraw");
}

void rasterizeGrid14(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    for (auto _ : state) {
        benchPreparePrintBitmap();
        rasterizeForPrint();
        benchmark::ClobberMemory();
    }
    setUnits(state, 1, "page");
}

void sendBitmapGrid14(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    benchPreparePrintBitmap();
    rasterizeForPrint();
    for (auto _ : state) sendBitmap();
    setUnits(state, PRINT_STREAM_BYTES, "byte");
}

// The stream's number of bytes straight through the printer service into the same sink.
void sendBitmapBaseline(benchmark::State& state) {
    benchStartMachine();
    for (auto _ : state) benchPrintCharBaseline();
    setUnits(state, PRINT_STREAM_BYTES, "byte");
}

// The print command's whole work after the first print: the page image cleared, painted and
// sent, with the status line written around it.
void printPageGrid14(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    benchPreparePrintBitmap();
    for (auto _ : state) printPage();
    setUnits(state, 1, "page");
}

// A scratch file for the picture writers, emptied before each write as a new file would be.
class ScratchFile {
  public:
    ScratchFile() {
        char pattern[] = "/tmp/kalvo-bench-file-XXXXXX";
        fd_ = mkstemp(pattern);
        if (fd_ >= 0) unlink(pattern);
    }
    ~ScratchFile() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }
    // Empties the file and returns its descriptor.
    int empty() {
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) return -1;
        return fd_;
    }
    off_t size() const { return lseek(fd_, 0, SEEK_END); }

  private:
    int fd_ = -1;
};

// The 14x14 chart drawn on a fresh machine: its page's 640x350 colour numbers.
std::vector<uint8_t> grid14Page() {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    drawVertexList();
    std::vector<uint8_t> pixels(PC_PIXEL_WIDTH * PC_PIXEL_HEIGHT);
    pcRenderPage(0, pixels.data());
    return pixels;
}

// The 14x14 chart drawn, its page's colour numbers written as the shot's PNG (what every shot does
// once the chart is drawn; --render's kept picture is compressed smaller, in its whole run).
void writeChartPicture(benchmark::State& state) {
    std::vector<uint8_t> pixels = grid14Page();
    ScratchFile file;
    std::string error;
    for (auto _ : state) {
        if (!writeColourPngToFile(pixels.data(), PC_PIXEL_WIDTH, PC_PIXEL_HEIGHT, file.empty(),
                                  error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    setUnits(state, 1, "picture");
}

// The 14x14 chart as a terminal of 1000x750 pixels gets it: its drawing area (640x336) scaled to
// 1000x720 as the terminal scales it, then encoded as a sixel picture or as the PNG picture's
// sequence; the bytes of the sequence kept as a counter. A chart that builds sends one at most
// every 250 ms.
constexpr int DRAWING_ROWS = 336;

std::vector<uint8_t> grid14TerminalPicture() {
    std::vector<uint8_t> page = grid14Page();
    return scaleColourPicture(page.data(), PC_PIXEL_WIDTH, DRAWING_ROWS, TERMINAL_PICTURE_WIDTH,
                              TERMINAL_PICTURE_HEIGHT);
}

template <typename Encode> void encodeTerminalPicture(benchmark::State& state, Encode encode) {
    std::vector<uint8_t> picture = grid14TerminalPicture();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string sequence = encode(picture.data());
        bytes = sequence.size();
        benchmark::DoNotOptimize(sequence.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    setUnits(state, 1, "picture");
}

void sixelPictureGrid14(benchmark::State& state) {
    encodeTerminalPicture(state, [](const uint8_t* pixels) {
        return terminalSixel(pixels, TERMINAL_PICTURE_WIDTH, TERMINAL_PICTURE_HEIGHT, egaPalette);
    });
}

void pngPictureGrid14(benchmark::State& state) {
    encodeTerminalPicture(state, [](const uint8_t* pixels) {
        return terminalKittyImage(pixels, TERMINAL_PICTURE_WIDTH, TERMINAL_PICTURE_HEIGHT,
                                  egaPalette, 1);
    });
}

// The 14x14 chart's drawing area (640x336) made the 397x299 picture of an 80x24 xterm, each pixel
// the colour its block's lines leave, as every picture smaller than the screen is made.
constexpr int SMALL_WIDTH = 397, SMALL_HEIGHT = 299;

void scaleChartDown(benchmark::State& state) {
    std::vector<uint8_t> pixels = grid14Page();
    for (auto _ : state) {
        std::vector<uint8_t> small = scaleColourPicture(pixels.data(), PC_PIXEL_WIDTH, DRAWING_ROWS,
                                                        SMALL_WIDTH, SMALL_HEIGHT);
        benchmark::DoNotOptimize(small.data());
    }
    setUnits(state, SMALL_WIDTH * SMALL_HEIGHT, "pixel");
}

// The same picture by the nearest pixel, as it was made before (lines dropped).
void scaleChartDownBaseline(benchmark::State& state) {
    std::vector<uint8_t> pixels = grid14Page();
    for (auto _ : state) {
        std::vector<uint8_t> small(static_cast<size_t>(SMALL_WIDTH) * SMALL_HEIGHT);
        for (int y = 0; y < SMALL_HEIGHT; ++y) {
            const uint8_t* source =
                pixels.data() + y * DRAWING_ROWS / SMALL_HEIGHT * PC_PIXEL_WIDTH;
            for (int x = 0; x < SMALL_WIDTH; ++x)
                small[static_cast<size_t>(y) * SMALL_WIDTH + x] =
                    source[x * PC_PIXEL_WIDTH / SMALL_WIDTH];
        }
        benchmark::DoNotOptimize(small.data());
    }
    setUnits(state, SMALL_WIDTH * SMALL_HEIGHT, "pixel");
}

// The printer's side of a port as a sink that hands every byte to the printer's interpreter.
class InterpretingSink : public PrinterSink {
  public:
    explicit InterpretingSink(FxInterpreter& interpreter) : interpreter_(interpreter) {}
    uint8_t status() override { return 0x90; }
    uint8_t put(uint8_t byte) override {
        interpreter_.put(byte);
        return 0x90;
    }

  private:
    FxInterpreter& interpreter_;
};

// The 14x14 chart's printed page written as its PNG and PDF (the virtual printer's files).
void writePrinterPage(benchmark::State& state) {
    benchStartMachine();
    benchReadAndBuild(benchExamplePath(GRID14));
    projectVertexList();
    benchPreparePrintBitmap();
    FxPage printed;
    FxInterpreter interpreter([&](const FxPage& page) { printed = page; });
    pcAttachPrinter(0, std::make_unique<InterpretingSink>(interpreter));
    printPage();
    interpreter.finish();
    if (printed.ink.empty()) {
        state.SkipWithError("nothing printed");
        return;
    }
    // One file for each of the program's page formats, as the virtual printer writes a page. The
    // writers keep what they made for the page last written: the pages written take turns with
    // one that differs in its last dot, as every page printed is a new one.
    FxPage other = printed;
    other.setInk(other.width - 1, other.height - 1);
    std::vector<ScratchFile> files(printoutPageFormats.size());
    std::string error;
    bool second = false;
    for (auto _ : state) {
        const FxPage& page = second ? other : printed;
        second = !second;
        for (size_t i = 0; i < files.size(); i++)
            if (!printoutPageFormats[i].write(page, files[i].empty(), error)) {
                state.SkipWithError(error.c_str());
                return;
            }
    }
    for (size_t i = 0; i < files.size(); i++)
        state.counters[std::string(printoutPageFormats[i].suffix + 1) + "_bytes"] =
            static_cast<double>(files[i].size());
    setUnits(state, 1, "page");
}

// A working directory for the real binary: the setup file (EGA, LPT1) and the example.
std::string runDirectory() {
    static std::string directory;
    if (!directory.empty()) return directory;
    char pattern[] = "/tmp/kalvo-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "";
    directory = pattern;
    std::string notice = "Set-up file written by the KALVO benchmarks.";
    notice.resize(79, ' ');
    std::string setup = notice + std::string(1, '\0') + std::string(1, '\0') + std::string(1, '\0');
    FILE* file = std::fopen((directory + "/kalvo.sys").c_str(), "wb");
    if (file == nullptr) return "";
    std::fwrite(setup.data(), 1, setup.size(), file);
    std::fclose(file);
    std::error_code error;
    std::filesystem::copy_file(benchExamplePath(GRID14), directory + "/" + GRID14,
                               std::filesystem::copy_options::overwrite_existing, error);
    return error ? "" : directory;
}

void removeRunDirectory() {
    std::string directory = runDirectory();
    if (!directory.empty()) {
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }
}

// Starts the binary in the run directory with standard input, output and error on /dev/null and
// waits for it. Returns its exit status, or -1.
int runBinary(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("kalvo"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, runDirectory().c_str());
    pid_t pid;
    int failed = posix_spawn(&pid, KALVO_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The keys to the first drawing: Retrieve a File, Retrieve a Data File, the name and the
// extension; the script then runs out at the chart screen's first key wait (status 3).
const std::vector<std::string> FIRST_PICTURE = {"--headless", "--keys",
                                                "<Enter><Enter>grid14<Enter>dat"};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration starts the bare binary (kalvo --version) and then the run to the first picture,
// so that both see the same load on the machine; the iteration's time is the run's. The ratio is
// that of the two medians.
void runToFirstPicture(benchmark::State& state, std::vector<std::string> args) {
    if (runDirectory().empty()) {
        state.SkipWithError("no run directory");
        return;
    }
    std::vector<double> runs, bareStarts;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (runBinary({"--version"}) != 0) {
            state.SkipWithError("kalvo --version failed");
            return;
        }
        bareStarts.push_back(secondsSince(start));
        start = std::chrono::steady_clock::now();
        if (runBinary(args) != 3) {
            state.SkipWithError("the run did not end at the chart screen with status 3");
            return;
        }
        runs.push_back(secondsSince(start));
        state.SetIterationTime(runs.back());
    }
    setUnits(state, 1, "run");
    state.counters["run_ms"] = median(runs) * 1e3;
    state.counters["bare_ms"] = median(bareStarts) * 1e3;
    state.counters["ratio"] = median(runs) / median(bareStarts);
}

void firstPictureGrid14(benchmark::State& state) {
    runToFirstPicture(state, FIRST_PICTURE);
}

// The same run with the three printer ports on the null sink instead of the virtual printer.
void firstPictureGrid14NoPrinters(benchmark::State& state) {
    std::vector<std::string> args = FIRST_PICTURE;
    for (const char* port : {"--lpt1", "--lpt2", "--lpt3"}) {
        args.push_back(port);
        args.push_back("none");
    }
    runToFirstPicture(state, args);
}

// What the summary compares: a path, its baseline (or none), whether the ratio is taken per unit
// (vertex, pixel, byte) or per iteration (when the two count different units), and the budget of
// the path against the baseline (ratio) or in milliseconds per iteration (frame).
struct Comparison {
    const char* what;
    const char* path;
    const char* baseline;
    bool perUnit;
    double maxRatio;
    double maxMs;
};

const double FRAME_MS = 1000.0 / 60;
// The baseline measured inside the path's own benchmark, in its counters.
const char* const PAIRED = "paired";

const Comparison COMPARISONS[] = {
    {"read + build 14x14 (against fread of the file)", "read_build_grid14", "read_bytes_grid14",
     false, 0, 0},
    {"projectVertexList, full list (per vertex)", "project_full_list", "project_full_list_baseline",
     true, 1.5, 0},
    {"projectVertexList, 14x14 (per vertex)", "project_grid14", nullptr, true, 0, 0},
    {"drawVertexList 14x14 (per painted pixel)", "draw_grid14", "draw_grid14_baseline", true, 3.0,
     0},
    {"the same pixels into plain memory instead (no target)", "draw_grid14",
     "draw_grid14_memory_baseline", true, 0, 0},
    {"redraw 14x14: project + draw", "redraw_grid14", nullptr, false, 0, FRAME_MS},
    {"rasterizeForPrint 14x14", "rasterize_grid14", nullptr, false, 0, 0},
    {"sendBitmap to a null sink (per byte)", "send_bitmap_grid14", "send_bitmap_baseline", true, 0,
     0},
    {"print path: printPage (clear, rasterize, send)", "print_page_grid14", nullptr, false, 0,
     FRAME_MS},
    {"write the chart picture (640x350 PNG)", "write_chart_picture", nullptr, false, 0, 0},
    // A picture goes at most every 250 ms while a chart builds: each within a tenth of that.
    {"terminal sixel picture, 14x14 at 1000x720", "terminal_sixel_grid14", nullptr, false, 0, 25},
    {"terminal PNG picture, 14x14 at 1000x720", "terminal_png_grid14", nullptr, false, 0, 25},
    {"write a printer page (PNG + PDF)", "write_printer_page", nullptr, false, 0, 0},
    {"chart made 397x299, lines kept (against nearest pixel)", "scale_chart_down",
     "scale_chart_down_baseline", true, 0, 0},
    {"headless start to first picture, 14x14 (against kalvo --version)", "first_picture_grid14",
     PAIRED, false, 2.0, 0},
    {"the same, printer ports on the null sink", "first_picture_grid14_no_printers", PAIRED, false,
     2.0, 0},
};

// The console output as usual, and at the end a table of the comparisons. Of repeated runs the
// fastest counts: load on the machine only ever adds time.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that the output can be kept in a file.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            Result& r = results_[run.run_name.function_name];
            auto units = run.counters.find("units");
            r.units = units == run.counters.end() ? 1 : units->second.value;
            r.unit = run.report_label;
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) {
                // A paired measurement: its medians, and the median of the repetitions.
                r.runMs.push_back(run.counters.at("run_ms").value);
                r.bareMs.push_back(run.counters.at("bare_ms").value);
                r.ratios.push_back(ratio->second.value);
                r.ns = median(r.runMs) * 1e6;
            } else if (r.ns == 0 || ns < r.ns) {
                r.ns = ns;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n| path | time | per unit | baseline | ratio | target | met |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const Comparison& c : COMPARISONS) {
            auto p = results_.find(c.path);
            if (p == results_.end()) continue;
            const Result& path = p->second;
            std::string perUnit = "-", baseline = "-", ratio = "-", target = "-", met = "-";
            if (path.units != 1) perUnit = formatNs(path.ns / path.units) + " per " + path.unit;
            if (c.baseline == PAIRED && !path.ratios.empty()) {
                double value = median(path.ratios);
                baseline = formatNs(median(path.bareMs) * 1e6);
                ratio = format("%.2fx", value);
                target = format("<= %.1fx", c.maxRatio);
                met = value <= c.maxRatio ? "yes" : "NO";
            } else if (c.baseline != nullptr && c.baseline != PAIRED) {
                auto b = results_.find(c.baseline);
                if (b != results_.end()) {
                    const Result& base = b->second;
                    double value = c.perUnit ? (path.ns / path.units) / (base.ns / base.units)
                                             : path.ns / base.ns;
                    baseline = c.perUnit ? formatNs(base.ns / base.units) + " per " + base.unit
                                         : formatNs(base.ns);
                    ratio = format("%.2fx", value);
                    if (c.maxRatio > 0) {
                        target = format("<= %.1fx", c.maxRatio);
                        met = value <= c.maxRatio ? "yes" : "NO";
                    }
                }
            }
            if (c.maxMs > 0) {
                target = format("< %.1f ms", c.maxMs);
                met = path.ns / 1e6 < c.maxMs ? "yes" : "NO";
            }
            std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", c.what, formatNs(path.ns).c_str(),
                        perUnit.c_str(), baseline.c_str(), ratio.c_str(), target.c_str(),
                        met.c_str());
        }
#ifndef NDEBUG
        std::printf("\nBuilt without optimisation: the figures that count come from the release "
                    "preset (scripts/bench.sh).\n");
#endif
        removeRunDirectory();
    }

  private:
    struct Result {
        double ns = 0;
        double units = 1;
        std::string unit;
        std::vector<double> runMs, bareMs, ratios;
    };
    std::map<std::string, Result> results_;

    static std::string format(const char* pattern, double value) {
        char text[64];
        std::snprintf(text, sizeof text, pattern, value);
        return text;
    }
    static std::string formatNs(double ns) {
        if (ns >= 1e6) return format("%.2f ms", ns / 1e6);
        if (ns >= 1e3) return format("%.1f us", ns / 1e3);
        return format("%.2f ns", ns);
    }
};

} // namespace

BENCHMARK(readAndBuildGrid14)->Name("read_build_grid14");
BENCHMARK(readBytesGrid14)->Name("read_bytes_grid14");
BENCHMARK(projectFullList)->Name("project_full_list");
BENCHMARK(projectFullListBaseline)->Name("project_full_list_baseline");
BENCHMARK(projectGrid14)->Name("project_grid14");
BENCHMARK(drawGrid14)->Name("draw_grid14");
BENCHMARK(drawGrid14Baseline)->Name("draw_grid14_baseline");
BENCHMARK(drawGrid14MemoryBaseline)->Name("draw_grid14_memory_baseline");
BENCHMARK(redrawGrid14)->Name("redraw_grid14");
BENCHMARK(rasterizeGrid14)->Name("rasterize_grid14");
BENCHMARK(sendBitmapGrid14)->Name("send_bitmap_grid14");
BENCHMARK(sendBitmapBaseline)->Name("send_bitmap_baseline");
BENCHMARK(printPageGrid14)->Name("print_page_grid14");
BENCHMARK(writeChartPicture)->Name("write_chart_picture");
BENCHMARK(writePrinterPage)->Name("write_printer_page");
BENCHMARK(sixelPictureGrid14)->Name("terminal_sixel_grid14");
BENCHMARK(pngPictureGrid14)->Name("terminal_png_grid14");
BENCHMARK(scaleChartDown)->Name("scale_chart_down");
BENCHMARK(scaleChartDownBaseline)->Name("scale_chart_down_baseline");
BENCHMARK(firstPictureGrid14)->Name("first_picture_grid14")->UseManualTime();
BENCHMARK(firstPictureGrid14NoPrinters)->Name("first_picture_grid14_no_printers")->UseManualTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
