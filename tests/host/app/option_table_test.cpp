// The option table: how a command line is read against it, what a wrong option says, and the
// help made from it.
#include "host/app/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Ids are the enum's positions, so "0=d" below means kData took "d" and "6=" means kListen took no
// value.
enum { kData, kKeep, kJournal, kHelp, kHidden, kColor, kListen };

// Past the help text, "-h" is a second spelling of --help, false keeps --secret readable but out
// of the help and the suggestions, and "always" is the value --color takes when given alone.
const Option kTable[] = {
    {kData, "--data", "DIR", "work on DIR"},
    {kKeep, "--keep", nullptr, "keep the copy\nand say where"},
    {kJournal, "--journal", "none|summary|full", "how much of the journal is shown"},
    {kHelp, "--help", nullptr, "this text", "-h"},
    {kHidden, "--secret", "X", "the program's own", nullptr, false},
    {kColor, "--color", "auto|always|never", "colour", nullptr, true, "always"},
    {kListen, "--listen", "[PORT]", "listen, on PORT if given"},
};

// What reading `args` took, one "id=value" (or "operand=word") a word, and how it ended.
struct Read {
    // kAll when every word was read, kStopped when the callback asked to stop, kWrong when a word
    // was rejected.
    OptionsRead how;
    // One entry per option or operand, in the order ReadOptions handed them over.
    std::vector<std::string> taken;
    // Filled only when the reading ends kWrong; left empty otherwise.
    std::string problem;
};

// Records each word through the callback and stops at --help, so in {"-h", "--frobnicate"} the
// unknown option is never looked at and the result is kStopped with just "3=".
Read ReadArgs(const std::vector<std::string>& args) {
    Read r;
    r.how = ReadOptions(
        args, kTable, "see prog --help",
        [&r](const Option* option, const std::string& value, std::string*) {
            // A null option marks an operand; a flag's empty value gives entries such as "1=".
            r.taken.push_back((option != nullptr ? std::to_string(option->id) : "operand") + "=" +
                              value);
            // Returning kStopped here is what ends the reading after -h or --help; every other
            // word lets it go on.
            return option != nullptr && option->id == kHelp ? OptionsRead::kStopped
                                                            : OptionsRead::kAll;
        },
        &r.problem);
    return r;
}

// Each row lists the words, how the reading ends and what it takes, in order.
TEST(OptionTableTest, EachWordIsTakenInOrder) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        OptionsRead how;
        std::vector<std::string> taken;
    } rows[] = {
        {"value apart", {"--data", "d"}, OptionsRead::kAll, {"0=d"}},
        {"value after =", {"--data=a=b"}, OptionsRead::kAll, {"0=a=b"}},
        {"empty value after =", {"--data="}, OptionsRead::kAll, {"0="}},
        {"a flag", {"--keep"}, OptionsRead::kAll, {"1="}},
        {"a chosen word", {"--journal=summary"}, OptionsRead::kAll, {"2=summary"}},
        {"an optional number given",
         {"--listen", "8080", "a.tour"},
         OptionsRead::kAll,
         {"6=8080", "operand=a.tour"}},
        {"an optional number left out",
         {"--listen", "a.tour"},
         OptionsRead::kAll,
         {"6=", "operand=a.tour"}},
        {"an optional number after =", {"--listen=0"}, OptionsRead::kAll, {"6=0"}},
        {"an optional number at the end", {"--keep", "--listen"}, OptionsRead::kAll, {"1=", "6="}},
        {"operands, dash alone among them",
         {"a.tour", "-", "--keep", "b"},
         OptionsRead::kAll,
         {"operand=a.tour", "operand=-", "1=", "operand=b"}},
        {"an option that stops", {"-h", "--frobnicate"}, OptionsRead::kStopped, {"3="}},
        {"an unlisted option is known", {"--secret", "s"}, OptionsRead::kAll, {"4=s"}},
        // An option with a value of its own when alone takes the next word only when it is one
        // of its values.
        {"alone, last", {"--color"}, OptionsRead::kAll, {"5=always"}},
        {"alone, before an operand",
         {"--color", "a.tour"},
         OptionsRead::kAll,
         {"5=always", "operand=a.tour"}},
        {"alone, before an option", {"--color", "--keep"}, OptionsRead::kAll, {"5=always", "1="}},
        {"with its value apart",
         {"--color", "never", "a.tour"},
         OptionsRead::kAll,
         {"5=never", "operand=a.tour"}},
        {"with its value after =", {"--color=auto"}, OptionsRead::kAll, {"5=auto"}},
    };
    for (const auto& row : rows) {
        // Names the failing row, since the rows share one loop.
        SCOPED_TRACE(row.name);
        const Read r = ReadArgs(row.args);
        // On a wrong reading the problem text shows why.
        EXPECT_EQ(r.how, row.how) << r.problem;
        EXPECT_EQ(r.taken, row.taken);
    }
}

// A rejected word ends the reading as kWrong; messages about an option's choices leave out the
// "see prog --help" hint.
TEST(OptionTableTest, AWrongOptionIsOneLineAndStopsTheReading) {
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } rows[] = {
        {{"--frobnicate"}, "unknown option --frobnicate; see prog --help"},
        {{"--dta", "x"}, "unknown option --dta; did you mean --data? see prog --help"},
        {{"--keeep"}, "unknown option --keeep; did you mean --keep? see prog --help"},
        {{"--secrte"}, "unknown option --secrte; see prog --help"}, // unlisted: not suggested
        {{"-x"}, "unknown option -x; see prog --help"},
        {{"--"}, "unknown option --; see prog --help"},
        {{"--data"}, "--data needs a value; see prog --help"},
        {{"--keep=1"}, "--keep takes no value; see prog --help"},
        {{"--journal", "loud"}, "--journal takes none, summary or full, not \"loud\""},
        {{"--color=loud"}, "--color takes auto, always or never, not \"loud\""},
        {{"--keep", "--frobnicate", "--data"}, "unknown option --frobnicate; see prog --help"},
    };
    // Traced by the expected message, which already tells the rows apart.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.problem);
        const Read r = ReadArgs(row.args);
        EXPECT_EQ(r.how, OptionsRead::kWrong);
        EXPECT_EQ(r.problem, row.problem);
        // Every problem must fit on one line.
        EXPECT_EQ(r.problem.find('\n'), std::string::npos);
    }
    // Nothing after the wrong word is taken.
    EXPECT_EQ(ReadArgs({"--keep", "--frobnicate", "--data", "d"}).taken,
              (std::vector<std::string>{"1="}));
}

// The number passed is the column where help text starts; a name too wide for it pushes the text
// two spaces after the name, or to the next line when the row would be too long.
TEST(OptionTableTest, HelpListsTheListedOptionsInAColumn) {
    const Option wide[] = {
        {0, "--a-rather-long-name", "VALUE", "fits beside"},
        {1, "--a-rather-long-name-too", "VALUE",
         "does not fit beside the name in ninety columns, so it starts on the next line"},
    };
    // "  --data DIR" is 12 characters, so four spaces bring "work on DIR" to column 16; --secret
    // and the "-h" spelling are not shown, and --color's choices are bracketed because it has a
    // value of its own.
    EXPECT_EQ(OptionsHelp(kTable, 16), "  --data DIR    work on DIR\n"
                                       "  --keep        keep the copy\n"
                                       "                and say where\n"
                                       "  --journal none|summary|full  how much of the journal is "
                                       "shown\n"
                                       "  --help        this text\n"
                                       "  --color [auto|always|never]  colour\n"
                                       "  --listen [PORT]  listen, on PORT if given\n");
    // The second name's text is too long to share its line, so it starts on the next one at column
    // 10.
    EXPECT_EQ(OptionsHelp(wide, 10), "  --a-rather-long-name VALUE  fits beside\n"
                                     "  --a-rather-long-name-too VALUE\n"
                                     "          does not fit beside the name in ninety columns, "
                                     "so it starts on the next line\n");
}

} // namespace
} // namespace host
