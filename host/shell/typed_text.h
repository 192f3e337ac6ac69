// Text a person types, in steps, settings and options: whole numbers, names that ignore letter
// case, and the known name nearest a typing slip (for "did you mean ...?").
#pragma once

#include <algorithm>
#include <cstddef>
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

// The edits of one letter (insert, delete, change, swap two neighbours) that turn `a` into `b`,
// letter case ignored: the optimal string alignment distance, over three rows.
inline size_t EditDistance(const std::string& a, const std::string& b) {
    const std::string w = Lower(a);
    const std::string n = Lower(b);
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
    return previous[n.size()];
}

// The name closest to `word` (case ignored) by edits of one letter, when it is close enough to be
// a typing slip; empty otherwise.
inline std::string Nearest(const std::string& word, const std::vector<std::string>& names) {
    std::string best;
    size_t bestDistance = 0;
    for (const std::string& name : names) {
        const size_t distance = EditDistance(word, name);
        const size_t allowed = name.size() <= 4 ? 1 : 2;
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

// The indexes of the (at most `count`) names nearest `word`, nearest first (case ignored): those
// that hold the word, and those a few edits away (about a third of the word's letters).
inline std::vector<size_t> NearestNames(const std::string& word,
                                        const std::vector<std::string>& names, size_t count) {
    const std::string w = Lower(word);
    const size_t allowed = w.size() / 3 + 1;
    std::vector<std::pair<size_t, size_t>> near; // distance, index
    for (size_t i = 0; i < names.size(); ++i) {
        const bool holds = !w.empty() && Lower(names[i]).find(w) != std::string::npos;
        const size_t distance = holds ? 0 : EditDistance(word, names[i]);
        if (holds || distance <= allowed) {
            near.emplace_back(distance, i);
        }
    }
    const size_t kept = near.size() < count ? near.size() : count;
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(kept), near.end());
    std::vector<size_t> indexes;
    for (size_t i = 0; i < kept; ++i) {
        indexes.push_back(near[i].second);
    }
    return indexes;
}

} // namespace host
