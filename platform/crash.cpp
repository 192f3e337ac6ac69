// What the two crash-report backends share: the report that is set, the count of faults that
// guards against a fault inside the report, and the bounded text of a fault's name. Safe inside
// a signal handler: no allocation, no lock.
#include <atomic>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::atomic<int> g_depth{0}; // lock-free: safe in a handler
std::atomic<CrashReport> g_report{nullptr};
std::atomic<void*> g_context{nullptr};

} // namespace

void SetCrashReport(CrashReport report, void* context) {
    g_report = nullptr; // never the new report with the old context
    g_context = context;
    g_report = report;
}

int ReportCrash(const char* what) {
    const int depth = g_depth.fetch_add(1) + 1;
    const CrashReport report = g_report;
    if (depth <= 2 && report != nullptr) {
        report(what, depth - 1, g_context);
    }
    return depth;
}

void AppendName(char* what, size_t size, size_t* length, const char* text) {
    while (*text != '\0' && *length + 1 < size) {
        what[(*length)++] = *text++;
    }
    what[*length] = '\0';
}

} // namespace platform
