// The host's keyboard: which keys are down, and what has been typed.
#include "frontend/keyboard.h"

#include "base/tables.h"
#include "host/input.h"

#include <deque>

using namespace frontend;

namespace {

// clang-format off
constexpr HostInputEntry host_keys[] = {
    {"A", 30, KEYCODE_A},                 {"B", 48, KEYCODE_B},                 {"C", 46, KEYCODE_C},
    {"D", 32, KEYCODE_D},                 {"E", 18, KEYCODE_E},                 {"F", 33, KEYCODE_F},
    {"G", 34, KEYCODE_G},                 {"H", 35, KEYCODE_H},                 {"I", 23, KEYCODE_I},
    {"J", 36, KEYCODE_J},                 {"K", 37, KEYCODE_K},                 {"L", 38, KEYCODE_L},
    {"M", 50, KEYCODE_M},                 {"N", 49, KEYCODE_N},                 {"O", 24, KEYCODE_O},
    {"P", 25, KEYCODE_P},                 {"Q", 16, KEYCODE_Q},                 {"R", 19, KEYCODE_R},
    {"S", 31, KEYCODE_S},                 {"T", 20, KEYCODE_T},                 {"U", 22, KEYCODE_U},
    {"V", 47, KEYCODE_V},                 {"W", 17, KEYCODE_W},                 {"X", 45, KEYCODE_X},
    {"Y", 21, KEYCODE_Y},                 {"Z", 44, KEYCODE_Z},                 {"0", 11, KEYCODE_0},
    {"1", 2, KEYCODE_1},                  {"2", 3, KEYCODE_2},                  {"3", 4, KEYCODE_3},
    {"4", 5, KEYCODE_4},                  {"5", 6, KEYCODE_5},                  {"6", 7, KEYCODE_6},
    {"7", 8, KEYCODE_7},                  {"8", 9, KEYCODE_8},                  {"9", 10, KEYCODE_9},
    {"0 PAD", 82, KEYCODE_0_PAD},         {"1 PAD", 79, KEYCODE_1_PAD},         {"2 PAD", 80, KEYCODE_2_PAD},
    {"3 PAD", 81, KEYCODE_3_PAD},         {"4 PAD", 75, KEYCODE_4_PAD},         {"5 PAD", 76, KEYCODE_5_PAD},
    {"6 PAD", 77, KEYCODE_6_PAD},         {"7 PAD", 71, KEYCODE_7_PAD},         {"8 PAD", 72, KEYCODE_8_PAD},
    {"9 PAD", 73, KEYCODE_9_PAD},         {"F1", 59, KEYCODE_F1},               {"F2", 60, KEYCODE_F2},
    {"F3", 61, KEYCODE_F3},               {"F4", 62, KEYCODE_F4},               {"F5", 63, KEYCODE_F5},
    {"F6", 64, KEYCODE_F6},               {"F7", 65, KEYCODE_F7},               {"F8", 66, KEYCODE_F8},
    {"F9", 67, KEYCODE_F9},               {"F10", 68, KEYCODE_F10},             {"F11", 87, KEYCODE_F11},
    {"F12", 88, KEYCODE_F12},             {"ESC", 1, KEYCODE_ESC},              {"~", 41, KEYCODE_TILDE},
    {"-", 12, KEYCODE_MINUS},             {"=", 13, KEYCODE_EQUALS},            {"BKSPACE", 14, KEYCODE_BACKSPACE},
    {"TAB", 15, KEYCODE_TAB},             {"[", 26, KEYCODE_OPENBRACE},         {"]", 27, KEYCODE_CLOSEBRACE},
    {"ENTER", 28, KEYCODE_ENTER},         {";", 39, KEYCODE_COLON},             {":", 40, KEYCODE_QUOTE},
    {"\\", 43, KEYCODE_BACKSLASH},        {"<", 86, KEYCODE_BACKSLASH2},        {",", 51, KEYCODE_COMMA},
    {".", 52, KEYCODE_STOP},              {"/", 53, KEYCODE_SLASH},             {"SPACE", 57, KEYCODE_SPACE},
    {"INS", 110, KEYCODE_INSERT},         {"DEL", 111, KEYCODE_DEL},            {"HOME", 102, KEYCODE_HOME},
    {"END", 107, KEYCODE_END},            {"PGUP", 104, KEYCODE_PGUP},          {"PGDN", 109, KEYCODE_PGDN},
    {"LEFT", 105, KEYCODE_LEFT},          {"RIGHT", 106, KEYCODE_RIGHT},        {"UP", 103, KEYCODE_UP},
    {"DOWN", 108, KEYCODE_DOWN},          {"/ PAD", 98, KEYCODE_SLASH_PAD},     {"* PAD", 55, KEYCODE_ASTERISK},
    {"- PAD", 74, KEYCODE_MINUS_PAD},     {"+ PAD", 78, KEYCODE_PLUS_PAD},      {". PAD", 83, KEYCODE_DEL_PAD},
    {"ENTER PAD", 96, KEYCODE_ENTER_PAD}, {"PRTSCR", 99, KEYCODE_PRTSCR},       {"PAUSE", 101, KEYCODE_PAUSE},
    {"PAUSE", 119, KEYCODE_PAUSE},        {"LSHIFT", 42, KEYCODE_LSHIFT},       {"RSHIFT", 54, KEYCODE_RSHIFT},
    {"LCTRL", 29, KEYCODE_LCONTROL},      {"RCTRL", 97, KEYCODE_RCONTROL},      {"ALT", 56, KEYCODE_LALT},
    {"ALTGR", 100, KEYCODE_RALT},         {"LWIN", 125, KEYCODE_LWIN},          {"RWIN", 126, KEYCODE_RWIN},
    {"MENU", 127, KEYCODE_MENU},          {"SCRLOCK", 70, KEYCODE_SCRLOCK},     {"NUMLOCK", 69, KEYCODE_NUMLOCK},
    {"CAPSLOCK", 58, KEYCODE_CAPSLOCK},
};
// clang-format on

// The core knows the Windows and Menu keys only by their host codes, which is how settings files name them.
constexpr auto keylist = tabulate<HostInputEntry, std::size(host_keys)>([](int index) {
    HostInputEntry key = host_keys[index];
    // The test goes by the order of the enumeration, so it takes in every code from KEYCODE_LWIN
    // upwards. Only this copy changes; host_keys keeps the real codes, and
    // host_key_code(KEYCODE_LWIN) still finds 125.
    if (key.standard_code >= KEYCODE_LWIN) key.standard_code = CODE_OTHER;
    return key;
});

// Bounds the queue while nobody reads typed characters. Once it is full, new events are dropped
// and the older ones stay.
constexpr std::size_t MAX_QUEUED_EVENTS = 256;

// Two views of the same events: `down` holds the latest state of each key, while `events` keeps
// their order until osd_readkey_unicode takes them out. Reading a character therefore does not
// release its key.
struct Keyboard {
    // Indexed by host code, not by position in host_keys. Events of keys without a host code all
    // land in entry 0, which no entry of host_keys uses.
    std::array<bool, HOST_KEY_COUNT> down{};
    std::deque<KeyEvent> events;
} keyboard;

} // namespace

u8 frontend::host_key_code(ControlCode code) {
    // Searches host_keys rather than keylist, where the Windows and Menu keys have lost their own
    // codes. The first match wins: KEYCODE_PAUSE is listed with 101 and 119, and gives 101.
    const auto* key = std::ranges::find(host_keys, code, &HostInputEntry::standard_code);
    return key == std::end(host_keys) ? 0 : key->host_code;
}

// The key state is updated even when the queue is full. If a release were dropped here along with
// its queue entry, the key would stay down until its next event.
void frontend::hoxan_keyboard_register_event(const KeyEvent& event) {
    if (keyboard.events.size() < MAX_QUEUED_EVENTS) keyboard.events.push_back(event);
    // A host code is a u8 and can reach 255, while the array ends at 127, so larger codes are
    // queued for their character but leave no key state.
    if (event.host_code < HOST_KEY_COUNT) keyboard.down[event.host_code] = event.pressed;
}

// A key that is physically held reads as up after this, until another event for it arrives.
void frontend::hoxan_keyboard_clear() { keyboard = {}; }

// The span points into a constant of static storage, so it stays valid for the whole run.
std::span<const HostInputEntry> osd_get_key_list() { return keylist; }

// A key is down as the host's events said at their last look, once a frame, rather than at a look for each question
// (and a typed character, below, is the next that that look queued); and a run that is to end ends through the
// orderly quit, not through ESC answered as pressed at every second question.
bool osd_is_key_pressed(u32 host_code) { return host_code < HOST_KEY_COUNT && keyboard.down[host_code]; }

// Takes at most one event per call. A flush empties the queue first, so such a call returns 0, and
// it also releases all keys, since both live in the same state.
char32_t osd_readkey_unicode(bool flush) {
    if (flush) hoxan_keyboard_clear();
    if (keyboard.events.empty()) return 0;
    // Copied, not referenced, because pop_front destroys the element.
    const KeyEvent event = keyboard.events.front();
    keyboard.events.pop_front();
    // A release uses up a call and gives 0, just as an empty queue does, so 0 does not prove that
    // nothing is left. After a press and release of A with the character 'a', the first call gives
    // 'a' and the second 0.
    return event.pressed ? event.character : 0;
}

bool osd_keyboard_disabled() { return false; }
