// menuhost's crash report: when the process faults (a plug-in's fault, most often), the person or
// test driving it sees the crashing step's journal up to the last call recorded and one line that
// names the fault, the step and the plug-in, before the process dies of the fault as it would
// have. Everything the line says of the session is kept ready as plain bytes at each step, so
// that making the line at the fault needs no allocation; writing out the buffered journal does
// need the heap and the stream, and a second fault there still leaves the line written.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "host/shell/game_shell.h"

namespace host {

class CrashReport {
public:
    // From now on, until the report is destroyed, a fault of the process is reported: first
    // `writeOut` (what the session buffered, with the crashing step's journal in full), then one
    // line on standard error. `gameDir` is named in it as the folder left as the fault left it.
    // One report at a time in a process.
    CrashReport(const std::filesystem::path& gameDir, std::function<void()> writeOut);
    ~CrashReport();
    CrashReport(const CrashReport&) = delete;
    CrashReport& operator=(const CrashReport&) = delete;

    // The step running: `where` ("main.tour:3") and its line; an empty `where` is the end of the
    // session.
    void NoteStep(const std::string& where, const std::string& line);
    // The screen loaded in `shell`, or the one whose library is `loading`.
    void NoteScreen(const GameShell& shell, const ScreenConfig* loading = nullptr);

private:
    // Where the session is, kept ready as plain bytes: the report is made while the process is
    // faulting.
    struct Note {
        char step[640] = "";    // " in step main.tour:3 \"load Main\""
        char screen[1280] = ""; // ", in the screen Main (plug-in portico, its library)"
        char tail[1280] = "";   // what to do, and the game folder
        char line[4096] = "";   // the report, made at the fault
        volatile int stage = 0; // 1: writing out the journal; 2: the line written
    };
    static void Report(const char* what, int again, void* context);

    Note note_;
    std::function<void()> writeOut_;
};

} // namespace host
