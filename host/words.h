// Small word helpers the session's parts share: numbers and names typed in steps and settings.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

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

// ASCII case folding for step words, section names and screen names.
inline std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Case-blind prefix test.
inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

} // namespace host
