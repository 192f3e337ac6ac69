// The main of every test program: GoogleTest's own, except that on Windows the tests run on a
// thread of their own, and the program returns only once the threads that came with it have
// ended.
//
// Why: on Windows GoogleTest gives each thread that runs tests a thread of its own that waits for
// that thread to end (so that its thread-local values can be freed). When the tests run on the
// main thread, that watcher is still waiting when the process exits, and ending it there makes
// 32-bit Wine now and then die of SIGSEGV after the tests have passed. A test thread that ends
// before main returns lets its watcher end too, so only the main thread is left at the exit.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/support/process_threads.h"

namespace {

DWORD WINAPI RunTests(void* status) {
    *static_cast<int*>(status) = RUN_ALL_TESTS();
    return 0;
}

// A thread the tests left running is not waited for forever: the process then exits as it
// would have.
constexpr DWORD kThreadEndMs = 10000;

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::vector<unsigned long> before = ThreadsOfThisProcess();
    int status = 1;
    // Stack size 0: the same stack as the main thread (the program's default).
    const HANDLE tests = CreateThread(nullptr, 0, RunTests, &status, 0, nullptr);
    if (tests == nullptr) {
        std::fprintf(stderr, "test main: cannot start the tests' thread (error %lu)\n",
                     GetLastError());
        return 1;
    }
    WaitForSingleObject(tests, INFINITE);
    CloseHandle(tests);
    const ULONGLONG deadline = GetTickCount64() + kThreadEndMs;
    for (const unsigned long id : ThreadsOfThisProcess()) {
        if (std::binary_search(before.begin(), before.end(), id)) {
            continue;
        }
        const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        if (thread != nullptr) {
            const ULONGLONG now = GetTickCount64();
            WaitForSingleObject(thread, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
            CloseHandle(thread);
        }
    }
    return status;
}
#else
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
#endif
