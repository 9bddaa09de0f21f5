// SDL as the front end uses it: the surface that is drawn on and shown centred, keys through the symbol table, and
// the closing of the window.
#include "base/text.h"
#include "frontend/config.h"
#include "frontend/joysticks.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/sysdep.h"
#include "host/input.h"

#include <SDL.h>
#include <gmock/gmock.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace frontend;

namespace {

/// SDL without a screen of its own.
class SdlPlatform : public testing::Test {
protected:
    // The video driver's name has to be in the environment before SDL_Init, which reads it; the
    // last argument replaces a value that is already set.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }

    // Keys, mappings, the quit reason and the joysticks outlive a test, so they are put back here,
    // which also happens when an ASSERT ends the test early.
    void TearDown() override {
        SDL_Quit();
        hoxan_keyboard_clear();
        config.screen.key_mappings.clear();
        quit_reason = QuitReason::NONE;
        joysticks_reset();
    }

    static void open_window() { ASSERT_TRUE(SDL_SetVideoMode(64, 48, 32, SDL_SWSURFACE)); }

    // SDL copies the event into its queue, so the local may go; nothing changes in the host keys
    // until sysdep_update_keyboard() takes it out. The symbol is an int so that loops can also
    // pass numbers that SDL has no name for.
    static void push_key(int symbol, bool pressed, SDLMod modifiers = KMOD_NONE, u16 character = 0) {
        SDL_Event event{};
        event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = static_cast<SDLKey>(symbol);
        event.key.keysym.mod = modifiers;
        event.key.keysym.unicode = character;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }

    /// The host keys that are down, 0 left out.
    static std::vector<int> keys_down() {
        // Codes are gathered in rising order, so a test can compare the whole vector and thereby
        // also notice a key that is down but should not be.
        std::vector<int> down;
        for (u32 code = 1; code < HOST_KEY_COUNT; ++code) {
            if (osd_is_key_pressed(code)) down.push_back(static_cast<int>(code));
        }
        return down;
    }
};

/// The keys that the symbols stand for; every other symbol has none.
std::map<int, int> symbol_keys() {
    std::map<int, int> keys;
    // Indexed by the letter's place in the alphabet: 'a' gives 30, 'b' 48 and 'z' 44.
    const int letters[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int letter = 0; letter < 26; ++letter) keys['a' + letter] = letters[letter];
    // The host's 0 comes after its 9: 1 to 9 are keys 2 to 10 and 0 is 11, so the formula below
    // cannot cover it.
    keys['0'] = 11;
    for (int digit = 1; digit <= 9; ++digit) keys['0' + digit] = digit + 1;
    // Symbols 282 to 291 run along with keys 59 to 68; the next two leave the run and are set one
    // by one.
    for (int number = 0; number < 10; ++number) keys[282 + number] = 59 + number;
    keys[292] = 87;
    keys[293] = 88;
    const int keypad[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    for (int digit = 0; digit < 10; ++digit) keys[256 + digit] = keypad[digit];
    // Several symbols may share a key, as 34, 39 and 58 all press 40, but a symbol may stand here
    // only once, since a later entry would replace the earlier one.
    const std::pair<int, int> others[] = {
        {8, 14},    {9, 15},    {13, 28},   {19, 101},  {27, 1},    {32, 57},   {34, 40},   {39, 40},   {58, 40},
        {59, 39},   {61, 13},   {45, 12},   {44, 51},   {46, 52},   {47, 53},   {40, 26},   {91, 26},   {41, 27},
        {93, 27},   {42, 55},   {60, 86},   {92, 43},   {96, 41},   {127, 111}, {266, 83},  {267, 98},  {268, 55},
        {269, 74},  {270, 78},  {271, 96},  {272, 13},  {273, 103}, {274, 108}, {275, 106}, {276, 105}, {277, 110},
        {278, 102}, {279, 107}, {280, 104}, {281, 109}, {300, 69},  {301, 58},  {302, 70},  {303, 54},  {304, 42},
        {305, 97},  {306, 29},  {307, 100}, {308, 56},  {309, 100}, {310, 56},  {316, 99},  {319, 127},
    };
    for (const auto& [symbol, key] : others) keys[symbol] = key;
    return keys;
}

} // namespace

TEST_F(SdlPlatform, EverySymbolPressesItsKeyAndTheOthersAreReported) {
    const std::map<int, int> keys = symbol_keys();
    // 26 letters, 10 digits, 12 symbols from 282, 10 from 256 and the 53 others make 111. A symbol
    // entered twice would lower the sum.
    ASSERT_EQ(keys.size(), 111);
    open_window();

    std::string unknown;
    testing::internal::CaptureStderr();
    for (int symbol = 1; symbol <= 322; ++symbol) {
        SCOPED_TRACE(symbol);
        const auto key = keys.find(symbol);
        const std::vector<int> expected = key == keys.end() ? std::vector<int>{} : std::vector{key->second};
        // A symbol without a key is reported at its press and again at its release, hence two
        // equal lines; the whole text is compared once, after the loop.
        if (key == keys.end()) unknown += strprintf("Unknown symbol 0x%x\nUnknown symbol 0x%x\n", symbol, symbol);

        // The character differs from the symbol and from one symbol to the next, 0x4001 to 0x4142,
        // so a mix-up of the two or a character left from an earlier round would be noticed.
        push_key(symbol, true, KMOD_NONE, static_cast<u16>(0x4000 + symbol));
        sysdep_update_keyboard();
        EXPECT_EQ(keys_down(), expected);
        push_key(symbol, false);
        sysdep_update_keyboard();
        EXPECT_THAT(keys_down(), testing::IsEmpty());
        // Both events are queued, the press with its character.
        EXPECT_EQ(osd_readkey_unicode(false), 0x4000 + symbol);
        // The second read takes the release, pushed with character 0, so the next symbol's press
        // is again the first to be read.
        EXPECT_EQ(osd_readkey_unicode(false), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), unknown);
}

TEST_F(SdlPlatform, KeysWaitForAWindowAndTheLastMappingOfASymbolHolds) {
    push_key(SDLK_a, true);
    sysdep_update_keyboard();
    EXPECT_THAT(keys_down(), testing::IsEmpty());
    // Peeking counts the press without removing it, so the same event is still there for the
    // update after the window opens.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_EVENTMASK(SDL_KEYDOWN)), 1);

    open_window();
    sysdep_update_keyboard();
    EXPECT_EQ(keys_down(), std::vector{30});
    // No release was pushed for this press, so key 30 would otherwise still be down in the checks
    // below.
    hoxan_keyboard_clear();

    // The later entry for a symbol wins, also over the built-in key: 'a' presses 0x2C, neither
    // 0x10 nor 30. F13 gets a key that it has none of in symbol_keys(), and 'b', which is not
    // mapped, keeps 48.
    config.screen.key_mappings = {{SDLK_a, 0x10}, {SDLK_F13, 0x7F}, {SDLK_a, 0x2C}};
    for (const auto& [symbol, key] : {std::pair{SDLK_a, 0x2C}, {SDLK_F13, 0x7F}, {SDLK_b, 48}}) {
        push_key(symbol, true);
        sysdep_update_keyboard();
        EXPECT_EQ(keys_down(), std::vector{key}) << symbol;
        push_key(symbol, false);
        sysdep_update_keyboard();
    }
}

TEST_F(SdlPlatform, AltAndReturnStillPressEnterAndClosingTheWindowEndsTheRunInOrder) {
    open_window();
    // Alt is only set as a modifier of the Return event and is never pressed itself, so 28 is the
    // one key expected to be down.
    for (const SDLMod alt : {KMOD_LALT, KMOD_RALT}) {
        push_key(SDLK_RETURN, true, alt);
        sysdep_update_keyboard();
        EXPECT_EQ(keys_down(), std::vector{28});
        push_key(SDLK_RETURN, false, alt);
        sysdep_update_keyboard();
        EXPECT_THAT(keys_down(), testing::IsEmpty());
    }

    EXPECT_EQ(quit_reason, QuitReason::NONE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    sysdep_update_keyboard();
    EXPECT_EQ(quit_reason, QuitReason::NORMAL);
}

TEST_F(SdlPlatform, JoystickButtonsReachTheirJoystickAndThoseBeyondTheTableAreDropped) {
    open_window();
    const auto push_button = [](int joystick, int button, bool pressed) {
        SDL_Event event{};
        event.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        // The button event shares its type field with the union, so the type set above is handed
        // over again as the first member.
        event.jbutton = {event.type, static_cast<u8>(joystick), static_cast<u8>(button),
                         static_cast<u8>(pressed ? SDL_PRESSED : SDL_RELEASED)};
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    };
    // The joysticks are polled before their state is asked for; the names come in the order of the
    // host's list, which the expected vectors follow.
    const auto inputs_down = [] {
        std::vector<std::string> names;
        osd_poll_joysticks(false);
        for (const HostInputEntry& input : osd_get_joy_list()) {
            if (osd_is_joy_pressed(input.host_code)) names.push_back(input.name);
        }
        return names;
    };

    // SDL counts from 0 and the names from 1, so joystick 1, button 2 is "Joy 2 button 3".
    // Joystick 5 and button 15 are the last that fit; joystick 6 and button 16 are the first to be
    // dropped.
    push_button(1, 2, true);
    push_button(5, 15, true);
    push_button(6, 0, true);
    push_button(0, 16, true);
    sysdep_update_keyboard();
    EXPECT_EQ(inputs_down(), (std::vector<std::string>{"Joy 2 button 3", "Joy 6 button 16"}));

    push_button(1, 2, false);
    sysdep_update_keyboard();
    EXPECT_EQ(inputs_down(), std::vector<std::string>{"Joy 6 button 16"});
}

TEST_F(SdlPlatform, TheSurfaceIsShownCentredOnBlackOrCutAtTheEdges) {
    constexpr Size MODE{40, 30};
    for (const int depth : {16, 24, 32}) {
        // The first picture is larger than the mode in both directions and is cut, the second is
        // smaller and gets a border. The small one comes last, so remains of the large one would
        // show in its border.
        for (const Size picture : {Size{48, 36}, Size{12, 8}}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, " << picture.width << " wide");
            testing::internal::CaptureStderr();
            const std::optional<Surface> surface = sysdep_create_display(MODE, picture, depth);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      strprintf("SDL: Info: Video mode set as 40 x 30, depth %d\n", depth));
            ASSERT_TRUE(surface);
            ASSERT_EQ(surface->width, picture.width);
            ASSERT_EQ(surface->height, picture.height);

            // Red, green and blue apart, in the layout that the palette makes pens for.
            const auto color = [](int x, int y) { return 0x800000u | (x * 5 & 0xFF) << 8 | (y * 7 & 0xFF); };
            const PixelMasks masks = pixel_masks(depth);
            const auto pixel = [&](u32 rgb) {
                // Moves the level's top bit to bit 31, then down to the mask's top bit, and drops
                // the bits that do not fit. With a mask of 0xF800, level 0xEB becomes 0xEB00 and
                // then 0xE800. The mask must not be 0, as the shift would then be 32.
                const auto place = [](u32 level, u32 mask) { return level << 24 >> std::countl_zero(mask) & mask; };
                return place(rgb >> 16 & 0xFF, masks.red) | place(rgb >> 8 & 0xFF, masks.green) |
                       place(rgb & 0xFF, masks.blue);
            };
            const int bytes = depth / 8;
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const u32 value = pixel(color(x, y));
                    // Only the pixel's own bytes are written, on a little-endian host the low
                    // ones; at 24 bits a whole u32 would spill into the next pixel.
                    std::memcpy(surface->row<u8>(y) + x * bytes, &value, bytes);
                }
            }
            // Negative when the picture is larger: 48 x 36 gives -4 and -3, so the screen's first
            // pixel shows column 4, row 3. 12 x 8 gives 14 and 11.
            const int left = (MODE.width - picture.width) >> 1, top = (MODE.height - picture.height) >> 1;
            sysdep_update_display(left, top);

            const SDL_Surface* screen = SDL_GetVideoSurface();
            ASSERT_EQ(screen->format->BitsPerPixel, depth);
            for (int y = 0; y < MODE.height; ++y) {
                for (int x = 0; x < MODE.width; ++x) {
                    // Starts at 0 because at 16 and 24 bits the copy leaves the upper bytes
                    // untouched, and the whole value is compared.
                    u32 shown = 0;
                    std::memcpy(&shown, static_cast<const u8*>(screen->pixels) + y * screen->pitch + x * bytes, bytes);
                    const int from_x = x - left, from_y = y - top;
                    const bool inside = from_x >= 0 && from_x < picture.width && from_y >= 0 && from_y < picture.height;
                    ASSERT_EQ(shown, inside ? pixel(color(from_x, from_y)) : 0) << x << ", " << y;
                }
            }
        }
    }
    sysdep_display_close();
}

TEST_F(SdlPlatform, OnlyTheChangedRowsAreCopiedUnlessPagesTakeTurns) {
    constexpr Size MODE{40, 30};
    // Both differ from each other and from the black border, so each pixel tells whether it was
    // copied the second time, the first time or not at all.
    constexpr u32 OLD = 0x123456, NEW = 0xABCDEF;
    // The band counts rows of the picture, its end left out: {3, 5} in the small picture, shown
    // from row 11, is screen rows 14 and 15. {0, 0} changes nothing on the screen, and with double
    // buffering the band is ignored.
    const struct {
        Size picture;
        RowBand changed;
        bool doublebuf;
    } cases[] = {
        {{12, 8}, {3, 5}, false}, {{12, 8}, {0, 0}, false}, {{48, 36}, {5, 20}, false}, {{12, 8}, {3, 5}, true}};
    for (const auto& [picture, changed, doublebuf] : cases) {
        SCOPED_TRACE(testing::Message() << picture.width << " wide, rows " << changed.top << " to " << changed.end
                                        << (doublebuf ? ", double buffered" : ""));
        config.screen.doublebuf = doublebuf;
        testing::internal::CaptureStderr();
        const std::optional<Surface> surface = sysdep_create_display(MODE, picture, 32);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(surface);
        const auto fill = [&](u32 value) {
            for (int y = 0; y < picture.height; ++y) std::fill_n(surface->row<u32>(y), picture.width, value);
        };
        const int left = (MODE.width - picture.width) >> 1, top = (MODE.height - picture.height) >> 1;
        fill(OLD);
        // Without a band the whole picture is copied, which gives the rows outside the later band
        // a known content.
        sysdep_update_display(left, top);
        fill(NEW);
        sysdep_update_display(left, top, changed);

        const SDL_Surface* screen = SDL_GetVideoSurface();
        for (int y = 0; y < MODE.height; ++y) {
            for (int x = 0; x < MODE.width; ++x) {
                u32 shown = 0;
                std::memcpy(&shown, static_cast<const u8*>(screen->pixels) + y * screen->pitch + x * 4, 4);
                const int from_x = x - left, from_y = y - top;
                const bool inside = from_x >= 0 && from_x < picture.width && from_y >= 0 && from_y < picture.height;
                const bool taken = doublebuf || (from_y >= changed.top && from_y < changed.end);
                ASSERT_EQ(shown, !inside ? 0 : taken ? NEW : OLD) << x << ", " << y;
            }
        }
    }
    // The last case turned this on and TearDown() does not reset it, so later tests would run
    // double buffered.
    config.screen.doublebuf = false;
    sysdep_display_close();
}
