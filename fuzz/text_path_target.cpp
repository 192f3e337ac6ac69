// The bounded text and path functions under every code page, with destination buffers of any
// size and content. Each call gets a heap block of exactly its size (so AddressSanitizer sees any
// access past it) and then a block with guard bytes after it (so every build sees a write past
// it).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/path.h"
#include "core/text.h"
#include "fuzz/fuzz_target.h"
#include "platform/platform.h"

namespace fuzz {

namespace {

constexpr int kCodePages[] = {0, 932, 936, 949, 950};
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

// Takes fields from the input: single bytes, and texts of a length given by a leading byte.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(size_t count) {
        const size_t n = std::min(count, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }
    // A NUL-terminated text (cut at an embedded NUL, as a C caller would see it).
    std::string Text() {
        std::string bytes = Bytes(Byte());
        return bytes.substr(0, bytes.find('\0'));
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A character boundary of `text` at byte `length`, walking by characters of the code page.
bool OnBoundary(const char* text, size_t length) {
    size_t at = 0;
    while (at < length && text[at] != 0) {
        const bool pair =
            platform::IsLeadByte(static_cast<unsigned char>(text[at])) != 0 && text[at + 1] != 0;
        at += pair ? 2 : 1;
    }
    return at == length;
}

// Where the last character of `text` starts, walking by characters of the code page.
size_t LastCharacter(const std::string& text) {
    size_t last = 0;
    for (size_t at = 0; at < text.size();) {
        last = at;
        at +=
            platform::IsLeadByte(static_cast<unsigned char>(text[at])) != 0 && at + 1 < text.size()
                ? 2
                : 1;
    }
    return last;
}

bool Terminated(const char* buffer, size_t size) {
    return size == 0 || std::memchr(buffer, 0, size) != nullptr;
}

// Runs `call` on a buffer of `size` bytes starting as `initial` (repeated or cut to fit, not
// necessarily terminated), twice: exactly sized, then guarded. Returns the exact run's bytes.
template <typename Call> std::string OnBuffer(size_t size, const std::string& initial, Call call) {
    auto fill = [&](char* buffer) {
        for (size_t i = 0; i < size; ++i) {
            buffer[i] = initial.empty() ? 'x' : initial[i % initial.size()];
        }
    };
    std::unique_ptr<char[]> exact(new char[size == 0 ? 1 : size]);
    fill(exact.get());
    call(exact.get(), size);
    std::vector<char> guarded(size + kGuard, static_cast<char>(kGuardByte));
    fill(guarded.data());
    call(guarded.data(), size);
    for (size_t i = size; i < guarded.size(); ++i) {
        FUZZ_CHECK(static_cast<unsigned char>(guarded[i]) == kGuardByte);
    }
    FUZZ_CHECK(std::memcmp(exact.get(), guarded.data(), size) == 0); // same result both times
    return std::string(exact.get(), size);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void CheckCase(const std::string& before, const char* after, bool upper) {
    FUZZ_CHECK(before.size() == std::strlen(after));
    for (size_t i = 0; i < before.size();) {
        const bool pair = platform::IsLeadByte(static_cast<unsigned char>(before[i])) != 0 &&
                          i + 1 < before.size();
        if (pair) { // a double-byte character is never changed, whatever its trail byte
            FUZZ_CHECK(after[i] == before[i] && after[i + 1] == before[i + 1]);
            i += 2;
            continue;
        }
        const char c = before[i];
        const char from = upper ? 'a' : 'A';
        const char expected = c >= from && c <= from + 25 ? static_cast<char>(c ^ 0x20) : c;
        FUZZ_CHECK(after[i] == expected);
        i += 1;
    }
}

} // namespace

int FuzzTextPath(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const int codePage = kCodePages[in.Byte() % (sizeof kCodePages / sizeof kCodePages[0])];
    FUZZ_CHECK(platform::SetCodePage(codePage) == 1);
    const size_t bufferSize = in.Byte() + (in.Byte() % 2 == 0 ? 0u : 256u);
    const std::string initial = in.Bytes(in.Byte()); // the destination's old bytes, any of them
    const std::string a = in.Text();
    const std::string b = in.Text();
    const std::string c = in.Text();

    // Copy: a prefix of the text on a character boundary, the rest of the buffer zero.
    const std::string copied = OnBuffer(
        bufferSize, initial, [&](char* buffer, size_t n) { CopyText(buffer, a.c_str(), n); });
    if (bufferSize > 0) {
        const size_t length = strnlen(copied.data(), bufferSize);
        FUZZ_CHECK(length < bufferSize && length <= a.size());
        FUZZ_CHECK(a.compare(0, length, copied, 0, length) == 0 && OnBoundary(a.c_str(), length));
        FUZZ_CHECK(copied.find_first_not_of('\0', length) == std::string::npos);
    }

    // Append: the old text kept (cut at the buffer), then a prefix of the new on a boundary.
    const std::string appended = OnBuffer(
        bufferSize, initial, [&](char* buffer, size_t n) { AppendText(buffer, b.c_str(), n); });
    if (bufferSize > 0 && !b.empty()) {
        FUZZ_CHECK(Terminated(appended.data(), bufferSize));
        std::string old = initial.empty() ? std::string(bufferSize, 'x') : initial;
        while (old.size() < bufferSize) {
            old += old;
        }
        old = old.substr(0, std::min(bufferSize - 1, old.find('\0') == std::string::npos
                                                         ? bufferSize - 1
                                                         : old.find('\0')));
        const std::string result(appended.c_str());
        FUZZ_CHECK(result.compare(0, old.size(), old) == 0);
        const size_t added = result.size() - old.size();
        FUZZ_CHECK(b.compare(0, added, result, old.size(), added) == 0 &&
                   OnBoundary(b.c_str(), added));
    }

    // Case mapping, trimming and comparison in place on terminated texts.
    for (const bool upper : {true, false}) {
        std::string text = a;
        upper ? UpperText(text.data()) : LowerText(text.data());
        CheckCase(a, text.c_str(), upper);
    }
    {
        std::string text = b;
        const std::string trimmed(TrimText(text.data()));
        FUZZ_CHECK(b.find(trimmed) != std::string::npos);
        // White space is trimmed by characters: a trail byte that has a space's value stays.
        FUZZ_CHECK(trimmed.empty() ||
                   (!IsSpace(trimmed.front()) && !IsSpace(trimmed[LastCharacter(trimmed)])));
        FUZZ_CHECK(TextEquals(a.c_str(), b.c_str(), 0) == TextEquals(b.c_str(), a.c_str(), 0));
        FUZZ_CHECK(TextEquals(a.c_str(), a.c_str(), 1) == (a.empty() ? 0 : 1));
    }

    // Path functions: terminated within the buffer, nothing written past it, whatever the
    // buffer held before (an append of nothing may leave an unterminated buffer as it was).
    const auto bounded = [&](auto call, bool writes = true) {
        const std::string result = OnBuffer(bufferSize, initial, call);
        FUZZ_CHECK(!writes || Terminated(result.data(), bufferSize));
    };
    bounded([&](char* buffer, size_t n) { StripExtension(a.c_str(), buffer, n); });
    bounded([&](char* buffer, size_t n) { AppendPathComponent(buffer, n, b.c_str()); });
    bounded([&](char* buffer, size_t n) { AppendExtension(buffer, n, c.c_str()); }, !c.empty());
    bounded([&](char* buffer, size_t n) { ResolvePath(a.c_str(), b.c_str(), buffer, n); });
    bounded([&](char* buffer, size_t n) { SetDefaultExtension(a.c_str(), c.c_str(), buffer, n); });
    bounded(
        [&](char* buffer, size_t n) { CombinePath(a.c_str(), b.c_str(), c.c_str(), buffer, n); });

    platform::SetCodePage(0);
    return 0;
}

} // namespace fuzz
