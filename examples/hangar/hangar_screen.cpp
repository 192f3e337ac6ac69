#include "hangar_screen.h"

#include <cstring>

#include "core/config_document.h"
#include "core/text.h"
#include "framework/binding.h"

namespace {

constexpr const char* kTitle = "Hangar";

// Holds the service `id` for one call of `use`: acquired into a holder of ours, handed to `use`
// (none when the shell has no such service), then released through the same holder, whatever
// the shell answered. This is how a screen uses a service it does not need between calls.
template <typename Service, typename Use> void WithService(const char* id, Use use) {
    AppShell* shell = Binding().shell;
    Service* service = nullptr;
    shell->AcquireService(id, &service);
    use(service);
    shell->ReleaseService(id, &service);
}

// Borrows the options document for one call of `use` and gives it back exactly once: with
// CommitOptions when `use` answers true (it changed the document, and the change is to be kept),
// with ReleaseOptions otherwise. `use` gets none when the shell lent no document.
template <typename Use> void WithOptions(Use use) {
    WithService<OptionsService>("OPT", [&](OptionsService* options) {
        if (options == nullptr) {
            return;
        }
        ConfigDocument* document = nullptr;
        options->GetOptions(&document);
        if (use(document)) {
            options->CommitOptions(&document);
        } else {
            options->ReleaseOptions(&document);
        }
    });
}

// The game's aircraft, as the object service lists them; none when the game has no aircraft
// class. The shell owns the list (it is never released), so it may be used after OBJ has been
// given back.
ObjectList* CatalogueAircraft() {
    ObjectList* aircraft = nullptr;
    WithService<ObjectService>("OBJ", [&](ObjectService* objects) {
        if (objects != nullptr) {
            objects->GetClassList(objects->FindClass("AircraftObject"), &aircraft);
        }
    });
    return aircraft;
}

} // namespace

HangarScreen::HangarScreen() : title(nullptr) {}

int32_t HangarScreen::Enter() {
    // The base takes the host menu (MNU) and makes the two banner labels, hidden.
    MenuScreen::Enter();
    MakeTitle();
    Control* list = AircraftList();
    if (list != nullptr) {
        ObjectList* aircraft = CatalogueAircraft();
        FillList(list, aircraft);
        SelectRemembered(list, aircraft);
    }
    return 0;
}

void HangarScreen::Leave() {
    // Our own blocks go back first: the shell checks, when we unbind, that nothing allocated
    // under our module tag is still alive.
    rows.Clear();
    DestroyTitle();
    // The base gives back the host menu and destroys the banner labels.
    MenuScreen::Leave();
}

int32_t HangarScreen::HandleInput(const InputEvent* event) {
    // FilterInput turns the raw event into the id of a button of the host menu (0: none).
    const int32_t choice = FilterInput(event);
    switch (choice) {
    case kBackButton:
        return menu->PostResult(2, 1); // (2, 1): the shell's "back"
    case kChooseButton:
        RememberSelection();
        // A result is a pair the shell acts on after this call returns; what (3, 2) does is the
        // game's matter (for menuhost, the game folder's menuhost.ini says: leave the screen).
        return menu->PostResult(3, kChooseButton);
    default:
        return 0; // no button, or one this screen does not use
    }
}

// ---- the title label ------------------------------------------------------------------------

void HangarScreen::MakeTitle() {
    // DSP is held only while a label is made or destroyed, never in between.
    WithService<DisplayService>("DSP", [&](DisplayService* display) {
        if (display == nullptr) {
            return;
        }
        // The record's layout is fixed (framework/contract.h); fields not set stay 0. The style,
        // alignment and colour values are the shell's to interpret: these are the values the
        // banner labels pass, the text's bottom-left corner placed at x, y.
        LabelDescription description;
        std::memset(&description, 0, sizeof description);
        description.text = kTitle; // the shell copies the text
        description.x = 3;
        description.y = 30;
        CopyText(description.fontFace, "Arial", sizeof description.fontFace);
        description.fontSize = 20;
        description.style = 2;
        description.alignment = 64 + 2;
        const uint8_t grey[4] = {128, 128, 128, 0};
        std::memcpy(description.colour1, grey, sizeof grey);
        description.value288 = 1;
        description.value296 = 256;
        const uint8_t shadow[4] = {32, 32, 32, 0};
        std::memcpy(description.colour2, shadow, sizeof shadow);
        description.value304 = 1;
        title = display->CreateTextLabel(&description);
        if (title != nullptr) {
            title->SetVisible(1);
        }
    });
}

void HangarScreen::DestroyTitle() {
    if (title == nullptr) {
        return; // the display made none
    }
    WithService<DisplayService>("DSP", [&](DisplayService* display) {
        if (display != nullptr) {
            display->DestroyTextLabel(&title);
        }
    });
    title = nullptr;
}

// ---- the aircraft list ----------------------------------------------------------------------

Control* HangarScreen::AircraftList() {
    if (menu == nullptr) {
        return nullptr;
    }
    // A sub-menu is a child of kind 6; the shell may write the holder even when it answers 0,
    // so the answer decides.
    Page* page = nullptr;
    if (menu->GetChild(kAircraftSubMenu, kKindSubMenu, &page) == 0 || page == nullptr) {
        return nullptr;
    }
    page->SetVisible(1);
    Control* list = nullptr;
    if (page->GetControl(kAircraftList, kKindList, &list) == 0) {
        return nullptr;
    }
    return list;
}

void HangarScreen::FillList(Control* list, ObjectList* aircraft) {
    list->Clear();
    rows.Clear();
    if (aircraft == nullptr) {
        return;
    }
    const int32_t count = aircraft->Count();
    for (int32_t index = 0; index < count; ++index) {
        // An object without a display name is never listed (targets, for instance); neither is
        // one the player cannot fly.
        const char* name = aircraft->GetDisplayName(index);
        if (name == nullptr || aircraft->IsAvailable(index) == 0) {
            continue;
        }
        // The row list grows from the shell's memory, which may refuse: then the list shows
        // what fits, and its rows and ours stay in step.
        if (rows.Append(index) == 0) {
            break;
        }
        list->AddItem(name);
    }
}

void HangarScreen::SelectRemembered(Control* list, ObjectList* aircraft) {
    if (rows.count == 0) {
        return; // nothing listed, nothing to select
    }
    // Only read: the document goes back unchanged (ReleaseOptions).
    char remembered[260];
    ClearText(remembered);
    WithOptions([&](ConfigDocument* document) {
        if (document != nullptr) {
            // A text from the document may be longer than our buffer: GetString cuts it to fit.
            document->GetString(kOptionsSection, kOptionsKey, "", remembered, sizeof remembered, 0);
        }
        return false;
    });

    // The row of the remembered aircraft, or the first row when it is not listed (never chosen,
    // or no longer in the game).
    int32_t row = 0;
    const int32_t index = IsEmptyText(remembered) ? -1 : aircraft->FindByName(remembered);
    if (index >= 0 && rows.FindValue(index) != 0) {
        row = rows.cursorIndex;
    }
    list->SelectItem(row);
}

void HangarScreen::RememberSelection() {
    Control* list = AircraftList();
    if (list == nullptr) {
        return;
    }
    const int32_t row = list->GetSelectedIndex();
    if (row < 0 || row >= rows.count) {
        return; // nothing selected (or a row we did not add): nothing to remember
    }
    rows.Seek(row);
    const int32_t index = static_cast<int32_t>(rows.CurrentValue());
    ObjectList* aircraft = CatalogueAircraft();
    if (aircraft == nullptr || index >= aircraft->Count()) {
        return; // the catalogue changed under us: never pass the shell an index it lacks
    }
    const char* name = aircraft->GetName(index);
    // Kept (CommitOptions) only when the document took the text: a full document refuses it.
    WithOptions([&](ConfigDocument* document) {
        return document != nullptr && name != nullptr &&
               document->SetString(kOptionsSection, kOptionsKey, name) != 0;
    });
}
