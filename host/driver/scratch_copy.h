// Scratch copies of a game folder, so that a session never changes the folder it was given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// Copies `from` (a game folder) to a new folder "menuhost-..." under `parent` and returns it;
// empty with a message when that fails (and nothing half-copied is left). The source is only
// read. Entries that are neither folders nor regular files are not copied (a FIFO is never
// opened) and named in `skipped`.
[[nodiscard]] std::filesystem::path MakeScratchCopy(const std::filesystem::path& from,
                                                    const std::filesystem::path& parent,
                                                    std::string* error,
                                                    std::vector<std::string>* skipped = nullptr);

} // namespace host
