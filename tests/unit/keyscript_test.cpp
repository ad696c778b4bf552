// The key script language of the headless front-end: what each piece of a script types, and the
// scripts that are refused before the program runs.
#include <gtest/gtest.h>

#include "frontends/headless/keyscript.h"
#include "pc/keyboard.h"

namespace {

// A step written compactly: 'k' a key byte, 'x' an extended key's scan code, 's' a shot.
struct Expected {
    char kind;
    int code;
    const char* shotName = "";
};

void expectSteps(const std::string& script, const std::vector<Expected>& expected) {
    KeyScript steps;
    std::string error;
    ASSERT_TRUE(parseKeyScript(script, steps, error)) << script << ": " << error;
    ASSERT_EQ(steps.size(), expected.size()) << script;
    for (size_t i = 0; i < steps.size(); i++) {
        ScriptStep::Kind kind = expected[i].kind == 'k'   ? ScriptStep::KEY
                                : expected[i].kind == 'x' ? ScriptStep::EXTENDED_KEY
                                                          : ScriptStep::SHOT;
        EXPECT_EQ(steps[i].kind, kind) << script << " step " << i;
        if (kind == ScriptStep::SHOT)
            EXPECT_EQ(steps[i].shotName, expected[i].shotName) << script << " step " << i;
        else
            EXPECT_EQ(steps[i].code, expected[i].code) << script << " step " << i;
    }
}

TEST(KeyScript, PlainCharactersAreTypedByteForByte) {
    expectSteps("", {});
    expectSteps("aZ5 .", {{'k', 'a'}, {'k', 'Z'}, {'k', '5'}, {'k', ' '}, {'k', '.'}});
    expectSteps("a>b\n", {{'k', 'a'}, {'k', '>'}, {'k', 'b'}, {'k', '\n'}});
    expectSteps("\xe9", {{'k', 0xE9}});
}

TEST(KeyScript, NamedKeysGiveThePcCodes) {
    struct Case {
        const char* script;
        Expected step;
    };
    const Case cases[] = {
        {"<Enter>", {'k', 13}},  {"<Esc>", {'k', 27}},     {"<Tab>", {'k', 9}},
        {"<Bksp>", {'k', 8}},    {"<Up>", {'x', 0x48}},    {"<Down>", {'x', 0x50}},
        {"<Left>", {'x', 0x4B}}, {"<Right>", {'x', 0x4D}}, {"<Home>", {'x', 0x47}},
        {"<End>", {'x', 0x4F}},  {"<PgUp>", {'x', 0x49}},  {"<PgDn>", {'x', 0x51}},
        {"<Ins>", {'x', 0x52}},  {"<Del>", {'x', 0x53}},   {"<F1>", {'x', 0x3B}},
        {"<F2>", {'x', 0x3C}},   {"<F5>", {'x', 0x3F}},    {"<F9>", {'x', 0x43}},
        {"<F10>", {'x', 0x44}},
    };
    for (const Case& c : cases) expectSteps(c.script, {c.step});
}

TEST(KeyScript, MixedScriptKeepsItsOrder) {
    expectSteps("1<<<Enter><<x<Down>",
                {{'k', '1'}, {'k', '<'}, {'k', 13}, {'k', '<'}, {'k', 'x'}, {'x', SCAN_DOWN}});
    expectSteps("<shot menu>r<shot after-r><shot again>",
                {{'s', 0, "menu"}, {'k', 'r'}, {'s', 0, "after-r"}, {'s', 0, "again"}});
}

TEST(KeyScript, MalformedScriptsAreRefused) {
    const char* refused[] = {
        "<",       "abc<Enter",  "<Enter",    "<>",      "<enter>",     "<ESC>",
        "<F0>",    "<F11>",      "<F01>",     "<Space>", "< Enter>",    "<shot>",
        "<shot >", "<shot a b>", "ok<shot x", "<<<",     "<Up><Bogus>",
    };
    for (const char* script : refused) {
        KeyScript steps;
        std::string error;
        EXPECT_FALSE(parseKeyScript(script, steps, error)) << script;
        EXPECT_FALSE(error.empty()) << script;
        EXPECT_EQ(error.find('\n'), std::string::npos) << script;
    }
}

} // namespace

namespace {

// A long script keeps its steps in order and costs two bytes a key, so that a script of
// millions of keys fits in a few megabytes; a shot's name is kept once, in order with the keys.
TEST(KeyScript, LongScriptIsStoredCompactly) {
    std::string script;
    for (int i = 0; i < 100000; i++)
        script += i % 1000 == 0 ? "<shot s" + std::to_string(i) + ">" : "a<Up>";
    KeyScript steps;
    std::string error;
    ASSERT_TRUE(parseKeyScript(script, steps, error)) << error;
    ASSERT_EQ(steps.size(), 100u * 1 + 99900u * 2);
    EXPECT_LE(steps.stepBytes(), steps.size() * 2);
    EXPECT_EQ(steps[0].kind, ScriptStep::SHOT);
    EXPECT_EQ(steps[0].shotName, "s0");
    EXPECT_EQ(steps[2].code, SCAN_UP);
    size_t last = steps.size() - 1;
    EXPECT_EQ(steps[last].kind, ScriptStep::EXTENDED_KEY);
    // The shot of i = 99000 comes after 99 shots and 98901 pairs of keys.
    size_t shotAt = 99 + 98901 * 2;
    EXPECT_EQ(steps[shotAt].kind, ScriptStep::SHOT);
    EXPECT_EQ(steps[shotAt].shotName, "s99000");
}

} // namespace
