#include "host/shell/file_faults.h"

#include <string>

#include "host/ledger/bounded_text.h"

namespace host {

FileFaults& FileFaults::OfProcess() {
    static FileFaults faults;
    return faults;
}

void FileFaults::Arm(size_t n, bool persistent) {
    countdown_ = n;
    persistent_ = persistent;
    injected_ = 0;
}

bool FileFaults::FailsNow(const char* operation, std::string_view path) {
    if (countdown_ == 0 || --countdown_ > 0) {
        return false;
    }
    countdown_ = persistent_ ? 1 : 0;
    injected_++;
    if (journal_ != nullptr) {
        journal_->Record(
            Format("%s of %s fails (injected failure)", operation, std::string(path).c_str()));
    }
    return true;
}

void FileFaults::Listen(Journal* journal) {
    journal_ = journal;
}

void FileFaults::StopListening(const Journal* journal) {
    if (journal_ == journal) {
        *this = FileFaults();
    }
}

} // namespace host

// The platform layer of every module in the process (the plug-ins' copies included) asks the
// program for this function by name before each file operation of a save.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int MenuHostFileFault(const char* operation, const char* path);
#else
extern "C" __attribute__((visibility("default"))) int MenuHostFileFault(const char* operation,
                                                                        const char* path);
#endif
int MenuHostFileFault(const char* operation, const char* path) {
    return host::FileFaults::OfProcess().FailsNow(operation != nullptr ? operation : "?",
                                                  host::BoundedView(path))
               ? 1
               : 0;
}
