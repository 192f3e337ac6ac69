// Where the title, the controls and the sub-menus of a host menu sit on the display: where the
// menu document put them, and by an automatic layout for every key it left out. The automatic
// layout only has to make any menu readable; a game's own menus say where things go.
#include <algorithm>
#include <map>
#include <vector>

#include "host/shell/host_menu.h"

namespace host {

namespace {

// The automatic layout's measures, in display pixels.
constexpr int32_t kMargin = 16;
constexpr int32_t kTitleHeight = 40;
constexpr int32_t kButtonHeight = 32;
constexpr int32_t kBannerRoom = 24; // the banner labels along the bottom edge
constexpr int32_t kGap = 8;
constexpr int32_t kCaptionHeight = 24; // a sub-menu's caption, above its controls
constexpr int32_t kListCaption = 18;   // a list's caption, above its box
constexpr int32_t kTextRow = 22;

// `count` equal parts of `length` with `gap` between them: where part `index` starts and how
// long each is (never negative).
void Share(int32_t start, int32_t length, size_t count, size_t index, int32_t* at, int32_t* each) {
    const auto n = static_cast<int32_t>(std::max<size_t>(count, 1));
    *each = std::max<int32_t>(0, (length - (n - 1) * kGap) / n);
    *at = start + static_cast<int32_t>(index) * (*each + kGap);
}

// The automatic box, with every key the document gave taken from the document.
Box Place(const Box& automatic, const Placement& given) {
    return Box{given.x >= 0 ? given.x : automatic.x, given.y >= 0 ? given.y : automatic.y,
               given.width >= 0 ? given.width : automatic.width,
               given.height >= 0 ? given.height : automatic.height};
}

void LayOutPage(HostPage& page, const Box& automatic) {
    page.box = Place(automatic, page.placement);
    size_t lists = 0;
    size_t texts = 0;
    for (const auto& c : page.controls) {
        (c->kind == kKindList ? lists : texts)++;
    }
    // Inside the sub-menu: lists in columns, each with its caption above it, then the text
    // controls one a row; without lists the text rows start at the top.
    const int32_t left = page.box.x + kGap;
    const int32_t width = std::max<int32_t>(0, page.box.width - 2 * kGap);
    const int32_t top = page.box.y + kCaptionHeight;
    const int32_t bottom = page.box.y + page.box.height - kGap;
    const int32_t textsHeight = static_cast<int32_t>(texts) * kTextRow;
    const int32_t listsBottom = std::max(top, bottom - textsHeight - (texts > 0 ? kGap : 0));
    size_t list = 0;
    size_t text = 0;
    for (auto& c : page.controls) {
        Box box;
        if (c->kind == kKindList) {
            Share(left, width, lists, list++, &box.x, &box.width);
            box.y = top + kListCaption;
            box.height = std::max<int32_t>(0, listsBottom - box.y);
        } else {
            box.x = left;
            box.width = width;
            box.y =
                (lists > 0 ? listsBottom + kGap : top) + static_cast<int32_t>(text++) * kTextRow;
            box.height = kTextRow - 2;
        }
        c->box = Place(box, c->placement);
    }
}

} // namespace

void HostMenu::LayOut(int32_t displayWidth, int32_t displayHeight) {
    const int32_t width = std::max<int32_t>(0, displayWidth - 2 * kMargin);
    titleBox = Box{kMargin, kGap, width, kTitleHeight};
    // The buttons, start control included, in one row along the bottom, above the banner labels.
    const int32_t buttonsTop = displayHeight - kBannerRoom - kButtonHeight;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Box box;
        Share(kMargin, width, buttons.size(), i, &box.x, &box.width);
        box.y = buttonsTop;
        box.height = kButtonHeight;
        buttons[i]->box = Place(box, buttons[i]->placement);
    }
    // The sub-menus between the title and the buttons; those of one page share it side by side.
    const int32_t pagesTop = titleBox.y + kTitleHeight + kGap;
    const int32_t pagesHeight = std::max<int32_t>(0, buttonsTop - kGap - pagesTop);
    std::map<int32_t, std::vector<HostPage*>> byPage;
    for (auto& page : pages) {
        byPage[page->pageIndex].push_back(page.get());
    }
    for (auto& [index, shown] : byPage) {
        for (size_t i = 0; i < shown.size(); ++i) {
            Box box;
            Share(kMargin, width, shown.size(), i, &box.x, &box.width);
            box.y = pagesTop;
            box.height = pagesHeight;
            LayOutPage(*shown[i], box);
        }
    }
}

} // namespace host
