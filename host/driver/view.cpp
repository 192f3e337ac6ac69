#include "host/driver/view.h"

#include <algorithm>
#include <sstream>

#include "host/ledger/bounded_text.h"

namespace host {

namespace {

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

std::string ControlTitle(const HostControl& c) {
    return std::string(c.kind == kKindList ? "list " : "text ") + std::to_string(c.id) + " \"" +
           c.caption + "\"" + (c.enabled ? "" : ", disabled") +
           (c.visible ? "" : ", hidden by the plug-in");
}

} // namespace

std::string Paint(const std::string& text, Ink ink, bool color) {
    if (!color || ink == Ink::kPlain) {
        return text;
    }
    return InkCode(ink) + text + "\x1b[0m";
}

std::string RenderView(GameShell& shell, int failedExpectations, bool color) {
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
    for (const auto& label : services.display.labels) {
        v << "   label " << Quote(label->text.c_str(), 1024) << " at " << label->description.x
          << "," << label->description.y << (label->visible ? "" : " (hidden)") << "\n";
    }
    v << "   buttons:";
    for (const auto& b : menu->buttons) {
        std::string state;
        if (b->kind == kKindStartControl) {
            state = std::string(": start control, ") + (b->enabled ? "enabled" : "disabled");
        } else if (!b->enabled) {
            state = ", disabled";
        }
        if (!b->visible) {
            state += ", hidden";
        }
        v << " [" << b->id << " " << b->caption << state << "]";
    }
    v << "\n";
    v << "   page " << menu->currentPage << " is on screen\n";
    std::string hidden;
    for (const auto& page : menu->pages) {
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
            if (c->selected >= 0 && static_cast<size_t>(c->selected) < c->items.size()) {
                v << ", row " << c->selected << " selected";
            } else {
                v << ", none selected";
            }
            v << "\n";
            // Long lists show the rows around the selection; the count says how many there are.
            constexpr size_t kShown = 12;
            size_t first = 0;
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
    v << paint(hidden, Ink::kMuted);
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

} // namespace host
