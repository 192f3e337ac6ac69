// The multibyte walks shared by both backends. They depend only on IsLeadByte, so the copy and
// comparison rules are the same on every OS; each backend supplies the code page's lead-byte
// test (its own model on POSIX, the C runtime's on Windows).
#include <cstdint>
#include <cstring>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Value of one character for comparison: a double-byte character is one 16-bit value with the
// lead byte high; `length` receives the bytes it spans (a lone trailing lead byte counts as one).
unsigned CharValue(const unsigned char* text, size_t* length) {
    // No code page has a lead byte below 0x80: ASCII needs no lead-byte test.
    if (text[0] < 0x80) {
        *length = text[0] != 0 ? 1 : 0;
        return text[0];
    }
    if (IsLeadByte(text[0]) != 0 && text[1] != 0) {
        *length = 2;
        return (static_cast<unsigned>(text[0]) << 8) | text[1];
    }
    *length = text[0] != 0 ? 1 : 0;
    return text[0];
}

unsigned FoldAscii(unsigned value) {
    if (value >= 'A' && value <= 'Z') {
        return value + ('a' - 'A');
    }
    return value;
}

int Compare(const char* a, const char* b, bool ignoreCase) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const auto* pb = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (;;) {
        // Equal ASCII bytes are equal characters in every code page and either case mode: the
        // common run is passed without decoding.
        while (*pa == *pb && *pa != 0 && *pa < 0x80) {
            ++pa;
            ++pb;
        }
        size_t la = 0;
        size_t lb = 0;
        unsigned va = CharValue(pa, &la);
        unsigned vb = CharValue(pb, &lb);
        if (ignoreCase) {
            // Only single-byte characters are letters for case folding.
            va = la == 1 ? FoldAscii(va) : va;
            vb = lb == 1 ? FoldAscii(vb) : vb;
        }
        if (va != vb) {
            return va < vb ? -1 : 1;
        }
        if (la == 0) {
            return 0; // both ended
        }
        pa += la;
        pb += lb;
    }
}

// Windows-1252 from 0x80 to 0x9F (0: no character there); from 0xA0 on it is Latin-1.
constexpr uint16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr uint32_t kReplacement = 0xFFFD;

bool IsDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The UTF-8 bytes of `value` (below 0x110000) into `bytes`; their count.
size_t EncodeUtf8(uint32_t value, char* bytes) {
    if (value < 0x80) {
        bytes[0] = static_cast<char>(value);
        return 1;
    }
    if (value < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (value >> 6));
        bytes[1] = static_cast<char>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (value >> 12));
        bytes[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (value & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (value >> 18));
    bytes[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (value & 0x3F));
    return 4;
}

// A code page's decoder, opened at the first character that needs it and closed at the end.
class Decoder {
public:
    explicit Decoder(int codePage) : codePage_(codePage) {}
    ~Decoder() {
        if (handle_ != nullptr) {
            CloseCodePageDecoder(handle_);
        }
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    uint32_t Decode(const unsigned char* bytes, size_t length) {
        if (!opened_) {
            opened_ = true;
            handle_ = OpenCodePageDecoder(codePage_);
        }
        if (handle_ == nullptr) {
            return 0;
        }
        const uint32_t value = DecodeCharacter(handle_, bytes, length);
        // A surrogate or a value beyond Unicode is no character either.
        return (value >= 0xD800 && value <= 0xDFFF) || value >= 0x110000 ? 0 : value;
    }

private:
    int codePage_;
    bool opened_ = false;
    void* handle_ = nullptr;
};

} // namespace

size_t MbFitLength(const char* text, size_t limit) {
    if (text == nullptr) {
        return 0;
    }
    // Never reads beyond `limit` bytes, so an unterminated buffer of that size is safe.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t used = 0;
    while (used < limit && p[used] != 0) {
        if (StartsDoubleByte(p[used]) == 0) {
            used += 1;
            continue;
        }
        if (used + 2 > limit || p[used + 1] == 0) {
            break; // the character does not fit, or is incomplete
        }
        used += 2;
    }
    return used;
}

void MbCopy(char* buffer, const char* text, size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    const size_t length = MbFitLength(text, size - 1);
    if (length > 0) {
        std::memmove(buffer, text, length);
    }
    std::memset(buffer + length, 0, size - length);
}

int MbCompare(const char* a, const char* b) {
    return Compare(a, b, false);
}

int MbCompareNoCase(const char* a, const char* b) {
    return Compare(a, b, true);
}

size_t ToUtf8(const char* text, size_t length, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    const int codePage = ActiveCodePage();
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    Decoder decoder(codePage);
    size_t read = 0;
    size_t written = 0;
    while (read < length && p[read] != 0) {
        const unsigned char byte = p[read];
        uint32_t value = byte;
        size_t used = 1;
        if (byte >= 0x80 && !doubleByte) {
            value = byte < 0xA0 ? kWindows1252[byte - 0x80] : byte;
        } else if (byte >= 0x80 && IsLeadByte(byte) != 0) {
            const bool paired = read + 1 < length && p[read + 1] != 0;
            value = paired ? decoder.Decode(p + read, 2) : 0;
            used = value != 0 ? 2 : 1;
        } else if (byte >= 0x80) {
            value = decoder.Decode(p + read, 1);
        }
        char bytes[4];
        const size_t count = EncodeUtf8(value != 0 ? value : kReplacement, bytes);
        if (written + count > size - 1) {
            break;
        }
        std::memcpy(out + written, bytes, count);
        written += count;
        read += used;
    }
    out[written] = 0;
    return read;
}

} // namespace platform
