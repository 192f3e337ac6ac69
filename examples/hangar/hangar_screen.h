// HangarScreen: the example's one screen. It shows a title, lists the aircraft of the game's
// catalogue, remembers the player's choice in the options document and tells the shell what the
// player chose. Read exports.cpp first: it shows when the shell starts and stops the screen.
//
// What the screen holds, and until when (everything here must be given back before
// ExitMenuCode returns, or menuhost reports a breach):
//   menu   the host menu (MNU), held by the MenuScreen base from Enter to Leave
//   title  a text label made by the display service (DSP), from Enter to Leave
//   rows   a list of our own, allocated from the shell's memory: cleared in Leave
// Every other service (DSP, OBJ, OPT) and the options document are taken for one operation and
// given back before that operation returns.
//
// The host menu it expects (game/menus/hangar.ini): button 1 "Back", button 2 "Choose", and
// sub-menu 3 holding list 1, the aircraft.
#pragma once

#include <cstdint>

#include "core/cursor_list.h"
#include "framework/menu_screen.h"

class HangarScreen : public MenuScreen {
public:
    // Ids of the host menu's children, as its menu file numbers them.
    static constexpr int32_t kBackButton = 1; // the back key is button 1 too (FilterInput)
    static constexpr int32_t kChooseButton = 2;
    static constexpr int32_t kAircraftSubMenu = 3;
    static constexpr int32_t kAircraftList = 1; // a control of that sub-menu

    // Where the choice is remembered in the options document.
    static constexpr const char* kOptionsSection = "Hangar";
    static constexpr const char* kOptionsKey = "Aircraft";

    // A static object: the constructor allocates nothing and calls no service (the library's
    // static objects are built when the shell loads it, before anything is bound).
    HangarScreen();

    // Called by InitMenuCode once bound: takes the menu, makes the title, fills the list and
    // selects the remembered aircraft.
    int32_t Enter() override;
    // Called by ExitMenuCode before unbinding: gives back everything Enter took.
    void Leave() override;
    // The shell's input: Back and Choose.
    int32_t HandleInput(const InputEvent* event) override;

    // Row k of the list shows the aircraft whose catalogue index is the k-th value here: the list
    // control only holds texts, and two aircraft may share a display name.
    CursorList rows;
    Label* title;

private:
    void MakeTitle();
    void DestroyTitle();
    Control* AircraftList();
    void FillList(Control* list, ObjectList* aircraft);
    void SelectRemembered(Control* list, ObjectList* aircraft);
    void RememberSelection();
};
