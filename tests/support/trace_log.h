// Collects what the code under test passes to Trace while it lives (core/trace.h), so a test
// can check the diagnostic messages; the silent default comes back when it ends.
#pragma once

#include <string>
#include <vector>

#include "core/trace.h"

struct TraceLog {
    TraceLog() {
        SetTraceSink(
            [](const char* message, void* context) {
                static_cast<TraceLog*>(context)->messages.emplace_back(message);
            },
            this);
    }
    ~TraceLog() { SetTraceSink(nullptr, nullptr); }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // 1 when a message holds `part`.
    bool Has(const std::string& part) const {
        for (const std::string& m : messages) {
            if (m.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> messages;
};
