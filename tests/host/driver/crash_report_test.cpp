// menuhost's crash report, seen from outside: the menuhost program runs a plug-in that crashes
// in a step, with its output going to files (fully buffered, as in a pipe or a log), and the test
// looks at what reached the files and at how the process ended.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/run_program.h"

namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        n++;
    }
    return n;
}

struct CrashCase {
    const char* name;
    int key;           // the key that makes faulty_crash crash
    const char* fault; // what the report calls the fault
    bool signaled;     // how the process ends
    unsigned long code;
};

#if defined(_WIN32)
// An unhandled exception ends the process with its code; abort() ends it with status 3.
const CrashCase kCases[] = {
    {"NullWrite", 7, "access violation (0xC0000005)", false, 0xC0000005ul},
    {"StackOverflow", 8, "stack overflow (0xC00000FD)", false, 0xC00000FDul},
    {"Abort", 9, "SIGABRT (abort)", false, 3},
};
#else
const CrashCase kCases[] = {
    {"NullWrite", 7, "SIGSEGV", true, SIGSEGV},
    {"StackOverflow", 8, "SIGSEGV", true, SIGSEGV},
    {"Abort", 9, "SIGABRT", true, SIGABRT},
};
#endif

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuhostCrash : public ::testing::TestWithParam<CrashCase> {};

// The steps before the fault and the fault's own step keep their output, the fault's step with
// its journal up to the plug-in's last call; one report line names the fault, the step and the
// plug-in; and the process still ends of the fault.
TEST_P(MenuhostCrash, KeepsTheJournalReportsTheStepAndStillEndsOfTheFault) {
    const CrashCase& c = GetParam();
#if defined(_WIN64)
    // 64-bit Wine runs out of stack itself while dispatching a stack overflow (it has only the
    // guard page for it) and ends the process with the code before any handler runs; Windows
    // hands it to the filter, with the room SetThreadStackGuarantee keeps.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (c.key == 8 && ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr) {
        GTEST_SKIP() << "64-bit Wine hands a stack overflow to no handler";
    }
#endif
    const fs::path work = fs::path(MENU_TEST_WORK_DIR) / (std::string("crash-") + c.name);
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "scratch", ec);
    const fs::path script = work / "crash.tour";
    {
        std::ofstream tour(script, std::ios::binary);
        tour << "load Main\nkey " << c.key << "\nshow\n";
    }
    const Ending ending =
        RunProgram(MENUHOST_PROGRAM,
                   {"--quiet", "--journal", "none", "--copy-of", MENU_SAMPLE_GAME_DIR, "--scratch",
                    (work / "scratch").string(), "--plugins", MENU_TESTED_PLUGIN_DIR, "--plugin",
                    std::string("portico=") + FAULTY_CRASH_PLUGIN, script.string()},
                   work / "out.txt", work / "err.txt");
    const std::string out = ReadAll(work / "out.txt");
    const std::string err = ReadAll(work / "err.txt");
    SCOPED_TRACE("ended " + std::string(ending.signaled ? "of signal " : "with ") +
                 std::to_string(ending.code) + "; output:\n" + out + "\nerrors:\n" + err);

    EXPECT_NE(out.find("-- load Main"), std::string::npos);
    const size_t step = out.find("-- key " + std::to_string(c.key));
    const size_t call = out.find("FMG FileExists(\"crash\\last-call-before-the-fault.txt\"");
    ASSERT_NE(step, std::string::npos);
    ASSERT_NE(call, std::string::npos);
    EXPECT_LT(step, call);
    EXPECT_EQ(out.find("-- show"), std::string::npos); // nothing ran after the fault

    // (64-bit Wine ends the thread of a stack overflow without handing it on: the report says
    // "its thread ended by the system, most likely a stack overflow (0xC00000FD)".)
    EXPECT_EQ(Count(err, "menuhost: crashed ("), 1u);
    const size_t fault = err.find(c.fault);
    const std::string where = ") in step crash.tour:2 \"key " + std::to_string(c.key) +
                              "\", in the screen Main (plug-in portico, ";
    ASSERT_NE(fault, std::string::npos);
    EXPECT_LT(err.find("menuhost: crashed ("), fault);
    EXPECT_EQ(err.find(where), fault + std::strlen(c.fault));
    EXPECT_NE(err.find("faulty_crash"), std::string::npos);
    EXPECT_NE(err.find("fault of the plug-in"), std::string::npos);

#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's handler was there before ours and runs after it: it reports the fault
    // itself and ends the process with its own exit status.
    const bool sanitizerEnds = c.code != SIGABRT;
#else
    const bool sanitizerEnds = false;
#endif
    if (sanitizerEnds) {
        EXPECT_NE(err.find("AddressSanitizer"), std::string::npos);
        EXPECT_LT(err.find(where), err.find("AddressSanitizer"));
        EXPECT_TRUE(ending.signaled || ending.code != 0);
    } else {
        EXPECT_EQ(ending.signaled, c.signaled);
        EXPECT_EQ(ending.code, c.code);
    }
    if (!HasFailure()) {
        // Kept for a look when the test fails. (Under Wine, the debugger it starts for a crash
        // may still hold the script open for a moment.)
        fs::remove_all(work, ec);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, MenuhostCrash, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CrashCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
