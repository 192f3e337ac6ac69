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
