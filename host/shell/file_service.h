// FMG: files and directories of the game folder.
//
// Paths from a plug-in are Windows-style ("pilots\Pilot001.plt") and are accepted on every OS, as
// the service's PathResolver finds them (path_resolver.h). Failures on purpose: file_faults.h.
//
// Handles are small integers from 1 up; an unknown handle is a breach, never a crash. The journal's
// contract ledger keeps the open handles and the directory stack's depth, and reports files left
// open and directories pushed but not popped when the screen ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "framework/contract.h"
#include "host/shell/journal.h"
#include "host/shell/path_resolver.h"

namespace host {

class HostFiles final : public FileService {
public:
    // Relative plug-in paths are taken against `root`, the game folder, first.
    HostFiles(Journal* journal, std::filesystem::path root);
    ~HostFiles();
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    MENU_OVERRIDES(MENU_FILE_SERVICE)

    // How this service finds the files a plug-in names; the shell finds its own the same way.
    PathResolver& Paths() { return paths_; }

    size_t PushDepth() const { return stack_.size(); }
    size_t OpenFiles() const { return open_.size(); }
    // Closes what is still open and pops what is still pushed (the ledger has reported them
    // when the plug-in ended); the working directory is restored.
    void CloseAll();

private:
    Journal* journal_;
    PathResolver paths_;
    std::map<int32_t, std::FILE*> open_;
    int32_t nextHandle_ = 1;
    std::vector<std::filesystem::path> stack_;
};

} // namespace host
