/*
 * Serves plug-ins' file calls (FMG): resolves their paths under a root, opens regular files
 * through the platform layer and hands out integer handles mapped to open FILE pointers. Each call
 * is journalled and checked against the ledger, and open and read first ask the process-wide
 * FileFaults switch whether to fail. Push and pop keep a stack of working directories. The
 * constructor makes this service's journal the one that records injected failures, and the
 * destructor or CloseAll closes whatever files remain open.
 */
#include "host/shell/file_service.h"

#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/shell/file_faults.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

// A newer service takes over the switch's journal from any older one.
HostFiles::HostFiles(Journal* journal, fs::path root) : journal_(journal), paths_(std::move(root)) {
    FileFaults::OfProcess().Listen(journal);
}

HostFiles::~HostFiles() {
    // The switch is reset only if this journal still listens, so ending an older shell leaves a
    // newer one's switch alone.
    FileFaults::OfProcess().StopListening(journal_);
    for (auto& entry : open_) {
        std::fclose(entry.second);
    }
}

void HostFiles::FileClose(int32_t handle) {
    journal_->Call(Format("FMG FileClose(%d)", handle));
    auto it = open_.find(handle);
    // The ledger is always consulted first, so a double or unknown close is reported even when the
    // map has no entry.
    if (journal_->Ledger().Closed("FMG FileClose", handle) == 0 || it == open_.end()) {
        return;
    }
    std::fclose(it->second);
    open_.erase(it);
}

int32_t HostFiles::FileOpen(const char* path) {
    const fs::path file = paths_.Resolve(path);
    // Starting at not-found means a path the resolver refuses reports "no such file" without
    // touching the disk or the fault countdown.
    int status = platform::kOpenNotFound;
    std::FILE* f = nullptr;
    // An injected failure leaves `status` at kOpenFailed, which is journalled as "cannot be
    // opened".
    if (!file.empty() && FileFaults::OfProcess().FailsNow("open", BoundedView(path))) {
        status = platform::kOpenFailed;
    } else if (!file.empty()) {
        f = platform::OpenRegularFile(file.string().c_str(), &status);
    }
    if (f == nullptr) {
        if (status == platform::kOpenNotRegular) {
            journal_->Warn(file.string() + " is not a regular file (a folder, FIFO or device); "
                                           "menuhost opens regular files only and skipped it");
        }
        journal_->Call("FMG FileOpen(" + Quote(path) + ") -> -1 (" +
                       (status == platform::kOpenNotRegular ? "not a regular file"
                        : status == platform::kOpenNotFound ? "no such file"
                                                            : "cannot be opened") +
                       ")");
        return -1;
    }
    // Handles come from a counter that only increases, so the number of a closed handle is not
    // handed out again by it.
    const int32_t handle = nextHandle_++;
    open_[handle] = f;
    journal_->Ledger().Opened(handle, Bounded(path));
    journal_->Call("FMG FileOpen(" + Quote(path) + ") -> " + std::to_string(handle));
    return handle;
}

int32_t HostFiles::FileRead(int32_t handle, void* buffer, int32_t count) {
    auto it = open_.find(handle);
    if (journal_->Ledger().FileIsOpen("FMG FileRead", handle) == 0 || it == open_.end()) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        return -1;
    }
    // Bad arguments are refused before the fault switch is asked, so they do not use up the
    // countdown.
    if (buffer == nullptr || count < 0) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        journal_->Ledger().Report(Rule::CallArguments,
                                  {Format("FMG FileRead(%d, %s, %d)", handle,
                                          buffer == nullptr ? "none" : "buffer", count),
                                   "a buffer and a count of 0 or more"});
        return -1;
    }
    if (FileFaults::OfProcess().FailsNow("read", Format("file handle %d", handle))) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        return -1;
    }
    // Near the end of a file fewer bytes than `count` come back, and 0 at its end.
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), it->second);
    journal_->Call(Format("FMG FileRead(%d, %d) -> %zu bytes", handle, count, n));
    return static_cast<int32_t>(n);
}

int32_t HostFiles::FileExists(const char* path, int32_t flag) {
    fs::file_status status;
    const bool found = paths_.Locate(path, &status, nullptr);
    // A path that names a folder is found but still answers 0.
    const int32_t result = found && fs::is_regular_file(status) ? 1 : 0;
    // Called once a pilot on every entry of the main screen: the line is built in place.
    std::string line;
    line.reserve(48 + BoundedView(path).size()); // kept by the journal: no more than it needs
    line += "FMG FileExists(";
    AppendQuoted(line, path);
    line += ", ";
    char number[16];
    // to_chars writes no terminator; its ptr marks the end of the digits, and 16 bytes hold any
    // int32 such as -2147483648.
    line.append(number, std::to_chars(number, number + sizeof number, flag).ptr);
    line += ") -> ";
    line += result != 0 ? '1' : '0';
    journal_->Call(std::move(line));
    return result;
}

void HostFiles::PushDirectory() {
    std::error_code ec;
    // On error current_path yields an empty path, which is pushed anyway so that the depth stays
    // in step with the ledger.
    stack_.push_back(fs::current_path(ec));
    journal_->Ledger().Pushed();
    journal_->Call(Format("FMG PushDirectory (depth %zu)", stack_.size()));
}

void HostFiles::PopDirectory() {
    // The ledger is told first, so an unbalanced pop is reported; an empty stack changes nothing.
    if (journal_->Ledger().Popped() == 0 || stack_.empty()) {
        journal_->Call("FMG PopDirectory");
        return;
    }
    std::error_code ec;
    fs::current_path(stack_.back(), ec);
    stack_.pop_back();
    journal_->Call(Format("FMG PopDirectory (depth %zu)", stack_.size()));
}

void HostFiles::CloseAll() {
    for (auto& entry : open_) {
        std::fclose(entry.second);
    }
    open_.clear();
    if (!stack_.empty()) {
        std::error_code ec;
        // The front entry is the directory from the first push, so whatever the depth, the process
        // returns to where the pushes began.
        fs::current_path(stack_.front(), ec);
        stack_.clear();
    }
}

} // namespace host
