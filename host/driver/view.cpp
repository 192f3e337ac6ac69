// The view: what the loaded screen shows, as text for a person. The page on screen is shown in
// full; every other sub-menu takes one line, so the screen a person looks at stays on top.
#include <algorithm>
#include <sstream>
#include <string>

#include "host/driver/session.h"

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

std::string Session::Paint(const std::string& text, Ink ink) const {
    if (!options_.color || ink == Ink::kPlain) {
        return text;
    }
    return InkCode(ink) + text + "\x1b[0m";
}

std::string Session::RenderView() {
    std::ostringstream v;
    // What went wrong so far stays in sight, whatever the journal level hid.
    const std::string trouble =
        journal_.Breaches().empty() && failedExpectations_ == 0
            ? std::string()
            : Paint(Format("   !! so far: %zu breach(es), %d failed expectation(s)",
                           journal_.Breaches().size(), failedExpectations_),
                    Ink::kProblem) +
                  "\n";
    // Everything the shell could not use in the game folder, in one place.
    std::string warnings;
    if (!journal_.Warnings().empty()) {
        warnings = Paint(Format("   warnings: %zu thing(s) in the game folder could not be used",
                                journal_.Warnings().size()),
                         Ink::kProblem) +
                   "\n";
        for (const std::string& w : journal_.Warnings()) {
            warnings += "     ! " + w + "\n";
        }
    }
    if (menu_ == nullptr) {
        v << Paint("== no screen loaded", Ink::kTitle)
          << " (load SCREEN; screens: " << ScreenNames() << ")\n"
          << trouble << warnings;
        return v.str();
    }
    v << Paint("== " + screenName_ + (menu_->title.empty() ? "" : "  \"" + menu_->title + "\""),
               Ink::kTitle)
      << "\n";
    v << Paint("   library " + LibraryPath().string(), Ink::kMuted) << "\n";
    v << trouble << warnings;
    for (const auto& label : display_.labels) {
        v << "   label " << Quote(label->text.c_str(), 1024) << " at " << label->description.x
          << "," << label->description.y << (label->visible ? "" : " (hidden)") << "\n";
    }
    v << "   buttons:";
    for (const auto& b : menu_->buttons) {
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
    v << "   page " << menu_->currentPage << " is on screen\n";
    std::string hidden;
    for (const auto& page : menu_->pages) {
        const bool onScreen = page->visible && page->pageIndex == menu_->currentPage;
        if (!onScreen) {
            // One line: what the sub-menu is and why it is not on screen.
            hidden +=
                Format("   hidden sub-menu %d \"%s\" (page %d%s)", page->id, page->caption.c_str(),
                       page->pageIndex,
                       page->pageIndex == menu_->currentPage ? ", hidden by the plug-in" : "");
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
        v << Paint(Format("   sub-menu %d \"%s\"", page->id, page->caption.c_str()), Ink::kTitle)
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
                v << Paint(Format("         ... %zu row(s) above", first), Ink::kMuted) << "\n";
            }
            for (size_t row = first; row < last; ++row) {
                const bool selected = static_cast<int32_t>(row) == c->selected;
                const int32_t value = c->items[row].value;
                const std::string text =
                    Format("%zu %s", row, c->items[row].text.c_str()) +
                    (value != 0 ? Format("  (value %d)", value) : std::string());
                v << "       " << (selected ? "> " + Paint(text, Ink::kSelected) : "  " + text)
                  << "\n";
            }
            if (last < c->items.size()) {
                v << Paint(Format("         ... %zu row(s) below", c->items.size() - last),
                           Ink::kMuted)
                  << "\n";
            }
        }
    }
    v << Paint(hidden, Ink::kMuted);
    v << "   mission control: "
      << (manager_.missionControlSelected ? Quote(manager_.missionControl.c_str())
                                          : std::string("none"))
      << "; mission: " << data_.Missions()->DescribeCurrentMission();
    if (menu_->missionObjectSet) {
        v << "; mission object " << menu_->missionObject;
    }
    v << "\n";
    return v.str();
}

} // namespace host
