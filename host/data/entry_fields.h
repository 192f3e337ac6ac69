// Reading the fields of catalogue entries and saved missions, for the readers of this folder:
// known keys matched once a section, whole numbers and flags in their range, display names,
// internal names that fit the shell's buffers, and little-endian record fields.
//
// Each reader answers true, or false with the error (file, line, what to do) in *error: the usual
// answer costs no result object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/ini/ini_loader.h"
#include "host/ini/ini_names.h"

namespace entry_fields {

// Strict decimal integer: optional sign, digits, nothing else; within [low, high].
bool ParseInteger(std::string_view text, long long low, long long high, long long* out);

std::string Text(std::string_view view);

// The keys a record knows, and each key of a section matched to one of them: the section is
// walked once, however many keys are looked up afterwards. slots[k] is the entry of known[k], or
// none when the section lacks it; a key that is none of them is an error naming the known ones.
template <size_t N> struct KnownKeys {
    std::string_view names[N];
    const char* list; // for messages: "A, B, C"
};

template <size_t N>
bool MatchKeys(const char* path, const IniSection& section, const KnownKeys<N>& known,
               const IniEntry* (&slots)[N], IniResult* error) {
    for (const IniEntry*& slot : slots) {
        slot = nullptr;
    }
    size_t next = 0; // keys mostly come in the order they are known in: look there first
    for (const IniEntry& entry : section.entries) {
        const auto matches = [&entry](std::string_view name) {
            return name.size() == entry.name.size() && SameIniName(entry.name, name);
        };
        size_t k = next;
        if (k >= N || !matches(known.names[k])) {
            k = 0;
            while (k < N && !matches(known.names[k])) {
                ++k;
            }
        }
        if (k == N) {
            *error = MakeIniError(path, entry.line, "unknown key %s in [%s]; known keys are %s",
                                  Text(entry.name).c_str(), Text(section.name).c_str(), known.list);
            return false;
        }
        slots[k] = &entry; // names are unique in a section: one entry a key
        next = k + 1;
    }
    return true;
}

// Reads an integer key; an absent key (none) keeps *out. `key` names it in messages.
bool ReadInteger(const char* path, const IniSection& section, const IniEntry* entry,
                 std::string_view key, long long low, long long high, int32_t* out,
                 IniResult* error);
// 0 or 1; an absent key keeps *out.
bool ReadFlag(const char* path, const IniSection& section, const IniEntry* entry,
              std::string_view key, bool* out, IniResult* error);
// An absent or empty display name is none (`*has` false).
void ReadDisplayName(const IniEntry* entry, std::string* name, bool* has);
// Internal names travel through 260-byte buffers (options, mission headers); a longer one could
// never be found again.
bool CheckInternalName(const char* path, const IniSection& section, IniResult* error);

void PutInt16(uint8_t* record, int offset, int32_t value);
void PutInt32(uint8_t* record, int offset, int32_t value);

} // namespace entry_fields
