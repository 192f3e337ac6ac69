// menuhost: runs a menu plug-in over a game folder, from a script or at a prompt.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/app/line_input.h"
#include "host/app/option_table.h"
#include "host/app/validate_command.h"
#include "host/driver/completion.h"
#include "host/driver/scratch_copy.h"
#include "host/driver/session.h"
#include "host/live/live_server.h"
#include "host/live/output_capture.h"
#include "host/shell/typed_text.h"
#include "host/shell/version.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

using host::Option;
using host::OptionsRead;

namespace {

#ifndef MENU_SAMPLE_GAME_DIR
// A relative default is taken beside the program's own folder by BundledGame; an absolute one is
// used as it is.
#define MENU_SAMPLE_GAME_DIR "sample-game"
#endif

// The ids that Take switches on, one for each row of kOptions.
enum MainOption {
    kData,
    kCopyOf,
    kScratch,
    kKeep,
    kPlugins,
    kPlugin,
    kJournal,
    kColor,
    kCodePage,
    kQuiet,
    kPicture,
    kServe,
    kVersion,
    kHelp,
};

// Each row gives an id, the option's spelling, its value placeholder, or none for a flag, and its
// help text; a row whose id has no case in Take is accepted and otherwise ignored.
const Option kOptions[] = {
    {kData, "--data", "DIR", "work on the game folder DIR itself (it is changed)"},
    {kCopyOf, "--copy-of", "DIR",
     "work on a scratch copy of DIR (default: the bundled sample-game)"},
    {kScratch, "--scratch", "DIR",
     "make the scratch copy under DIR (default: the system's temp folder)"},
    {kKeep, "--keep", nullptr, "keep the scratch copy at the end and print where it is"},
    {kPlugins, "--plugins", "DIR",
     "look for the plug-in libraries in DIR (may be repeated; the program's\n"
     "own folder and its parent are searched after)"},
    {kPlugin, "--plugin", "NAME=FILE",
     "serve the plug-in NAME (as menuhost.ini names it) from FILE"},
    {kJournal, "--journal", "none|summary|full",
     "the shell calls printed after each step: none, one line a step, or\n"
     "every call (default: summary at the prompt, none for a script);\n"
     "breaches and failed expectations are printed at every level"},
    {kColor, "--color", "auto|always|never",
     "colour the view (default auto: on a terminal, unless NO_COLOR is set;\n"
     "--color alone: always)",
     nullptr, true, "always"},
    {kCodePage, "--codepage", "N",
     "run in code page N: 0 (the single-byte default), 932, 936, 949 or\n"
     "950; set before any plug-in loads (default: menuhost.ini's [System])"},
    {kQuiet, "--quiet", nullptr, "show the screen only at \"show\" steps"},
    {kPicture, "--picture", "FILE",
     "keep FILE, an .html page of the screen, current after every step (open\n"
     "it in a browser: it reloads itself when the screen changes)"},
    {kServe, "--serve", "[PORT]",
     "serve the screen to a browser on this machine at 127.0.0.1:PORT (default\n"
     "any free port) under the address it prints; a click is a step, and\n"
     "steps typed or piped in run beside the page; Ctrl-C ends the session"},
    {kVersion, "--version", nullptr, "the version of menuhost"},
    {kHelp, "--help", nullptr, "this text and the list of steps", "-h"},
};

// The option list is built from kOptions by OptionsHelp, so a new row appears in the help with no
// change here.
std::string Usage() {
    return "usage: menuhost [options] [SCRIPT]\n"
           "Loads the menu plug-ins the way the game does, serves them a game folder, runs the "
           "steps of\n"
           "SCRIPT (or those typed at the prompt when there is none; \"-\" or a pipe reads them "
           "from\n"
           "standard input without a prompt), shows the screen and checks the shell contract.\n"
           "\n"
           "options (--opt VALUE and --opt=VALUE both work):\n" +
           OptionsHelp(kOptions, 18) +
           "\n"
           "menuhost validate [options] LIBRARY checks a plug-in library against the shell "
           "contract;\n"
           "see menuhost validate --help\n"
           "\n"
           "exit status: 0 clean; 1 contract breach, shell error or failed expectation;\n"
           "             2 usage, game folder or script error (a script is checked whole before\n"
           "             its first step runs; its mistakes go to standard error). Ctrl-C while a\n"
           "             step runs, or twice at the prompt, ends the session after the contract\n"
           "             check, and menuhost ends as Ctrl-C ends a program (130 in a shell).\n"
           "             When a plug-in (or menuhost) crashes,\n"
           "             the step's journal is written out, one line on standard error names "
           "the\n"
           "             fault, the step and the plug-in, and the process ends of the fault "
           "itself\n"
           "             (its signal, or its exception code on Windows), never with 0, 1 or 2\n";
}

// Returns the bad-input status so that callers can refuse and end in one statement, as in return
// Refuse(...).
int Refuse(const std::string& message) {
    std::cerr << "menuhost: " << message << "\n";
    return host::kExitBadInput;
}

// "no such folder" / "not a folder", or empty for a folder.
std::string FolderProblem(const fs::path& dir) {
    // The error_code overloads keep a folder that cannot be read from throwing; when exists also
    // fails, the answer is "no such folder".
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        return std::string();
    }
    return fs::exists(dir, ec) ? "is not a folder" : "no such folder";
}

// haveScript records that an operand was given at all, even an empty one, apart from what script
// holds.
struct Command {
    host::SessionOptions options;
    std::string data;
    std::string copyOf;
    std::string scratch;
    std::string script;
    std::string journal;
    std::string color = "auto";
    bool haveScript = false;
    bool keep = false;
    bool serve = false;
    uint16_t port = 0;
};

// Takes one option or operand into `c`.
OptionsRead Take(Command* c, const Option* option, const std::string& value, std::string* problem) {
    // A null option marks an operand, the script; a second operand is refused and names both.
    if (option == nullptr) {
        if (c->haveScript) {
            *problem =
                "one script at most (" + c->script + ", then " + value + "); see menuhost --help";
            return OptionsRead::kWrong;
        }
        c->script = value;
        c->haveScript = true;
        return OptionsRead::kAll;
    }
    switch (option->id) {
    // Help and version print and stop, and Parse then returns exit status 0.
    case kHelp:
        std::cout << Usage() << "\n" << host::HelpText();
        return OptionsRead::kStopped;
    case kVersion:
        std::cout << "menuhost " << host::kVersion << "\n";
        return OptionsRead::kStopped;
    case kData:
        c->data = value;
        break;
    case kCopyOf:
        c->copyOf = value;
        break;
    case kScratch:
        c->scratch = value;
        break;
    case kKeep:
        c->keep = true;
        break;
    case kPlugins:
        // Checked as soon as it is read; folders are kept in the order given, and main appends the
        // program's own folders after them, so they are searched last.
        if (const std::string why = FolderProblem(value); !why.empty()) {
            *problem = "--plugins " + value + ": " + why;
            return OptionsRead::kWrong;
        }
        c->options.pluginDirs.emplace_back(value);
        break;
    case kPlugin: {
        // The first '=' splits the value, so "a=b=c" names a with file "b=c", while "=f",
        // "portico" and "portico=" are refused.
        const size_t eq = value.find('=');
        if (eq == 0 || eq == std::string::npos || eq + 1 == value.size()) {
            *problem = "--plugin takes NAME=FILE, e.g. portico=build/portico.so";
            return OptionsRead::kWrong;
        }
        const fs::path file = value.substr(eq + 1);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            *problem = "--plugin " + value + ": " + file.string() +
                       (fs::exists(file, ec) ? " is not a file" : ": no such file");
            return OptionsRead::kWrong;
        }
        // A repeated NAME keeps the last FILE given for it.
        c->options.pluginFiles[value.substr(0, eq)] = file;
        break;
    }
    case kJournal:
        c->journal = value;
        break;
    case kColor:
        c->color = value;
        break;
    case kCodePage: {
        char* end = nullptr;
        // Only the range 0 to 65535 is checked here, so "932x", "" and "-1" are refused, while a
        // number such as 1252 passes this check.
        const long codePage = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || codePage < 0 || codePage > 65535) {
            *problem = "--codepage takes a number: 0, 932, 936, 949 or 950, not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        c->options.codePage = static_cast<int>(codePage);
        break;
    }
    case kQuiet:
        c->options.viewEachStep = false;
        break;
    case kServe: {
        // Refused before the port is read when the build has no live view.
        if (!host::LiveViewBuilt()) {
            *problem = "--serve: this menuhost was built without the live view (Boost's Asio "
                       "and Beast headers were missing); install Debian's libboost-dev and "
                       "build again";
            return OptionsRead::kWrong;
        }
        char* end = nullptr;
        // An empty value means port 0, any free port; "80a" is refused because end does not stop
        // at the terminator.
        const long port = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
        if (!value.empty() && (*end != '\0' || port < 0 || port > 65535)) {
            *problem = "--serve takes a port from 0 (any free one) to 65535, not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        c->serve = true;
        c->port = static_cast<uint16_t>(port);
        break;
    }
    case kPicture: {
        // The extension is lowered first, so "screen.HTML" passes and "screen.png" or a name with
        // no extension is refused.
        const std::string extension = host::Lower(fs::path(value).extension().string());
        if (extension != ".html" && extension != ".htm") {
            *problem =
                "--picture takes an .html file (a page that reloads itself), not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        std::error_code ec;
        // Made absolute against the current folder at parse time; on failure ec is set and the
        // path comes back empty.
        c->options.picturePage = fs::absolute(value, ec);
        break;
    }
    }
    return OptionsRead::kAll;
}

// Reads the arguments into `c`: kAll to go on; kStopped (help or version printed) and kWrong
// (said on standard error) end the program.
OptionsRead Parse(int argc, char** argv, Command* c, int* status) {
    std::string problem;
    // ReadOptions splits "--opt VALUE" from "--opt=VALUE" and hands each option or operand to
    // Take.
    const OptionsRead read = ReadOptions(
        std::vector<std::string>(argv + 1, argv + argc), kOptions, "see menuhost --help",
        [c](const Option* option, const std::string& value, std::string* why) {
            return Take(c, option, value, why);
        },
        &problem);
    if (read == OptionsRead::kWrong) {
        *status = Refuse(problem);
        return read;
    }
    *status = host::kExitOk;
    // Help or version was printed: the caller ends with status 0.
    if (read == OptionsRead::kStopped) {
        return read;
    }
    // Clashes are checked only after every argument is read, so their order on the command line
    // does not matter.
    if (!c->data.empty() && !c->copyOf.empty()) {
        *status = Refuse("--data and --copy-of exclude each other; see menuhost --help");
        return OptionsRead::kWrong;
    }
    // When both are given, the message names --keep.
    if (!c->data.empty() && (!c->scratch.empty() || c->keep)) {
        *status = Refuse(std::string(c->keep ? "--keep" : "--scratch") +
                         " is for scratch copies; --data works on the folder itself");
        return OptionsRead::kWrong;
    }
    return OptionsRead::kAll;
}

// The folder of this program, as the system knows it: argv[0] names it only when the program was
// started by a path (not through PATH).
fs::path ProgramFolder(const char* argv0) {
    // ProgramPath is used when it gives a path; otherwise argv[0] is made absolute against the
    // current folder, which is right only when the program was started by a path.
    char path[4096];
    std::error_code ec;
    if (platform::ProgramPath(path, sizeof path) != 0) {
        return fs::path(path).parent_path();
    }
    return fs::absolute(fs::path(argv0), ec).parent_path();
}

// --serve: the script's steps first (when there is one), then the page, with the steps typed at
// a terminal, or piped in without a script, running beside it.
int Served(host::Session& session, host::OutputCapture& capture, const Command& c,
           std::istream& script) {
    int status = host::kExitOk;
    // No script, or "-", means the steps come from standard input.
    const bool fromStdin = !c.haveScript || c.script == "-";
    if (!fromStdin) {
        // A script runs whole before the page; a bad script ends here without serving, while any
        // other failure is kept and returned after the page ends.
        status = session.RunStream(script, fs::path(c.script).filename().string(), false);
        if (status == host::kExitBadInput) {
            return status;
        }
    }
    host::ServeOptions serve;
    serve.port = c.port;
    // Standard input feeds the page's steps when it is a terminal or when there is no script file,
    // with a prompt only on a terminal; a script file with a pipe on standard input leaves the
    // pipe unread.
    const bool terminal = platform::IsTerminal(0) != 0;
    if (terminal || fromStdin) {
        serve.steps = &std::cin;
        serve.prompt = terminal;
    }
    std::string error;
    // A zero result means serving failed, and error says why.
    if (host::Serve(session, capture, serve, std::cout, &error) == 0) {
        std::cerr << "menuhost: " << error << "\n";
        return host::kExitBadInput;
    }
    return status;
}

// The sample game: a relative default ships beside the program.
fs::path BundledGame(const fs::path& self) {
    // An absolute default is used as it is; a relative one is joined to the program's folder.
    return fs::path(MENU_SAMPLE_GAME_DIR).is_absolute() ? fs::path(MENU_SAMPLE_GAME_DIR)
                                                        : self / MENU_SAMPLE_GAME_DIR;
}

} // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    const fs::path self = ProgramFolder(argv[0]);
    // "validate" as the first argument is a separate command with its own options, so it is
    // handled before this program's options are parsed; it searches for plug-ins in the program's
    // folder and its parent.
    if (argc > 1 && std::string(argv[1]) == "validate") {
        const host::ValidateSetup setup{BundledGame(self), {self, self.parent_path()}};
        return host::RunValidate(std::vector<std::string>(argv + 2, argv + argc), setup, std::cout,
                                 std::cerr);
    }
    Command c;
    // The session writes to standard output unless serving later points this at the capture.
    c.options.out = &std::cout;
    int status = host::kExitOk;
    // Parse has already set the status: 0 after help or version, bad input on a mistake.
    if (Parse(argc, argv, &c, &status) != OptionsRead::kAll) {
        return status;
    }
    host::SessionOptions& options = c.options;
    // Appended after any --plugins folders, so folders given on the command line are searched
    // first.
    options.pluginDirs.push_back(self);
    options.pluginDirs.push_back(self.parent_path());

    // Where the steps come from: a script, standard input, or a person at a terminal.
    const bool fromStdin = !c.haveScript || c.script == "-";
    // A prompt needs both no script operand and a terminal on standard input; "-" from a terminal
    // reads the steps without one.
    const bool prompt = !c.haveScript && platform::IsTerminal(0) != 0;
    std::ifstream file;
    if (!fromStdin) {
        // A folder given as the script is refused by name before any open is tried.
        if (fs::is_directory(c.script, ec)) {
            return Refuse("cannot read the script " + c.script + ": it is a folder");
        }
        // errno is cleared so that a value left by an earlier call is not reported; when the open
        // sets none, a plain message stands in.
        errno = 0;
        file.open(c.script, std::ios::binary);
        if (!file) {
            const int why = errno;
            return Refuse("cannot read the script " + c.script + ": " +
                          (why != 0 ? std::strerror(why) : "it cannot be opened"));
        }
    }
    // An explicit level wins; any other value, "verbose" for instance, falls back like no value at
    // all: summary at a prompt, none otherwise.
    options.journal = c.journal == "full"      ? host::JournalLevel::kFull
                      : c.journal == "summary" ? host::JournalLevel::kSummary
                      : c.journal == "none"    ? host::JournalLevel::kNone
                      : prompt                 ? host::JournalLevel::kSummary
                                               : host::JournalLevel::kNone;
    // Colour is on for "always", or for "auto" when standard output is a terminal and NO_COLOR is
    // unset or empty; "never" and any other value leave it off.
    const char* noColor = std::getenv("NO_COLOR");
    options.color = c.color == "always" || (c.color == "auto" && platform::IsTerminal(1) != 0 &&
                                            (noColor == nullptr || noColor[0] == '\0'));

    fs::path scratchCopy;
    // --data works on the folder itself; otherwise a scratch copy is made of --copy-of, or of the
    // bundled sample when that is not given.
    if (!c.data.empty()) {
        const std::string problem = FolderProblem(c.data);
        if (!problem.empty()) {
            return Refuse("--data " + c.data + ": " + problem);
        }
        options.gameDir = fs::absolute(c.data, ec);
    } else {
        std::string error;
        const fs::path from = c.copyOf.empty() ? BundledGame(self) : fs::path(c.copyOf);
        // With the error_code overload, a failure gives an empty path, which is refused below with
        // the system's reason.
        fs::path parent = c.scratch.empty() ? fs::temp_directory_path(ec) : fs::path(c.scratch);
        if (parent.empty()) {
            return Refuse("the system has no temp folder (" + ec.message() +
                          "); give one with --scratch DIR");
        }
        std::vector<std::string> skipped;
        // The parent is made absolute first; an empty result means the copy failed, and error says
        // why. Entries that were skipped are listed either way.
        scratchCopy = host::MakeScratchCopy(from, fs::absolute(parent, ec), &error, &skipped);
        for (const std::string& s : skipped) {
            std::cout << "menuhost: skipped " << s << "\n";
        }
        if (scratchCopy.empty()) {
            return Refuse(error);
        }
        options.gameDir = scratchCopy;
    }

    // Ctrl-C ends the session after the step that runs, with the contract check; a second one
    // while a plug-in still has not returned ends the process at once, with this last word.
    const std::string lastWord =
        "\nmenuhost: Ctrl-C again while a step still runs: ended at once, without the contract "
        "check; " +
        (scratchCopy.empty()
             ? "the game folder " + options.gameDir.string() + " is left as the step left it\n"
             : "the scratch copy " + scratchCopy.string() +
                   " is left as the step left it; remove it when done\n");
    // The last word is built before interrupts are caught, because it names the folder that is
    // left behind.
    platform::CatchInterrupts(2, lastWord.c_str());
    // The session polls this to learn how many Ctrl-C presses arrived since it last asked.
    options.interrupts = [] { return platform::TakeInterrupts(); };
    // At a prompt, or when served, script mistakes are shown where the steps are shown, not on
    // standard error.
    if (!prompt && !c.serve) {
        // A script's mistakes, apart from what its steps show; served, the page shows them.
        options.errors = &std::cerr;
    }
    // The width is set only for a terminal; otherwise the session keeps its own default.
    if (platform::IsTerminal(1) != 0) {
        options.width = static_cast<size_t>(platform::TerminalColumns(1));
    }

    int finished = host::kExitOk;
    bool interrupted = false;
    {
        // Served, the page shows what the session says too.
        host::OutputCapture capture(std::cout);
        if (c.serve) {
            options.out = &capture.Stream();
        }
        host::Session session(options);
        // Crash reporting is switched on before Open loads any plug-in.
        session.ReportCrashes();
        std::string error;
        // When the folder is a scratch copy, the error is rewritten to name the folder it was
        // copied from, since the copy is removed before the program ends.
        if (session.Open(&error) == 0) {
            // About the folder given, not the copy that is removed on the way out.
            std::cerr << "menuhost: "
                      << (scratchCopy.empty()
                              ? error
                              : host::InTermsOfSource(error, scratchCopy,
                                                      c.copyOf.empty() ? BundledGame(self)
                                                                       : fs::path(c.copyOf)))
                      << "\n";
            status = host::kExitBadInput;
        } else if (c.serve) {
            status = Served(session, capture, c, file);
        } else if (prompt) {
            std::cout << "menuhost " << host::kVersion << " on "
                      << (scratchCopy.empty() ? "" : "a scratch copy in ")
                      << options.gameDir.string()
                      << "\ntype help for the steps; Tab completes, Ctrl-C cancels the line, quit "
                      << "or Ctrl-D ends\n";
            // The completer holds the session by reference; both live only within this block.
            host::LineInput input("> ", [&session](const std::string& before) {
                return host::CompleteStep(session.Shell(), before);
            });
            // Each line is taken from the editor; "prompt" is the name the session reports steps
            // under.
            status = session.RunLines([&](std::string* line) { return input.Next(line); }, "prompt",
                                      true);
        } else if (fromStdin) {
            status = session.RunStream(std::cin, "stdin", false);
        } else {
            status = session.RunStream(file, fs::path(c.script).filename().string(), false);
        }
        // Finish runs on every path, even after a failed Open, and its status is kept apart from
        // the steps' status.
        finished = session.Finish();
        interrupted = session.Interrupted();
    }
    // Cleanup happens after the block, so the session and its plug-ins are gone before the copy is
    // removed.
    if (!scratchCopy.empty()) {
        if (c.keep) {
            std::cout << "menuhost: kept the scratch folder " << scratchCopy.string() << "\n";
        } else {
            // Failure to remove is reported but does not change the exit status.
            fs::remove_all(scratchCopy, ec);
            if (ec) {
                std::cerr << "menuhost: could not remove the scratch copy " << scratchCopy.string()
                          << " (" << ec.message() << "); remove it when done\n";
            } else if (interrupted) {
                std::cout << "menuhost: removed the scratch copy " << scratchCopy.string()
                          << " (--keep keeps it)\n";
            }
        }
    } else if (interrupted) {
        std::cout << "menuhost: the game folder " << options.gameDir.string()
                  << " keeps what the session did to it\n";
    }
    // Output is flushed first because EndInterrupted ends the process as Ctrl-C ends a program, so
    // nothing still buffered may be lost.
    if (interrupted) {
        std::cout.flush();
        std::cerr.flush();
        platform::EndInterrupted();
    }
    // Bad input from either side wins; otherwise a failing step status comes before Finish's, so
    // status 1 and finished 0 give 1, and status 0 and finished 1 give 1.
    if (status == host::kExitBadInput || finished == host::kExitBadInput) {
        return host::kExitBadInput;
    }
    return status != host::kExitOk ? status : finished;
}
