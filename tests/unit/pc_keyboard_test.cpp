// The key queue: extended keys as two bytes, a full queue dropping keys whole, the input status
// that never waits, and a read on an empty queue handing over to the front-end.
#include <gtest/gtest.h>

#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override { pcReset(); }
};

TEST_F(KeyboardTest, KeysComeOutInOrderWithExtendedKeysAsTwoBytes) {
    EXPECT_TRUE(pcPushKey('a'));
    EXPECT_TRUE(pcPushExtendedKey(SCAN_UP));
    EXPECT_TRUE(pcPushKey(13));
    EXPECT_EQ(pcKeysQueued(), 4u);
    EXPECT_EQ(dosReadKey(), 'a');
    EXPECT_EQ(dosReadKey(), 0);
    EXPECT_EQ(dosReadKeyChecked(), SCAN_UP);
    EXPECT_EQ(dosReadKey(), 13);
    EXPECT_FALSE(dosKeyReady());
}

TEST_F(KeyboardTest, AFullQueueDropsKeysWhole) {
    // Go round the ring once first, so that the full queue wraps.
    for (int i = 0; i < 40; ++i) pcPushKey('x');
    for (int i = 0; i < 40; ++i) dosReadKey();
    for (size_t i = 0; i + 1 < PC_KEY_QUEUE_SIZE; ++i)
        ASSERT_TRUE(pcPushKey(static_cast<uint8_t>(i)));
    EXPECT_FALSE(pcPushExtendedKey(SCAN_F1));
    EXPECT_EQ(pcKeysQueued(), PC_KEY_QUEUE_SIZE - 1);
    EXPECT_TRUE(pcPushKey('!'));
    EXPECT_FALSE(pcPushKey('?'));
    for (size_t i = 0; i + 1 < PC_KEY_QUEUE_SIZE; ++i) ASSERT_EQ(dosReadKey(), i);
    EXPECT_EQ(dosReadKey(), '!');
    EXPECT_EQ(pcKeysQueued(), 0u);
}

int waits = 0;
void typeOneKey() {
    ++waits;
    pcPushKey('k');
}
const PcFrontend typist = {.name = "typist", .waitInput = typeOneKey};

TEST_F(KeyboardTest, KeyReadyNeverWaitsAndAnEmptyReadAsksTheFrontend) {
    waits = 0;
    pcSetFrontend(&typist);
    EXPECT_FALSE(dosKeyReady());
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(dosReadKey(), 'k');
    EXPECT_EQ(waits, 1);
}

TEST_F(KeyboardTest, AnEmptyReadWithNobodyToTypeEndsWithTheScriptStatus) {
    EXPECT_EXIT(dosReadKey(), testing::ExitedWithCode(PC_EXIT_SCRIPT_DONE), "");
    const PcFrontend silent = {.name = "silent", .waitInput = [] {}};
    pcSetFrontend(&silent);
    EXPECT_EXIT(dosReadKey(), testing::ExitedWithCode(PC_EXIT_SCRIPT_DONE), "");
}

} // namespace
