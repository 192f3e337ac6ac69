// The driver's steps, as one table (steps.cpp): each row names a step, its usage, whether it
// needs a loaded screen and what it does; help, usage errors and suggestions for mistyped steps
// all come from it. A step turns its words into calls of the game shell, and nothing else: what
// the game's shell does on a press or a selection is the shell's (host/shell/game_shell.h).
#pragma once

#include <string>
#include <vector>

#include "host/shell/game_shell.h"

namespace host {

// What a step may show: the session's output and its view of the screen.
class StepOutput {
public:
    virtual void Say(const std::string& text) = 0;
    virtual std::string RenderView() = 0;

protected:
    ~StepOutput() = default;
};

// A step's words, and which of them were written in double quotes: a quoted word is always a
// text, never a number ("select 6 1 \"1967\"" is the row whose text is 1967).
struct StepWords : std::vector<std::string> {
    std::vector<bool> quoted; // by word; a word past its end was not quoted
    bool Quoted(size_t i) const { return i < quoted.size() && quoted[i]; }
};
// Runs one step. false with `problem` set: the step cannot be done as typed (the message says
// why); false with `problem` empty: the words do not fit the step's usage.
using StepFn = bool (*)(GameShell& shell, StepOutput& out, const StepWords& a,
                        std::string* problem);

struct StepRow {
    const char* name;
    const char* usage;
    bool needsScreen;
    bool drives; // echoed in scripts, followed by the journal and the view
    const char* what;
    StepFn run; // none for "expect": the session checks it (expectations.h)
};

// The step of that name (letter case ignored), or none.
const StepRow* FindStep(const std::string& name);
// Every step's name, in the table's order.
std::vector<std::string> StepNames();

// The help of the steps, and of the steps with the expectations.
std::string StepsHelp();
std::string HelpText();

// Splits a step line into words; double quotes group words with spaces ("" is an empty word).
StepWords SplitStep(const std::string& line);

} // namespace host
