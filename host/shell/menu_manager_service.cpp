/*
 * Answers a plug-in's menu-manager calls from public fields the shell fills, journaling each call.
 * It covers mission control selection, the once-a-session entry actions, the two directories
 * copied into caller buffers, and the pilot roster lent through a DocumentLender.
 */
#include "host/shell/menu_manager_service.h"

#include "core/text.h"

namespace host {

int32_t HostMenuManager::HasMissionControl() {
    journal_->Call(Format("MMG HasMissionControl -> %d", missionControlSelected));
    return missionControlSelected;
}

void HostMenuManager::SelectMissionControl(const char* name) {
    // The name is stored through Bounded and flagged, so HasMissionControl returns 1 from then on.
    missionControl = Bounded(name);
    missionControlSelected = 1;
    journal_->Call("MMG SelectMissionControl(" + Quote(name) + ")");
}

void HostMenuManager::EntryActionFirst() {
    entryActions++;
    journal_->Call("MMG EntryActionFirst");
}

void HostMenuManager::EntryActionSecond() {
    entryActions++;
    // Only the second entry action clears the due flag, so IsEntryActionDue reports 0 from then
    // on.
    entryActionDue = 0;
    journal_->Call("MMG EntryActionSecond");
}

int32_t HostMenuManager::IsEntryActionDue() {
    journal_->Call(Format("MMG IsEntryActionDue -> %d", entryActionDue));
    return entryActionDue;
}

void HostMenuManager::ChoiceFiveAction() {
    choiceFiveActions++;
    journal_->Call("MMG ChoiceFiveAction");
}

void HostMenuManager::CopyOut(const char* call, const std::string& value, char* buffer,
                              int32_t size) {
    // A bad buffer is reported to the ledger and left unwritten.
    if (buffer == nullptr || size <= 0) {
        journal_->Ledger().Report(Rule::CallArguments, {std::string("MMG ") + call, "a buffer"});
        return;
    }
    CopyText(buffer, value.c_str(), static_cast<size_t>(size));
    // Flags any value without room for its terminating NUL: a 10-character directory in a 10-byte
    // buffer is an error, and the journal line then shows what the buffer received.
    if (value.size() >= static_cast<size_t>(size)) {
        journal_->Error(Format("MMG %s: the directory %s does not fit %d bytes; move the game "
                               "folder to a shorter path",
                               call, value.c_str(), size));
    }
    journal_->Call(Format("MMG %s -> %s", call, Quote(buffer).c_str()));
}

void HostMenuManager::GetMissionDirectory(char* buffer, int32_t size) {
    CopyOut("GetMissionDirectory", missionDirectory, buffer, size);
}

void HostMenuManager::GetPilotDirectory(char* buffer, int32_t size) {
    CopyOut("GetPilotDirectory", pilotDirectory, buffer, size);
}

void HostMenuManager::LockPilotRoster(ConfigDocument** holder) {
    roster.Lend("MMG LockPilotRoster", holder);
}

void HostMenuManager::UnlockPilotRoster(ConfigDocument** holder) {
    // Whether the holder really held the roster is left to the lender and its ledger; the result
    // is not passed on.
    roster.TakeBack("MMG UnlockPilotRoster", holder);
}

} // namespace host
