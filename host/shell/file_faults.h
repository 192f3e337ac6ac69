// File operations that fail on purpose, for tests and the "failio" step: the n-th file operation
// from now on fails (1 = the next). That covers the plug-ins' reads through FMG (open, read) and,
// through the platform layer's hook, the open, write, close and rename of every document saved in
// this process, the plug-ins' own saves included. Persistent: that one and every later one fails.
//
// There is one switch a process, not one a shell: the platform layer of every module in the
// process (each plug-in has its own copy) asks the program for the exported MenuHostFileFault by
// name before each file operation of a save, and that function can only reach a process-wide
// switch. A failure is recorded in the journal of the shell that listens (the newest file
// service) until that shell ends.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/shell/journal.h"

namespace host {

class FileFaults {
public:
    // The process's switch.
    static FileFaults& OfProcess();

    // The n-th file operation from now on fails; 0 switches failures off. Counts from 0 again.
    void Arm(size_t n, bool persistent);
    // Operations refused since the last Arm.
    size_t Injected() const { return injected_; }
    // Counts one operation; true when it is to fail (recorded in the listening journal as
    // "<operation> of <path> fails (injected failure)").
    bool FailsNow(const char* operation, std::string_view path);

    // Failures are recorded in `journal` from now on.
    void Listen(Journal* journal);
    // When `journal` is the one listening: nothing listens, and the switch is off.
    void StopListening(const Journal* journal);

private:
    FileFaults() = default;
    size_t countdown_ = 0;
    bool persistent_ = false;
    size_t injected_ = 0;
    Journal* journal_ = nullptr;
};

} // namespace host
