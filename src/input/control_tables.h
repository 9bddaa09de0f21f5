// The kinds of control with their names and keywords, from which the default keys and the keyword table are made.
#pragma once

#include "input/port_types.h"
#include "input/sequences.h"

namespace control_tables {

// Lists kinds of control so that the default keys and the configuration keywords are made from the
// same rows. A function of the user interface carries its keys with it, while a player's control
// carries only the first player's type, from which the users of the tables make the rows for every
// player. The players' controls are split by how many rows they need: a digital control takes one
// for each player, a pedal or an axis takes two. start_type and coin_type number the start buttons
// and coin slots, which have no table here.
struct UiFunction {
    // Goes into both the row of default keys and the value of the keyword; input_ui_pressed later
    // finds the keys by it.
    PortType type;
    // Used whole, with nothing put before it, unlike the keyword of a PlayerControl. A changed
    // word is no longer recognised in files that hold the old one.
    const char* keyword;
    const char* name;
    // CODE_OR separates alternatives and CODE_NOT stands before a key that must be up. Functions
    // that share a key are told apart this way: F7 with left shift saves the state and F7 without
    // it loads it, so dropping the CODE_NOT would make the shifted key do both.
    ControlSequence keys;
};

// Holds no keys, because they depend on the player; defaults.cpp works them out from the type and
// the player's number.
struct PlayerControl {
    // The first player's form. port_type_for_player turns it into another player's, while
    // digital_keys and axis_keys compare it with P1_ values and so must be given it unchanged.
    PortType type;
    const char* keyword; ///< Follows "P1_".
    // Digital controls and pedals get the player in front, as "P2 Button 1". An axis has this name
    // alone for player 1 and a number at the end for the others, as "Paddle 2".
    const char* name;
};

// clang-format off
inline constexpr UiFunction ui_functions[] = {
    {UI_CONFIGURE,         "UI_CONFIGURE",         "Config Menu",       {KEYCODE_TAB}},
    {UI_ON_SCREEN_DISPLAY, "UI_ON_SCREEN_DISPLAY", "On Screen Display", {KEYCODE_TILDE}},
    {UI_PAUSE,             "UI_PAUSE",             "Pause",             {KEYCODE_P}},
    {UI_RESET_MACHINE,     "UI_RESET_MACHINE",     "Reset Game",        {KEYCODE_F3}},
    {UI_SHOW_GFX,          "UI_SHOW_GFX",          "Show Gfx",          {KEYCODE_F4}},
    {UI_FRAMESKIP_DEC,     "UI_FRAMESKIP_DEC",     "Frameskip Dec",     {KEYCODE_F8}},
    {UI_FRAMESKIP_INC,     "UI_FRAMESKIP_INC",     "Frameskip Inc",     {KEYCODE_F9}},
    {UI_THROTTLE,          "UI_THROTTLE",          "Throttle",          {KEYCODE_F10}},
    {UI_SHOW_FPS,          "UI_SHOW_FPS",          "Show FPS",
     {KEYCODE_F11, CODE_NOT, KEYCODE_LCONTROL, CODE_NOT, KEYCODE_LSHIFT}},
    {UI_SHOW_PROFILER,     "UI_SHOW_PROFILER",     "Show Profiler",     {KEYCODE_F11, KEYCODE_LSHIFT}},
    {UI_TOGGLE_UI,         "UI_TOGGLE_UI",         "UI Toggle",         {KEYCODE_SCRLOCK}},
    {UI_SNAPSHOT,          "UI_SNAPSHOT",          "Save Snapshot",     {KEYCODE_F12}},
    {UI_TOGGLE_CHEAT,      "UI_TOGGLE_CHEAT",      "Toggle Cheat",      {KEYCODE_F6}},
    {UI_UP,                "UI_UP",                "UI Up",             {KEYCODE_UP, CODE_OR, JOYCODE_1_UP}},
    {UI_DOWN,              "UI_DOWN",              "UI Down",           {KEYCODE_DOWN, CODE_OR, JOYCODE_1_DOWN}},
    {UI_LEFT,              "UI_LEFT",              "UI Left",           {KEYCODE_LEFT, CODE_OR, JOYCODE_1_LEFT}},
    {UI_RIGHT,             "UI_RIGHT",             "UI Right",          {KEYCODE_RIGHT, CODE_OR, JOYCODE_1_RIGHT}},
    {UI_SELECT,            "UI_SELECT",            "UI Select",         {KEYCODE_ENTER, CODE_OR, JOYCODE_1_BUTTON1}},
    {UI_CANCEL,            "UI_CANCEL",            "UI Cancel",         {KEYCODE_ESC}},
    {UI_PAN_UP,            "UI_PAN_UP",            "Pan Up",            {KEYCODE_PGUP, CODE_NOT, KEYCODE_LSHIFT}},
    {UI_PAN_DOWN,          "UI_PAN_DOWN",          "Pan Down",          {KEYCODE_PGDN, CODE_NOT, KEYCODE_LSHIFT}},
    {UI_PAN_LEFT,          "UI_PAN_LEFT",          "Pan Left",          {KEYCODE_PGUP, KEYCODE_LSHIFT}},
    {UI_PAN_RIGHT,         "UI_PAN_RIGHT",         "Pan Right",         {KEYCODE_PGDN, KEYCODE_LSHIFT}},
    {UI_TOGGLE_DEBUG,      "UI_TOGGLE_DEBUG",      "Toggle Debugger",   {KEYCODE_F5}},
    {UI_SAVE_STATE,        "UI_SAVE_STATE",        "Save State",        {KEYCODE_F7, KEYCODE_LSHIFT}},
    {UI_LOAD_STATE,        "UI_LOAD_STATE",        "Load State",        {KEYCODE_F7, CODE_NOT, KEYCODE_LSHIFT}},
    {UI_ADD_CHEAT,         "UI_ADD_CHEAT",         "Add Cheat",         {KEYCODE_A}},
    {UI_DELETE_CHEAT,      "UI_DELETE_CHEAT",      "Delete Cheat",      {KEYCODE_D}},
    {UI_SAVE_CHEAT,        "UI_SAVE_CHEAT",        "Save Cheat",        {KEYCODE_S}},
    {UI_WATCH_VALUE,       "UI_WATCH_VALUE",       "Watch Value",       {KEYCODE_W}},
    {UI_EDIT_CHEAT,        "UI_EDIT_CHEAT",        "Edit Cheat",        {KEYCODE_E}},
    {UI_TOGGLE_CROSSHAIR,  "UI_TOGGLE_CROSSHAIR",  "Toggle Crosshair",  {KEYCODE_F1}},
};

// The order here sets only the order of the rows, as digital_keys picks the keys by the value of
// the type. It counts buttons from P1_BUTTON1 and adds the same offset to the joystick's first
// button, whose codes end at button 10 and are followed by START, so an eleventh button would land
// on START.
inline constexpr PlayerControl digital_controls[] = {
    {P1_JOYSTICK_UP,         "JOYSTICK_UP",         "Up"},
    {P1_JOYSTICK_DOWN,       "JOYSTICK_DOWN",       "Down"},
    {P1_JOYSTICK_LEFT,       "JOYSTICK_LEFT",       "Left"},
    {P1_JOYSTICK_RIGHT,      "JOYSTICK_RIGHT",      "Right"},
    {P1_BUTTON1,             "BUTTON1",             "Button 1"},
    {P1_BUTTON2,             "BUTTON2",             "Button 2"},
    {P1_BUTTON3,             "BUTTON3",             "Button 3"},
    {P1_BUTTON4,             "BUTTON4",             "Button 4"},
    {P1_BUTTON5,             "BUTTON5",             "Button 5"},
    {P1_BUTTON6,             "BUTTON6",             "Button 6"},
    {P1_BUTTON7,             "BUTTON7",             "Button 7"},
    {P1_BUTTON8,             "BUTTON8",             "Button 8"},
    {P1_BUTTON9,             "BUTTON9",             "Button 9"},
    {P1_BUTTON10,            "BUTTON10",            "Button 10"},
    {P1_JOYSTICKRIGHT_UP,    "JOYSTICKRIGHT_UP",    "Right/Up"},
    {P1_JOYSTICKRIGHT_DOWN,  "JOYSTICKRIGHT_DOWN",  "Right/Down"},
    {P1_JOYSTICKRIGHT_LEFT,  "JOYSTICKRIGHT_LEFT",  "Right/Left"},
    {P1_JOYSTICKRIGHT_RIGHT, "JOYSTICKRIGHT_RIGHT", "Right/Right"},
    {P1_JOYSTICKLEFT_UP,     "JOYSTICKLEFT_UP",     "Left/Up"},
    {P1_JOYSTICKLEFT_DOWN,   "JOYSTICKLEFT_DOWN",   "Left/Down"},
    {P1_JOYSTICKLEFT_LEFT,   "JOYSTICKLEFT_LEFT",   "Left/Left"},
    {P1_JOYSTICKLEFT_RIGHT,  "JOYSTICKLEFT_RIGHT",  "Left/Right"},
};

// Kept apart from the axes because the second row differs: a pedal has "Auto Release <Y/N>" with
// the Y key where an axis has its increment keys. Only P1_PEDAL gets the keys of the first button;
// any other pedal listed here gets joystick down.
inline constexpr PlayerControl pedal_controls[] = {
    {P1_PEDAL,               "PEDAL",               "Pedal 1"},
    {P1_PEDAL2,              "PEDAL2",              "Pedal 2"},
};

// Each yields two adjacent rows per player, first the decrement keys and then the increment keys.
// axis_keys names the vertical ones in its switch, so a vertical axis added here must be added
// there as well, or it will get left and right.
inline constexpr PlayerControl axis_controls[] = {
    {P1_PADDLE,              "PADDLE",              "Paddle"},
    {P1_PADDLE_V,            "PADDLE_V",            "Paddle V"},
    {P1_DIAL,                "DIAL",                "Dial"},
    {P1_DIAL_V,              "DIAL_V",              "Dial V"},
    {P1_TRACKBALL_X,         "TRACKBALL_X",         "Track X"},
    {P1_TRACKBALL_Y,         "TRACKBALL_Y",         "Track Y"},
    {P1_AD_STICK_X,          "AD_STICK_X",          "AD Stick X"},
    {P1_AD_STICK_Y,          "AD_STICK_Y",          "AD Stick Y"},
    {P1_AD_STICK_Z,          "AD_STICK_Z",          "AD Stick Z"},
    {P1_LIGHTGUN_X,          "LIGHTGUN_X",          "Lightgun X"},
    {P1_LIGHTGUN_Y,          "LIGHTGUN_Y",          "Lightgun Y"},
    {P1_MOUSE_X,             "MOUSE_X",             "MOUSE X"},
    {P1_MOUSE_Y,             "MOUSE_Y",             "MOUSE Y"},
};
// clang-format on

inline constexpr int SERVICE_BUTTONS = 4;

/// The numbers are 1 to 8.
constexpr PortType start_type(int number) { return number <= 4 ? START1 + (number - 1) : START5 + (number - 5); }
// Counts in two runs of four, so COIN5 need not follow COIN4 directly. Number 3 gives COIN1 + 2
// and number 6 gives COIN5 + 1.
constexpr PortType coin_type(int number) { return number <= 4 ? COIN1 + (number - 1) : COIN5 + (number - 5); }

} // namespace control_tables
