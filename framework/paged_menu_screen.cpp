/*
 * Keeps one page per sub-menu of the host menu and shows only the page matching the host's current
 * page. PageTable holds page pointers in a MemAlloc array that grows by doubling unless Reserve
 * fixed its size, and it never deletes the pages themselves. A PagedMenuScreen registers pages
 * with consecutive sub-menu ids and sets the host page range; AttachPages then links each page to
 * its sub-menu and shows one. Update follows host page changes, and DetachPages hides, detaches
 * and forgets the pages.
 */
#include "framework/paged_menu_screen.h"

#include <cstring>

#include "core/trace.h"
#include "framework/binding.h"

namespace {

// A capacity is always below this many slots; a growing table therefore stops at 32768.
constexpr int32_t kSlotLimit = 65535;
constexpr int32_t kFirstCapacity = 8;

// Returns a zeroed array of slots, or null when MemAlloc refuses; the size is widened to size_t
// before multiplying.
MenuPage** AllocateSlots(int32_t slots) {
    const size_t bytes = static_cast<size_t>(slots) * sizeof(MenuPage*);
    MenuPage** items = static_cast<MenuPage**>(MemAlloc(bytes));
    if (items != nullptr) {
        std::memset(items, 0, bytes);
    }
    return items;
}

} // namespace

// ---- MenuPage -----------------------------------------------------------------------------

MenuPage::~MenuPage() = default;

int32_t MenuPage::Attach(MenuService* hostMenu, int32_t subMenuId) {
    menu = hostMenu;
    if (hostMenu == nullptr) {
        return 0;
    }
    // Stores the sub-menu control in page and returns what GetChild returns; without a host menu
    // it returns 0 and leaves page as it was.
    return hostMenu->GetChild(subMenuId, kKindSubMenu, &page);
}

void MenuPage::Detach() {}

int32_t MenuPage::Show() {
    // A sub-menu the host menu does not have leaves the page without one: nothing to show.
    if (page == nullptr) {
        return 0;
    }
    return page->SetVisible(1);
}

void MenuPage::Hide() {
    if (page != nullptr) {
        page->SetVisible(0);
    }
}

int32_t MenuPage::OnCommand(int32_t) {
    return 0;
}

int32_t MenuPage::Collect() {
    return 0;
}

void MenuPage::Notify(intptr_t) {}

// ---- PageTable ----------------------------------------------------------------------------

PageTable::PageTable() : cursor(-1), count(0), capacity(0), fixed(0), items(nullptr) {}

PageTable::~PageTable() {
    Empty();
}

void PageTable::Empty() {
    cursor = -1;
    count = 0;
    if (items != nullptr) {
        MemFree(items);
        items = nullptr;
    }
    capacity = 0;
}

int PageTable::Push(MenuPage* page) {
    // The first push onto a table with no storage starts at 8 slots and clears fixed, so a failed
    // Reserve no longer limits growth.
    if (items == nullptr) {
        cursor = -1;
        count = 0;
        capacity = 0;
        fixed = 0;
        items = AllocateSlots(kFirstCapacity);
        if (items == nullptr) {
            return 0;
        }
        capacity = kFirstCapacity;
    }
    if (count >= capacity) {
        if (fixed != 0) {
            return 0;
        }
        const int32_t grown = 2 * capacity;
        if (grown >= kSlotLimit) {
            return 0;
        }
        MenuPage** larger = AllocateSlots(grown);
        if (larger == nullptr) {
            return 0;
        }
        std::memcpy(larger, items, static_cast<size_t>(capacity) * sizeof(MenuPage*));
        MemFree(items);
        items = larger;
        capacity = grown;
    }
    items[count] = page;
    cursor = count;
    ++count;
    return 1;
}

int PageTable::Reserve(int32_t slots) {
    fixed = 1; // stays set even when the reservation fails
    if (items == nullptr) {
        cursor = -1;
        count = 0;
        capacity = 0;
    }
    // Fewer slots than pages held would drop pages (and overrun the copy): refuse it.
    if (slots < 1 || slots >= kSlotLimit || slots < count) {
        return 0;
    }
    MenuPage** reserved = AllocateSlots(slots);
    if (reserved == nullptr) {
        return 0;
    }
    if (items != nullptr) {
        // Since slots is at least count, every held page survives the copy; cursor is left as it
        // was.
        const int32_t kept = capacity < slots ? capacity : slots;
        std::memcpy(reserved, items, static_cast<size_t>(kept) * sizeof(MenuPage*));
        MemFree(items);
    }
    items = reserved;
    capacity = slots;
    return 1;
}

// ---- PagedMenuScreen ----------------------------------------------------------------------

PagedMenuScreen::PagedMenuScreen() : pageBase(0), firstSubMenuId(-1), initialPage(-1) {}

PagedMenuScreen::~PagedMenuScreen() {
    pages.Empty();
}

int32_t PagedMenuScreen::Enter() {
    const int32_t result = MenuScreen::Enter();
    pages.Empty();
    pageBase = 0;
    firstSubMenuId = -1;
    initialPage = -1;
    return result;
}

void PagedMenuScreen::Update() {
    // No screen here runs without pages; an empty table has nothing to follow.
    if (pages.count == 0 || menu == nullptr) {
        return;
    }
    // k is the host's page as an index into the table: pageBase 10 and host page 12 give k = 2.
    // Out of range, the host is sent back to the page under the cursor.
    const int32_t k = menu->GetCurrentPage() - pageBase;
    if (k < 0 || k >= pages.count) {
        menu->SetCurrentPage(pageBase + pages.cursor);
        return;
    }
    if (k == pages.cursor) {
        return;
    }
    if (pages.cursor >= 0 && pages.cursor < pages.count) {
        pages.items[pages.cursor]->Hide();
    }
    pages.cursor = k;
    pages.items[k]->Show();
    // Only a real change of page reaches here: the old page is hidden, the new one shown, and
    // result 6 posted.
    menu->PostResult(6, 0);
}

int32_t PagedMenuScreen::Activate(int32_t flag) {
    if (pages.cursor < 0 || pages.cursor >= pages.count) {
        return -1;
    }
    MenuPage* current = pages.items[pages.cursor];
    // A nonzero flag shows the current page again; zero asks it to Collect.
    return flag != 0 ? current->Show() : current->Collect();
}

int32_t PagedMenuScreen::Command(int32_t code) {
    if (pages.cursor < 0 || pages.cursor >= pages.count) {
        return -1;
    }
    return pages.items[pages.cursor]->OnCommand(code);
}

int PagedMenuScreen::SetPageRange(int32_t firstPageIndex, int32_t lastPageIndex) {
    // Pages 10 to 14 reserve 5 slots; pageBase is set even when the reservation fails.
    const int result = pages.Reserve(lastPageIndex - firstPageIndex + 1);
    pageBase = firstPageIndex;
    return result;
}

void PagedMenuScreen::RegisterPage(MenuPage* page, int32_t subMenuId) {
    if (firstSubMenuId == -1) {
        firstSubMenuId = subMenuId;
    }
    // Pages must come in consecutive sub-menu ids counting from the first id given: with first id
    // 40, id 41 is accepted only as the second page.
    if (page != nullptr && pages.count == subMenuId - firstSubMenuId) {
        pages.Push(page); // a page the table cannot take is left out
        return;
    }
    Trace("...failed to register SubMenu %d!", subMenuId);
}

int32_t PagedMenuScreen::AttachPages() {
    for (int32_t i = 0; i < pages.count; ++i) {
        pages.items[i]->Attach(menu, firstSubMenuId + i);
    }
    // An initialPage in range wins and is pushed to the host; otherwise the host's current page is
    // taken if it falls in the range, else page 0.
    if (initialPage >= 0 && initialPage < pages.count) {
        if (menu != nullptr) {
            menu->SetCurrentPage(pageBase + initialPage);
        }
        pages.cursor = initialPage;
    } else {
        const int32_t k = menu != nullptr ? menu->GetCurrentPage() - pageBase : -1;
        if (k >= 0 && k < pages.count) {
            pages.cursor = k;
        } else {
            pages.cursor = pages.count > 0 ? 0 : -1;
        }
    }
    if (pages.cursor >= 0 && pages.cursor < pages.count) {
        return pages.items[pages.cursor]->Show();
    }
    return -1;
}

void PagedMenuScreen::DetachPages() {
    if (pages.cursor >= 0 && pages.cursor < pages.count) {
        pages.items[pages.cursor]->Hide();
    }
    for (int32_t i = 0; i < pages.count; ++i) {
        pages.items[i]->Detach();
    }
    // Only the slot array is freed; the pages stay with whoever registered them.
    pages.Empty();
}
