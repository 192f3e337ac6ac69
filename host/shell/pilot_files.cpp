#include "host/shell/pilot_files.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/ini/ini_loader.h"
#include "host/ini/ini_names.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/typed_text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// n for a section the plug-ins name "Pilot%03d" with n (any letter case, as the document's
// lookups match), else 0: "Pilot" and at least three digits, a leading zero only as padding.
size_t PilotSectionNumber(const char* name) {
    if (name == nullptr || strnlen(name, 5) < 5 ||
        !SameIniName(std::string_view(name, 5), "Pilot")) {
        return 0;
    }
    const char* digits = name + 5;
    size_t n = 0;
    size_t length = 0;
    for (; digits[length] >= '0' && digits[length] <= '9'; ++length) {
        if (length >= 9) {
            return 0; // beyond any count of sections
        }
        n = n * 10 + static_cast<size_t>(digits[length] - '0');
    }
    const bool padded = length == 3 || (length > 3 && digits[0] != '0');
    return digits[length] == '\0' && padded ? n : 0;
}

// Whether the last part of a name the plug-ins join to a folder ("\\" or "/" separated) has
// an extension: a "." after its first character.
bool HasExtension(std::string_view name) {
    const size_t slash = name.find_last_of("\\/");
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") {
        return false;
    }
    const size_t dot = last.rfind('.');
    return dot != std::string_view::npos && dot > 0;
}

} // namespace

int WriteCurrentPilotFile(const ShellSettings& settings, ShellServices& services) {
    const fs::path rosterPath = services.files.Paths().Resolve(settings.rosterFile.c_str());
    IniFile roster;
    if (rosterPath.empty() || !ParseIniFile(rosterPath.string().c_str(), &roster).ok) {
        return 0;
    }
    const IniSection* current = roster.Find("CurrentPilot");
    const IniEntry* id = current != nullptr ? current->Find("PilotID") : nullptr;
    const std::string wanted = id != nullptr ? id->text : "1";
    for (int n = 1;; ++n) {
        const IniSection* s = roster.Find(Format("Pilot%03d", n).c_str());
        if (s == nullptr) {
            return 0;
        }
        const IniEntry* pid = s->Find("PilotID");
        const IniEntry* file = s->Find("Filename");
        if (pid == nullptr || pid->text != wanted || file == nullptr || file->text.empty()) {
            continue;
        }
        std::string name = file->text;
        if (!HasExtension(name)) {
            name += ".plt";
        }
        const fs::path target =
            services.files.Paths().ResolveForWrite(settings.pilotFolder + "\\" + name);
        std::error_code ec;
        if (target.empty() || fs::exists(target, ec)) {
            return 0;
        }
        static PilotRecord record;
        std::memset(&record, 0, sizeof record);
        auto put = [&](char* field, const char* key) {
            ConfigValue* v = services.optionsDocument.Find("Pilot", key);
            const std::string text = v != nullptr ? Bounded(v->text, 259) : std::string();
            // Never half a double-byte character at the end of a field.
            platform::MbCopy(field, text.c_str(), PilotRecord::kNameSize);
        };
        put(record.callsign, "Callsign");
        put(record.service, "Service");
        put(record.lastName, "LastName");
        put(record.firstName, "FirstName");
        const fs::path temp = target.string() + ".tmp";
        fs::remove(temp, ec); // one left behind may be a link or a FIFO: never written through
        {
            std::ofstream out(temp, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
            out.close();
            if (!out) {
                fs::remove(temp, ec);
                services.journal.Error("could not write the pilot file " + target.string());
                return 0;
            }
        }
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            services.journal.Error("could not write the pilot file " + target.string());
            return 0;
        }
        services.journal.Note("the shell wrote the pilot file " + settings.pilotFolder + "\\" +
                              name + " for " + s->name.str());
        return 1;
    }
}

void WarnWhenFoldersLeaveNoRoom(ShellServices& services) {
    // The plug-ins join a folder, a backslash and a file name in 260 bytes; a path that does not
    // fit is cut, and the file it names cannot be reached.
    auto check = [&](const std::string& folder, const std::string& name, const char* what) {
        if (folder.size() + 1 + name.size() >= sizeof services.rosterDocument.fileName) {
            services.journal.Warn(
                Format("%s: the %s folder is %zu bytes long, which leaves no room in 260 "
                       "bytes for \"%s\"; the plug-ins cannot reach such files: move "
                       "the game folder to a shorter path",
                       folder.c_str(), what, folder.size(), name.c_str()));
        }
    };
    // The pilots the plug-ins count (Pilot001, Pilot002, ... up to the first number missing),
    // found in one walk over the roster's sections rather than searched for one by one.
    const auto count = static_cast<size_t>(services.rosterDocument.sections.count);
    std::vector<const ConfigSection*> pilots(count, nullptr); // by number - 1
    for (const CursorListNode* node = services.rosterDocument.sections.head; node != nullptr;
         node = node->next) {
        const auto* section = reinterpret_cast<const ConfigSection*>(node->value);
        const size_t n = section != nullptr ? PilotSectionNumber(section->name) : 0;
        if (n >= 1 && n <= count && pilots[n - 1] == nullptr) {
            pilots[n - 1] = section;
        }
    }
    std::string longest = "Pilot001.plt"; // the name of a first pilot
    for (size_t n = 1; n <= count && pilots[n - 1] != nullptr; ++n) {
        const ConfigValue* file = nullptr;
        for (const CursorListNode* node = pilots[n - 1]->values.head;
             node != nullptr && file == nullptr; node = node->next) {
            const auto* value = reinterpret_cast<const ConfigValue*>(node->value);
            file =
                value != nullptr && value->name != nullptr && SameIniName(value->name, "Filename")
                    ? value
                    : nullptr;
        }
        const std::string name = file != nullptr ? Bounded(file->text, 259) : std::string();
        const size_t length = name.size() + (HasExtension(name) ? 0 : 4); // with ".plt"
        if (length > longest.size()) {
            longest = name + (length > name.size() ? ".plt" : "");
        }
    }
    check(services.manager.pilotDirectory, longest, "pilot");
    longest.clear();
    std::error_code ec;
    for (fs::directory_iterator it(services.manager.missionDirectory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > longest.size() && Lower(it->path().extension().string()) == ".msn") {
            longest = name;
        }
    }
    if (!longest.empty()) {
        check(services.manager.missionDirectory, longest, "mission");
    }
}

} // namespace host
