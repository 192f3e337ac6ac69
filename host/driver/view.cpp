/*
 * Turns the shell's state into terminal text. RenderView draws the whole screen. CaptureScreen
 * takes a ScreenState snapshot, and RenderChanges, given a snapshot taken before a step, captures
 * again and tells only what differs, in at most twelve lines. Both renderers read the journal's
 * breaches and warnings, the menu's buttons and pages, the display's labels and the mission state.
 * Paint wraps text in ANSI colour codes when colour is on. FitLines cuts each line to a column
 * width, giving those codes no room and counting double-byte characters as two columns.
 */
#include "host/driver/view.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "host/ledger/bounded_text.h"
#include "platform/platform.h"

namespace host {

namespace {

// ANSI SGR sequences for bold, cyan, bold red, green, dim and reverse video; plain ink has none.
const char* InkCode(Ink ink) {
    switch (ink) {
    case Ink::kTitle:
        return "\x1b[1m";
    case Ink::kStep:
        return "\x1b[36m";
    case Ink::kProblem:
        return "\x1b[1;31m";
    case Ink::kGood:
        return "\x1b[32m";
    case Ink::kMuted:
        return "\x1b[2m";
    case Ink::kSelected:
        return "\x1b[7m";
    case Ink::kPlain:
        break;
    }
    return "";
}

std::string ListSummary(const HostControl& c) {
    return Format("%zu row%s", c.items.size(), c.items.size() == 1 ? "" : "s");
}

// A button as the view shows it: "[5 Fly: start control, enabled]".
std::string ButtonText(const HostControl& b) {
    std::string state;
    // A start control always shows its enabled state, other buttons only say so when disabled, and
    // any button is marked when hidden.
    if (b.kind == kKindStartControl) {
        state = std::string(": start control, ") + (b.enabled ? "enabled" : "disabled");
    } else if (!b.enabled) {
        state = ", disabled";
    }
    if (!b.visible) {
        state += ", hidden";
    }
    return "[" + std::to_string(b.id) + " " + b.caption + state + "]";
}

// "   buttons: [1 Back] [2 New Mission] ...", on as many lines as `width` asks (0: one), never a
// button cut in two.
std::string ButtonLines(const HostMenu& menu, size_t width) {
    // The indent matches the width of "   buttons:", so further lines line up under the first
    // button. A line breaks only once it already holds a button, so a button wider than `width`
    // sits alone instead of leaving an empty line. At width 30, "   buttons: [1 Back]" (20
    // columns) plus " [2 New Mission]" (16) would be 36, so the line breaks after [1 Back].
    const std::string indent(11, ' '); // where the further lines start
    std::string lines;
    std::string line = "   buttons:";
    for (const auto& b : menu.buttons) {
        const std::string button = " " + ButtonText(*b);
        if (width > 0 && line.size() + button.size() > width && line.size() > indent.size()) {
            lines += line + "\n";
            line = indent;
        }
        line += button;
    }
    return lines + line + "\n";
}

// Any control that is not a list is titled as text.
std::string ControlTitle(const HostControl& c) {
    return std::string(c.kind == kKindList ? "list " : "text ") + std::to_string(c.id) + " \"" +
           c.caption + "\"" + (c.enabled ? "" : ", disabled") +
           (c.visible ? "" : ", hidden by the plug-in");
}

} // namespace

// With no colour, or plain ink, the text comes back as it is; otherwise the code goes before it
// and the reset ESC [0m after it.
std::string Paint(const std::string& text, Ink ink, bool color) {
    if (!color || ink == Ink::kPlain) {
        return text;
    }
    return InkCode(ink) + text + "\x1b[0m";
}

// The sections come in this order: title and library, trouble and warnings, labels, buttons, the
// page number, the sub-menus on screen with their controls, the hidden sub-menus in muted ink, and
// the mission line. With no menu, only a title, the screen names, trouble and warnings are drawn.
std::string RenderView(GameShell& shell, int failedExpectations, bool color, size_t width) {
    const auto paint = [color](const std::string& text, Ink ink) {
        return Paint(text, ink, color);
    };
    const Journal& journal = shell.Journal();
    const HostMenu* menu = shell.Menu();
    ShellServices& services = shell.Services();
    std::ostringstream v;
    // What went wrong so far stays in sight, whatever the journal level hid.
    const std::string trouble =
        journal.Breaches().empty() && failedExpectations == 0
            ? std::string()
            : paint(Format("   !! so far: %zu breach(es), %d failed expectation(s)",
                           journal.Breaches().size(), failedExpectations),
                    Ink::kProblem) +
                  "\n";
    // Everything the shell could not use in the game folder, in one place.
    std::string warnings;
    if (!journal.Warnings().empty()) {
        warnings = paint(Format("   warnings: %zu thing(s) in the game folder could not be used",
                                journal.Warnings().size()),
                         Ink::kProblem) +
                   "\n";
        for (const std::string& w : journal.Warnings()) {
            warnings += "     ! " + w + "\n";
        }
    }
    if (menu == nullptr) {
        v << paint("== no screen loaded", Ink::kTitle)
          << " (load SCREEN; screens: " << shell.ScreenNames() << ")\n"
          << trouble << warnings;
        return v.str();
    }
    v << paint("== " + shell.CurrentScreen() +
                   (menu->title.empty() ? "" : "  \"" + menu->title + "\""),
               Ink::kTitle)
      << "\n";
    v << paint("   library " + shell.LibraryPath().string(), Ink::kMuted) << "\n";
    v << trouble << warnings;
    // Labels come from the display services, not from the menu; a hidden label is still listed,
    // marked as hidden.
    for (const auto& label : services.display.labels) {
        v << "   label " << Quote(label->text.c_str(), 1024) << " at " << label->description.x
          << "," << label->description.y << (label->visible ? "" : " (hidden)") << "\n";
    }
    v << ButtonLines(*menu, width);
    v << "   page " << menu->currentPage << " is on screen\n";
    std::string hidden;
    for (const auto& page : menu->pages) {
        // A page is on screen when it is visible and on the current page. One on the current page
        // but not visible is called hidden by the plug-in. Hidden sub-menus are gathered in
        // `hidden` and drawn after all the shown ones, one line each, with row counts for lists
        // and quoted texts for the rest.
        const bool onScreen = page->visible && page->pageIndex == menu->currentPage;
        if (!onScreen) {
            // One line: what the sub-menu is and why it is not on screen.
            hidden += Format("   hidden sub-menu %d \"%s\" (page %d%s)", page->id,
                             page->caption.c_str(), page->pageIndex,
                             page->pageIndex == menu->currentPage ? ", hidden by the plug-in" : "");
            std::string parts;
            for (const auto& c : page->controls) {
                parts += (parts.empty() ? ": " : "; ") +
                         std::string(c->kind == kKindList ? "list " : "text ") +
                         std::to_string(c->id) + " " +
                         (c->kind == kKindList ? ListSummary(*c)
                                               : Quote(c->text.c_str(), c->text.size() + 1));
            }
            hidden += parts + "\n";
            continue;
        }
        v << paint(Format("   sub-menu %d \"%s\"", page->id, page->caption.c_str()), Ink::kTitle)
          << "\n";
        for (const auto& c : page->controls) {
            v << "     " << ControlTitle(*c);
            if (c->kind == kKindText) {
                v << ": " << Quote(c->text.c_str(), c->text.size() + 1) << "\n";
                continue;
            }
            v << ": " << ListSummary(*c);
            // A selection outside the list's rows reads as none selected.
            if (c->selected >= 0 && static_cast<size_t>(c->selected) < c->items.size()) {
                v << ", row " << c->selected << " selected";
            } else {
                v << ", none selected";
            }
            v << "\n";
            // Long lists show the rows around the selection; the count says how many there are.
            constexpr size_t kShown = 12;
            size_t first = 0;
            // The window starts half of kShown above the selection, but never later than the last
            // full window. With 30 rows and row 20 selected, first = min(14, 18) = 14 and last is
            // 26, so 14 rows above and 4 below are counted. A selection at 6 or less, or none
            // (-1), keeps the window at the top.
            if (c->items.size() > kShown && c->selected > static_cast<int32_t>(kShown / 2)) {
                first = std::min(static_cast<size_t>(c->selected) - kShown / 2,
                                 c->items.size() - kShown);
            }
            const size_t last = std::min(c->items.size(), first + kShown);
            if (first > 0) {
                v << paint(Format("         ... %zu row(s) above", first), Ink::kMuted) << "\n";
            }
            for (size_t row = first; row < last; ++row) {
                const bool selected = static_cast<int32_t>(row) == c->selected;
                // A row's value is shown only when it is not zero.
                const int32_t value = c->items[row].value;
                const std::string text =
                    Format("%zu %s", row, c->items[row].text.c_str()) +
                    (value != 0 ? Format("  (value %d)", value) : std::string());
                v << "       " << (selected ? "> " + paint(text, Ink::kSelected) : "  " + text)
                  << "\n";
            }
            if (last < c->items.size()) {
                v << paint(Format("         ... %zu row(s) below", c->items.size() - last),
                           Ink::kMuted)
                  << "\n";
            }
        }
    }
    // The hidden part is painted as one string, so its colour spans all its lines and is reset
    // after the last one.
    v << paint(hidden, Ink::kMuted);
    // The mission control is named only when the manager marks one as selected; otherwise it reads
    // none.
    v << "   mission control: "
      << (services.manager.missionControlSelected ? Quote(services.manager.missionControl.c_str())
                                                  : std::string("none"))
      << "; mission: " << services.data.Missions()->DescribeCurrentMission();
    if (menu->missionObjectSet) {
        v << "; mission object " << menu->missionObject;
    }
    v << "\n";
    return v.str();
}

namespace {

// Mixes the row count with each row's text hash and value, so RenderChanges can notice rows
// replaced without any change in count and tell them as new rows.
size_t RowsHash(const HostControl& c) {
    size_t hash = c.items.size();
    for (const HostControl::Item& item : c.items) {
        hash = hash * 1000003u ^ std::hash<std::string>{}(item.text) ^
               static_cast<size_t>(static_cast<uint32_t>(item.value));
    }
    return hash;
}

// The selected text is kept only for a selection within the rows, so a change in that row's text
// is also told as a change of selection. Controls that are not lists get a hash of 0.
ScreenState::Control StateOf(const HostControl& c, int32_t subMenu) {
    ScreenState::Control s;
    s.subMenu = subMenu;
    s.kind = c.kind;
    s.id = c.id;
    s.enabled = c.enabled;
    s.visible = c.visible;
    s.selected = c.selected;
    if (c.selected >= 0 && static_cast<size_t>(c.selected) < c.items.size()) {
        s.selectedText = c.items[static_cast<size_t>(c.selected)].text;
    }
    s.rows = c.items.size();
    s.rowsHash = c.kind == kKindList ? RowsHash(c) : 0;
    s.text = c.text;
    return s;
}

std::string Shown(const std::string& text) {
    return Quote(text.c_str(), text.size() + 1);
}

// A negative row reads as none.
std::string RowText(int32_t row, const std::string& text) {
    return row < 0 ? std::string("none") : Format("row %d %s", row, Shown(text).c_str());
}

// What the screen's own page shows: "page 3: sub-menu 7 \"Load Mission\"".
std::string PageLine(const HostMenu& menu) {
    std::string shows;
    for (const auto& page : menu.pages) {
        // Each sub-menu showing on the current page is added after a colon, the later ones after
        // commas.
        if (page->visible && page->pageIndex == menu.currentPage) {
            shows += Format("%s sub-menu %d %s", shows.empty() ? ":" : ",", page->id,
                            Shown(page->caption).c_str());
        }
    }
    return Format("page %d", menu.currentPage) + shows;
}

// One control's changes, in words, or none.
std::vector<std::string> ControlChanges(const ScreenState::Control& was,
                                        const ScreenState::Control& now, const HostMenu& menu) {
    // The name comes from the menu as it is now. A subMenu of -1 marks a button, looked up by id
    // for its full text; kKindSubMenu marks a page's own entry. Any other control is found by
    // page, id and kind, and named with its caption if it has one. The lookups keep the last
    // match. Each field that differs then adds one line.
    std::vector<std::string> lines;
    std::string name;
    if (now.subMenu < 0) {
        const HostControl* b = nullptr;
        for (const auto& button : menu.buttons) {
            b = button->id == now.id ? button.get() : b;
        }
        name = "button " + (b != nullptr ? ButtonText(*b) : std::to_string(now.id));
    } else if (now.kind == kKindSubMenu) {
        name = Format("sub-menu %d", now.id);
    } else {
        const HostControl* c = nullptr;
        for (const auto& page : menu.pages) {
            for (const auto& control : page->controls) {
                c = page->id == now.subMenu && control->id == now.id && control->kind == now.kind
                        ? control.get()
                        : c;
            }
        }
        name = Format("%s %d %d", now.kind == kKindList ? "list" : "text", now.subMenu, now.id) +
               (c != nullptr && !c->caption.empty() ? " " + Shown(c->caption) : std::string());
    }
    if (was.enabled != now.enabled) {
        lines.push_back(name + (now.enabled ? ": enabled" : ": disabled"));
    }
    if (was.visible != now.visible) {
        lines.push_back(name + (now.visible ? ": shown" : ": hidden"));
    }
    // Rows are told when either the count or the hash differs: "(was N)" for a new count, and
    // "(new rows)" when only the hash changed.
    if (was.rowsHash != now.rowsHash || was.rows != now.rows) {
        lines.push_back(
            Format("%s: %zu row%s", name.c_str(), now.rows, now.rows == 1 ? "" : "s") +
            (was.rows != now.rows ? Format(" (was %zu)", was.rows) : std::string(" (new rows)")));
    }
    if (was.selected != now.selected || was.selectedText != now.selectedText) {
        lines.push_back(name + ": " + RowText(now.selected, now.selectedText) + " selected (was " +
                        RowText(was.selected, was.selectedText) + ")");
    }
    if (was.text != now.text) {
        lines.push_back(name + ": " + Shown(now.text) + " (was " + Shown(was.text) + ")");
    }
    return lines;
}

} // namespace

// Labels, mission control and mission are taken even with no screen loaded. Controls are stored as
// all buttons first (subMenu -1), then, for each page, an entry of kind kKindSubMenu for the page
// itself followed by that page's controls. RenderChanges relies on this order to pair controls one
// by one.
ScreenState CaptureScreen(GameShell& shell) {
    ScreenState state;
    const HostMenu* menu = shell.Menu();
    ShellServices& services = shell.Services();
    for (const auto& label : services.display.labels) {
        state.labels.emplace_back(label->text, label->visible);
    }
    // An unselected mission control is stored as empty text, which RenderChanges tells as none.
    state.missionControl =
        services.manager.missionControlSelected ? services.manager.missionControl : "";
    state.mission = services.data.Missions()->DescribeCurrentMission();
    if (menu == nullptr) {
        return state;
    }
    state.screen = shell.CurrentScreen();
    state.page = menu->currentPage;
    for (const auto& b : menu->buttons) {
        state.controls.push_back(StateOf(*b, -1));
    }
    for (const auto& page : menu->pages) {
        ScreenState::Control sub;
        sub.subMenu = page->id;
        sub.kind = kKindSubMenu;
        sub.id = page->id;
        sub.visible = page->visible;
        state.controls.push_back(sub);
        for (const auto& c : page->controls) {
            state.controls.push_back(StateOf(*c, page->id));
        }
    }
    return state;
}

// Follows a CaptureScreen taken before a step. A new screen gives its title, buttons and page
// line, while the same screen gives any page change and each control's changes. Labels are
// compared only within the same screen. The mission control, mission, the shell's last posted
// results and the missions created come next. At most twelve lines are printed, with a count of
// the rest.
std::string RenderChanges(const ScreenState& before, GameShell& shell, bool color, size_t width) {
    constexpr size_t kMostLines = 12;
    const ScreenState now = CaptureScreen(shell);
    const HostMenu* menu = shell.Menu();
    std::vector<std::string> lines;
    if (now.screen != before.screen) {
        if (menu == nullptr) {
            lines.push_back(Paint("== no screen loaded", Ink::kTitle, color) + " (" +
                            before.screen + " left; load SCREEN; screens: " + shell.ScreenNames() +
                            ")");
        } else {
            lines.push_back(
                Paint("== " + now.screen + (menu->title.empty() ? "" : "  " + Shown(menu->title)),
                      Ink::kTitle, color) +
                (before.screen.empty() ? "" : " (was " + before.screen + "); show shows it all"));
            std::string buttons = ButtonLines(*menu, width);
            buttons.pop_back(); // its last line end: each line of `lines` gets one
            // substr(3) drops ButtonLines' three-space lead, because each entry of `lines` is
            // indented by three spaces when joined.
            lines.push_back(buttons.substr(3));
            lines.push_back(PageLine(*menu) + " on screen");
        }
    } else if (menu != nullptr) {
        if (now.page != before.page) {
            lines.push_back(PageLine(*menu) + Format(" on screen (was page %d)", before.page));
        }
        // The same menu: its controls are in the same order, so they pair up one by one.
        for (size_t i = 0; i < now.controls.size() && i < before.controls.size(); ++i) {
            // When the two control counts differ, controls past the shorter list are not told.
            for (std::string& line : ControlChanges(before.controls[i], now.controls[i], *menu)) {
                lines.push_back(std::move(line));
            }
        }
    }
    // A screen's labels come and go with it: only those of the same screen are told.
    for (size_t i = 0; now.screen == before.screen && i < now.labels.size(); ++i) {
        // Labels pair by position: a position past the old count is told as added, and a changed
        // text or visibility is told with its 1-based number.
        const bool added = i >= before.labels.size();
        if (added || before.labels[i] != now.labels[i]) {
            lines.push_back(Format("label %zu ", i + 1) + Shown(now.labels[i].first) +
                            (now.labels[i].second ? "" : " (hidden)") + (added ? " added" : ""));
        }
    }
    if (now.screen == before.screen && now.labels.size() < before.labels.size()) {
        lines.push_back(Format("%zu label(s) destroyed", before.labels.size() - now.labels.size()));
    }
    if (now.missionControl != before.missionControl) {
        lines.push_back("mission control: " + (now.missionControl.empty()
                                                   ? std::string("none")
                                                   : Shown(now.missionControl)));
    }
    if (now.mission != before.mission) {
        lines.push_back("mission: " + now.mission);
    }
    // Posted results and created missions come from the shell as they stand now, not from the
    // snapshot.
    for (const auto& posted : shell.LastPosted()) {
        lines.push_back(Format("posted (%d, %d)", posted.first, posted.second));
    }
    if (shell.MissionsCreated() > 0) {
        lines.push_back(Format("%d mission(s) created", shell.MissionsCreated()));
    }
    if (lines.empty()) {
        lines.push_back(Paint("no change on the screen", Ink::kMuted, color));
    }
    std::string text;
    for (size_t i = 0; i < lines.size() && i < kMostLines; ++i) {
        text += "   " + lines[i] + "\n";
    }
    if (lines.size() > kMostLines) {
        text += Paint(Format("   ... and %zu more change(s); show shows the whole screen",
                             lines.size() - kMostLines),
                      Ink::kMuted, color) +
                "\n";
    }
    return text;
}

// A width of 0 leaves the text as it is. Each line is walked in turn: an ESC [ sequence up to its
// final letter takes no column, and a byte that starts a double-byte character takes two. `cut`
// keeps the last end that still leaves room for "...". A line wider than the width keeps text up
// to that point and ends in the dots. At width 10, "abcdefghijklm" becomes "abcdefg...", while a
// line of exactly 10 columns is kept whole.
std::string FitLines(const std::string& text, size_t width) {
    if (width == 0) {
        return text;
    }
    constexpr size_t kEllipsis = 3;
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool newline = end != std::string::npos;
        end = newline ? end : text.size();
        // Walk the line: colour codes take no room; the cut falls where the room ends.
        size_t columns = 0;
        size_t cut = std::string::npos; // where the text would stop to leave room for "..."
        bool fits = true;
        for (size_t i = start; i < end;) {
            if (text[i] == '\x1b' && i + 1 < end && text[i + 1] == '[') {
                size_t j = i + 2;
                while (j < end && !((text[j] >= 'A' && text[j] <= 'Z') ||
                                    (text[j] >= 'a' && text[j] <= 'z'))) {
                    ++j;
                }
                i = j + 1;
                continue;
            }
            // A lead byte counts as two columns, and its trail byte is stepped over along with it.
            const size_t length =
                platform::StartsDoubleByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
            if (columns + length + kEllipsis <= width) {
                cut = i + length;
            }
            columns += length;
            if (columns > width) {
                fits = false;
                break;
            }
            i += length;
        }
        if (fits) {
            out.append(text, start, end - start);
        } else {
            // With no cut, which happens at a width of 3 or less, nothing of the line is kept, and
            // the dots are cut to the width: ".." at width 2.
            const size_t keep = cut == std::string::npos ? start : std::min(cut, end);
            out.append(text, start, keep - start);
            out += std::string("...").substr(0, std::min(width, kEllipsis));
            if (text.find('\x1b', start) < keep) {
                out += "\x1b[0m"; // a colour begun in the part kept ends with it
            }
        }
        if (newline) {
            out += '\n';
        }
        start = end + 1;
    }
    return out;
}

} // namespace host
