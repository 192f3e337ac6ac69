/*
 * Writes pictures of the screen on show to files. WritePicture chooses between bare SVG and an
 * HTML page by the file's extension. PicturePageFile::Update rewrites one HTML page together with
 * a ".stamp.js" file beside it, which carries a stamp made of a random run id and a count of
 * updates. Both write through WriteWhole, which writes a ".tmp" file next to the target and then
 * moves it into place with platform::ReplaceFile.
 */
#include "host/driver/picture_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "host/ledger/bounded_text.h"
#include "host/picture/picture_page.h"
#include "host/picture/picture_text.h"
#include "host/picture/screen_picture.h"
#include "host/shell/typed_text.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// Returns 1 on success, or 0 with `error` set. A failure to create the folders is not reported
// here; the write that follows fails instead. errno is cleared first so that a failed stream can
// tell whether it left a system reason.
int WriteWhole(const fs::path& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    fs::path temporary = path;
    temporary += ".tmp";
    {
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file) {
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            file.close();
        }
        // Covers a failure to open as well as a failed write or close.
        if (!file) {
            const int why = errno;
            fs::remove(temporary, ec);
            *error = "cannot write the picture " + path.string() + ": " +
                     (why != 0 ? std::strerror(why) : "the write failed") +
                     "; give a file in a folder you can write";
            return 0;
        }
    }
    if (platform::ReplaceFile(temporary.string().c_str(), path.string().c_str()) == 0) {
        fs::remove(temporary, ec);
        *error = "cannot put the picture in place at " + path.string() +
                 "; give a file in a folder you can write";
        return 0;
    }
    return 1;
}

std::string PageTitle(const GameShell& shell) {
    return "menuhost: " + (shell.CurrentScreen().empty() ? std::string("no screen loaded")
                                                         : Readable(shell.CurrentScreen(), 256));
}

} // namespace

int WritePicture(const GameShell& shell, const fs::path& path, std::string* error) {
    const std::string extension = Lower(path.extension().string());
    // The extension is compared lower-cased, so ".SVG" gives bare SVG and ".HTM" gives a page.
    if (extension != ".svg" && extension != ".html" && extension != ".htm") {
        *error = "a picture is a .svg or .html file, not " + path.filename().string() +
                 " (the extension says which)";
        return 0;
    }
    const std::string svg = DrawScreen(shell);
    return WriteWhole(path, extension == ".svg" ? svg : PicturePage(svg, PageTitle(shell)), error);
}

int PicturePageFile::Update(const GameShell& shell, std::string* error) {
    if (run_.empty()) {
        // The run id is made once per object, from 6 random bytes as 12 hex digits. Each update
        // then adds 1 to the count, giving the stamps "run-1", "run-2" and so on.
        unsigned char bytes[6] = {};
        platform::RandomBytes(bytes, sizeof bytes);
        for (const unsigned char b : bytes) {
            run_ += Format("%02x", b);
        }
    }
    const std::string stamp = run_ + "-" + std::to_string(++count_);
    fs::path stampFile = path_;
    stampFile += ".stamp.js";
    const std::string page =
        PicturePage(DrawScreen(shell), PageTitle(shell), stampFile.filename().string(), stamp);
    // The page is written before its stamp file. If the page's write fails, the && skips the stamp
    // and 0 is returned.
    return WriteWhole(path_, page, error) != 0 && WriteWhole(stampFile, StampScript(stamp), error);
}

} // namespace host
