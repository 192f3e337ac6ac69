// A tiny library for the loading tests: one exported function with C linkage.
#if defined(_WIN32)
#define TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TEST_EXPORT int PlatformTestAnswer() {
    return 42;
}

// The code page as a library loaded into the process sees it: it carries its own copy of the
// platform layer, as the plug-ins do.
#include "platform/platform.h"

TEST_EXPORT int PlatformTestIsLeadByte(unsigned char byte) {
    return platform::IsLeadByte(byte);
}
