/*
 * Trace formats each message on the stack and passes it, with the stored context, to the installed
 * sink.
 */
#include "core/trace.h"

#include <cstdarg>
#include <cstdio>

namespace {
TraceSink g_sink = nullptr;
void* g_context = nullptr;
} // namespace

void SetTraceSink(TraceSink sink, void* context) {
    g_sink = sink;
    g_context = context;
}

void Trace(const char* format, ...) {
    if (g_sink == nullptr || format == nullptr) {
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut at 1023 bytes.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    g_sink(message, g_context);
}
