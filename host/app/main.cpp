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
#include "host/app/validate_command.h"
#include "host/driver/scratch_copy.h"
#include "host/driver/session.h"
#include "host/shell/version.h"
#include "host/shell/words.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

#ifndef MENU_SAMPLE_GAME_DIR
#define MENU_SAMPLE_GAME_DIR "sample-game"
#endif

const char* kUsage =
    "usage: menuhost [options] [SCRIPT]\n"
    "Loads the menu plug-ins the way the game does, serves them a game folder, runs the steps of\n"
    "SCRIPT (or those typed at the prompt when there is none; \"-\" or a pipe reads them from\n"
    "standard input without a prompt), shows the screen and checks the shell contract.\n"
    "\n"
    "options (--opt VALUE and --opt=VALUE both work):\n"
    "  --data DIR      work on the game folder DIR itself (it is changed)\n"
    "  --copy-of DIR   work on a scratch copy of DIR (default: the bundled sample-game)\n"
    "  --scratch DIR   make the scratch copy under DIR (default: the system's temp folder)\n"
    "  --keep          keep the scratch copy at the end and print where it is\n"
    "  --plugins DIR   look for the plug-in libraries in DIR (may be repeated; the program's\n"
    "                  own folder and its parent are searched after)\n"
    "  --plugin NAME=FILE  serve the plug-in NAME (as menuhost.ini names it) from FILE\n"
    "  --journal none|summary|full\n"
    "                  the shell calls printed after each step: none, one line a step, or\n"
    "                  every call (default: summary at the prompt, none for a script);\n"
    "                  breaches and failed expectations are printed at every level\n"
    "  --color auto|always|never\n"
    "                  colour the view (default auto: on a terminal, unless NO_COLOR is set)\n"
    "  --codepage N    run in code page N: 0 (the single-byte default), 932, 936, 949 or\n"
    "                  950; set before any plug-in loads (default: menuhost.ini's [System])\n"
    "  --quiet         show the screen only at \"show\" steps\n"
    "  --version       the version of menuhost\n"
    "  --help          this text and the list of steps\n"
    "\n"
    "menuhost validate [options] LIBRARY checks a plug-in library against the shell contract;\n"
    "see menuhost validate --help\n"
    "\n"
    "exit status: 0 clean; 1 contract breach, shell error or failed expectation;\n"
    "             2 usage, game folder or script error. When a plug-in (or menuhost) crashes,\n"
    "             the step's journal is written out, one line on standard error names the\n"
    "             fault, the step and the plug-in, and the process ends of the fault itself\n"
    "             (its signal, or its exception code on Windows), never with 0, 1 or 2\n";

int Refuse(const std::string& message) {
    std::cerr << "menuhost: " << message << "\n";
    return host::kExitBadInput;
}

// "no such folder" / "not a folder", or empty for a folder.
std::string FolderProblem(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        return std::string();
    }
    return fs::exists(dir, ec) ? "is not a folder" : "no such folder";
}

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
};

// Parses the arguments; -1 to go on, else the exit status.
int Parse(int argc, char** argv, Command* c) {
    const std::vector<std::string> args(argv, argv + argc);
    for (size_t i = 1; i < args.size(); ++i) {
        std::string arg;
        std::string value;
        std::string misused;
        if (!host::ReadOption(args, &i,
                              {"--data", "--copy-of", "--scratch", "--plugins", "--plugin",
                               "--journal", "--color", "--codepage"},
                              &arg, &value, &misused)) {
            return Refuse(misused + "; see menuhost --help");
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\n" << host::HelpText();
            return host::kExitOk;
        } else if (arg == "--version") {
            std::cout << "menuhost " << host::kVersion << "\n";
            return host::kExitOk;
        } else if (arg == "--data") {
            c->data = value;
        } else if (arg == "--copy-of") {
            c->copyOf = value;
        } else if (arg == "--scratch") {
            c->scratch = value;
        } else if (arg == "--keep") {
            c->keep = true;
        } else if (arg == "--plugins") {
            const std::string problem = FolderProblem(value);
            if (!problem.empty()) {
                return Refuse("--plugins " + value + ": " + problem);
            }
            c->options.pluginDirs.emplace_back(value);
        } else if (arg == "--plugin") {
            const size_t eq = value.find('=');
            if (eq == 0 || eq == std::string::npos || eq + 1 == value.size()) {
                return Refuse("--plugin takes NAME=FILE, e.g. portico=build/portico.so");
            }
            const fs::path file = value.substr(eq + 1);
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) {
                return Refuse("--plugin " + value + ": " + file.string() +
                              (fs::exists(file, ec) ? " is not a file" : ": no such file"));
            }
            c->options.pluginFiles[value.substr(0, eq)] = file;
        } else if (arg == "--journal") {
            if (value != "none" && value != "summary" && value != "full") {
                return Refuse("--journal takes none, summary or full, not \"" + value + "\"");
            }
            c->journal = value;
        } else if (arg == "--color") {
            if (value != "auto" && value != "always" && value != "never") {
                return Refuse("--color takes auto, always or never, not \"" + value + "\"");
            }
            c->color = value;
        } else if (arg == "--codepage") {
            char* end = nullptr;
            const long codePage = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || codePage < 0 || codePage > 65535) {
                return Refuse("--codepage takes a number: 0, 932, 936, 949 or 950, not \"" + value +
                              "\"");
            }
            c->options.codePage = static_cast<int>(codePage);
        } else if (arg == "--quiet") {
            c->options.viewEachStep = false;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return Refuse("unknown option " + arg + "; see menuhost --help");
        } else if (!c->haveScript) {
            c->script = arg;
            c->haveScript = true;
        } else {
            return Refuse("one script at most (" + c->script + ", then " + arg +
                          "); see menuhost --help");
        }
    }
    if (!c->data.empty() && !c->copyOf.empty()) {
        return Refuse("--data and --copy-of exclude each other; see menuhost --help");
    }
    if (!c->data.empty() && (!c->scratch.empty() || c->keep)) {
        return Refuse(std::string(c->keep ? "--keep" : "--scratch") +
                      " is for scratch copies; --data works on the folder itself");
    }
    return -1;
}

// The sample game: a relative default ships beside the program.
fs::path BundledGame(const fs::path& self) {
    return fs::path(MENU_SAMPLE_GAME_DIR).is_absolute() ? fs::path(MENU_SAMPLE_GAME_DIR)
                                                        : self / MENU_SAMPLE_GAME_DIR;
}

} // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    const fs::path self = fs::absolute(fs::path(argv[0]), ec).parent_path();
    if (argc > 1 && std::string(argv[1]) == "validate") {
        const host::ValidateSetup setup{BundledGame(self), {self, self.parent_path()}};
        return host::RunValidate(std::vector<std::string>(argv + 2, argv + argc), setup, std::cout,
                                 std::cerr);
    }
    Command c;
    c.options.out = &std::cout;
    const int parsed = Parse(argc, argv, &c);
    if (parsed >= 0) {
        return parsed;
    }
    host::SessionOptions& options = c.options;
    options.pluginDirs.push_back(self);
    options.pluginDirs.push_back(self.parent_path());

    // Where the steps come from: a script, standard input, or a person at a terminal.
    const bool fromStdin = !c.haveScript || c.script == "-";
    const bool prompt = !c.haveScript && platform::IsTerminal(0) != 0;
    std::ifstream file;
    if (!fromStdin) {
        if (fs::is_directory(c.script, ec)) {
            return Refuse("cannot read the script " + c.script + ": it is a folder");
        }
        errno = 0;
        file.open(c.script, std::ios::binary);
        if (!file) {
            const int why = errno;
            return Refuse("cannot read the script " + c.script + ": " +
                          (why != 0 ? std::strerror(why) : "it cannot be opened"));
        }
    }
    options.journal = c.journal == "full"      ? host::JournalLevel::kFull
                      : c.journal == "summary" ? host::JournalLevel::kSummary
                      : c.journal == "none"    ? host::JournalLevel::kNone
                      : prompt                 ? host::JournalLevel::kSummary
                                               : host::JournalLevel::kNone;
    const char* noColor = std::getenv("NO_COLOR");
    options.color = c.color == "always" || (c.color == "auto" && platform::IsTerminal(1) != 0 &&
                                            (noColor == nullptr || noColor[0] == '\0'));

    fs::path scratchCopy;
    if (!c.data.empty()) {
        const std::string problem = FolderProblem(c.data);
        if (!problem.empty()) {
            return Refuse("--data " + c.data + ": " + problem);
        }
        options.gameDir = fs::absolute(c.data, ec);
    } else {
        std::string error;
        const fs::path from = c.copyOf.empty() ? BundledGame(self) : fs::path(c.copyOf);
        fs::path parent = c.scratch.empty() ? fs::temp_directory_path(ec) : fs::path(c.scratch);
        if (parent.empty()) {
            return Refuse("the system has no temp folder (" + ec.message() +
                          "); give one with --scratch DIR");
        }
        std::vector<std::string> skipped;
        scratchCopy = host::MakeScratchCopy(from, fs::absolute(parent, ec), &error, &skipped);
        for (const std::string& s : skipped) {
            std::cout << "menuhost: skipped " << s << "\n";
        }
        if (scratchCopy.empty()) {
            return Refuse(error);
        }
        options.gameDir = scratchCopy;
    }

    int status = host::kExitOk;
    int finished = host::kExitOk;
    {
        host::Session session(options);
        session.ReportCrashes();
        std::string error;
        if (session.Open(&error) == 0) {
            std::cerr << "menuhost: " << error << "\n";
            status = host::kExitBadInput;
        } else if (prompt) {
            std::cout << "menuhost " << host::kVersion << " on "
                      << (scratchCopy.empty() ? "" : "a scratch copy in ")
                      << options.gameDir.string() << "; type help for the steps, quit or "
                      << "Ctrl-D to end\n";
            if (host::LineInput::Edits()) {
                host::LineInput input("> ");
                status = session.RunLines([&](std::string* line) { return input.Next(line); },
                                          "prompt", true);
            } else {
                status = session.RunStream(std::cin, "prompt", true);
            }
        } else if (fromStdin) {
            status = session.RunStream(std::cin, "stdin", false);
        } else {
            status = session.RunStream(file, fs::path(c.script).filename().string(), false);
        }
        finished = session.Finish();
    }
    if (!scratchCopy.empty()) {
        if (c.keep) {
            std::cout << "menuhost: kept the scratch folder " << scratchCopy.string() << "\n";
        } else {
            fs::remove_all(scratchCopy, ec);
        }
    }
    if (status == host::kExitBadInput || finished == host::kExitBadInput) {
        return host::kExitBadInput;
    }
    return status != host::kExitOk ? status : finished;
}
