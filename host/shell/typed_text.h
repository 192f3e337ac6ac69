// Text a person types, in steps, settings and options: whole numbers, names that ignore letter
// case, and the known name nearest a typing slip (for "did you mean ...?").
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"

namespace host {

// A whole decimal (or 0x hexadecimal) 32-bit number; false for anything else.
inline bool ParseInt(const std::string& text, int32_t* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

// Step words, section names and screen names ignore letter case through the one ASCII fold of
// core/text.h.
inline std::string Lower(std::string text) {
    return FoldedCase(std::move(text));
}

// Case-blind prefix test.
inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// The name closest to `word` (case ignored) by edits of one letter (insert, delete, change, swap
// two neighbours), when it is close enough to be a typing slip; empty otherwise.
inline std::string Nearest(const std::string& word, const std::vector<std::string>& names) {
    const std::string w = Lower(word);
    std::string best;
    size_t bestDistance = 0;
    for (const std::string& name : names) {
        const std::string n = Lower(name);
        // Optimal string alignment distance over three rows; words are short.
        std::vector<size_t> before(n.size() + 1), previous(n.size() + 1), row(n.size() + 1);
        for (size_t j = 0; j <= n.size(); ++j) {
            previous[j] = j;
        }
        for (size_t i = 1; i <= w.size(); ++i) {
            row[0] = i;
            for (size_t j = 1; j <= n.size(); ++j) {
                const size_t change = w[i - 1] == n[j - 1] ? 0 : 1;
                size_t d = previous[j - 1] + change;
                d = previous[j] + 1 < d ? previous[j] + 1 : d;
                d = row[j - 1] + 1 < d ? row[j - 1] + 1 : d;
                if (i > 1 && j > 1 && w[i - 1] == n[j - 2] && w[i - 2] == n[j - 1] &&
                    before[j - 2] + 1 < d) {
                    d = before[j - 2] + 1;
                }
                row[j] = d;
            }
            before.swap(previous);
            previous.swap(row);
        }
        const size_t distance = previous[n.size()];
        const size_t allowed = n.size() <= 4 ? 1 : 2;
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace host
