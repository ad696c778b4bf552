// The front-end table and the machine's switches: which front-end a command line chooses and the
// one line that refuses a bad one, before anything is built; the switches as --help, the manual
// page and the README name them; and the run's title, which the program gives through the machine
// to a front-end that has a place for it.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batchjob.h"
#include "frontends/frontend.h"
#include "frontends/headless/headless.h"
#include "frontends/terminal/terminal.h"
#include "pc/machine.h"
#include "shell/mainmenu.h"
#include "support/run.h"

namespace {

// Parses a command line as main() does; returns the error ("" when accepted).
std::string parse(const std::vector<std::string>& args, MachineSwitches& switches) {
    // Slot 0 holds the program's name as in a real argv, so the first switch stands at index 1 and
    // the count passed on is one more than the number of arguments.
    std::vector<std::string> words = {"kalvo"};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers are taken only once words is complete, because a later insertion could move the
    // strings and leave them dangling. They point into words, so they are good only until this
    // function returns.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // A C argument list ends with a null pointer that argc does not count, hence words.size()
    // below and not argv.size().
    argv.push_back(nullptr);
    std::string error;
    bool accepted =
        parseMachineSwitches(static_cast<int>(words.size()), argv.data(), switches, error);
    // The result and the message have to agree: accepted with no message, or refused with one.
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(accepted, error.empty()) << error;
    return error;
}

// The front-end's own switches as its open is handed them.
std::vector<PcSwitch> ownSwitches(const MachineSwitches& switches) {
    std::vector<PcSwitch> own;
    for (const FrontendSwitch& one : switches.frontendSwitches)
        own.push_back({one.name, one.value.c_str()});
    return own;
}

// Parses a command line and, when the machine takes it, has the chosen front-end read its own
// switches as its open does; returns the first refusal ("" when both accept).
std::string refusal(const std::vector<std::string>& args) {
    MachineSwitches switches;
    std::string error = parse(args, switches);
    if (!error.empty() || switches.frontend == nullptr) return error;
    std::vector<PcSwitch> own = ownSwitches(switches);
    std::string name = switches.frontend->name;
    TerminalGraphics graphics;
    BatchJob job;
    std::string printDirectory;
    bool accepted = true;
    if (name == "terminal")
        accepted = terminalReadSwitches(own.data(), own.size(), graphics, error);
    else if (name == "headless")
        accepted = headlessReadSwitches(own.data(), own.size(), error);
    else if (name == "batch")
        accepted = batchReadSwitches(own.data(), own.size(), job, printDirectory, error);
    EXPECT_EQ(accepted, error.empty()) << error;
    return error;
}

// Joins the arguments with single spaces to label a failing row: {"--start-mode", "4"} becomes
// "--start-mode 4". An empty argument shows only as a trailing space.
std::string describe(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text.empty() ? "(no switches)" : text;
}

TEST(SwitchTableTest, CommandLinesChooseTheirFrontend) {
    struct Case {
        std::vector<std::string> args;
        const char* frontend; // nullptr: none named, the environment chooses
        bool batchRun;
    };
    const Case cases[] = {
        {{}, nullptr, false},
        {{"--window"}, "window", false},
        {{"--terminal"}, "terminal", false},
        {{"--graphics=blocks", "--terminal"}, "terminal", false},
        {{"--headless", "--keys=<Esc>"}, "headless", false},
        {{"--headless", "--headless"}, "headless", false},
        {{"--start-mode", "7", "--lpt2", "none"}, nullptr, false},
        {{"--render", "S.DAT", "--png=x.png", "--view", "1,2,3", "--version"}, "batch", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.args));
        MachineSwitches switches;
        ASSERT_EQ(parse(c.args, switches), "");
        if (c.frontend == nullptr) {
            EXPECT_EQ(switches.frontend, nullptr);
        } else {
            ASSERT_NE(switches.frontend, nullptr);
            EXPECT_STREQ(switches.frontend->name, c.frontend);
            EXPECT_EQ(switches.frontend, findFrontend(c.frontend));
            // The window and the terminal are modules, loaded only when opened.
            const PcFrontend* builtIn = switches.frontend->frontend;
            if (builtIn != nullptr)
                EXPECT_STREQ(builtIn->name, c.frontend);
            else
                EXPECT_EQ(std::string(switches.frontend->moduleFile),
                          std::string("kalvo-") + c.frontend + ".so");
        }
        EXPECT_EQ(switches.batchRun, c.batchRun);
    }
    // What the switches set reaches its place.
    MachineSwitches batch;
    ASSERT_EQ(
        parse({"--render", "S.DAT", "--png", "x.png", "--view", "1,2,3", "--view=90,0,9"}, batch),
        "");
    std::vector<PcSwitch> batchSwitches = ownSwitches(batch);
    BatchJob job;
    std::string printDirectory = "left over";
    std::string error;
    ASSERT_TRUE(
        batchReadSwitches(batchSwitches.data(), batchSwitches.size(), job, printDirectory, error))
        << error;
    EXPECT_EQ(job.dataFile, "S.DAT");
    EXPECT_EQ(batchOutputPath(job, "--png"), "x.png");
    EXPECT_EQ(batchOutputPath(job, "--svg"), "");
    ASSERT_EQ(job.views.size(), 2u);
    EXPECT_EQ(job.views[1].horizontal, 90);
    EXPECT_EQ(job.views[1].perspective, 9);
    EXPECT_FALSE(job.print);
    EXPECT_EQ(printDirectory, "");
    // A front-end's own switches go to it as given, in order, for its open to read.
    for (auto [name, kind] : {std::pair{"auto", TerminalGraphics::AUTO},
                              {"sixel", TerminalGraphics::SIXEL},
                              {"kitty", TerminalGraphics::KITTY},
                              {"blocks", TerminalGraphics::BLOCKS}}) {
        MachineSwitches terminal;
        ASSERT_EQ(parse({"--terminal", "--graphics", "blocks", std::string("--graphics=") + name},
                        terminal),
                  "");
        ASSERT_EQ(terminal.frontendSwitches.size(), 2u);
        EXPECT_STREQ(terminal.frontendSwitches[1].name, "--graphics");
        EXPECT_EQ(terminal.frontendSwitches[1].value, name);
        // The last one given counts.
        const PcSwitch given[] = {{"--graphics", "blocks"}, {"--graphics", name}};
        TerminalGraphics graphics = TerminalGraphics::AUTO;
        std::string error;
        ASSERT_TRUE(terminalReadSwitches(given, 2, graphics, error));
        EXPECT_EQ(graphics, kind) << name;
    }
    MachineSwitches headless;
    ASSERT_EQ(parse({"--final-shot", "end", "--headless", "--keys", "ab<Enter>", "--start-mode=7"},
                    headless),
              "");
    ASSERT_EQ(headless.frontendSwitches.size(), 2u);
    EXPECT_STREQ(headless.frontendSwitches[0].name, "--final-shot");
    EXPECT_EQ(headless.frontendSwitches[0].value, "end");
    EXPECT_STREQ(headless.frontendSwitches[1].name, "--keys");
    EXPECT_EQ(headless.frontendSwitches[1].value, "ab<Enter>");
    EXPECT_EQ(headless.start.videoMode, 7);
    EXPECT_EQ(refusal({"--headless", "--keys", "<Esc>", "--final-shot", "end"}), "");
    MachineSwitches machine;
    ASSERT_EQ(parse({"--start-mode", "16", "--start-page=1", "--lpt3", "none"}, machine), "");
    EXPECT_EQ(machine.start.videoMode, 16);
    EXPECT_EQ(machine.start.displayedPage, 1);
    EXPECT_EQ(machine.printers[0], nullptr);
    EXPECT_NE(machine.printers[2], nullptr);
}

TEST(SwitchTableTest, BadCommandLinesAreRefusedWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        // Only a batch run takes further data files.
        {{"--headless", "--keys", "<Esc>", "stray"}, "unexpected argument 'stray'"},
        {{"--check", "A.DAT", "B.DAT"}, "unexpected argument 'B.DAT'"},
        {{"--render", "S.DAT", "", "--png", "x.png"}, "option '--render' needs a name"},
        {{"--render", "--png", "x.png"}, "option '--render' needs a data file"},
        {{"--render", "--png", "x.png", "--render", "S.DAT"}, "option '--render' given twice"},
        {{"--bogus=1"}, "option '--bogus' takes no value"},
        {{"--headless=yes"}, "option '--headless' takes no value"},
        {{"--help=me"}, "option '--help' takes no value"},
        {{"--headless", "--window"}, "option '--window' chooses a second front-end"},
        {{"--terminal", "--headless"}, "option '--headless' chooses a second front-end"},
        {{"--start-mode"}, "option '--start-mode' needs a value"},
        {{"--render", "S.DAT", "--png"}, "option '--png' needs a value"},
        {{"--start-mode", "4"}, "invalid start mode '4' (2, 3, 7, 15 or 16)"},
        {{"--start-mode", "0003"}, "invalid start mode '0003' (2, 3, 7, 15 or 16)"},
        {{"--start-page", "8"}, "invalid start page '8' (0 to 7)"},
        {{"--start-mode", "16", "--start-page", "2"},
         "start page 2 does not exist in mode 16 (pages 0 and 1)"},
        // A front-end's own switches need it, the first of them in the table's order named.
        {{"--keys", "<Esc>"}, "option '--keys' needs '--headless'"},
        {{"--final-shot", "end", "--keys-file", "k"}, "option '--keys-file' needs '--headless'"},
        {{"--final-shot", "end"}, "option '--final-shot' needs '--headless'"},
        {{"--headless", "--final-shot="}, "option '--final-shot' needs a name"},
        {{"--graphics", "sixel"}, "option '--graphics' needs '--terminal'"},
        {{"--headless", "--graphics=kitty"}, "option '--graphics' needs '--terminal'"},
        {{"--terminal", "--graphics"}, "option '--graphics' needs a value"},
        {{"--terminal", "--graphics", "ascii"},
         "invalid graphics 'ascii' (auto, sixel, kitty or blocks)"},
        {{"--terminal", "--graphics", ""}, "invalid graphics '' (auto, sixel, kitty or blocks)"},
        {{"--headless", "--keys", "a", "--keys-file", "b"},
         "options '--keys' and '--keys-file' cannot both be given"},
        {{"--keys", "a", "--keys-file", "b"}, "option '--keys' needs '--headless'"},
        {{"--headless", "--keys", "ab<Nope>"}, "key script: unknown key <Nope> at character 3"},
        // The batch switches: the first given named, and nothing of the other front-ends.
        {{"--png", "x.png"}, "option '--png' needs '--render'"},
        {{"--view", "1,2,3", "--png", "x.png"}, "option '--view' needs '--render'"},
        {{"--render", "S.DAT"},
         "option '--render' needs '--png FILE', '--svg FILE', '--pdf FILE' or '--animate FILE'"},
        {{"--render", "S.DAT", "--png", "x.png", "--headless"},
         "option '--headless' cannot be used with '--render'"},
        {{"--lpt1", "none", "--start-mode", "7", "--render", "S.DAT", "--png", "x.png"},
         "option '--lpt1' cannot be used with '--render'"},
        {{"--render", "S.DAT", "--png", "x.png", "--graphics", "blocks"},
         "option '--graphics' cannot be used with '--render'"},
        {{"--render", "S.DAT", "--render", "T.DAT", "--png", "x.png"},
         "option '--render' given twice"},
        {{"--render", "", "--png", "x.png"}, "option '--render' needs a name"},
        {{"--render", "S.DAT", "--png", "x.png", "--view", "91,0,0"},
         "invalid view '91,0,0' (H,V,P: angles 0 to 90, perspective number 0 to 9)"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.args), c.error) << describe(c.args);
}

// Whether text names the switch as a whole word, followed by its value name when it takes one
// ("--keys SCRIPT", "--keys=SCRIPT", never "--keys-file").
bool namesSwitch(const std::string& text, const SwitchName& option) {
    std::string expected = option.name;
    for (size_t at = text.find(expected); at != std::string::npos;
         at = text.find(expected, at + 1)) {
        size_t end = at + expected.size();
        if (option.valueName != nullptr) {
            if (end >= text.size() || (text[end] != ' ' && text[end] != '=')) continue;
            if (text.compare(end + 1, std::string(option.valueName).size(), option.valueName) != 0)
                continue;
            end += 1 + std::string(option.valueName).size();
        }
        if (end == text.size()) return true;
        char next = text[end];
        if (!std::isalnum(static_cast<unsigned char>(next)) && next != '-' && next != '.')
            return true;
    }
    return false;
}

// The switches a text names: every "--word" in it.
std::vector<std::string> switchesNamed(const std::string& text) {
    std::vector<std::string> names;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 1)) {
        if (at + 2 >= text.size() || !std::islower(static_cast<unsigned char>(text[at + 2])))
            continue;
        size_t end = at + 2;
        while (end < text.size() &&
               (std::islower(static_cast<unsigned char>(text[end])) ||
                std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            end++;
        names.push_back(text.substr(at, end - at));
        at = end;
    }
    return names;
}

// The manual page's OPTIONS as plain text: the lines up to the next section, without the font
// changes, quotes and escapes of the page's markup.
std::string manualOptions(const std::string& page) {
    size_t begin = page.find("\n.SH OPTIONS\n");
    EXPECT_NE(begin, std::string::npos);
    size_t end = page.find("\n.SH ", begin + 1);
    std::string text;
    std::istringstream lines(page.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);) {
        std::string plain;
        for (size_t i = 0; i < line.size(); i++) {
            if (line.compare(i, 2, "\\-") == 0) {
                plain += '-';
                i++;
            } else if (line.compare(i, 2, "\\f") == 0) {
                i += 2;
            } else if (line[i] != '"') {
                plain += line[i];
            }
        }
        // A macro's name is no text: ".BI --keys  SCRIPT" names "--keys SCRIPT".
        if (plain.rfind('.', 0) == 0) plain = plain.substr(std::min(plain.find(' '), plain.size()));
        std::string spaced;
        for (char ch : plain)
            if (ch != ' ' || (!spaced.empty() && spaced.back() != ' ')) spaced += ch;
        text += spaced + "\n";
    }
    return text;
}

// The README's table of switches: the first cell of each row, with the table's escapes undone.
std::string readmeSwitchCells(const std::string& readme) {
    size_t begin = readme.find("| switch | what it does |");
    EXPECT_NE(begin, std::string::npos);
    size_t end = readme.find("\n\n", begin);
    std::string cells;
    std::istringstream rows(readme.substr(begin, end - begin));
    for (std::string row; std::getline(rows, row);) {
        size_t close = row.find(" | ");
        std::string cell = row.substr(0, close);
        for (size_t at = cell.find("\\|"); at != std::string::npos; at = cell.find("\\|", at))
            cell.erase(at, 1);
        cells += cell + "\n";
    }
    return cells;
}

TEST(SwitchDocsTest, HelpManualAndReadmeNameEverySwitchWithItsValue) {
    const std::string help = machineUsage();
    const std::string manual =
        manualOptions(readFile(std::string(KALVO_SOURCE_DIR) + "/share/man/kalvo.1"));
    const std::string readme =
        readmeSwitchCells(readFile(std::string(KALVO_SOURCE_DIR) + "/README.md"));
    const std::vector<SwitchName> options = machineSwitchNames();
    const std::pair<const char*, const std::string*> texts[] = {
        {"--help", &help}, {"the manual's OPTIONS", &manual}, {"the README's table", &readme}};
    for (const auto& [where, text] : texts) {
        for (const SwitchName& option : options)
            EXPECT_TRUE(namesSwitch(*text, option))
                << where << " does not name " << option.name << " "
                << (option.valueName != nullptr ? option.valueName : "");
        // Nor does any of them name a switch the program does not take.
        for (const std::string& named : switchesNamed(*text)) {
            bool known = false;
            for (const SwitchName& option : options) known = known || named == option.name;
            EXPECT_TRUE(known) << where << " names " << named << ", which is no switch";
        }
    }
}

// A front-end with a title bar of its own: every title it is given.
std::vector<std::string> titles;
void recordTitle(const char* title) {
    // Stores a copy of the text, so the list stays valid whatever becomes of the caller's buffer.
    titles.push_back(title);
}
const PcFrontend titled = {.name = "titled", .setTitle = recordTitle};

TEST(TitleTest, TheDataFileReadNamesTheRunThroughTheMachine) {
    // The reset comes before the front-end is set, because setting one hands it any title left by
    // an earlier test, which would add an entry to the list.
    pcReset();
    titles.clear();
    pcSetFrontend(&titled);
    mainMenuStartValues();
    setCurrentFileName("sales.dat");
    // The list has no empty entry, so setting a front-end while there is no title gives it none.
    // The file name appears in capitals although it was set in lower case.
    EXPECT_EQ(titles, (std::vector<std::string>{"KALVO", "KALVO - SALES.DAT"}));
    EXPECT_EQ(pcTitle(), "KALVO - SALES.DAT");

    // A front-end set later is given the title the run already has; one without a title bar
    // is passed over.
    const PcFrontend untitled = {.name = "untitled"};
    pcSetFrontend(&untitled);
    setCurrentFileName("budget.dat");
    // Cleared after the file name changes, so the one title expected below can come only from
    // setting the front-end again.
    titles.clear();
    pcSetFrontend(&titled);
    EXPECT_EQ(titles, (std::vector<std::string>{"KALVO - BUDGET.DAT"}));

    // The machine's reset forgets the title.
    pcReset();
    EXPECT_EQ(pcTitle(), "");
    // Called again after the reset so that the budget.dat set above does not carry over into later
    // tests.
    mainMenuStartValues();
}

} // namespace
