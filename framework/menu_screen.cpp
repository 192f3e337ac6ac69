/*
 * Puts two hidden text labels, a version line and a notice, in the bottom corners of the screen,
 * and turns a host menu's input into results posted back to that menu. MenuScreen takes the menu
 * service in Enter and gives it back in Leave, and creates BannerLabels in between. BannerLabels
 * borrows the display service only while it creates or destroys its labels. HandleInput reduces
 * each event to a button id through FilterInput, then posts id 1 and every other id under
 * different result codes.
 */
#include "framework/menu_screen.h"

#include <cstring>

#include "core/text.h"
#include "framework/binding.h"

namespace {

constexpr uint8_t kLowFlagBits = 0x0F;

// The banner layout the display service expects; only these values are ever passed.
constexpr int32_t kCornerInset = 3;
constexpr int32_t kBottomInset = 2;
constexpr int32_t kVersionFontSize = 14;
constexpr int32_t kVersionStyle = 2;
constexpr int32_t kVersionAlignment = 64 + 4; // bottom-right corner
constexpr int32_t kNoticeFontSize = 12;
constexpr int32_t kNoticeStyle = 0;
constexpr int32_t kNoticeAlignment = 64 + 2; // bottom-left corner

// BannerLabels reaches the shell through this and returns early when it is null.
AppShell* Shell() {
    return Binding().shell;
}

} // namespace

// ---- BannerLabels ---------------------------------------------------------------------------

BannerLabels::BannerLabels() : versionLabel(nullptr), noticeLabel(nullptr) {
    AppShell* shell = Shell();
    if (shell == nullptr) {
        return;
    }
    DisplayService* display = nullptr;
    // Acquired and released within this constructor; the release at the end runs even when no
    // display came back.
    shell->AcquireService("DSP", &display);
    // A shell without a display service gets no labels rather than a crash.
    if (display != nullptr) {
        LabelDescription description;
        std::memset(&description, 0, sizeof description);
        int32_t width = 0;
        int32_t height = 0;
        display->GetScreenSize(&width, &height);

        description.text = VersionText();
        // The label is anchored three units in from the right and two up from the bottom; a 640 by
        // 480 screen gives 637, 478.
        description.x = width - kCornerInset;
        description.y = height - kBottomInset;
        CopyText(description.fontFace, "Arial", sizeof description.fontFace);
        description.fontSize = kVersionFontSize;
        description.style = kVersionStyle;
        description.alignment = kVersionAlignment;
        const uint8_t grey[4] = {128, 128, 128, 0};
        std::memcpy(description.colour1, grey, sizeof grey);
        description.value288 = 1;
        description.value292 = 0;
        description.value296 = 256;
        const uint8_t shadow[4] = {32, 32, 32, 0};
        std::memcpy(description.colour2, shadow, sizeof shadow);
        description.value304 = 1;
        versionLabel = display->CreateTextLabel(&description);
        if (versionLabel != nullptr) {
            // Labels start hidden; ShowVersion and ShowNotice make them visible later.
            versionLabel->SetVisible(0);
        }

        // The same description is reused: font face, colours and the value fields carry over from
        // the version label, and only text, position, size, style and alignment change.
        description.text = NoticeText();
        description.x = kCornerInset;
        description.y = height - kBottomInset;
        description.fontSize = kNoticeFontSize;
        description.style = kNoticeStyle;
        description.alignment = kNoticeAlignment;
        noticeLabel = display->CreateTextLabel(&description);
        if (noticeLabel != nullptr) {
            noticeLabel->SetVisible(0);
        }
    }
    shell->ReleaseService("DSP", &display);
}

void BannerLabels::DestroyLabels() {
    AppShell* shell = Shell();
    if (shell == nullptr) {
        return;
    }
    DisplayService* display = nullptr;
    shell->AcquireService("DSP", &display);
    if (display != nullptr) {
        if (noticeLabel != nullptr) {
            // Notice first, then version, the reverse of creation; the pointer is cleared here
            // too, so a second call destroys nothing.
            display->DestroyTextLabel(&noticeLabel);
            noticeLabel = nullptr;
        }
        if (versionLabel != nullptr) {
            display->DestroyTextLabel(&versionLabel);
            versionLabel = nullptr;
        }
    }
    shell->ReleaseService("DSP", &display);
}

void BannerLabels::ShowVersion(int32_t flag) {
    if (versionLabel != nullptr) {
        versionLabel->SetVisible(flag);
    }
}

void BannerLabels::ShowNotice(int32_t flag) {
    if (noticeLabel != nullptr) {
        noticeLabel->SetVisible(flag);
    }
}

// ---- MenuScreen -----------------------------------------------------------------------------

MenuScreen::MenuScreen() : menu(nullptr), labels(nullptr) {}

MenuScreen::~MenuScreen() = default; // the menu and the labels go back in Leave only

void MenuScreen::Update() {}

int32_t MenuScreen::Activate(int32_t) {
    return 0;
}

int32_t MenuScreen::Command(int32_t) {
    return 0;
}

int32_t MenuScreen::HandleInput(const InputEvent* event) {
    const int32_t choice = FilterInput(event);
    // FilterInput already returns 0 when the menu is missing, so menu is non-null past this point.
    if (choice <= 0) {
        return choice;
    }
    // Choice 1 posts code 2 with value 1; every other button posts code 3 with its id, e.g. button
    // 7 posts (3, 7).
    if (choice == 1) {
        return menu->PostResult(2, 1);
    }
    return menu->PostResult(3, choice);
}

int32_t MenuScreen::Enter() {
    Binding().shell->AcquireService("MNU", &menu);
    labels = new BannerLabels; // none when MEM refuses: the screen works without banners
    return 0;
}

void MenuScreen::Leave() {
    // The menu goes back before the labels, and the labels are destroyed before deletion so their
    // display objects are returned first.
    Binding().shell->ReleaseService("MNU", &menu);
    if (labels != nullptr) {
        labels->DestroyLabels();
        delete labels;
        labels = nullptr;
    }
}

int32_t MenuScreen::FilterInput(const InputEvent* event) {
    if (event == nullptr || menu == nullptr) {
        return 0;
    }
    const bool lowFlags = (event->flags & kLowFlagBits) != 0;
    int32_t choice = 0;
    // Kind 3 with no low flag set and code 0 takes the menu's active control; kind 1 with some low
    // flag set and code 1 gives 1; anything else stays 0.
    if (event->kind == 3) {
        if (!lowFlags && event->code == 0) {
            choice = menu->GetActiveControlId();
        }
    } else if (event->kind == 1) {
        choice = lowFlags && event->code == 1 ? 1 : 0;
    }
    // Only a button of the host menu counts as a choice; the id 0 is asked about as well.
    Control* scratch = nullptr;
    if (menu->GetChild(choice, kKindButton, &scratch) == 0) {
        return 0;
    }
    return choice;
}
