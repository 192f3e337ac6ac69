/*
 * Each wrapper forwards a plug-in's call to the catalogue or store it wraps, writes one journal
 * line of the form "service call -> result", and returns the inner result unchanged. Methods that
 * take a list index first hand it to the ledger's InRange against the inner count, and they
 * forward the call whatever the check finds. JournaledObjects hands plug-ins its own List in place
 * of the catalogue's list, so list calls are journaled too. JournaledMissions counts its
 * successful creates and loads in public counters, which the shell reads to see what an input did.
 */
#include "host/shell/game_data_services.h"

namespace host {

// list_ wraps the catalogue's aircraft list once, here; GetClassList hands out the address of this
// one wrapper to every caller.
JournaledObjects::JournaledObjects(Journal* journal, ObjectCatalog* inner)
    : journal_(journal), inner_(inner), list_(journal, &inner->Aircraft()) {}

int32_t JournaledObjects::FindClass(const char* name) {
    const int32_t id = inner_->FindClass(name);
    journal_->Call(Format("OBJ FindClass(%s) -> %d", Quote(name).c_str(), id));
    return id;
}

void JournaledObjects::GetClassList(int32_t classId, ObjectList** holder) {
    // A null holder is reported as a CallArguments breach, and nothing is forwarded or journaled
    // as a call.
    if (holder == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"OBJ GetClassList", "a holder"});
        return;
    }
    ObjectList* list = nullptr;
    inner_->GetClassList(classId, &list);
    *holder = list != nullptr ? &list_ : nullptr;
    // The count comes from the inner list directly, so this line adds no "OBJ list Count" line of
    // its own to the journal.
    journal_->Call(Format("OBJ GetClassList(%d) -> %s", classId,
                          list != nullptr ? Format("%d aircraft", list->Count()).c_str() : "none"));
}

int32_t JournaledObjects::List::Count() {
    const int32_t n = inner_->Count();
    journal_->Call(Format("OBJ list Count -> %d", n));
    return n;
}

const char* JournaledObjects::List::GetDisplayName(int32_t index) {
    // The bound is the inner count, read without journaling; with 3 aircraft, index 3 or -1 goes
    // to the ledger, and the call is still forwarded.
    journal_->Ledger().InRange("OBJ list GetDisplayName", index, inner_->Count());
    const char* text = inner_->GetDisplayName(index);
    journal_->Call(Format("OBJ list GetDisplayName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

const char* JournaledObjects::List::GetName(int32_t index) {
    journal_->Ledger().InRange("OBJ list GetName", index, inner_->Count());
    const char* text = inner_->GetName(index);
    journal_->Call(Format("OBJ list GetName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

// No range check is made here; the inner index, found or not, is passed on as it is.
int32_t JournaledObjects::List::FindByName(const char* name) {
    const int32_t index = inner_->FindByName(name);
    journal_->Call(Format("OBJ list FindByName(%s) -> %d", Quote(name).c_str(), index));
    return index;
}

int32_t JournaledObjects::List::GetRecord(int32_t index, const uint8_t** holder) {
    journal_->Ledger().InRange("OBJ list GetRecord", index, inner_->Count());
    const int32_t result = inner_->GetRecord(index, holder);
    journal_->Call(Format("OBJ list GetRecord(%d) -> %d", index, result));
    return result;
}

int32_t JournaledObjects::List::IsAvailable(int32_t index) {
    journal_->Ledger().InRange("OBJ list IsAvailable", index, inner_->Count());
    const int32_t result = inner_->IsAvailable(index);
    journal_->Call(Format("OBJ list IsAvailable(%d) -> %d", index, result));
    return result;
}

int32_t JournaledObjects::List::SupportsMissionType(int32_t index, int32_t type, int32_t flags) {
    journal_->Ledger().InRange("OBJ list SupportsMissionType", index, inner_->Count());
    const int32_t result = inner_->SupportsMissionType(index, type, flags);
    journal_->Call(
        Format("OBJ list SupportsMissionType(%d, %d, %d) -> %d", index, type, flags, result));
    return result;
}

// The value is not a list index, so it gets no InRange check.
int32_t JournaledObjects::List::LookupMissionObject(int32_t value) {
    const int32_t result = inner_->LookupMissionObject(value);
    journal_->Call(Format("OBJ list LookupMissionObject(%d) -> %d", value, result));
    return result;
}

int32_t JournaledTerrains::Count() {
    const int32_t n = inner_->Count();
    journal_->Call(Format("TER Count -> %d", n));
    return n;
}

const char* JournaledTerrains::GetDisplayName(int32_t index) {
    journal_->Ledger().InRange("TER GetDisplayName", index, inner_->Count());
    const char* text = inner_->GetDisplayName(index);
    journal_->Call(Format("TER GetDisplayName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

const char* JournaledTerrains::GetName(int32_t index) {
    journal_->Ledger().InRange("TER GetName", index, inner_->Count());
    const char* text = inner_->GetName(index);
    journal_->Call(Format("TER GetName(%d) -> %s", index, Quote(text).c_str()));
    return text;
}

int32_t JournaledTerrains::FindByName(const char* name) {
    const int32_t index = inner_->FindByName(name);
    journal_->Call(Format("TER FindByName(%s) -> %d", Quote(name).c_str(), index));
    return index;
}

int32_t JournaledTerrains::IsHidden(int32_t index) {
    journal_->Ledger().InRange("TER IsHidden", index, inner_->Count());
    const int32_t result = inner_->IsHidden(index);
    journal_->Call(Format("TER IsHidden(%d) -> %d", index, result));
    return result;
}

// Only a nonzero result counts as loaded; on 0 the journal line ends with the store's LastError in
// parentheses.
int32_t JournaledMissions::LoadSavedMission(const char* name) {
    const int32_t result = inner_->LoadSavedMission(name);
    if (result != 0) {
        loaded++;
    }
    journal_->Call(Format("MSN LoadSavedMission(%s) -> %d%s", Quote(name).c_str(), result,
                          result != 0 ? "" : (" (" + inner_->LastError() + ")").c_str()));
    return result;
}

void JournaledMissions::ReadMissionHeader(const char* name, MissionHeader* header) {
    if (header == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MSN ReadMissionHeader", "a header"});
        return;
    }
    // The memory service and its last tag are set again before every read, so each details block
    // goes under the module that allocated most recently.
    if (memory != nullptr) {
        inner_->SetClientMemory(memory, memory->LastClientTag().c_str());
    }
    inner_->ReadMissionHeader(name, header);
    // An error from the store is only a warning here: the header is still journaled and the
    // plug-in goes on.
    if (!inner_->LastError().empty()) {
        journal_->Warn(inner_->LastError() + " (this saved mission is left out of the list)");
    }
    journal_->Call(Format("MSN ReadMissionHeader(%s) -> type %d, %s, %s, year %d%s",
                          Quote(name).c_str(), header->missionType,
                          Quote(header->aircraftName).c_str(), Quote(header->mapName).c_str(),
                          header->date.year, header->details != nullptr ? ", details block" : ""));
}

// The shell reads created before and after each input; the difference is that input's
// MissionsCreated.
int32_t JournaledMissions::CreateMission(const MissionSettings* settings) {
    const int32_t result = inner_->CreateMission(settings);
    if (result != 0) {
        created++;
    }
    // A null settings pointer is forwarded as well; the line describes the current mission on
    // success, or the store's LastError on failure.
    journal_->Call(Format(
        "MSN CreateMission(%s) -> %d: %s", settings != nullptr ? "settings" : "none", result,
        result != 0 ? inner_->DescribeCurrentMission().c_str() : inner_->LastError().c_str()));
    return result;
}

void JournaledMissions::GetCurrentMission(const uint8_t** holder) {
    // A null holder is a CallArguments breach, and the store is not asked.
    if (holder == nullptr) {
        journal_->Ledger().Report(Rule::CallArguments, {"MSN GetCurrentMission", "a holder"});
        return;
    }
    inner_->GetCurrentMission(holder);
    // "none" is written when the store left *holder null.
    journal_->Call(std::string("MSN GetCurrentMission -> ") +
                   (*holder != nullptr ? inner_->DescribeCurrentMission() : "none"));
}

} // namespace host
