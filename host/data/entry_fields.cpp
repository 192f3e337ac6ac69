/*
 * Implements the field readers declared in entry_fields.h: ParseInteger does the strict number
 * check that ReadInteger, and through it ReadFlag, builds on, while the Put helpers write integers
 * into byte records lowest byte first. A reader that fails fills *error through MakeIniError and
 * leaves its output as it was.
 */
#include "host/data/entry_fields.h"

#include "framework/contract.h"

namespace entry_fields {

bool ParseInteger(std::string_view text, long long low, long long high, long long* out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text, or a sign with nothing after it, has no digits and is rejected.
    if (i == text.size()) {
        return false;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
        // Stopping once the value passes 10^12 keeps value * 10 far from overflowing long long, so
        // a very long digit run fails instead of wrapping; the range check below decides ordinary
        // values.
        if (value > 1000000000000LL) {
            return false;
        }
    }
    value = negative ? -value : value;
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

std::string Text(std::string_view view) {
    return std::string(view);
}

bool ReadInteger(const char* path, const IniSection& section, const IniEntry* entry,
                 std::string_view key, long long low, long long high, int32_t* out,
                 IniResult* error) {
    // A missing key is no error and leaves *out as the caller preset it.
    if (entry == nullptr) {
        return true;
    }
    long long value = 0;
    if (!ParseInteger(entry->text, low, high, &value)) {
        *error = MakeIniError(
            path, entry->line, "%s of [%s] is \"%s\"; write a whole number from %d to %d",
            Text(key).c_str(), Text(section.name).c_str(), Text(entry->text).c_str(),
            static_cast<int>(low), static_cast<int>(high));
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

bool ReadFlag(const char* path, const IniSection& section, const IniEntry* entry,
              std::string_view key, bool* out, IniResult* error) {
    // The current flag goes in as the default, so an absent key keeps it, and a failed read also
    // leaves value, and so *out, unchanged.
    int32_t value = *out ? 1 : 0;
    const bool read = ReadInteger(path, section, entry, key, 0, 1, &value, error);
    *out = value != 0;
    return read;
}

void PutInt16(uint8_t* record, int offset, int32_t value) {
    // Going through int16_t keeps the low 16 bits, so -1 is stored as FF FF and 0x12345 as 45 23.
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    record[offset] = static_cast<uint8_t>(bits & 0xFF);
    record[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

void PutInt32(uint8_t* record, int offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    }
}

void ReadDisplayName(const IniEntry* entry, std::string* name, bool* has) {
    *has = entry != nullptr && !entry->text.empty();
    if (*has) {
        name->assign(entry->text);
    } else {
        name->clear();
    }
}

bool CheckInternalName(const char* path, const IniSection& section, IniResult* error) {
    // A name whose length equals kNameSize already fails, which leaves one byte of the buffer for
    // the terminator.
    if (section.name.size() >= static_cast<size_t>(MissionHeader::kNameSize)) {
        *error = MakeIniError(path, section.line,
                              "section name is longer than %d bytes; internal names must fit the "
                              "shell's name buffers, shorten it",
                              MissionHeader::kNameSize - 1);
        return false;
    }
    return true;
}

} // namespace entry_fields
