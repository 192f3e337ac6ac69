/*
 * Builds labels and answers the display's size for plug-ins, recording each call in the journal
 * and checking it against the ledger. LookOf turns a label's description into flags, colours and a
 * font. HostDisplay owns every HostLabel it makes: DestroyTextLabel moves a label from the live
 * list to a destroyed list instead of freeing it, and Forget frees both lists when the screen
 * ends.
 */
#include "host/shell/display_service.h"

#include <cstring>

namespace host {

LabelLook LookOf(const LabelDescription& d) {
    LabelLook look;
    // Bit 4 is tested before bit 1, so alignment 5 reads as right, not centre; down works the same
    // way, with 64 before 32, so 33 is centre across and middle down.
    look.across = (d.alignment & 4) != 0   ? LabelLook::Across::kRight
                  : (d.alignment & 1) != 0 ? LabelLook::Across::kCentre
                                           : LabelLook::Across::kLeft;
    look.down = (d.alignment & 64) != 0   ? LabelLook::Down::kBottom
                : (d.alignment & 32) != 0 ? LabelLook::Down::kMiddle
                                          : LabelLook::Down::kTop;
    look.italic = (d.style & 1) != 0;
    look.bold = (d.style & 2) != 0;
    look.underline = (d.style & 4) != 0;
    std::memcpy(look.colour, d.colour1, sizeof look.colour);
    std::memcpy(look.shadow, d.colour2, sizeof look.shadow);
    // strnlen stops at the array's end, so a face of 260 bytes with no terminator still copies no
    // more than 260 bytes.
    look.face.assign(d.fontFace, strnlen(d.fontFace, sizeof d.fontFace));
    // A size of 0 or 300 falls outside 1 to 256 and becomes 12.
    look.size = d.fontSize >= 1 && d.fontSize <= 256 ? d.fontSize : 12;
    return look;
}

HostLabel::HostLabel(Journal* journal, const LabelDescription& given, std::string value)
    : description(given), text(std::move(value)), journal_(journal) {
    // The copied description's text now points at the label's own string rather than the caller's
    // buffer; this stays valid while `text` is not reassigned.
    description.text = text.c_str();
}

void HostLabel::SetVisible(int32_t flag) {
    // The call is journalled before the liveness check, so a call on a destroyed label still shows
    // in the journal alongside the ledger's breach.
    journal_->Call(Format("DSP label %s SetVisible(%d)", Quote(text.c_str()).c_str(), flag));
    if (journal_->Ledger().LabelIsAlive("DSP label SetVisible", this) != 0) {
        // Any nonzero flag, such as 7, is stored as 1.
        visible = flag != 0 ? 1 : 0;
    }
}

void HostDisplay::GetScreenSize(int32_t* w, int32_t* h) {
    // When a pointer is null, nothing is written and no call line is journalled, only the ledger
    // report.
    if (w == nullptr || h == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments,
                                  {"DSP GetScreenSize", "the addresses of width and height"});
        return;
    }
    *w = width;
    *h = height;
    journal_->Call(Format("DSP GetScreenSize -> %d x %d", width, height));
}

Label* HostDisplay::CreateTextLabel(const LabelDescription* d) {
    if (d == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"DSP CreateTextLabel", "a description"});
        return nullptr;
    }
    // The label keeps at most 1024 bytes of the plug-in's text.
    auto label = std::make_unique<HostLabel>(journal_, *d, Bounded(d->text, 1024));
    // Terminating the stored copy keeps later reads of its fontFace inside the array.
    label->description.fontFace[sizeof label->description.fontFace - 1] = '\0';
    journal_->Call(Format("DSP CreateTextLabel(%s at %d,%d, %s %d, style %d, align %d)",
                          Quote(d->text, 1024).c_str(), d->x, d->y,
                          Quote(d->fontFace, sizeof d->fontFace).c_str(), d->fontSize, d->style,
                          d->alignment));
    // The ledger learns of the label before it is stored; the pointer returned is the one owned by
    // `labels`.
    journal_->Ledger().LabelMade(label.get(), label->text.c_str());
    labels.push_back(std::move(label));
    return labels.back().get();
}

void HostDisplay::DestroyTextLabel(Label** holder) {
    if (holder == nullptr || *holder == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"DSP DestroyTextLabel", "a label"});
        return;
    }
    // A label the ledger does not know as alive leaves the caller's pointer untouched.
    if (journal_->Ledger().LabelDestroyed("DSP DestroyTextLabel", *holder) == 0) {
        journal_->Call("DSP DestroyTextLabel(unknown label)");
        return;
    }
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        if (static_cast<Label*>(it->get()) == *holder) {
            journal_->Call("DSP DestroyTextLabel(" + Quote((*it)->text.c_str()) + ")");
            // Kept until the screen ends, so that a late call on it is a breach, not a crash.
            destroyed_.push_back(std::move(*it));
            labels.erase(it);
            break;
        }
    }
    *holder = nullptr;
}

// Every Label pointer handed out dangles after this.
void HostDisplay::Forget() {
    labels.clear();
    destroyed_.clear();
}

} // namespace host
