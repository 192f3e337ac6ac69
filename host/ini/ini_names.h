// Section and key names of INI files as the shell compares them: ignoring the case of ASCII
// letters, with double-byte characters of the active code page kept as they are (their second
// byte is never folded).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The key under which names are compared: ASCII letters folded to lower case, double-byte
// characters of the active code page kept as they are.
std::string FoldIniName(std::string_view text);
std::string FoldIniName(const char* text); // none folds to ""
// True when both names fold to the same key, without building either key.
bool SameIniName(std::string_view a, std::string_view b);
// A hash of the folded key (equal for names SameIniName accepts), for IndexTable.
uint32_t HashIniName(std::string_view name);
// A name as a message shows it: at most 80 bytes, "..." after a longer one.
std::string ShownIniName(std::string_view text);
