/*
 * Renders the shell's current screen as one SVG string. DrawScreen builds a temporary Drawing
 * whose Draw appends to out_ in paint order: the root element and style sheet, the backdrop, then
 * either the loadable screens (no menu) or the menu's title, its current page and its buttons, and
 * the labels last, on top. Clickable groups carry a data-step holding the shell command (load,
 * press or select) for the live view, and data-id, data-sub and data-list name the controls. Each
 * text passes through FitLine or Readable, then AppendEscaped, before it reaches the markup. Draw
 * moves the buffer out, so a Drawing draws once.
 */
#include "host/picture/screen_picture.h"

#include <algorithm>
#include <cstdio>

#include "host/ledger/bounded_text.h"
#include "host/picture/picture_text.h"

namespace host {

namespace {

// The look of every screen: a night sky over the horizon, panels of dark glass, light text, the
// start control in amber. Class names are the page's hooks as well (the live view points at
// the clickable ones).
constexpr const char* kStyle =
    "text{fill:#dbe6f0}"
    ".title{font-size:26px;font-weight:bold;letter-spacing:1px;fill:#eef4fa}"
    ".button rect{fill:#12263b;fill-opacity:.88;stroke:#4f7aa3;stroke-width:1.5}"
    ".button text{font-size:15px}"
    ".button.active rect{stroke:#9cc8f0}"
    ".button.disabled rect{fill-opacity:.5;stroke:#2f4458}"
    ".button.disabled text{fill:#687a8c}"
    ".button.current rect{fill:#24486c;stroke:#9cc8f0}"
    ".button.start rect{fill:#6e4510;stroke:#f0b040;stroke-width:2}"
    ".button .mark{fill:#ffd27a}"
    ".button.start.disabled .mark{fill:#8c7a60}"
    ".button.start text{fill:#fff1d6;font-weight:bold}"
    ".button.start.disabled rect{fill:#3a2c18;stroke:#7a6040}"
    ".button.start.disabled text{fill:#8c7a60}"
    ".panel{fill:#081422;fill-opacity:.78;stroke:#35597c}"
    ".caption{font-size:14px;font-weight:bold;fill:#9fc2e4}"
    ".listcaption{font-size:12px;fill:#8fa9c2}"
    ".listbox{fill:#0a1624;stroke:#2c4a68}"
    ".row text{font-size:13px;fill:#cfdbe7}"
    ".row.selected rect{fill:#2f6ea8}"
    ".row.selected text{fill:#ffffff}"
    ".list.disabled text{fill:#687a8c}"
    ".more rect{fill:#1b3550}"
    ".more text{font-size:10px;fill:#a9c6e2}"
    ".textcontrol .name{font-size:12px;fill:#8fa9c2}"
    ".textcontrol .value{font-size:13px;fill:#e6eef6}"
    ".empty{font-size:16px;fill:#9fb4c8}";

// List rows stand 18 px apart; TextControl also uses this to tell a one-line box (under 40 px
// tall) from a wrapping one.
constexpr double kRowHeight = 18;
constexpr double kRowText = 13;

// One decimal with a trailing ".0" dropped: 7.5 stays "7.5", 372.0 becomes "372", 0.0 becomes "0".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) {
        s.resize(s.size() - 2);
    }
    return s;
}

std::string Rect(const Box& b) {
    return Format("x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", b.x, b.y, b.width, b.height);
}

// Three bytes as lowercase hex: {255, 16, 0} gives "#ff1000".
std::string Rgb(const uint8_t colour[3]) {
    return Format("#%02x%02x%02x", colour[0], colour[1], colour[2]);
}

// Holds references to the caller's screen name, display and settings, so these must outlive it;
// DrawScreen uses it only as a temporary within one call.
class Drawing {
public:
    Drawing(const std::string& screen, const HostMenu* menu, const HostDisplay& display,
            const ShellSettings& settings)
        : screen_(screen), menu_(menu), display_(display), settings_(settings),
          width_(display.width), height_(display.height) {}

    std::string Draw();

private:
    void Backdrop();
    void NoScreen();
    void Buttons(const HostMenu& menu);
    void SubMenu(const HostPage& page);
    void List(const HostPage& page, const HostControl& list);
    void TextControl(const HostControl& text);
    void Labels();
    // A one-line text, cut to `width`, at (x, y) of its baseline.
    void Line(std::string_view bytes, double x, double y, double width, double size, bool bold,
              const char* cls, const char* anchor = "start");

    const std::string& screen_;
    const HostMenu* menu_;
    const HostDisplay& display_;
    const ShellSettings& settings_;
    int32_t width_;
    int32_t height_;
    std::string out_;
};

std::string Drawing::Draw() {
    out_.reserve(16384);
    out_ += Format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                   "viewBox=\"0 0 %d %d\" class=\"screen\" "
                   "font-family=\"Arial,'Liberation Sans',Helvetica,sans-serif\">",
                   width_, height_, width_, height_);
    out_ += "<style>";
    out_ += kStyle;
    out_ += "</style>";
    Backdrop();
    const HostMenu* menu = menu_;
    if (menu == nullptr) {
        NoScreen();
    } else {
        out_ += "<g class=\"menu\" data-screen=\"";
        // The screen name is read for at most 256 bytes before it is escaped into the attribute.
        AppendEscaped(out_, Readable(screen_, 256));
        out_ += "\">";
        const Box& t = menu->titleBox;
        // The baseline sits at 70% of the title box: a box at y=10, 40 high, puts it at 38.
        Line(menu->title, t.x, t.y + t.height * 0.7, t.width, 26, true, "title");
        for (const auto& page : menu->pages) {
            // Only a visible page whose index is the menu's current page is drawn, and pages come
            // before buttons, so a button overlapping a panel paints over it.
            if (page->visible != 0 && page->pageIndex == menu->currentPage) {
                SubMenu(*page);
            }
        }
        Buttons(*menu);
        out_ += "</g>";
    }
    Labels();
    out_ += "</svg>\n";
    return std::move(out_);
}

void Drawing::Backdrop() {
    // The horizon line sits where the gradient jumps between its 0.62 and 0.63 stops: a 600 px
    // screen puts it at y=372.
    const double horizon = height_ * 0.62;
    out_ += "<defs><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
            "<stop offset=\"0\" stop-color=\"#050b16\"/>"
            "<stop offset=\"0.62\" stop-color=\"#1e3d5c\"/>"
            "<stop offset=\"0.63\" stop-color=\"#0f1d29\"/>"
            "<stop offset=\"1\" stop-color=\"#070d13\"/></linearGradient></defs>";
    out_ += Format("<rect class=\"backdrop\" width=\"%d\" height=\"%d\" fill=\"url(#sky)\"/>",
                   width_, height_);
    out_ += "<line x1=\"0\" x2=\"" + std::to_string(width_) + "\" y1=\"" + Number(horizon) +
            "\" y2=\"" + Number(horizon) + "\" stroke=\"#5c87b0\" stroke-opacity=\".35\"/>";
}

void Drawing::NoScreen() {
    out_ += "<g class=\"noscreen\">";
    Line("No screen loaded", 24, 48, width_ - 48, 26, true, "title");
    Line("Load one of the screens:", 24, 84, width_ - 48, 16, false, "empty");
    const auto& screens = settings_.screens;
    double y = 104;
    for (const auto& screen : screens) {
        // Stops when the next 32 px button would cross the bottom: with a height of 200, buttons
        // go at 104 and 144, and 184 + 32 = 216 ends the list.
        if (y + 32 > height_) {
            break;
        }
        const std::string name = Readable(screen.name, 256);
        // A name holding a space is quoted, so the load command takes it as one argument.
        const bool quoted = name.find(' ') != std::string::npos;
        out_ += "<g class=\"button\" data-step=\"";
        AppendEscaped(out_, "load " + (quoted ? "\"" + name + "\"" : name));
        out_ += "\">";
        const Box box{24, static_cast<int32_t>(y), 240, 32};
        out_ += "<rect " + Rect(box) + " rx=\"3\"/>";
        // The raw name is passed, since FitLine does its own reading and cutting.
        Line(screen.name, box.x + 12, box.y + 21, box.width - 24, 15, false, nullptr);
        out_ += "</g>";
        y += 40;
    }
    out_ += "</g>";
}

void Drawing::Line(std::string_view bytes, double x, double y, double width, double size, bool bold,
                   const char* cls, const char* anchor) {
    const std::string text = FitLine(bytes, width, size, bold);
    // An empty text writes no element at all.
    if (text.empty()) {
        return;
    }
    out_ += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\"";
    if (cls != nullptr) {
        out_ += std::string(" class=\"") + cls + "\"";
    }
    // "start" is SVG's default anchor, so the attribute is written only for the others.
    if (std::string_view(anchor) != "start") {
        out_ += std::string(" text-anchor=\"") + anchor + "\"";
    }
    out_ += ">";
    AppendEscaped(out_, text);
    out_ += "</text>";
}

void Drawing::Buttons(const HostMenu& menu) {
    for (const auto& b : menu.buttons) {
        if (b->visible == 0) {
            continue;
        }
        std::string cls = "button";
        // The class words add up, e.g. "button start disabled", which the style sheet's combined
        // selectors match.
        cls += b->kind == kKindStartControl ? " start" : "";
        cls += b->enabled == 0 ? " disabled" : "";
        cls += menu.activeControl == b->id ? " active" : "";
        // A button that shows a page is the tab of that page while it is on screen.
        cls += b->showsPage >= 0 && b->showsPage == menu.currentPage ? " current" : "";
        out_ += "<g class=\"" + cls + "\" data-id=\"" + std::to_string(b->id) + "\"";
        // A disabled button gets no data-step, so the live view has no command to send for it.
        if (b->enabled != 0) {
            out_ += " data-step=\"press " + std::to_string(b->id) + "\"";
        }
        out_ += "><rect " + Rect(b->box) + " rx=\"3\"/>";
        // Half the box height, kept within 8 and 15: a 24 px box gives 12, a 40 px box 15, a 10 px
        // box 8.
        const double size = std::min(15.0, std::max(8.0, b->box.height * 0.5));
        const bool start = b->kind == kKindStartControl;
        // The start control carries a mark before its caption: it starts the mission.
        const double mark = start ? size * 0.8 : 0;
        const std::string text = FitLine(b->caption, b->box.width - 12 - mark, size, start);
        // Moving the centre right by half the mark keeps mark and caption centred together: at
        // size 15 the mark is 12 wide and the centre moves 6.
        const double middle = b->box.x + b->box.width / 2.0 + mark / 2;
        if (start) {
            // The caption is measured bold, as FitLine cut it; the triangle is 0.5 size wide and
            // 0.6 size tall, centred on the box's middle.
            const double left = middle - TextWidth(text, size, true) / 2 - mark;
            const double top = b->box.y + b->box.height / 2.0 - size * 0.3;
            out_ += "<path class=\"mark\" d=\"M" + Number(left) + " " + Number(top) + "l" +
                    Number(size * 0.5) + " " + Number(size * 0.3) + "l" + Number(-size * 0.5) +
                    " " + Number(size * 0.3) + "z\"/>";
        }
        // A baseline 0.35 size below the middle centres the letters in the box.
        out_ += "<text x=\"" + Number(middle) + "\" y=\"" +
                Number(b->box.y + b->box.height / 2.0 + size * 0.35) + "\" text-anchor=\"middle\">";
        AppendEscaped(out_, text);
        out_ += "</text></g>";
    }
}

void Drawing::SubMenu(const HostPage& page) {
    const Box& b = page.box;
    out_ += "<g class=\"submenu\" data-id=\"" + std::to_string(page.id) + "\">";
    out_ += "<rect class=\"panel\" " + Rect(b) + " rx=\"4\"/>";
    Line(page.caption, b.x + 10, b.y + 17, b.width - 20, 14, true, "caption");
    for (const auto& c : page.controls) {
        if (c->visible == 0) {
            continue;
        }
        // Any control kind other than a list is drawn as a text control.
        if (c->kind == kKindList) {
            List(page, *c);
        } else {
            TextControl(*c);
        }
    }
    out_ += "</g>";
}

void Drawing::List(const HostPage& page, const HostControl& list) {
    const Box& b = list.box;
    out_ += Format("<g class=\"list%s\" data-sub=\"%d\" data-list=\"%d\">",
                   list.enabled != 0 ? "" : " disabled", page.id, list.id);
    Line(list.caption, b.x + 2, b.y - 5, b.width - 4, 12, false, "listcaption");
    out_ += "<rect class=\"listbox\" " + Rect(b) + "/>";
    // Only the rows in the box are drawn, the selected one scrolled into view (near the middle
    // when the list is longer than the box).
    const size_t rows = list.items.size();
    // Whole rows that fit in the box less 4 px of margin: a 94 px box holds 5; the max keeps a box
    // under 4 px high at 0 rather than casting a negative.
    const auto fits = static_cast<size_t>(std::max(0.0, (b.height - 4) / kRowHeight));
    size_t first = 0;
    const bool chosen = list.selected >= 0 && static_cast<size_t>(list.selected) < rows;
    // With 20 rows, 5 fitting and row 12 selected, first = min(10, 15) = 10, so rows 10 to 14
    // show; row 19 gives min(17, 15) = 15; row 1 (under 5/2 = 2) keeps first at 0. Requiring rows
    // > fits keeps rows - fits from wrapping.
    if (chosen && rows > fits && static_cast<size_t>(list.selected) >= fits / 2) {
        first = std::min(static_cast<size_t>(list.selected) - fits / 2, rows - fits);
    }
    const size_t last = std::min(rows, first + fits);
    // The nested svg takes the box's position and size, so rows use box-relative coordinates and
    // what overflows the box is clipped.
    out_ += "<svg " + Rect(b) + ">";
    for (size_t row = first; row < last; ++row) {
        const double y = 2 + static_cast<double>(row - first) * kRowHeight;
        const bool selected = chosen && static_cast<size_t>(list.selected) == row;
        out_ += "<g class=\"row";
        out_ += selected ? " selected\"" : "\"";
        if (list.enabled != 0) {
            out_ += Format(" data-step=\"select %d %d %zu\"", page.id, list.id, row);
        }
        out_ += "><rect x=\"1\" y=\"" + Number(y) + "\" width=\"" + std::to_string(b.width - 2) +
                "\" height=\"" + Number(kRowHeight) + "\" fill-opacity=\"" +
                (selected ? "1" : "0") + "\"/>";
        // The row text's baseline is 13 px into its 18 px row.
        Line(list.items[row].text, 6, y + 13, b.width - 12, kRowText, false, nullptr);
        out_ += "</g>";
    }
    // Rows beyond the box: how many, at the edge they lie past.
    const auto sign = [&](const char* arrow, size_t count, double y) {
        // The word "more" is added only when the box is at least 120 px wide; the pill is sized to
        // the measured text and set against the right edge.
        const std::string text = Format(b.width >= 120 ? "%s %zu more" : "%s %zu", arrow, count);
        const double w = TextWidth(text, 10, false) + 8;
        out_ += "<g class=\"more\"><rect x=\"" + Number(b.width - w - 2) + "\" y=\"" + Number(y) +
                "\" width=\"" + Number(w) + "\" height=\"13\" rx=\"2\"/><text x=\"" +
                Number(b.width - 6) + "\" y=\"" + Number(y + 10) + "\" text-anchor=\"end\">" +
                text + "</text></g>";
    };
    if (first > 0) {
        sign("\xE2\x96\xB2", first, 2);
    }
    if (last < rows) {
        sign("\xE2\x96\xBC", rows - last, b.height - 15);
    }
    out_ += "</svg></g>";
}

void Drawing::TextControl(const HostControl& text) {
    const Box& b = text.box;
    out_ += "<g class=\"textcontrol\" data-id=\"" + std::to_string(text.id) + "\">";
    out_ += "<svg " + Rect(b) + ">";
    // The caption at the left, the text after it; a box taller than two lines wraps the text
    // below the caption.
    const std::string caption = FitLine(text.caption, b.width * 0.45, 12, false);
    // The caption takes at most 45% of the width; captionWidth includes a 10 px gap before the
    // value.
    const double captionWidth = caption.empty() ? 0 : TextWidth(caption, 12, false) + 10;
    if (!caption.empty()) {
        out_ += "<text class=\"name\" x=\"2\" y=\"14\">";
        AppendEscaped(out_, caption);
        out_ += "</text>";
    }
    if (b.height < 2 * kRowHeight + 4) {
        Line(text.text, 2 + captionWidth, 14, b.width - captionWidth - 4, 13, false, "value");
    } else {
        // Only what the box can show is read: its lines at the widest characters' count.
        const double lines = (b.height - 18) / 16.0;
        // A box 98 high and 200 wide gives 5 lines, so (5 + 1) * 102 = 612 bytes are read.
        const auto most = static_cast<size_t>(std::max(0.0, lines + 1) * (b.width / 2.0 + 2));
        const std::string value = Readable(text.text, most);
        size_t pos = 0;
        // Lines run 16 px apart from y=32 until the box bottom (less 2) or the text ends: at
        // height 98 that is y = 32, 48, 64, 80, 96.
        for (double y = 32; y <= b.height - 2 && pos < value.size(); y += 16) {
            const std::string line = NextLine(value, &pos, b.width - 6, 13, false);
            out_ += "<text class=\"value\" x=\"2\" y=\"" + Number(y) + "\">";
            AppendEscaped(out_, line);
            out_ += "</text>";
        }
    }
    out_ += "</svg></g>";
}

void Drawing::Labels() {
    for (const auto& label : display_.labels) {
        if (label->visible == 0) {
            continue;
        }
        const LabelLook look = LookOf(label->description);
        // Twice the screen width bounds what is read of a label that runs past the screen.
        const std::string text = FitLine(label->text, width_ * 2.0, look.size, look.bold);
        if (text.empty()) {
            continue;
        }
        // The point (x, y) is the corner or edge of the text the flags name: the baseline is
        // placed from the font's ascent (0.905 of the size) and descent (0.212).
        const double size = look.size;
        // With size 20 at y=100 the baseline is 118.1 for a top edge, 95.76 for a bottom edge and
        // 106.93 for a middle.
        double baseline = label->description.y + size * 0.905;
        if (look.down == LabelLook::Down::kBottom) {
            baseline = label->description.y - size * 0.212;
        } else if (look.down == LabelLook::Down::kMiddle) {
            baseline = label->description.y + size * (0.905 - 0.212) / 2;
        }
        const char* anchor = look.across == LabelLook::Across::kRight    ? "end"
                             : look.across == LabelLook::Across::kCentre ? "middle"
                                                                         : "start";
        std::string font = "font-family=\"";
        AppendEscaped(font, Readable(look.face, 64));
        font +=
            ",'Liberation Sans',Arial,sans-serif\" font-size=\"" + std::to_string(look.size) + "\"";
        font += look.bold ? " font-weight=\"bold\"" : "";
        font += look.italic ? " font-style=\"italic\"" : "";
        font += look.underline ? " text-decoration=\"underline\"" : "";
        const auto x = static_cast<double>(label->description.x);
        // The label's own coordinates and alignment flags are kept as data attributes beside the
        // drawn position.
        out_ += Format("<g class=\"label\" data-x=\"%d\" data-y=\"%d\" data-align=\"%d\" %s "
                       "text-anchor=\"%s\">",
                       label->description.x, label->description.y, label->description.alignment,
                       font.c_str(), anchor);
        // The shadow copy is drawn first, 1 px right and down, so the face drawn after it covers
        // all but its offset.
        const auto one = [&](double dx, const std::string& colour, const char* cls) {
            out_ += "<text class=\"" + std::string(cls) + "\" x=\"" + Number(x + dx) + "\" y=\"" +
                    Number(baseline + dx) + "\" style=\"fill:" + colour + "\">";
            AppendEscaped(out_, text);
            out_ += "</text>";
        };
        one(1, Rgb(look.shadow), "shadow");
        one(0, Rgb(look.colour), "face");
        out_ += "</g>";
    }
}

} // namespace

std::string DrawScreen(const std::string& screen, const HostMenu* menu, const HostDisplay& display,
                       const ShellSettings& settings) {
    return Drawing(screen, menu, display, settings).Draw();
}

std::string DrawScreen(const GameShell& shell) {
    return DrawScreen(shell.CurrentScreen(), shell.Menu(), shell.Services().display,
                      shell.Settings());
}

} // namespace host
