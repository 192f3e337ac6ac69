// The picture as a web page of its own: one self-contained HTML file (no script, style or font
// fetched from anywhere) that shows the screen's SVG at its size. A page kept current through a
// run can also watch a stamp script beside it and reload itself whenever the stamp changes,
// which works for a page opened from the disk, where a page may load a script beside it but may
// not read a file.
#pragma once

#include <string>

namespace host {

// The page showing `svg`; `title` is UTF-8 (escaped here). With `stampFile` (a file name beside
// the page), the page loads that script every second and reloads itself when the stamp it
// calls with differs from `stamp`.
std::string PicturePage(const std::string& svg, const std::string& title,
                        const std::string& stampFile = std::string(),
                        const std::string& stamp = std::string());

// The stamp script a watching page loads: it tells the page the stamp of the newest picture.
std::string StampScript(const std::string& stamp);

} // namespace host
