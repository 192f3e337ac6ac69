#include "portico/pilot_roster.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/config_document.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/text.h"
#include "framework/binding.h"

namespace {

constexpr size_t kTextSize = 260;
constexpr const char* kPilotFormat = "Pilot%03d";
constexpr const char* kPilotExtension = "plt";

// kPilotFormat written out by hand ("Pilot", at least three digits): a name is made for every
// pilot several times on each entry of the screen.
void PilotSectionName(int32_t number, char* buffer, size_t size) {
    char digits[16];
    const size_t length =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    const size_t zeros = length < 3 ? 3 - length : 0;
    if (number < 0 || size < 5 + zeros + length + 1) {
        std::snprintf(buffer, size, kPilotFormat, static_cast<int>(number)); // cut as it cuts
        return;
    }
    std::memcpy(buffer, "Pilot", 5);
    std::memset(buffer + 5, '0', zeros);
    std::memcpy(buffer + 5 + zeros, digits, length);
    buffer[5 + zeros + length] = '\0';
}

// Hands out pilot ids that no numbered section holds, one after the other: above the largest
// id while the range lasts, then the unused ids from 1 up. An id at the top of the range must
// never be followed by itself again: two pilots with one id make "CurrentPilot" name the wrong
// pilot, whose display name is then overwritten.
class FreePilotIds {
public:
    explicit FreePilotIds(ConfigDocument* roster) : roster_(roster) {
        count_ = roster->CountNumberedSections(kPilotFormat);
        int32_t largest = 0;
        char section[kTextSize];
        for (int32_t i = 1; i <= count_; ++i) {
            PilotSectionName(i, section, sizeof section);
            const int32_t id = roster->GetInt(section, "PilotID", -1);
            largest = id > largest ? id : largest;
        }
        next_ = largest < INT32_MAX ? largest + 1 : 0;
    }
    ~FreePilotIds() {
        if (used_ != nullptr) {
            MemFree(used_);
        }
    }
    FreePilotIds(const FreePilotIds&) = delete;
    FreePilotIds& operator=(const FreePilotIds&) = delete;

    // The numbered sections as they were when the ids were looked at.
    int32_t Count() const { return count_; }

    // The next free id; 0 when none can be found (no memory to look for one).
    int32_t Take() {
        if (next_ > 0) {
            const int32_t id = next_;
            next_ = id < INT32_MAX ? id + 1 : 0;
            handedOut_ = id;
            return id;
        }
        return TakeUnused();
    }

private:
    // The n sections and the ids handed out hold at most n + 1 of the ids 1 .. 2n + 2, so that
    // range always has one more unused id than any upkeep can hand out.
    int32_t TakeUnused() {
        if (used_ == nullptr && !MarkUsed()) {
            return 0;
        }
        for (; scan_ <= limit_; ++scan_) {
            if ((used_[scan_ / 8] & (1u << (scan_ % 8))) == 0) {
                used_[scan_ / 8] = static_cast<unsigned char>(used_[scan_ / 8] | 1u << (scan_ % 8));
                return scan_;
            }
        }
        return 0;
    }

    bool MarkUsed() {
        limit_ = 2 * count_ + 2;
        const size_t bytes = static_cast<size_t>(limit_) / 8 + 1;
        used_ = static_cast<unsigned char*>(MemAlloc(bytes));
        if (used_ == nullptr) {
            Trace("Unable to look for a free pilot id!");
            return false;
        }
        std::memset(used_, 0, bytes);
        char section[kTextSize];
        // The sections as they are now: ids this upkeep stored are among them.
        const int32_t n = roster_->CountNumberedSections(kPilotFormat);
        for (int32_t i = 1; i <= n; ++i) {
            PilotSectionName(i, section, sizeof section);
            Mark(roster_->GetInt(section, "PilotID", -1));
        }
        Mark(handedOut_);
        return true;
    }

    void Mark(int32_t id) {
        if (id >= 1 && id <= limit_) {
            used_[id / 8] = static_cast<unsigned char>(used_[id / 8] | 1u << (id % 8));
        }
    }

    ConfigDocument* roster_;
    int32_t count_ = 0;
    int32_t next_ = 0;
    int32_t handedOut_ = 0;
    unsigned char* used_ = nullptr;
    int32_t limit_ = 0;
    int32_t scan_ = 1;
};

// The pilot file's path, as the upkeep resolves it, into `path`. False (and an empty path) when
// it does not fit: a cut path names another file or none, and a pilot must never be taken for
// missing because of that.
bool PilotFilePath(const char* directory, const char* fileName, char* path, size_t size) {
    char full[2 * kTextSize + 8];
    CombinePath(directory, fileName, kPilotExtension, full, sizeof full);
    if (std::strlen(full) >= size) {
        ClearText(path);
        return false;
    }
    CopyText(path, full, size);
    return true;
}

// Texts the shell writes into our buffers are terminated here whatever it wrote.
void Terminate(char* buffer, size_t size) {
    buffer[size - 1] = '\0';
}

// The release must name the same holder address as the acquisition, so the service is taken
// straight into the caller's pointer.
template <typename Service> void Take(const char* id, Service*& service) {
    service = nullptr;
    Binding().shell->AcquireService(id, &service);
}

template <typename Service> void GiveBack(const char* id, Service*& service) {
    Binding().shell->ReleaseService(id, &service);
}

void ReadOptionText(const char* key, char* buffer, size_t size) {
    ClearText(buffer);
    OptionsService* options = nullptr;
    Take("OPT", options);
    if (options != nullptr) {
        ConfigDocument* document = nullptr;
        options->GetOptions(&document);
        if (document != nullptr) {
            document->GetString("Pilot", key, "", buffer, size, 0);
        }
        options->ReleaseOptions(&document);
    }
    GiveBack("OPT", options);
}

// What "CurrentPilot"/"PilotID" was before AddPilot stored the new id, so that a pilot that
// could not be made completely leaves no trace in the roster.
struct CurrentPilotBefore {
    bool section;
    ConfigValue* value;
    int32_t type;
    int32_t intValue;
};

CurrentPilotBefore RememberCurrentPilot(ConfigDocument* roster) {
    CurrentPilotBefore before{roster->HasSection("CurrentPilot") != 0,
                              roster->Find("CurrentPilot", "PilotID"), 0, 0};
    if (before.value != nullptr) {
        before.type = before.value->type;
        before.intValue = before.value->intValue;
    }
    return before;
}

void RestoreCurrentPilot(ConfigDocument* roster, const CurrentPilotBefore& before) {
    if (before.value != nullptr) {
        // SetInt on an existing key changes only these two.
        before.value->type = before.type;
        before.value->intValue = before.intValue;
    } else if (before.section) {
        roster->RemoveKey("CurrentPilot", "PilotID");
    } else {
        roster->RemoveSection("CurrentPilot");
    }
}

} // namespace

void TerminatePilotNames(PilotRecord* record) {
    record->callsign[PilotRecord::kNameSize - 1] = '\0';
    record->service[PilotRecord::kNameSize - 1] = '\0';
    record->lastName[PilotRecord::kNameSize - 1] = '\0';
    record->firstName[PilotRecord::kNameSize - 1] = '\0';
}

int32_t NextPilotId(ConfigDocument* roster) {
    FreePilotIds ids(roster);
    return ids.Take();
}

int FindCurrentPilotSection(ConfigDocument* roster, char* out, size_t size) {
    const int32_t current = roster->GetInt("CurrentPilot", "PilotID", 1);
    const int32_t n = roster->CountNumberedSections(kPilotFormat);
    char section[kTextSize];
    for (int32_t i = 1; i <= n; ++i) {
        PilotSectionName(i, section, sizeof section);
        const int32_t id =
            roster->HasSection(section) != 0 ? roster->GetInt(section, "PilotID", -1) : -1;
        if (id == current) {
            CopyText(out, section, size);
            return 1;
        }
    }
    PilotSectionName(1, section, sizeof section);
    CopyText(out, section, size);
    return 0;
}

void MaintainPilotRoster() {
    MenuManagerService* manager = nullptr;
    Take("MMG", manager);
    char directory[kTextSize] = {};
    if (manager != nullptr) {
        manager->GetPilotDirectory(directory, sizeof directory);
        Terminate(directory, sizeof directory);
    }
    PushDirectory();
    ChangeDirectory(directory); // a directory that cannot be entered still gets its upkeep

    bool rosterLent = false;
    int32_t existing = 0;
    int32_t unknown = 0; // pilots whose file path does not fit: neither present nor missing
    if (manager != nullptr) {
        ConfigDocument* roster = nullptr;
        manager->LockPilotRoster(&roster);
        if (roster != nullptr) {
            rosterLent = true;
            FreePilotIds ids(roster);
            const int32_t n = ids.Count(); // counted once: nothing has changed the roster yet
            char section[kTextSize];
            char fileName[kTextSize];
            char path[kTextSize];
            for (int32_t i = 1; i <= n; ++i) {
                PilotSectionName(i, section, sizeof section);
                roster->GetString(section, "Filename", "", fileName, sizeof fileName, 0);
                if (!PilotFilePath(directory, fileName, path, sizeof path)) {
                    Trace("The pilot file of %s does not fit %d bytes in %s; the pilot is left as "
                          "it is!",
                          section, static_cast<int>(kTextSize), directory);
                    ++unknown;
                    continue;
                }
                if (FileExists(path, 0) != 0) {
                    ++existing;
                    if (roster->HasKey(section, "PilotID") == 0) {
                        const int32_t id = ids.Take();
                        if (id > 0) {
                            roster->SetInt(section, "PilotID", id);
                        }
                    }
                }
            }
            roster->Save(nullptr);
        }
        manager->UnlockPilotRoster(&roster);
    }
    GiveBack("MMG", manager);

    // Without a roster there is nowhere to put a first pilot; a pilot whose path was cut may
    // well exist, so none is made for it.
    if (rosterLent && existing == 0 && unknown == 0) {
        CreateFirstPilot();
    }
    PopDirectory();
}

void CreateFirstPilot() {
    char lastName[kTextSize];
    char firstName[kTextSize];
    char callsign[kTextSize];
    ClearText(lastName);
    ClearText(firstName);
    ClearText(callsign);
    OptionsService* options = nullptr;
    Take("OPT", options);
    if (options != nullptr) {
        ConfigDocument* document = nullptr;
        options->GetOptions(&document);
        if (document != nullptr) {
            document->GetString("Pilot", "LastName", "", lastName, sizeof lastName, 0);
            document->GetString("Pilot", "FirstName", "", firstName, sizeof firstName, 0);
            document->GetString("Pilot", "Callsign", "", callsign, sizeof callsign, 0);
        }
        options->ReleaseOptions(&document);
    }
    GiveBack("OPT", options);
    AddPilot(lastName, firstName, callsign);
}

void AddPilot(const char* lastName, const char* firstName, const char* callsign) {
    TextService* text = nullptr;
    Take("TXT", text);
    MenuManagerService* manager = nullptr;
    Take("MMG", manager);

    // Large enough to keep off the shell's stack; the menu thread is the only caller.
    static PilotRecord record;
    bool prepared = false;
    if (manager != nullptr) {
        ConfigDocument* roster = nullptr;
        manager->LockPilotRoster(&roster);
        if (roster != nullptr) {
            char display[kTextSize] = {};
            if (text != nullptr) {
                text->FormatPilotName(lastName, firstName, display, sizeof display);
                Terminate(display, sizeof display);
            }
            const int32_t n = roster->CountNumberedSections(kPilotFormat);
            const int32_t id = NextPilotId(roster);
            const CurrentPilotBefore before = RememberCurrentPilot(roster);
            // Stored before the new section is made, so a new "CurrentPilot" comes first.
            const bool numbered = n < INT32_MAX; // a section number is left for the new pilot
            int stored = id > 0 && numbered ? roster->SetInt("CurrentPilot", "PilotID", id) : 0;

            char section[kTextSize];
            char fileName[kTextSize];
            PilotSectionName(numbered ? n + 1 : n, section, sizeof section);
            SetDefaultExtension(section, kPilotExtension, fileName, sizeof fileName);

            char service[kTextSize];
            ReadOptionText("Service", service, sizeof service);

            std::memset(&record, 0, sizeof record);
            CopyText(record.firstName, firstName, sizeof record.firstName);
            CopyText(record.lastName, lastName, sizeof record.lastName);
            CopyText(record.callsign, callsign, sizeof record.callsign);
            CopyText(record.service, service, sizeof record.service);

            // All or nothing: a pilot without "Filename" or "PilotID" (or a "CurrentPilot" that
            // names no pilot) must never reach the disk.
            stored = stored != 0 && roster->SetString(section, "DisplayName", display) != 0 &&
                             roster->SetString(section, "Filename", fileName) != 0 &&
                             roster->SetInt(section, "PilotID", id) != 0
                         ? 1
                         : 0;
            if (stored != 0) {
                roster->Save(nullptr);
                prepared = true;
            } else {
                if (numbered) {
                    roster->RemoveSection(section); // it was made here, if at all
                }
                RestoreCurrentPilot(roster, before);
                Trace("Unable to add pilot %s to the roster; the roster is left as it was!",
                      section);
            }
        }
        manager->UnlockPilotRoster(&roster);
    }
    GiveBack("MMG", manager);
    GiveBack("TXT", text);

    if (prepared) {
        UpdatePilotDisplayName(&record);
    }
}

void UpdatePilotDisplayName(PilotRecord* record) {
    TextService* text = nullptr;
    Take("TXT", text);
    MenuManagerService* manager = nullptr;
    Take("MMG", manager);
    if (manager != nullptr) {
        ConfigDocument* roster = nullptr;
        manager->LockPilotRoster(&roster);
        char section[kTextSize];
        if (roster != nullptr && record != nullptr &&
            FindCurrentPilotSection(roster, section, sizeof section) != 0) {
            char fileName[kTextSize];
            char directory[kTextSize] = {};
            char path[kTextSize];
            roster->GetString(section, "Filename", "", fileName, sizeof fileName, 0);
            manager->GetPilotDirectory(directory, sizeof directory);
            Terminate(directory, sizeof directory);
            // A cut path could open another pilot's file: the record then keeps its names.
            const bool fits = PilotFilePath(directory, fileName, path, sizeof path);

            FileService* files = Binding().FMG;
            const int32_t handle = files != nullptr && fits ? files->FileOpen(path) : -1;
            if (handle != -1) {
                files->FileRead(handle, record, static_cast<int32_t>(sizeof(PilotRecord)));
                files->FileClose(handle);
            }
            // The file is the shell's and may be damaged: no name may run past its field.
            TerminatePilotNames(record);

            char display[kTextSize] = {};
            if (text != nullptr) {
                text->FormatPilotName(record->lastName, record->firstName, display, sizeof display);
                Terminate(display, sizeof display);
            }
            roster->SetString(section, "DisplayName", display);
            roster->Save(nullptr);
        }
        manager->UnlockPilotRoster(&roster);
    }
    GiveBack("MMG", manager);
    GiveBack("TXT", text);
}
