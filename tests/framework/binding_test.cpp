// Binding of a plug-in to the shell: tag copy, service order, tagged memory, banner texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/trace.h"
#include "framework/binding.h"
#include "tests/support/fake_shell.h"

namespace {

// Trace sink handed to SetTraceSink: the context pointer is the fixture's vector, and each traced
// message is appended whole, so a test can compare the exact list of messages.
void CollectTrace(const char* message, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(message);
}

// Each test starts unbound with the global binding reset, no memory hooks and traces going to
// `traces`. TearDown detaches the sink so no later trace is written into a vector that is gone
// with the fixture.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Binding() is shared global state, so a tag or shell pointer left by an earlier test
        // would otherwise leak into this one.
        Binding() = BindingState{};
        SetMemoryHooks(nullptr); // a test that ended bound leaves the seam installed
        SetTraceSink(CollectTrace, &traces);
    }
    void TearDown() override { SetTraceSink(nullptr, nullptr); }

    // The fake shell's journal records every service call, which is what the order checks below
    // compare against.
    fake::FakeShell shell;
    std::vector<std::string> traces;
};

// The stored tag keeps at most seven characters with a terminator at index 7: "EIGHTCHR" is stored
// as "EIGHTCH". A null tag is stored as an empty string.
TEST_F(BindingTest, ModuleTagIsCutToSevenCharacters) {
    struct Case {
        const char* tag;
        const char* stored;
    } const cases[] = {
        {"MAIN", "MAIN"},
        {"SEVENCH", "SEVENCH"},
        {"EIGHTCHR", "EIGHTCH"},
        {"A_VERY_LONG_TAG", "A_VERY_"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fake::Text(c.tag));
        // Filling the field with 'x' first shows that the terminator at index 7 was written by
        // BindShell rather than left over from zeroed state.
        std::memset(Binding().ModuleTag, 'x', sizeof Binding().ModuleTag);
        BindShell(c.tag, &shell);
        EXPECT_STREQ(Binding().ModuleTag, c.stored);
        EXPECT_EQ(Binding().ModuleTag[7], '\0');
        // Unbinding with the stored tag works whenever the tag is not empty.
        EXPECT_EQ(UnbindShell(Binding().ModuleTag), *c.stored != '\0' ? 1 : 0);
        // UnbindShell returned 0 for an empty tag and released nothing, so the tag is renamed to
        // "Z" to let the services be given back. The next case then binds from a clean shell and
        // the final contract check stays clean.
        if (*c.stored == '\0') {
            // An empty tag can never be unbound: give the services back by hand for the check.
            Binding().ModuleTag[0] = 'Z';
            Binding().ModuleTag[1] = '\0';
            EXPECT_EQ(UnbindShell("Z"), 1);
        }
    }
    // ContractProblems judges the whole sequence of binds and unbinds; Dump prints the journal
    // when it fails.
    EXPECT_TRUE(shell.ContractProblems().empty()) << shell.journal.Dump();
}

// Binding acquires six services in a fixed order, reads the three app values in order and
// allocates the two banner texts under the tag. Unbinding must release them in exactly the reverse
// order.
TEST_F(BindingTest, ServicesAreReleasedInExactReverseOrder) {
    BindShell("MAIN", &shell);
    EXPECT_EQ(shell.journal.WithPrefix("Shell."),
              (std::vector<std::string>{"Shell.AcquireService(DBG)", "Shell.AcquireService(MEM)",
                                        "Shell.AcquireService(APP)", "Shell.AcquireService(DLL)",
                                        "Shell.AcquireService(FMG)", "Shell.AcquireService(RND)"}));
    EXPECT_TRUE(
        shell.journal.InOrder({"APP.GetAppValueA()", "APP.GetAppValueB()", "APP.GetAppRecord()"}));
    EXPECT_EQ(Binding().appValueA, shell.app.valueA);
    EXPECT_EQ(Binding().appValueB, shell.app.valueB);
    EXPECT_EQ(Binding().appRecord[3], 4);
    EXPECT_EQ(shell.memory.LiveBlocks("MAIN"), 2); // the two banner texts

    shell.journal.Clear();
    // The value 42 cannot be mistaken for an ordinary success of 1, so the check shows that
    // UnbindShell passes on the last release's answer.
    shell.releaseAnswer = 42;
    EXPECT_EQ(UnbindShell("MAIN"), 42); // the result of the last release
    // MEM.ReleaseTag(MAIN) runs after APP and before MEM itself is released. It frees every block
    // under the tag, including the banner texts, while the memory service is still held, which is
    // why both banner pointers read null afterwards.
    EXPECT_EQ(shell.journal.entries,
              (std::vector<std::string>{"Shell.ReleaseService(RND)", "Shell.ReleaseService(FMG)",
                                        "Shell.ReleaseService(DLL)", "Shell.ReleaseService(APP)",
                                        "MEM.ReleaseTag(MAIN)", "Shell.ReleaseService(MEM)",
                                        "Shell.ReleaseService(DBG)"}));
    EXPECT_EQ(VersionText(), nullptr);
    EXPECT_EQ(NoticeText(), nullptr);
    // Unbinding clears the two app values but leaves the record, the tag and the shell pointer as
    // they were.
    EXPECT_EQ(Binding().appValueA, 0);
    EXPECT_EQ(Binding().appValueB, 0);
    EXPECT_EQ(Binding().appRecord[3], 4); // the record keeps its contents
    EXPECT_STREQ(Binding().ModuleTag, "MAIN");
    EXPECT_EQ(Binding().shell, &shell);
    EXPECT_TRUE(shell.ContractProblems().empty()) << shell.journal.Dump();
}

// The tag comparison is case-sensitive, and an empty given tag is a mismatch too. The message is
// "Unable to exit application shell <given> from DLL <bound>!", so with nothing bound it reads
// "DLL !".
TEST_F(BindingTest, MismatchedUnbindIsTracedAndReleasesNothing) {
    struct Case {
        const char* bound; // none: never bound
        const char* given;
        const char* message;
    } const cases[] = {
        {nullptr, "MAIN", "Unable to exit application shell MAIN from DLL !"},
        {"MAIN", "main", "Unable to exit application shell main from DLL MAIN!"},
        {"SMSN", "MAIN", "Unable to exit application shell MAIN from DLL SMSN!"},
        {"MAIN", "", "Unable to exit application shell  from DLL MAIN!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case gets its own shell and a reset binding, so a case that stays bound cannot
        // affect the next one.
        fake::FakeShell local;
        Binding() = BindingState{};
        SetMemoryHooks(nullptr); // a test that ended bound leaves the seam installed
        traces.clear();
        if (c.bound != nullptr) {
            BindShell(c.bound, &local);
        }
        local.journal.Clear();
        // A mismatch returns 0, produces exactly one trace and makes no service call at all.
        EXPECT_EQ(UnbindShell(c.given), 0);
        EXPECT_EQ(traces, std::vector<std::string>{c.message});
        EXPECT_TRUE(local.journal.entries.empty()) << local.journal.Dump();
        if (c.bound != nullptr) {
            EXPECT_NE(VersionText(), nullptr); // nothing was freed
            // The mismatched attempt left the binding intact, so unbinding with the bound tag
            // still returns 1.
            EXPECT_EQ(UnbindShell(c.bound), 1);
            EXPECT_TRUE(local.ContractProblems().empty()) << local.journal.Dump();
        }
    }
}

// "v07.05.05" is nine characters plus a terminator, which makes the ten-byte block counted in the
// LiveBytes check further down.
TEST_F(BindingTest, BannerTexts) {
    BindShell("MAIN", &shell);
    ASSERT_NE(VersionText(), nullptr);
    EXPECT_STREQ(VersionText(), "v07.05.05");
    EXPECT_EQ(std::strlen(VersionText()) + 1, 10u);
    ASSERT_NE(NoticeText(), nullptr);
    EXPECT_GT(std::strlen(NoticeText()), 0u);
    EXPECT_EQ(std::strchr(NoticeText(), '\n'), nullptr); // a single line
    EXPECT_EQ(UnbindShell("MAIN"), 1);
}

// failAt 1 with failFromThenOn refuses every allocation from the first one on. Binding still
// completes and unbinding returns 1; only the banner texts stay null.
TEST_F(BindingTest, BannerTextsStayNoneWhenMemoryRefuses) {
    shell.memory.failAt = 1;
    shell.memory.failFromThenOn = true;
    BindShell("MAIN", &shell);
    EXPECT_EQ(VersionText(), nullptr);
    EXPECT_EQ(NoticeText(), nullptr);
    EXPECT_EQ(UnbindShell("MAIN"), 1);
    EXPECT_TRUE(shell.ContractProblems().empty()) << shell.journal.Dump();
}

// MemDupString allocates the text's length plus one under the bound tag: "" takes 1 byte and "abc"
// takes 4. A null text gives null without allocating. MemFreeString frees the copy and clears the
// pointer, and it also accepts a null copy.
TEST_F(BindingTest, MemDupString) {
    BindShell("MAIN", &shell);
    struct Case {
        const char* text;
        bool copied;
        size_t bytes;
    } const cases[] = {{nullptr, false, 0}, {"", true, 1}, {"abc", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fake::Text(c.text));
        const int before = shell.memory.LiveBlocks("MAIN");
        const size_t bytesBefore = shell.memory.LiveBytes("MAIN");
        char* copy = MemDupString(c.text);
        ASSERT_EQ(copy != nullptr, c.copied);
        if (copy != nullptr) {
            EXPECT_NE(copy, c.text);
            EXPECT_STREQ(copy, c.text);
            EXPECT_EQ(shell.memory.LiveBlocks("MAIN"), before + 1);
            EXPECT_EQ(shell.memory.LiveBytes("MAIN") - bytesBefore, c.bytes);
        }
        MemFreeString(&copy);
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(shell.memory.LiveBlocks("MAIN"), before);
    }
    // Setting failAt to one past the current allocation count makes the very next allocation be
    // refused.
    shell.memory.failAt = shell.memory.allocations + 1;
    EXPECT_EQ(MemDupString("abc"), nullptr);
    EXPECT_EQ(UnbindShell("MAIN"), 1);
    EXPECT_TRUE(shell.ContractProblems().empty()) << shell.journal.Dump();
}

// While unbound, MemAlloc gives null and MemNew takes memory from the C heap, which is why the
// test frees the block with std::free. The memset shows the block is still usable after MemFree.
TEST_F(BindingTest, MemoryWhileUnbound) {
    EXPECT_EQ(MemAlloc(16), nullptr); // raw buffers have no fallback
    void* object = MemNew(16);        // objects fall back to the C heap
    ASSERT_NE(object, nullptr);
    MemFree(object); // does nothing: the block stays allocated
    std::memset(object, 0, 16);
    std::free(object);

    char* text = static_cast<char*>(std::malloc(4));
    char* const kept = text;
    MemFreeString(&text); // nothing freed, but the pointer is cleared all the same
    EXPECT_EQ(text, nullptr);
    std::free(kept);
    // MemFreeString accepts a null pointer-to-pointer.
    MemFreeString(nullptr);
}

// Withholding MEM makes that service's acquisition fail, so no hooks are installed and memory
// behaves as if unbound. With MEM held, the hooks are installed by binding and removed by
// unbinding.
TEST_F(BindingTest, TheShellsAllocatorIsInstalledOnlyWhileMemIsHeld) {
    shell.withheld.insert("MEM");
    BindShell("MAIN", &shell);
    EXPECT_EQ(MemoryHooksInstalled(), 0);
    EXPECT_EQ(MemAlloc(8), nullptr); // bound without MEM: as unbound
    void* object = MemNew(8);
    ASSERT_NE(object, nullptr);
    std::free(object);
    EXPECT_EQ(UnbindShell("MAIN"), 1);

    shell.withheld.clear();
    BindShell("MAIN", &shell);
    EXPECT_EQ(MemoryHooksInstalled(), 1);
    EXPECT_EQ(UnbindShell("MAIN"), 1);
    EXPECT_EQ(MemoryHooksInstalled(), 0);
    EXPECT_EQ(MemAlloc(8), nullptr);
    // LiveBlocks without a tag counts every tag; zero means unbinding also released the banner
    // texts.
    EXPECT_EQ(shell.memory.LiveBlocks(), 0);
}

// While bound, raw buffers and objects both go to the shell's allocator under the module tag with
// two zero arguments. The tag's byte total is 24 + 8 plus the two banner texts, each counted with
// its terminator.
TEST_F(BindingTest, MemoryWhileBoundGoesToTheShellUnderTheTag) {
    BindShell("SMSN", &shell);
    shell.memory.journalCalls = true;
    void* raw = MemAlloc(24);
    void* object = MemNew(8);
    ASSERT_NE(raw, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(shell.memory.IsLive(raw));
    EXPECT_TRUE(shell.memory.IsLive(object));
    EXPECT_EQ(shell.memory.LiveBytes("SMSN"),
              24u + 8u + std::strlen(VersionText()) + 1 + std::strlen(NoticeText()) + 1);
    EXPECT_TRUE(shell.journal.InOrder({"MEM.Allocate(24,0,0,SMSN)", "MEM.Allocate(8,0,0,SMSN)"}));
    MemFree(raw);
    MemFree(object);
    EXPECT_EQ(UnbindShell("SMSN"), 1);
    EXPECT_TRUE(shell.ContractProblems().empty()) << shell.journal.Dump();
}

} // namespace
