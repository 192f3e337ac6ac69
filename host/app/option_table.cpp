/*
 * Turns a command's argument words into options and operands by the rows of an Option table, and
 * lays out the listed rows as help text. ReadOptions walks the words once, left to right. Each
 * word starting with "-" is looked up by Find, gets its value from "=" or the next word according
 * to its row's value and alone fields, is checked against that value's Choices, and is handed to
 * the caller's callback. Any other word reaches the callback as an operand. The first problem, or
 * a callback answer other than kAll, ends the walk; Suggestion and OptionsHelp read only rows
 * whose listed flag is set.
 */
#include "host/app/option_table.h"

#include <algorithm>
#include <cstring>

#include "host/shell/typed_text.h"

namespace host {

namespace {

// The words a choice takes: "a|b|c" -> {a, b, c}; none for a value of any text.
std::vector<std::string> Choices(const char* value) {
    std::vector<std::string> words;
    if (value == nullptr || std::strchr(value, '|') == nullptr) {
        return words;
    }
    std::string word;
    for (const char* p = value;; ++p) {
        // The terminating NUL closes the last word too, so "a|b" yields {a, b}; an empty piece is
        // kept, so "a||b" yields {a, "", b}.
        if (*p == '|' || *p == '\0') {
            words.push_back(word);
            word.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            word += *p;
        }
    }
    return words;
}

const Option* Find(std::span<const Option> table, const std::string& name) {
    for (const Option& o : table) {
        // Exact, case-sensitive match on the whole name or alias; the first matching row in table
        // order is returned.
        if (name == o.name || (o.alias != nullptr && name == o.alias)) {
            return &o;
        }
    }
    return nullptr;
}

// The option nearest a mistyped name, its dashes aside; empty when none is near.
std::string Suggestion(std::span<const Option> table, const std::string& name) {
    std::vector<std::string> names;
    for (const Option& o : table) {
        if (o.listed) {
            // Each name loses its first two characters, so "--data" is offered as "data"; the
            // typed name loses all its leading dashes below, so "-dat" and "--dat" compare alike.
            names.emplace_back(o.name + 2);
        }
    }
    const size_t dashes = name.find_first_not_of('-');
    const std::string near =
        dashes == std::string::npos ? std::string() : Nearest(name.substr(dashes), names);
    return near.empty() ? near : "--" + near;
}

} // namespace

OptionsRead ReadOptions(const std::vector<std::string>& args, std::span<const Option> table,
                        const char* seeHelp, const TakeOption& take, std::string* problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        // A word shorter than two characters, or not starting with "-", is an operand handed over
        // with a null row, so "-" alone is one.
        if (name.size() < 2 || name[0] != '-') {
            const OptionsRead read = take(nullptr, name, problem);
            if (read != OptionsRead::kAll) {
                return read;
            }
            continue;
        }
        const size_t eq = name.find('=');
        // Only a word starting with "--" is split, at its first "=": "--seed=7" becomes name
        // "--seed" and value "7", while "-h=x" is looked up whole.
        const bool given = name.rfind("--", 0) == 0 && eq != std::string::npos;
        if (given) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const Option* option = Find(table, name);
        if (option == nullptr) {
            const std::string near = Suggestion(table, name);
            *problem = "unknown option " + name + "; " +
                       (near.empty() ? std::string() : "did you mean " + near + "? ") + seeHelp;
            return OptionsRead::kWrong;
        }
        const std::vector<std::string> choices = Choices(option->value);
        const bool optional = option->value != nullptr && option->value[0] == '[';
        // Example with value "auto|always|never" and alone "always": "--color never" takes
        // "never", while "--color out.txt" gets "always" and leaves "out.txt" to be read next as
        // an operand.
        if (option->value != nullptr && !given && option->alone != nullptr) {
            // Alone unless the next word is one of its values.
            const bool next = i + 1 < args.size() && std::find(choices.begin(), choices.end(),
                                                               args[i + 1]) != choices.end();
            value = next ? args[++i] : option->alone;
        } else if (optional && !given) {
            // Only a non-empty, all-digit word is taken: "--port 8080" gets "8080", while "--port
            // -1" leaves the value empty and "-1" is read next as an option.
            const bool number = i + 1 < args.size() && !args[i + 1].empty() &&
                                args[i + 1].find_first_not_of("0123456789") == std::string::npos;
            if (number) {
                value = args[++i];
            }
        } else if (option->value != nullptr && !given) {
            // A required value takes the next word whatever it is, even one that starts with "-".
            if (i + 1 >= args.size()) {
                *problem = name + " needs a value; " + seeHelp;
                return OptionsRead::kWrong;
            }
            value = args[++i];
        } else if (option->value == nullptr && given) {
            *problem = name + " takes no value; " + seeHelp;
            return OptionsRead::kWrong;
        }
        // With no choices every value passes; otherwise the value must be one of the words,
        // including a value from alone or one given with "=". Three words are listed as "auto,
        // always or never".
        bool chosen = choices.empty();
        std::string list;
        for (size_t c = 0; c < choices.size(); ++c) {
            chosen = chosen || value == choices[c];
            list += (c == 0 ? "" : c + 1 == choices.size() ? " or " : ", ") + choices[c];
        }
        if (!chosen) {
            *problem = std::string(option->name) + " takes " + list + ", not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        const OptionsRead read = take(option, value, problem);
        if (read != OptionsRead::kAll) {
            return read;
        }
    }
    return OptionsRead::kAll;
}

std::string OptionsHelp(std::span<const Option> table, size_t column) {
    constexpr size_t kWidth = 90; // the width of the help texts around the list
    std::string text;
    for (const Option& o : table) {
        if (!o.listed) {
            continue;
        }
        // A row with alone shows its value in brackets ("  --color [auto|always|never]"), since it
        // may be left out.
        const std::string label = std::string("  ") + o.name +
                                  (o.value == nullptr   ? std::string()
                                   : o.alone != nullptr ? std::string(" [") + o.value + "]"
                                                        : std::string(" ") + o.value);
        const std::string help = o.help;
        const size_t end = help.find('\n');
        const std::string first = help.substr(0, end);
        // With column 21, "  --strictness N" (16 characters) is padded to 21. "  --reduce-time
        // SECONDS" (23) with a 67-character first line needs 92 > 90 characters, so its text
        // starts on the next line at column 21.
        if (label.size() + 2 <= column) {
            text += label + std::string(column - label.size(), ' ') + first + "\n";
        } else if (label.size() + 2 + first.size() <= kWidth) {
            text += label + "  " + first + "\n";
        } else {
            text += label + "\n" + std::string(column, ' ') + first + "\n";
        }
        // Each line after a "\n" gets its own line, indented to column; when no further "\n" is
        // found, next is npos and substr takes the rest of the text.
        for (size_t at = end; at != std::string::npos;) {
            const size_t next = help.find('\n', at + 1);
            text += std::string(column, ' ') + help.substr(at + 1, next - at - 1) + "\n";
            at = next;
        }
    }
    return text;
}

} // namespace host
