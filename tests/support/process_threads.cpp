/*
 * Lists the current process's thread ids on Windows from a system-wide Toolhelp thread snapshot,
 * returned sorted.
 */
#include "tests/support/process_threads.h"

#if defined(_WIN32)
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

std::vector<unsigned long> ThreadsOfThisProcess() {
    std::vector<unsigned long> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return ids;
    }
    THREADENTRY32 entry{};
    // Thread32First requires dwSize to be set first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // The snapshot holds every process's threads, so keep only ours.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.push_back(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    // Sorted so callers can binary-search the ids.
    std::sort(ids.begin(), ids.end());
    return ids;
}
#endif
