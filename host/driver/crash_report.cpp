#include "host/driver/crash_report.h"

#include <cstring>

#include "core/text.h"
#include "host/ledger/bounded_text.h"
#include "platform/platform.h"

namespace host {

namespace {

// Copies `text` into `buffer`, cut to fit (never inside a double-byte character) and terminated.
template <size_t N> void Keep(char (&buffer)[N], const std::string& text) {
    CopyText(buffer, text.c_str(), N);
}

// A step's text as the report shows it: quoted, control bytes escaped, at most about a line.
std::string ShownStep(const std::string& line) {
    constexpr size_t kShown = 160;
    if (line.size() <= kShown) {
        return Quote(line.c_str(), line.size() + 1);
    }
    const std::string head = line.substr(0, platform::MbFitLength(line.c_str(), kShown));
    return Quote(head.c_str(), head.size() + 1) + "...";
}

} // namespace

CrashReport::CrashReport(const std::filesystem::path& gameDir, std::function<void()> writeOut)
    : writeOut_(std::move(writeOut)) {
    Keep(note_.step, " while opening the game folder");
    Keep(note_.tail,
         "; the journal of the step above ends at the last call recorded before the fault. This "
         "is a fault of the plug-in (or of menuhost); this report is made on a best-effort "
         "basis, as the fault may have damaged memory. Report it with the steps and the game "
         "folder, " +
             gameDir.string() + ", which is kept as it is now.");
    Keep(note_.screen, ", with no screen loaded");
    platform::OnCrash(&CrashReport::Report, this);
}

CrashReport::~CrashReport() {
    platform::OnCrash(nullptr, nullptr);
}

void CrashReport::NoteStep(const std::string& where, const std::string& line) {
    Keep(note_.step, where.empty() ? std::string(" at the end of the session")
                                   : " in step " + where + " " + ShownStep(line));
}

void CrashReport::NoteScreen(const GameShell& shell, const ScreenConfig* loading) {
    if (loading != nullptr) {
        Keep(note_.screen, ", loading the plug-in " + loading->plugin + " (" +
                               loading->library.string() + ") for the screen " + loading->name);
    } else if (const ScreenConfig* screen = shell.FindScreen(shell.CurrentScreen());
               screen != nullptr) {
        Keep(note_.screen, ", in the screen " + screen->name + " (plug-in " + screen->plugin +
                               ", " + shell.LibraryPath().string() + ")");
    } else {
        Keep(note_.screen, ", with no screen loaded");
    }
}

void CrashReport::Report(const char* what, int again, void* context) {
    CrashReport* report = static_cast<CrashReport*>(context);
    Note& note = report->note_;
    if (again != 0) {
        // A second fault while the journal was being written out: the line, prepared before,
        // is all that can still be said.
        if (note.stage == 1) {
            static const char kCut[] = "\nmenuhost: a second fault came while writing out the "
                                       "journal, which may stop short of the last call.\n";
            platform::CrashWrite(kCut, sizeof kCut - 1);
            platform::CrashWrite(note.line, std::strlen(note.line));
            note.stage = 2;
        }
        return;
    }
    note.line[0] = '\0';
    for (const char* part :
         {"menuhost: crashed (", what, ")", static_cast<const char*>(note.step),
          static_cast<const char*>(note.screen), static_cast<const char*>(note.tail)}) {
        AppendText(note.line, part, sizeof note.line - 1); // a byte kept for the line end
    }
    size_t length = std::strlen(note.line);
    note.line[length++] = '\n';
    note.line[length] = '\0';
    note.stage = 1;
    // The step's journal in full whatever the level asked: it is what shows the call that went
    // wrong.
    report->writeOut_();
    note.stage = 2;
    platform::CrashWrite(note.line, length);
}

} // namespace host
