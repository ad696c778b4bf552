// Long runs: 20,000 random keys typed into the whole program, one seeded and repeatable stream
// over as many runs as it takes (each run that ends goes on in a new one where it stopped), and
// 500 redraws of the largest example in one process with no growth of its memory.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KALVO_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVO_SOAK_ASAN 1
#endif
#endif
#ifdef KALVO_SOAK_ASAN
// The sanitizer runtime's count of the bytes held by live allocations (its public interface; not
// every compiler ships the header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "datafile/datafile.h"
#include "lettering/labels.h"
#include "lettering/strokefont.h"
#include "model/chart.h"
#include "model/vertexlist.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "print/rasterize.h"
#include "shell/chartscreen.h"
#include "shell/mainmenu.h"
#include "shell/rotate.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "support/run.h"
#include "textscreen/screen.h"
#include "view/projection.h"
#include "view/redraw.h"
#include "view/render.h"

namespace {

// The stream CI replays; KALVO_SOAK_SEED=N types another one.
constexpr uint32_t DEFAULT_SEED = 1987;
constexpr size_t TOTAL_KEYS = 20000;
// Random keys handed to one run at most.
constexpr size_t RUN_KEYS = 1000;
// A shot every this many keys marks how far a run got when the program ended it early.
constexpr size_t MARK_EVERY = 50;

struct WeightedKey {
    std::string script;
    int weight;
};

// The keys the program uses, weighted so that runs last: a key that ends the program from where
// it is (Escape in the main menu, 5 on the chart screen) comes seldom, and so does the print.
std::vector<WeightedKey> keyTable() {
    std::vector<WeightedKey> keys;
    for (char digit = '0'; digit <= '9'; ++digit)
        keys.push_back({std::string(1, digit), digit == '1' || digit == '5' ? 1 : 4});
    for (char letter = 'a'; letter <= 'z'; ++letter) keys.push_back({std::string(1, letter), 1});
    keys.push_back({"S", 1});
    keys.push_back({"<Enter>", 10});
    keys.push_back({"<Esc>", 1});
    keys.push_back({"<Tab>", 4});
    keys.push_back({"<Bksp>", 3});
    keys.push_back({"<Up>", 4});
    keys.push_back({"<Down>", 4});
    keys.push_back({"<Left>", 1});
    keys.push_back({"<Right>", 1});
    // Now and then a file name as a whole, so that runs from the main menu reach the chart, or
    // the reader's refusal, too.
    keys.push_back({"sales<Enter>dat<Enter>", 1});
    keys.push_back({"bad<Enter>dat<Enter>", 1});
    return keys;
}

uint32_t soakSeed() {
    const char* text = std::getenv("KALVO_SOAK_SEED");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : DEFAULT_SEED;
}

// The random part of every run, drawn once from the seed.
std::vector<std::string> randomKeys(uint32_t seed) {
    const std::vector<WeightedKey> table = keyTable();
    std::vector<int> weights;
    for (const WeightedKey& key : table) weights.push_back(key.weight);
    std::mt19937 generator(seed);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::vector<std::string> keys;
    for (size_t i = 0; i < TOTAL_KEYS; ++i) keys.push_back(table[pick(generator)].script);
    return keys;
}

const char* const EXAMPLES[] = {"sales", "grid14", "budget", "survey", "decimal", "single"};

TEST(Soak, TwentyThousandRandomKeysEndEveryRunCleanly) {
    const uint32_t seed = soakSeed();
    const std::vector<std::string> keys = randomKeys(seed);
    TempDir dir;
    for (const char* example : EXAMPLES) {
        std::string name = example;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        copyExample(dir, name + ".DAT");
    }
    writeFile(dir, "BAD.DAT", "A\nB  C\nD\nE  -1\n\nF\nB\n>0-1/1\nG\n");

    size_t position = 0;
    int runs = 0, chartRuns = 0;
    int endings[56] = {};
    while (position < TOTAL_KEYS) {
        // Every other run starts on the chart screen of an example; the others at the main menu.
        const bool fromChart = runs % 2 == 0;
        std::string script;
        if (fromChart) {
            script = std::string("<Enter><Enter>") + EXAMPLES[chartRuns % 6] + "<Enter>dat<Enter>";
            ++chartRuns;
        }
        const size_t end = std::min(position + RUN_KEYS, TOTAL_KEYS);
        for (size_t i = position; i < end; ++i) {
            if (i > position && i % MARK_EVERY == 0) script += "<shot m" + std::to_string(i) + ">";
            script += keys[i];
        }
        // Each run starts at the main menu with every printer taking its bytes and dropping them.
        writeSetupFile(dir, 0, 0);
        for (size_t i = position + 1; i < end; ++i)
            if (i % MARK_EVERY == 0)
                std::remove(dir.file("m" + std::to_string(i) + ".txt").c_str());
        std::ofstream(dir.file("run.keys")) << script;
        RunResult run = runKalvo(dir, {"--headless", "--lpt1", "none", "--lpt2", "none", "--lpt3",
                                       "none", "--keys-file", dir.file("run.keys")});
        ++runs;
        ASSERT_TRUE(run.status == 0 || run.status == 3 || run.status == 55)
            << "seed " << seed << ", run " << runs << " ended with " << run.status << " (signal "
            << run.signal << ")\nkeys: " << script << "\n"
            << run.stderrText.substr(0, 2000);
        ++endings[run.status];
        if (run.status == 3) {
            position = end;
            continue;
        }
        // Ended by the program: on from the last mark it reached, and at least one key on, as
        // every run ends on a key of its random part.
        size_t reached = position + 1;
        for (size_t i = position + 1; i < end; ++i)
            if (i % MARK_EVERY == 0 && fileExists(dir.file("m" + std::to_string(i) + ".txt")))
                reached = i;
        position = reached;
    }
    std::printf("seed %u: %zu random keys in %d runs, %d ended by the program (status 0), %d by "
                "the reader (55), %d by the end of their keys (3)\n",
                seed, TOTAL_KEYS, runs, endings[0], endings[55], endings[3]);
}

// A typist who hands over one key each time the chart screen waits (so that its flushes of
// type-ahead lose nothing).
std::deque<int16_t> typed;

void typistWait() {
    if (typed.empty()) pcExit(PC_EXIT_SCRIPT_DONE);
    pcPushKey(static_cast<uint8_t>(typed.front()));
    typed.pop_front();
}
PcOpenResult typistOpen(const PcSwitch*, size_t, std::string&) {
    return PcOpenResult::OPENED;
}
void typistNothing() {}
const PcFrontend TYPIST = {
    .name = "typist", .open = typistOpen, .waitInput = typistWait, .close = typistNothing};

void type(const std::string& keys) {
    for (char c : keys) typed.push_back(static_cast<uint8_t>(c));
}

// Heap bytes in use, exactly: from the sanitizer's allocator when it has taken malloc's place.
size_t heapInUse() {
#ifdef KALVO_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

#ifndef KALVO_SOAK_ASAN
// The process's peak resident set, in KiB.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
#endif

// Redraws through the chart screen's own commands: a rotation both ways, then a perspective.
void redraw(int i) {
    if (i % 2 == 0) {
        type("3" + std::to_string(i * 7 % 91) + "\r" + std::to_string(i * 13 % 91) + "\r");
        ASSERT_EQ(rotateChart(), 1);
    } else {
        type(std::to_string(i % 10));
        ASSERT_EQ(changePerspective(), 1);
    }
    ASSERT_TRUE(typed.empty());
}

TEST(Soak, FiveHundredRedrawsDoNotGrowTheMemory) {
    resetProgram();
    pcSetFrontend(&TYPIST);
    std::string name = std::string(KALVO_SOURCE_DIR) + "/examples/GRID14.DAT";
    ASSERT_EQ(readDataFile(name.data()), 0);
    buildFirstChart();
    projectVertexList();
    setVideoMode(16);
    drawVertexList();

    for (int i = 0; i < 100; ++i) ASSERT_NO_FATAL_FAILURE(redraw(i));
#ifndef KALVO_SOAK_ASAN
    // The peak is read before the heap is counted: reading it opens a stream, and the C library
    // keeps a closed stream's memory for the next one.
    const long peakAfter100 = peakResidentKiB();
    ASSERT_GT(peakAfter100, 0);
#endif
    const size_t heapAfter100 = heapInUse();
    for (int i = 100; i < 500; ++i) ASSERT_NO_FATAL_FAILURE(redraw(i));
    EXPECT_EQ(heapInUse(), heapAfter100);
#ifndef KALVO_SOAK_ASAN
    // Under the sanitizer freed blocks are held back for a while, so its peak says nothing here.
    EXPECT_LE(peakResidentKiB() - peakAfter100, 64);
#endif
}

} // namespace
