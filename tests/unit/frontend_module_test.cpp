// A front-end module's side of its boundary with the binary: its entry, called here in the test's
// own process, takes the binary's table of the machine's calls and gives its front-end, and
// gives none for a table of another version or size, while it always tells its own version.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "frontends/frontend_module.h"
#include "pc/module_abi.h"
#include "support/fixture.h"

namespace {

class FrontendModuleEntryTest : public ProgramTest {};

// The entry of a module file, opened for the rest of the test's process.
KalvoFrontendEntry entryOf(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<KalvoFrontendEntry>(dlsym(handle, KALVO_FRONTEND_ENTRY));
}

TEST_F(FrontendModuleEntryTest, EntryTakesOnlyATableOfItsOwnVersionAndSize) {
    KalvoFrontendEntry entry = entryOf(KALVO_TERMINAL_MODULE);
    KalvoFrontendEntry otherEntry = entryOf(KALVO_OTHER_VERSION_MODULE);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(otherEntry, nullptr);
    const PcMachineCalls& binary = machineCallsForModules();
    EXPECT_EQ(binary.version, uint32_t(KALVO_MODULE_VERSION));
    EXPECT_EQ(binary.size, sizeof(PcMachineCalls));

    PcMachineCalls newer = binary;
    newer.version++;
    PcMachineCalls larger = binary;
    larger.size += sizeof(void*);
    struct Case {
        const char* what;
        KalvoFrontendEntry entry;
        const PcMachineCalls* calls;
        uint32_t moduleVersion;
    };
    const Case refused[] = {
        {"a table of a newer version", entry, &newer, KALVO_MODULE_VERSION},
        {"a table of another size", entry, &larger, KALVO_MODULE_VERSION},
        {"no table", entry, nullptr, KALVO_MODULE_VERSION},
        {"a module of another version", otherEntry, &binary, KALVO_OTHER_MODULE_VERSION},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        uint32_t moduleVersion = 0;
        EXPECT_EQ(c.entry(c.calls, &moduleVersion), nullptr);
        EXPECT_EQ(moduleVersion, c.moduleVersion);
    }

    uint32_t moduleVersion = 0;
    const PcFrontend* frontend = entry(&binary, &moduleVersion);
    EXPECT_EQ(moduleVersion, uint32_t(KALVO_MODULE_VERSION));
    ASSERT_NE(frontend, nullptr);
    ASSERT_NE(frontend->name, nullptr);
    EXPECT_STREQ(frontend->name, "terminal");
    EXPECT_NE(frontend->open, nullptr);
    EXPECT_NE(frontend->waitInput, nullptr);
    // The module's own switches are read by its own code: a bad one is refused before the host
    // (the terminal, absent here) is touched.
    PcSwitch bad = {"--graphics", "bogus"};
    std::string error;
    EXPECT_EQ(frontend->open(&bad, 1, error), PcOpenResult::BAD_SWITCH);
    EXPECT_NE(error.find("invalid graphics 'bogus'"), std::string::npos) << error;
}

} // namespace
