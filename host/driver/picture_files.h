// Pictures of the screen written to files: one picture by the `picture` step (SVG or a
// self-contained HTML page, as the file's extension says), and the page that --picture keeps
// current after every step, which reloads itself in the browser that shows it.
//
// A file is written whole beside its target and then renamed over it, so a browser never reads
// half a picture and a failed write leaves the old one. Returns 1 when written, 0 with a message
// (what, where, what to do).
#pragma once

#include <filesystem>
#include <string>

#include "host/shell/game_shell.h"

namespace host {

// The picture of `shell`'s screen into `path`: .svg the SVG itself, .html or .htm a page
// holding it (letter case ignored); the file's folder is made when missing.
[[nodiscard]] int WritePicture(const GameShell& shell, const std::filesystem::path& path,
                               std::string* error);

// The page --picture keeps current: each Update rewrites it and then its stamp script
// ("<page>.stamp.js" beside it), which tells the page shown in a browser to reload.
class PicturePageFile {
public:
    explicit PicturePageFile(std::filesystem::path path) : path_(std::move(path)) {}
    [[nodiscard]] int Update(const GameShell& shell, std::string* error);
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    unsigned long count_ = 0;
    std::string run_; // this run's mark, so a page left open from an earlier run reloads too
};

} // namespace host
