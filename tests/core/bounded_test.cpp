// Every bounded text and path function against a buffer that ends right before an inaccessible
// page: nothing may be read or written past the size it was given, whatever the buffer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/path.h"
#include "core/text.h"
#include "tests/platform/guarded_buffer.h"

namespace {

struct BoundedCase {
    const char* name;
    // The text already in the buffer for the functions that add to it; none for the functions
    // that only write it.
    const char* start;
    std::function<void(char*, size_t)> call;
    std::string full; // the result in a buffer large enough
    bool cutIsPrefix; // a cut result is the first size - 1 bytes of the full one
};

const BoundedCase kCases[] = {
    {"CopyText", nullptr, [](char* b, size_t n) { CopyText(b, "pilots", n); }, "pilots", true},
    {"AppendText", "ab", [](char* b, size_t n) { AppendText(b, "cdef", n); }, "abcdef", true},
    {"StripExtension", nullptr, [](char* b, size_t n) { StripExtension("dir\\name.ext", b, n); },
     "dir\\name", true},
    {"AppendPathComponent", "dir", [](char* b, size_t n) { AppendPathComponent(b, n, "file"); },
     "dir\\file", true},
    {"AppendExtension", "pilot", [](char* b, size_t n) { AppendExtension(b, n, "plt"); },
     "pilot.plt", true},
    {"ResolvePath", nullptr,
     [](char* b, size_t n) { ResolvePath("C:\\Games\\Sim", "..\\Data\\p.plt", b, n); },
     "C:\\Games\\Data\\p.plt", false},
    {"SetDefaultExtension", nullptr,
     [](char* b, size_t n) { SetDefaultExtension("pilot", "plt", b, n); }, "pilot.plt", true},
    {"CombinePath", nullptr,
     [](char* b, size_t n) { CombinePath("C:\\Games", "Pilots\\p001", "plt", b, n); },
     "C:\\Games\\Pilots\\p001.plt", true},
};

// Runs the case in a guarded buffer of `size` bytes filled with `fill`, after putting the start
// text in when `terminatedStart` says so. Returns what the buffer holds up to its terminator.
std::string RunIn(const BoundedCase& c, size_t size, bool terminatedStart) {
    GuardedBuffer buffer(size, 'z');
    EXPECT_TRUE(buffer.ok());
    if (!buffer.ok()) {
        return std::string();
    }
    if (terminatedStart && c.start != nullptr && size > 0) {
        const size_t length = std::min(std::strlen(c.start), size - 1);
        std::memcpy(buffer.data(), c.start, length);
        buffer.data()[length] = 0;
    }
    c.call(buffer.data(), size);
    if (size == 0) {
        return std::string();
    }
    const size_t length = strnlen(buffer.data(), size);
    EXPECT_LT(length, size) << "no terminator within " << size << " bytes";
    return std::string(buffer.data(), length);
}

TEST(BoundedFunctions, ExactFitOneShortAndTooSmall) {
    for (const BoundedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t fit = c.full.size() + 1;
        EXPECT_EQ(RunIn(c, fit + 8, true), c.full);
        EXPECT_EQ(RunIn(c, fit, true), c.full);
        const std::string oneShort = RunIn(c, fit - 1, true);
        EXPECT_LT(oneShort.size(), c.full.size());
        if (c.cutIsPrefix) {
            EXPECT_EQ(oneShort, c.full.substr(0, c.full.size() - 1));
        }
        for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
            SCOPED_TRACE(size);
            const std::string small = RunIn(c, size, true);
            EXPECT_LT(small.size(), size == 0 ? 1 : size);
        }
    }
}

// A buffer with no terminator within its size: the functions that add to the text already there
// must find its end within the size, keep it and end it at the last byte.
TEST(BoundedFunctions, UnterminatedBufferIsKeptAndEndedAtItsSize) {
    for (const BoundedCase& c : kCases) {
        if (c.start == nullptr) {
            continue;
        }
        SCOPED_TRACE(c.name);
        for (size_t size : {size_t{1}, size_t{2}, size_t{5}, size_t{64}}) {
            SCOPED_TRACE(size);
            EXPECT_EQ(RunIn(c, size, false), std::string(size - 1, 'z'));
        }
    }
}

} // namespace
