// Keyboard, mouse and joysticks on SDL.
#include "frontend/config.h"
#include "frontend/joysticks.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/sysdep.h"

#include <SDL.h>

namespace frontend {
namespace {

/// Symbols that stand for keys, both in the same order.
struct KeyRun {
    SDLKey first_symbol;
    ControlCode first_key;
    int count = 1;
};

// clang-format off
constexpr KeyRun key_runs[] = {
    {SDLK_a, KEYCODE_A, 26}, {SDLK_0, KEYCODE_0, 10}, {SDLK_KP0, KEYCODE_0_PAD, 10}, {SDLK_F1, KEYCODE_F1, 12},

    {SDLK_BACKSPACE, KEYCODE_BACKSPACE},   {SDLK_TAB, KEYCODE_TAB},                 {SDLK_RETURN, KEYCODE_ENTER},
    {SDLK_PAUSE, KEYCODE_PAUSE},           {SDLK_ESCAPE, KEYCODE_ESC},              {SDLK_SPACE, KEYCODE_SPACE},
    {SDLK_QUOTEDBL, KEYCODE_QUOTE},        {SDLK_QUOTE, KEYCODE_QUOTE},             {SDLK_COLON, KEYCODE_QUOTE},
    {SDLK_SEMICOLON, KEYCODE_COLON},       {SDLK_EQUALS, KEYCODE_EQUALS},           {SDLK_MINUS, KEYCODE_MINUS},
    {SDLK_COMMA, KEYCODE_COMMA},           {SDLK_PERIOD, KEYCODE_STOP},             {SDLK_SLASH, KEYCODE_SLASH},
    {SDLK_LEFTPAREN, KEYCODE_OPENBRACE},   {SDLK_LEFTBRACKET, KEYCODE_OPENBRACE},   {SDLK_ASTERISK, KEYCODE_ASTERISK},
    {SDLK_RIGHTPAREN, KEYCODE_CLOSEBRACE}, {SDLK_RIGHTBRACKET, KEYCODE_CLOSEBRACE}, {SDLK_LESS, KEYCODE_BACKSLASH2},
    {SDLK_BACKSLASH, KEYCODE_BACKSLASH},   {SDLK_BACKQUOTE, KEYCODE_TILDE},         {SDLK_DELETE, KEYCODE_DEL},

    {SDLK_KP_PERIOD, KEYCODE_DEL_PAD},     {SDLK_KP_DIVIDE, KEYCODE_SLASH_PAD},     {SDLK_KP_MULTIPLY, KEYCODE_ASTERISK},
    {SDLK_KP_MINUS, KEYCODE_MINUS_PAD},    {SDLK_KP_PLUS, KEYCODE_PLUS_PAD},        {SDLK_KP_ENTER, KEYCODE_ENTER_PAD},
    {SDLK_KP_EQUALS, KEYCODE_EQUALS},

    {SDLK_UP, KEYCODE_UP},                 {SDLK_DOWN, KEYCODE_DOWN},               {SDLK_RIGHT, KEYCODE_RIGHT},
    {SDLK_LEFT, KEYCODE_LEFT},             {SDLK_INSERT, KEYCODE_INSERT},           {SDLK_HOME, KEYCODE_HOME},
    {SDLK_END, KEYCODE_END},               {SDLK_PAGEUP, KEYCODE_PGUP},             {SDLK_PAGEDOWN, KEYCODE_PGDN},

    {SDLK_NUMLOCK, KEYCODE_NUMLOCK},       {SDLK_CAPSLOCK, KEYCODE_CAPSLOCK},       {SDLK_SCROLLOCK, KEYCODE_SCRLOCK},
    {SDLK_RSHIFT, KEYCODE_RSHIFT},         {SDLK_LSHIFT, KEYCODE_LSHIFT},           {SDLK_RCTRL, KEYCODE_RCONTROL},
    {SDLK_LCTRL, KEYCODE_LCONTROL},        {SDLK_RALT, KEYCODE_RALT},               {SDLK_LALT, KEYCODE_LALT},
    {SDLK_RMETA, KEYCODE_RALT},            {SDLK_LMETA, KEYCODE_LALT},              {SDLK_PRINT, KEYCODE_PRTSCR},
    {SDLK_MENU, KEYCODE_MENU},
};
// clang-format on

/// The host key code of a symbol, or 0. The user's last word on it holds.
u8 klookup(SDLKey symbol) {
    u8 host_code = 0;
    for (const KeyRun& run : key_runs) {
        const int offset = symbol - run.first_symbol;
        if (offset >= 0 && offset < run.count) host_code = host_key_code(run.first_key + offset);
    }
    for (const KeyMapping& mapping : config.screen.key_mappings) {
        if (mapping.symbol == static_cast<u32>(symbol)) host_code = mapping.host_code;
    }
    return host_code;
}

void take_key(const SDL_keysym& key, bool pressed) {
    if (pressed && key.sym == SDLK_RETURN && key.mod & KMOD_ALT) SDL_WM_ToggleFullScreen(SDL_GetVideoSurface());
    const u8 host_code = klookup(key.sym);
    hoxan_keyboard_register_event({pressed, host_code, key.unicode});
    if (host_code == 0) std::fprintf(stderr, "Unknown symbol 0x%x\n", key.sym);
}

} // namespace

void sysdep_update_keyboard() {
    if (!SDL_GetVideoSurface()) return;
    for (SDL_Event event; SDL_PollEvent(&event);) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: take_key(event.key.keysym, event.type == SDL_KEYDOWN); break;
        case SDL_JOYAXISMOTION: joystick_set_axis(event.jaxis.which, event.jaxis.axis, event.jaxis.value); break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            joystick_set_button(event.jbutton.which, event.jbutton.button, event.jbutton.state);
            break;
        // Closing the window ends the run in order, as every other way of ending does: ending the process there and
        // then would lose what the run has not saved yet, battery-backed memory and settings among it.
        case SDL_QUIT: request_quit(); break;
        default: break;
        }
    }
}

// SDL has no way to light them.
void sysdep_set_leds(u8) {}

MouseState sysdep_mouse_poll() {
    MouseState mouse;
    mouse.buttons = SDL_GetRelativeMouseState(&mouse.x, &mouse.y);
    return mouse;
}

std::vector<JoystickShape> sysdep_open_joysticks(int limit) {
    const bool started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    std::fputs(started ? "SDL: joystick interface initialization...\n" : "SDL: JoyStick init Error!! ", stdout);
    std::printf("SDL: %d joysticks founds.\n", SDL_NumJoysticks());

    std::vector<JoystickShape> shapes;
    for (int index = 0; index < std::min(SDL_NumJoysticks(), limit); ++index) {
        const char* name = SDL_JoystickName(index);
        std::printf("SDL: The names of the joysticks :  %s\n", name ? name : "");
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (!joystick) std::puts("SDL:  the joystick init FAIL!!");
        // A joystick that does not open is meant to keep the counts that SDL gives, which for one that is not open are
        // its error, -1; it counts none here, so that nothing takes it for a joystick with inputs to read.
        shapes.push_back(joystick ? JoystickShape{SDL_JoystickNumAxes(joystick), SDL_JoystickNumButtons(joystick)}
                                  : JoystickShape{});
    }
    return shapes;
}

void sysdep_close_joysticks() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

} // namespace frontend
