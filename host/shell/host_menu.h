// MNU: the host menu of one screen, built from the screen's menu document, with its sub-menus
// (Page) and their controls (Control), and where each of them sits on the display.
//
// Layout sections of a menu document (section names ignore case; numbers are decimal):
//   [Menu]            Title=<shown at the top of the screen>  Page=<shell page shown first, 0>
//   [Button<id>]      a button (kind 2): Text=<caption>  Enabled=1  Hidden=0
//                     Page=<shell page the shell itself switches to when it is pressed>
//   [Start<id>]       the start control (kind 3); it is also a button, so GetChild(id, 2) finds it
//   [SubMenu<id>]     a sub-menu (kind 6): Text=<caption>  Page=<shell page index showing it>
//   [SubMenu<id>.List<n>]  list control n (kind 8) of that sub-menu: Text=<caption>
//                     Command=<code the shell sends when the player selects a row, default n>
//   [SubMenu<id>.Text<n>]  text control n (kind 4): Text=<caption>
// Every control and sub-menu section may also say where it sits, in display pixels from the
// display's top-left corner (sub-menu controls too, not from their sub-menu's corner):
//   X=<left>  Y=<top>  Width=<width>  Height=<height>
// Each key that is absent comes from the automatic layout (menu_layout.cpp), so that any menu
// draws: the title along the top, the buttons in one row along the bottom, the sub-menus of a
// page side by side between them, and inside a sub-menu its lists in columns with its text
// controls in rows below them. A list's caption sits above its box and a text control's caption
// at its left, inside the box.
// Every other section (e.g. "MissionControl") belongs to the plug-ins and is not looked at here.
//
// The menu records what the plug-in asks of it (posted results, the mission object, entries)
// and journals each call. Rows are numbered from 0; a selection of -1 means none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/contract.h"
#include "host/ini/ini_loader.h"
#include "host/shell/journal.h"

namespace host {

// A rectangle of the display, in pixels.
struct Box {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What a menu document says of a control's place: each of X, Y, Width and Height, or -1 where
// the key is absent.
struct Placement {
    int32_t x = -1;
    int32_t y = -1;
    int32_t width = -1;
    int32_t height = -1;
};

class HostControl final : public Control {
public:
    HostControl(Journal* journal, int32_t kind, int32_t id, std::string name);

    MENU_OVERRIDES(MENU_CONTROL)

    struct Item {
        std::string text;
        int32_t value;
    };
    int32_t kind;
    int32_t id;       // button id, or control index inside its sub-menu
    std::string name; // for the journal: "Button 2", "SubMenu 6 List 1"
    std::string caption;
    std::string text;
    int32_t visible = 1;
    int32_t enabled = 1;
    int32_t command = 0;    // lists: the command sent on a selection by the player
    int32_t showsPage = -1; // buttons: the page the shell switches to on a press, -1 none
    std::vector<Item> items;
    int32_t selected = -1;
    Placement placement; // from the menu document
    Box box;             // where it is drawn (HostMenu::LayOut)

private:
    Journal* journal_;
};

class HostPage final : public Page {
public:
    HostPage(Journal* journal, int32_t id);

    MENU_OVERRIDES(MENU_PAGE)

    HostControl* Find(int32_t index, int32_t kind);

    int32_t id;
    int32_t pageIndex = 0;
    std::string caption;
    int32_t visible = 0;
    std::vector<std::unique_ptr<HostControl>> controls; // in file order
    Placement placement;
    Box box;

private:
    Journal* journal_;
};

class HostMenu final : public MenuService {
public:
    HostMenu(Journal* journal, ConfigDocument* document);

    // Builds the layout from the parsed menu file; 0 with a message ("file:line: ...") when the
    // layout is wrong.
    [[nodiscard]] int Build(const IniFile& file, std::string* error);
    // Places the title, every control and every sub-menu on a display of that size: where the
    // document placed them, and by the automatic layout for every key it left out.
    void LayOut(int32_t displayWidth, int32_t displayHeight);

    MENU_OVERRIDES(MENU_MENU_SERVICE)

    HostControl* Button(int32_t id); // kind 2 or 3
    HostPage* SubMenu(int32_t id);
    HostPage* SubMenuShowingPage(int32_t pageIndex);

    std::string title;
    Box titleBox;
    int32_t activeControl = 0;
    int32_t currentPage = 0;
    int32_t missionObject = 0;
    int32_t missionObjectSet = 0;
    int32_t entries = 0;
    std::vector<std::pair<int32_t, int32_t>> posted; // every PostResult, in order
    std::vector<std::unique_ptr<HostControl>> buttons;
    std::vector<std::unique_ptr<HostPage>> pages;

private:
    Journal* journal_;
    ConfigDocument* document_;
};

} // namespace host
