// FMG: files and directories of the game folder.
//
// Paths from a plug-in are Windows-style ("pilots\Pilot001.plt") and are accepted on every OS:
// "\" and "/" both separate, letter case is ignored as on Windows (on POSIX each component is
// matched ignoring case when the exact name is absent). A relative path is taken against the game
// folder root first and the process's current directory second; an absolute path as it is.
//
// Handles are small integers from 1 up; an unknown handle is a breach, never a crash. The journal's
// contract ledger keeps the open handles and the directory stack's depth, and reports files left
// open and directories pushed but not popped when the screen ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/contract.h"
#include "host/shell/journal.h"

namespace host {

class HostFiles final : public FileService {
public:
    HostFiles(Journal* journal, std::filesystem::path root);
    ~HostFiles();
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    MENU_OVERRIDES(MENU_FILE_SERVICE)

    // The existing file or directory a plug-in path names, or empty when there is none; its
    // status into `status` when given (what was found out on the way: no second look).
    std::filesystem::path Resolve(const char* path,
                                  std::filesystem::file_status* status = nullptr) const;
    // The same without the path when `found` is none (what a question of existence needs):
    // true when there is such a file or directory.
    bool Locate(const char* path, std::filesystem::file_status* status,
                std::filesystem::path* found) const;
    // Where a plug-in path would be created (the existing parent resolved, the last part as
    // given); for the host's own expectations and views.
    std::filesystem::path ResolveForWrite(const std::string& path) const;

    size_t PushDepth() const { return stack_.size(); }
    size_t OpenFiles() const { return open_.size(); }
    // Closes what is still open and pops what is still pushed (the ledger has reported them
    // when the plug-in ended); the working directory is restored.
    void CloseAll();

    const std::filesystem::path& Root() const { return root_; }

private:
    Journal* journal_;
    std::filesystem::path root_;
    std::map<int32_t, std::FILE*> open_;
    int32_t nextHandle_ = 1;
    std::vector<std::filesystem::path> stack_;
};

// File faults for tests and the "failio" step: the n-th file operation from now on fails (1 = the
// next): the plug-ins' reads through this service (open, read) and, through the platform layer's
// hook, the open, write, close and rename of every document saved in this process, the plug-ins'
// saves included. Persistent: that one and every later one fails. 0 switches it off. Failures
// are recorded in the journal of the newest HostFiles.
void FailFileOperation(size_t n, bool persistent);
// Operations refused since FailFileOperation was last called.
size_t InjectedFileFailures();

// "a\\b/c" -> parts {"a","b","c"}; empty parts dropped.
std::vector<std::string> SplitPluginPath(const std::string& path);
// Finds `relative` under `base` component by component, ignoring letter case where the exact name
// is absent. Empty when a component is missing. `status` receives the status of what was found
// (not_found when nothing was).
std::filesystem::path FindIgnoringCase(const std::filesystem::path& base,
                                       const std::vector<std::string>& parts,
                                       std::filesystem::file_status* status = nullptr);

} // namespace host
