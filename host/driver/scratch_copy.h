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

// `text` (a message about a scratch copy) with the copy's path, wherever it occurs, replaced by
// the folder it was copied from: a message names the folder the person gave, not a copy that is
// gone by the time it is read.
std::string InTermsOfSource(std::string text, const std::filesystem::path& copy,
                            const std::filesystem::path& source);

} // namespace host
