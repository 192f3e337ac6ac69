#include "host/ini/ini_names.h"

#include <cstring>

#include "host/ini/index_table.h"
#include "platform/platform.h"

namespace {

// One character of a name as the comparison sees it: a double-byte character of the code page
// (its two bytes as they are), or one byte with an ASCII capital folded to lower case. No code
// page has a lead byte below 0x80, so ASCII never asks the code page.
inline size_t NameCharLength(const unsigned char* p, size_t left) {
    return (p[0] >= 0x80 && left > 1 && p[1] != 0 && platform::IsLeadByte(p[0]) != 0) ? 2 : 1;
}

inline unsigned char FoldByte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

} // namespace

std::string FoldIniName(std::string_view text) {
    std::string folded(text);
    auto* p = reinterpret_cast<unsigned char*>(folded.data());
    for (size_t i = 0; i < folded.size();) {
        const size_t step = NameCharLength(p + i, folded.size() - i);
        if (step == 1) {
            p[i] = FoldByte(p[i]);
        }
        i += step;
    }
    return folded;
}

std::string FoldIniName(const char* text) {
    return text == nullptr ? std::string() : FoldIniName(std::string_view(text));
}

bool SameIniName(std::string_view a, std::string_view b) {
    // Folding keeps every byte's place, so names of another length never match.
    if (a.size() != b.size()) {
        return false;
    }
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) {
        return true; // written alike: the usual case
    }
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    for (size_t i = 0; i < a.size();) {
        if (pa[i] == pb[i] && pa[i] < 0x80) {
            ++i; // the common case: the same ASCII byte
            continue;
        }
        const size_t step = NameCharLength(pa + i, a.size() - i);
        if (step == 2) {
            // The same lead byte makes b's character double-byte too.
            if (pa[i] != pb[i] || pa[i + 1] != pb[i + 1]) {
                return false;
            }
        } else if (FoldByte(pa[i]) != FoldByte(pb[i])) {
            return false;
        }
        i += step;
    }
    return true;
}

uint32_t HashIniName(std::string_view name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    uint32_t hash = IndexTable::kHashStart;
    for (size_t i = 0; i < name.size();) {
        const size_t step = NameCharLength(p + i, name.size() - i);
        if (step == 2) {
            hash = IndexTable::HashByte(IndexTable::HashByte(hash, p[i]), p[i + 1]);
        } else {
            hash = IndexTable::HashByte(hash, FoldByte(p[i]));
        }
        i += step;
    }
    return hash;
}

std::string ShownIniName(std::string_view text) {
    constexpr size_t kShown = 80;
    if (text.size() <= kShown) {
        return std::string(text);
    }
    return std::string(text.substr(0, kShown)) + "...";
}
