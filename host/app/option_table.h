// A command's options, as one table: each row names an option, the value it takes and what it
// does. Reading the command line, its --help text and the suggestion for a mistyped option all
// come from the table; what an option does is the command's own (it is handed each option as it
// is read, in order).
//
// Conventions: "--opt VALUE" and "--opt=VALUE" alike; a value that is one of a few words
// ("none|summary|full") is checked here, and an option with a value of its own when given alone
// takes the next word only when it is one of those words; an optional number ("[PORT]") is
// "--opt=N", or the next word when that word is a number, and empty when neither; "-" alone and
// every word that does not
// start with "-" is an operand. A wrong option makes one line: what is wrong, the nearest option to
// a mistyped one, and where help is ("see menuhost --help").
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace host {

struct Option {
    int id;            // the command's own number for it
    const char* name;  // "--data"
    const char* value; // what it takes, as help shows it ("DIR"); words joined by "|" are the only
                       // values it takes ("auto|always|never"); in brackets ("[PORT]") a number
                       // it may go without; none: it takes no value
    const char* help;  // what it does; each line after the first follows a "\n"
    const char* alias = nullptr; // another name ("-h" for "--help")
    bool listed = true;          // in the help (false: the program's own, as --run-check)
    // The value the option has when it is given alone ("--color" is "--color=always"); its value
    // is then one of its words, given with "=" or as the next word, or none. None: a value that
    // must be given.
    const char* alone = nullptr;
};

// How reading the options ended.
enum class OptionsRead {
    kAll,     // every word was taken
    kStopped, // an option did the command's whole work (--help, --version)
    kWrong,   // *problem says what is wrong (the command exits with status 2)
};

// Takes one option (its row and value) or one operand (row none, `value` the word): kAll to read
// on, kStopped to stop, kWrong with *problem.
using TakeOption = std::function<OptionsRead(const Option* option, const std::string& value,
                                             std::string* problem)>;

// Reads `args` in order, handing each option and operand to `take`. `seeHelp` ("see menuhost
// --help") ends the line of a wrong option.
OptionsRead ReadOptions(const std::vector<std::string>& args, std::span<const Option> table,
                        const char* seeHelp, const TakeOption& take, std::string* problem);

// The listed options, one a line: "  --data DIR" and what it does from `column` on (on the next
// line when the name does not leave room).
std::string OptionsHelp(std::span<const Option> table, size_t column);

} // namespace host
