// The shell contract: the service interfaces the application shell offers a menu plug-in, and
// the records the two sides exchange.
//
// The shell calls and is called through these interfaces by virtual-table slot, so the order of
// the virtual operations inside each class is part of the contract and must never change. None of
// the interfaces has a virtual destructor (that would add slots): service objects belong to the
// shell and are never deleted through these types.
//
// Records have fixed little-endian byte layouts. The real targets are 32-bit; the layouts are
// pinned with static_assert wherever pointers are 4 bytes (MENU_LAYOUT_32). On 64-bit builds
// pointer fields widen and nothing may depend on the offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/config_document.h"

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

// The event the shell passes to MenuScreen::HandleInput. Only kind, code and the low four bits of
// flags are read.
struct InputEvent {
    int32_t kind;
    int32_t reserved;
    int32_t code;
    uint8_t flags;
    uint8_t padding[3];
};

// Given to DSP CreateTextLabel for the banner labels. What the display makes of the style, the
// two colours and the four values at offsets 288, 292, 296 and 304 is not known: the values are
// named by their offset, and the plug-ins pass 1, 0, 256 and 1.
struct LabelDescription {
    const char* text;
    int32_t x;
    int32_t y;
    char fontFace[260];
    int32_t fontSize;
    int32_t style;
    int32_t alignment;
    uint8_t colour1[4];
    int32_t value288;
    int32_t value292;
    int32_t value296;
    uint8_t colour2[4];
    int32_t value304;
};

// Leading bytes of a pilot file. Texts are NUL-terminated within their 64 bytes when well formed;
// readers must not rely on that.
struct PilotRecord {
    static constexpr int kNameSize = 64;
    static constexpr int kSize = 23812;
    uint8_t unused0[76];
    char callsign[kNameSize];
    char service[kNameSize];
    char lastName[kNameSize];
    char firstName[kNameSize];
    uint8_t unused332[kSize - 332];
};

struct MissionDate {
    int32_t year;
    int32_t month;
    int32_t day;
};

// The shell's description of a mission.
struct MissionHeader {
    static constexpr int kNameSize = 260;
    int32_t reserved0;
    int32_t missionType;
    char aircraftName[kNameSize];
    char mapName[kNameSize];
    int32_t reserved528[4];
    MissionDate date;
    // Block allocated through the shell's MEM service by ReadMissionHeader, or none. Whoever
    // had the header filled owns it and frees it with MemFreeString.
    char* details;
};

// What CreateMission receives from the setup page.
struct MissionSettings {
    MissionHeader header;
    int32_t timeOfDay;
    int32_t weather;
    int32_t airActivity;
    int32_t airDefenseActivity;
};

// Byte offsets inside records that are only known as raw blocks.
constexpr int kAircraftFirstYearOffset = 1184;
constexpr int kAircraftLastYearOffset = 1186;
constexpr int kAircraftSecondFirstYearOffset = 1188;
constexpr int kAircraftSecondLastYearOffset = 1190;
constexpr int kAircraftSecondRangeCountOffset = 1194;
constexpr int kAircraftRecordMinSize = 1196;
constexpr int kCurrentMissionObjectOffset = 4924;
constexpr int kCurrentMissionRecordMinSize = 4928;

// Control kinds used with GetChild and GetControl.
constexpr int32_t kKindButton = 2;
constexpr int32_t kKindStartControl = 3;
constexpr int32_t kKindText = 4;
constexpr int32_t kKindSubMenu = 6;
constexpr int32_t kKindList = 8;

#if defined(MENU_LAYOUT_32)
static_assert(sizeof(InputEvent) == 16);
static_assert(offsetof(InputEvent, kind) == 0 && offsetof(InputEvent, code) == 8 &&
              offsetof(InputEvent, flags) == 12);
static_assert(sizeof(LabelDescription) == 308);
static_assert(
    offsetof(LabelDescription, x) == 4 && offsetof(LabelDescription, y) == 8 &&
    offsetof(LabelDescription, fontFace) == 12 && offsetof(LabelDescription, fontSize) == 272 &&
    offsetof(LabelDescription, style) == 276 && offsetof(LabelDescription, alignment) == 280 &&
    offsetof(LabelDescription, colour1) == 284 && offsetof(LabelDescription, value288) == 288 &&
    offsetof(LabelDescription, value292) == 292 && offsetof(LabelDescription, value296) == 296 &&
    offsetof(LabelDescription, colour2) == 300 && offsetof(LabelDescription, value304) == 304);
static_assert(sizeof(MissionHeader) == 560);
static_assert(offsetof(MissionHeader, missionType) == 4 &&
              offsetof(MissionHeader, aircraftName) == 8 &&
              offsetof(MissionHeader, mapName) == 268 &&
              offsetof(MissionHeader, reserved528) == 528 && offsetof(MissionHeader, date) == 544 &&
              offsetof(MissionHeader, details) == 556);
static_assert(sizeof(MissionSettings) == 576);
static_assert(offsetof(MissionSettings, timeOfDay) == 560 &&
              offsetof(MissionSettings, weather) == 564 &&
              offsetof(MissionSettings, airActivity) == 568 &&
              offsetof(MissionSettings, airDefenseActivity) == 572);
#endif
static_assert(sizeof(PilotRecord) == 23812);
static_assert(offsetof(PilotRecord, callsign) == 76 && offsetof(PilotRecord, service) == 140 &&
              offsetof(PilotRecord, lastName) == 204 && offsetof(PilotRecord, firstName) == 268);

// ---------------------------------------------------------------------------------------------
// Objects handed out by services
// ---------------------------------------------------------------------------------------------

// Each interface's operations are one list, in virtual-table order: MENU_<INTERFACE>(OP) applies
// OP(result, name, (parameters)) to each. The interface declares them pure (MENU_PURE); every
// implementation, the shell's and the tests' fake alike, declares its overrides from the same list
// (MENU_OVERRIDES), so a signature is written once.
#define MENU_PURE(Result, Name, Parameters) virtual Result Name Parameters = 0;
#define MENU_OVERRIDE(Result, Name, Parameters) Result Name Parameters override;
#define MENU_OVERRIDES(Operations) Operations(MENU_OVERRIDE)

#define MENU_INTERFACE(Name)                                                                       \
protected:                                                                                         \
    Name() = default;                                                                              \
    ~Name() = default;                                                                             \
    Name(const Name&) = default;                                                                   \
    Name& operator=(const Name&) = default;                                                        \
                                                                                                   \
public:

// clang-format off
// A text label made by DSP.
#define MENU_LABEL(OP) OP(void, SetVisible, (int32_t flag))
class Label {
    MENU_INTERFACE(Label)
    MENU_LABEL(MENU_PURE)
};

// A list (kind 8) or text (kind 4) control of a sub-menu. Rows are numbered from 0.
//   FindItem: row or -1
//   GetSelectedIndex: negative when nothing is selected
#define MENU_CONTROL(OP)                                                                           \
    OP(int32_t, SetVisible, (int32_t flag))                                                        \
    OP(void, SetText, (const char* text))                                                          \
    OP(void, SetEnabled, (int32_t flag))                                                           \
    OP(void, Clear, ())                                                                            \
    OP(void, AddItem, (const char* text))                                                          \
    OP(void, AddItemWithData, (const char* text, int32_t value))                                   \
    OP(int32_t, FindItem, (const char* text, int32_t start, int32_t flags))                        \
    OP(void, SelectItem, (int32_t row))                                                            \
    OP(int32_t, GetSelectedIndex, ())                                                              \
    OP(void, GetSelectedText, (char* buffer, int32_t size))
class Control {
    MENU_INTERFACE(Control)
    MENU_CONTROL(MENU_PURE)
};

// A sub-menu of kind 6.
#define MENU_PAGE(OP)                                                                              \
    OP(int32_t, SetVisible, (int32_t flag))                                                        \
    OP(int32_t, GetControl, (int32_t index, int32_t kind, Control** holder))
class Page {
    MENU_INTERFACE(Page)
    MENU_PAGE(MENU_PURE)
};

// The aircraft (or any other) object class of the game data.
//   GetDisplayName: none leaves the object out of lists
//   FindByName: index or -1
//   GetRecord: nonzero when given
//   LookupMissionObject: value or 0
#define MENU_OBJECT_LIST(OP)                                                                       \
    OP(int32_t, Count, ())                                                                         \
    OP(const char*, GetDisplayName, (int32_t index))                                               \
    OP(const char*, GetName, (int32_t index))                                                      \
    OP(int32_t, FindByName, (const char* name))                                                    \
    OP(int32_t, GetRecord, (int32_t index, const uint8_t** holder))                                \
    OP(int32_t, IsAvailable, (int32_t index))                                                      \
    OP(int32_t, SupportsMissionType, (int32_t index, int32_t missionType, int32_t flags))          \
    OP(int32_t, LookupMissionObject, (int32_t value))
class ObjectList {
    MENU_INTERFACE(ObjectList)
    MENU_OBJECT_LIST(MENU_PURE)
};

// ---------------------------------------------------------------------------------------------
// Services, looked up by three-letter identifiers
// ---------------------------------------------------------------------------------------------

//   AcquireService: stores the service for `id` through `holder` (the address of the caller's
//     pointer).
//   ReleaseService: gives the service back; `holder` is the same address the acquisition was
//     given.
#define MENU_APP_SHELL(OP)                                                                         \
    OP(int32_t, AcquireService, (const char* id, void* holder))                                    \
    OP(int32_t, ReleaseService, (const char* id, void* holder))
class AppShell {
    MENU_INTERFACE(AppShell)
    MENU_APP_SHELL(MENU_PURE)
};

// "DBG", "DLL", "RND": held while bound, nothing called.
class DebugService {
    MENU_INTERFACE(DebugService)
};
class LibraryService {
    MENU_INTERFACE(LibraryService)
};
class RandomService {
    MENU_INTERFACE(RandomService)
};

// "MEM"
#define MENU_MEMORY_SERVICE(OP)                                                                    \
    OP(void*, Allocate, (uint32_t size, int32_t zero1, int32_t zero2, const char* tag))            \
    OP(void, Free, (void* block))                                                                  \
    OP(void, ReleaseTag, (const char* tag))
class MemoryService {
    MENU_INTERFACE(MemoryService)
    MENU_MEMORY_SERVICE(MENU_PURE)
};

// "APP". The plug-ins' binding asks for the three answers and keeps them, and nothing in the
// plug-ins reads them, so what the game's shell answers is not known.
//   GetAppValueB: menuhost answers its release, major << 8 | minor
//   GetAppValueA: not known; menuhost answers 1
//   GetAppRecord: four 32-bit values; menuhost answers its version (major, minor, patch, 0)
#define MENU_APP_SERVICE(OP)                                                                       \
    OP(int32_t, GetAppValueB, ())                                                                  \
    OP(int32_t, GetAppValueA, ())                                                                  \
    OP(const int32_t*, GetAppRecord, ())
class AppService {
    MENU_INTERFACE(AppService)
    MENU_APP_SERVICE(MENU_PURE)
};

// "FMG"
//   FileOpen: -1 on failure
#define MENU_FILE_SERVICE(OP)                                                                      \
    OP(void, FileClose, (int32_t handle))                                                          \
    OP(int32_t, FileOpen, (const char* path))                                                      \
    OP(int32_t, FileRead, (int32_t handle, void* buffer, int32_t count))                           \
    OP(int32_t, FileExists, (const char* path, int32_t flag))                                      \
    OP(void, PushDirectory, ())                                                                    \
    OP(void, PopDirectory, ())
class FileService {
    MENU_INTERFACE(FileService)
    MENU_FILE_SERVICE(MENU_PURE)
};

// "DSP"
#define MENU_DISPLAY_SERVICE(OP)                                                                   \
    OP(void, GetScreenSize, (int32_t* width, int32_t* height))                                     \
    OP(Label*, CreateTextLabel, (const LabelDescription* description))                             \
    OP(void, DestroyTextLabel, (Label** holder))
class DisplayService {
    MENU_INTERFACE(DisplayService)
    MENU_DISPLAY_SERVICE(MENU_PURE)
};

// "MNU": the screen's host menu.
//   GetChild: fills holder (a Page** for kind 6, a Control** otherwise) and answers nonzero when
//     the menu has a child of that id and kind. The holder may be written even when it answers 0.
#define MENU_MENU_SERVICE(OP)                                                                      \
    OP(int32_t, GetActiveControlId, ())                                                            \
    OP(int32_t, GetCurrentPage, ())                                                                \
    OP(void, SetCurrentPage, (int32_t index))                                                      \
    OP(int32_t, PostResult, (int32_t kind, int32_t value))                                         \
    OP(int32_t, SetMissionObject, (int32_t value))                                                 \
    OP(void, NotifyEnter, ())                                                                      \
    OP(int32_t, GetChild, (int32_t id, int32_t kind, void* holder))                                \
    OP(ConfigDocument*, GetMenuDocument, (int32_t flags))
class MenuService {
    MENU_INTERFACE(MenuService)
    MENU_MENU_SERVICE(MENU_PURE)
};

// "MMG": the menu manager.
//   ChoiceFiveAction: the main screen calls it when the player makes choice 5 (the control with
//     id 5 of its menu), before it posts (3, 5); what the game's menu manager does then is not
//     known (menuhost counts the calls).
#define MENU_MENU_MANAGER_SERVICE(OP)                                                              \
    OP(int32_t, HasMissionControl, ())                                                             \
    OP(void, SelectMissionControl, (const char* name))                                             \
    OP(void, EntryActionFirst, ())                                                                 \
    OP(void, GetMissionDirectory, (char* buffer, int32_t size))                                    \
    OP(int32_t, IsEntryActionDue, ())                                                              \
    OP(void, ChoiceFiveAction, ())                                                                 \
    OP(void, EntryActionSecond, ())                                                                \
    OP(void, GetPilotDirectory, (char* buffer, int32_t size))                                      \
    OP(void, LockPilotRoster, (ConfigDocument** holder))                                           \
    OP(void, UnlockPilotRoster, (ConfigDocument** holder))
class MenuManagerService {
    MENU_INTERFACE(MenuManagerService)
    MENU_MENU_MANAGER_SERVICE(MENU_PURE)
};

// "MSN": missions.
//   CreateMission: settings may be none
#define MENU_MISSION_SERVICE(OP)                                                                   \
    OP(int32_t, LoadSavedMission, (const char* name))                                              \
    OP(void, ReadMissionHeader, (const char* name, MissionHeader* header))                         \
    OP(int32_t, CreateMission, (const MissionSettings* settings))                                  \
    OP(void, GetCurrentMission, (const uint8_t** holder))
class MissionService {
    MENU_INTERFACE(MissionService)
    MENU_MISSION_SERVICE(MENU_PURE)
};

// "TXT": string tables.
#define MENU_TEXT_SERVICE(OP)                                                                      \
    OP(void, LoadStringTable, (const char* file))                                                  \
    OP(void, UnloadStringTable, (const char* file))                                                \
    OP(void, LookupText, (const char* table, const char* key, char* buffer, int32_t size))         \
    OP(const char*, GetTextByIndex, (const char* table, int32_t index))                            \
    OP(void, FormatPilotName,                                                                      \
       (const char* lastName, const char* firstName, char* buffer, int32_t size))
class TextService {
    MENU_INTERFACE(TextService)
    MENU_TEXT_SERVICE(MENU_PURE)
};

// "OPT": the options document.
#define MENU_OPTIONS_SERVICE(OP)                                                                   \
    OP(void, GetOptions, (ConfigDocument** holder))                                                \
    OP(void, ReleaseOptions, (ConfigDocument** holder))                                            \
    OP(void, CommitOptions, (ConfigDocument** holder))
class OptionsService {
    MENU_INTERFACE(OptionsService)
    MENU_OPTIONS_SERVICE(MENU_PURE)
};

// "OBJ": object classes.
#define MENU_OBJECT_SERVICE(OP)                                                                    \
    OP(int32_t, FindClass, (const char* name))                                                     \
    OP(void, GetClassList, (int32_t classId, ObjectList** holder))
class ObjectService {
    MENU_INTERFACE(ObjectService)
    MENU_OBJECT_SERVICE(MENU_PURE)
};

// "TER": terrains.
#define MENU_TERRAIN_SERVICE(OP)                                                                   \
    OP(int32_t, Count, ())                                                                         \
    OP(const char*, GetDisplayName, (int32_t index))                                               \
    OP(const char*, GetName, (int32_t index))                                                      \
    OP(int32_t, FindByName, (const char* name))                                                    \
    OP(int32_t, IsHidden, (int32_t index))
class TerrainService {
    MENU_INTERFACE(TerrainService)
    MENU_TERRAIN_SERVICE(MENU_PURE)
};

// clang-format on

#undef MENU_INTERFACE
