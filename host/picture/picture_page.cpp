/*
 * Builds the picture as a standalone HTML page, and the small stamp script that such a page polls.
 * PicturePage writes a head with the escaped title and an empty data-URL icon, so the page fetches
 * no favicon, then the SVG. When a stamp file is named, it adds a script. Every second that script
 * loads the file with a fresh query and reloads the page once window.menuhostStamp is called with
 * a stamp other than its own. StampScript writes that call.
 */
#include "host/picture/picture_page.h"

#include "host/picture/picture_text.h"

namespace host {

namespace {

// Only letters, digits, dots, dashes and underscores pass into the page's script as they are,
// any other byte percent-encoded: the stamp is menuhost's own, but a file name is the user's.
std::string ScriptSafe(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        static const char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        // Each byte outside the plain set becomes '%' and its two hex digits: a space (0x20) gives
        // "%20", a double quote (0x22) gives "%22".
        out += plain ? std::string(1, c) : std::string{'%', kHex[byte >> 4], kHex[byte & 15]};
    }
    return out;
}

} // namespace

std::string PicturePage(const std::string& svg, const std::string& title,
                        const std::string& stampFile, const std::string& stamp) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<title>";
    AppendEscaped(page, title);
    page += "</title><link rel=\"icon\" href=\"data:,\">"
            "<style>html,body{margin:0;background:#04080f}svg{display:block}</style>"
            "</head><body>\n";
    page += svg;
    if (!stampFile.empty()) {
        // The page and StampScript must pass the stamp through ScriptSafe alike, or s!==mine would
        // hold every time and the page would reload every second; removing each loaded script
        // element keeps them from piling up in the head.
        page += "<script>(function(){var mine=\"" + ScriptSafe(stamp) +
                "\";"
                "window.menuhostStamp=function(s){if(s!==mine){location.reload();}};"
                "setInterval(function(){var s=document.createElement(\"script\");"
                "s.src=\"" +
                ScriptSafe(stampFile) +
                "?\"+Date.now();s.onload=s.onerror=function(){s.remove();};"
                "document.head.appendChild(s);},1000);})();</script>\n";
    }
    page += "</body></html>\n";
    return page;
}

std::string StampScript(const std::string& stamp) {
    return "menuhostStamp(\"" + ScriptSafe(stamp) + "\");\n";
}

} // namespace host
