// DSP: the display service. It answers the display's size and keeps the text labels a plug-in
// makes, alive or destroyed, until the screen ends; a call on a destroyed label is a breach, never
// a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/contract.h"
#include "host/shell/journal.h"

namespace host {

// How the display draws a label from its description. What the game's display makes of the
// alignment flags, the style and the colours is not known; this is menuhost's one reading of
// them, chosen so that the plug-ins' labels land where their descriptions mean them to:
//   alignment: the point of the text that sits on (x, y). Across: 4 its right edge, else 1 its
//     centre, else (2, or none) its left edge. Down: 64 its bottom edge, else 32 its middle,
//     else (16, or none) its top edge. So 68 is the bottom-right corner, 66 the bottom-left.
//   style bits: 1 italic, 2 bold, 4 underlined; other bits are not read.
//   colour 1: the text's red, green and blue; colour 2: its shadow, one pixel below and right
//     (the fourth byte of each is not read).
//   font: the face as named (its 260 bytes need not hold a terminator), the size in pixels;
//     a size outside 1 to 256 draws at 12.
struct LabelLook {
    enum class Across { kLeft, kCentre, kRight };
    enum class Down { kTop, kMiddle, kBottom };
    Across across = Across::kLeft;
    Down down = Down::kTop;
    bool italic = false;
    bool bold = false;
    bool underline = false;
    uint8_t colour[3] = {0, 0, 0};
    uint8_t shadow[3] = {0, 0, 0};
    std::string face; // bytes in the active code page
    int32_t size = 12;
};
LabelLook LookOf(const LabelDescription& description);

class HostLabel final : public Label {
public:
    HostLabel(Journal* journal, const LabelDescription& description, std::string text);
    MENU_OVERRIDES(MENU_LABEL)

    LabelDescription description; // as given; text points into `text`
    std::string text;
    int32_t visible = 1;

private:
    Journal* journal_;
};

class HostDisplay final : public DisplayService {
public:
    explicit HostDisplay(Journal* journal) : journal_(journal) {}

    MENU_OVERRIDES(MENU_DISPLAY_SERVICE)

    // Drops every label, alive or destroyed, when the screen has ended (the ledger has reported
    // those left alive).
    void Forget();

    int32_t width = 640;
    int32_t height = 480;
    std::vector<std::unique_ptr<HostLabel>> labels; // alive, in creation order

private:
    Journal* journal_;
    std::vector<std::unique_ptr<HostLabel>> destroyed_;
};

} // namespace host
