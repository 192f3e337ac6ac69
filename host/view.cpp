// The view: what the loaded screen shows, as text for a person.
#include <algorithm>
#include <sstream>
#include <string>

#include "host/session.h"

namespace host {

// Each call builds the whole view afresh in one string stream. With no menu loaded it lists the
// configured screen names and returns early, so everything below may dereference menu_ without a
// check.
std::string Session::RenderView() {
    std::ostringstream v;
    if (menu_ == nullptr) {
        v << "== no screen loaded (load <screen>; screens:";
        for (const ScreenConfig& s : screens_) {
            v << " " << s.name;
        }
        v << ")\n";
        return v.str();
    }
    // The header line holds the screen name, the library's file name, the title only when it is
    // not empty, and the current page number.
    v << "== " << screenName_ << " (" << LibraryPath().filename().string() << ")";
    if (!menu_->title.empty()) {
        v << "  \"" << menu_->title << "\"";
    }
    v << "  page " << menu_->currentPage << "\n";
    // Labels come from display_ rather than menu_, so they appear even when the menu has no
    // buttons or pages.
    for (const auto& label : display_.labels) {
        v << "   label " << Quote(label->text.c_str(), 1024) << " at " << label->description.x
          << "," << label->description.y << (label->visible ? "" : " (hidden)") << "\n";
    }
    v << "   buttons:";
    for (const auto& b : menu_->buttons) {
        v << " [" << b->id << (b->kind == kKindStartControl ? " start" : "") << " " << b->caption
          << (b->enabled ? "" : " (disabled)") << (b->visible ? "" : " (hidden)") << "]";
    }
    v << "\n";
    for (const auto& page : menu_->pages) {
        v << "   sub-menu " << page->id << " \"" << page->caption << "\" page " << page->pageIndex
          << (page->pageIndex == menu_->currentPage ? " (shown)" : "")
          << (page->visible ? " visible" : " hidden") << "\n";
        for (const auto& c : page->controls) {
            v << "     " << (c->kind == kKindList ? "list " : "text ") << c->id << " \""
              << c->caption << "\"" << (c->enabled ? "" : " (disabled)")
              << (c->visible ? "" : " (hidden)");
            if (c->kind == kKindText) {
                v << ": " << Quote(c->text.c_str(), c->text.size() + 1) << "\n";
                continue;
            }
            v << ": " << c->items.size() << " row(s)";
            // A negative selected index means no row is selected, and then no selected row is
            // printed.
            if (c->selected >= 0) {
                v << ", selected " << c->selected << " "
                  << Quote(c->items[static_cast<size_t>(c->selected)].text.c_str(), 1024);
            }
            v << "\n";
            // Long lists show the rows around the selection; the count says how many there are.
            constexpr size_t kShown = 12;
            size_t first = 0;
            // This shows a window of 12 rows around the selection. With 30 rows and row 20
            // selected, first = min(20-6, 30-12) = 14 and last = 26, giving 14 rows above and 4
            // below. With row 28 selected, first = min(22, 18) = 18, so the window ends at the
            // last row. The test selected > 6 also keeps the subtraction from going below zero.
            if (c->items.size() > kShown && c->selected > static_cast<int32_t>(kShown / 2)) {
                first = std::min(static_cast<size_t>(c->selected) - kShown / 2,
                                 c->items.size() - kShown);
            }
            const size_t last = std::min(c->items.size(), first + kShown);
            if (first > 0) {
                v << "         ... " << first << " row(s) above\n";
            }
            for (size_t row = first; row < last; ++row) {
                // The selected row gets "> " and the others two spaces, so the row numbers stay
                // aligned. Each row shows its text and then its value in parentheses.
                v << "       " << (static_cast<int32_t>(row) == c->selected ? "> " : "  ") << row
                  << " " << c->items[row].text << "  (" << c->items[row].value << ")\n";
            }
            if (last < c->items.size()) {
                v << "         ... " << c->items.size() - last << " row(s) below\n";
            }
        }
    }
    // The mission control is quoted only when one is selected. The mission object is appended only
    // when the menu has set one.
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
