// What the two interrupt backends share: the count of interrupts not yet taken and the program's
// last word, both ready for a signal handler (POSIX) or a console handler thread (Windows): no
// allocation, no lock.
#include <atomic>
#include <cstring>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<int> g_pending{0};
std::atomic<int> g_limit{0};
char g_lastWord[1024] = "";
size_t g_lastWordLength = 0;

} // namespace

void CatchInterrupts(int limit, const char* lastWord) {
    g_limit = 0; // never the new limit with the old word
    const size_t length = lastWord != nullptr ? strnlen(lastWord, sizeof g_lastWord - 1) : 0;
    std::memcpy(g_lastWord, lastWord != nullptr ? lastWord : "", length);
    g_lastWord[length] = '\0';
    g_lastWordLength = length;
    g_limit = limit;
    InstallInterruptHandler();
}

int TakeInterrupts() {
    return g_pending.exchange(0);
}

bool CountInterrupt() {
    const int pending = g_pending.fetch_add(1) + 1;
    const int limit = g_limit;
    if (limit <= 0 || pending < limit) {
        return false;
    }
    CrashWrite(g_lastWord, g_lastWordLength);
    return true;
}

} // namespace platform
