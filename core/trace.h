// The trace hook. Trace does nothing in normal builds; a test may install a sink to check the
// diagnostic messages. The sink receives the formatted message (cut at 1023 bytes).
#pragma once

using TraceSink = void (*)(const char* message, void* context);
void SetTraceSink(TraceSink sink, void* context); // none restores the silent default

// printf-style diagnostic.
void Trace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
