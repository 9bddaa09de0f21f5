// What the cheat menus are made of. A page lists its lines anew in every frame, each with what the keys do to it.
#pragma once

#include "ui/cheat/records.h"
#include "ui/page.h"

#include <functional>

namespace cheat {

struct Line {
    MenuItem item;
    std::function<void(int direction)> adjust; ///< left is -1, right 1
    std::function<void()> edit;                ///< reads typed keys, from one press of the select key to the next
    std::function<void()> choose;              ///< for the select key
    std::function<void()> keys;                ///< reads further keys while the line is selected and not being edited
    bool passed_over = false;                  ///< the selection moves on from it by itself
};

struct Menu {
    std::vector<Line> lines;
    int repeat_speed = MENU_REPEAT_SPEED; ///< of left and right
    bool pages = true;                    ///< the pan keys move the selection a page at a time
    UiString last_line = STR_RETURN_TO_PRIOR;
    std::function<void()> last_line_keys;

    /// The reference holds until the next line is added.
    Line& add(std::string text, std::optional<std::string> value = {});

    void add_switch(std::string text, bool& flag, const char* off = nullptr, const char* on = nullptr);

    /// Left and right run through the names, and around.
    void add_choice(std::string text, int& choice, std::span<const char* const> names);

    /// Draws the lines and one that leads back, and answers the keys. Returns what a `MenuPage` does.
    int run(Bitmap& bitmap, int page_value);
};

using Page = std::function<int(Bitmap& bitmap, int page_value)>;

/// Shows `page` in place of the one that is running, until it is left.
void open_page(Page page, int page_value = PAGE_ENTERED);

/// Runs the page opened last, or else `first_page`.
int run_pages(Bitmap& bitmap, int page_value, MenuPage first_page);

/// For an `edit` routine that has what it was waiting for.
void end_editing();

void reset_menus();

/// A text window with an OK button. True when the button is pressed.
bool show_dialog(Bitmap& bitmap, const std::string& text);

int page_height();
const char* on_off(bool on);
std::string text_or_none(const std::string& text);

/// "0A", or for a negative value "-0A".
std::string signed_hex(s32 value, int digits);

constexpr int wrapped(int value, int count) { return (value % count + count) % count; }

/// `direction` times 1, or 16 with Alt; 256 times more with Control, and 65536 times more with Shift.
u32 key_step(int direction);

/// Repeats ever faster while the key is held.
bool RepeatWithAcceleration(PortType type, int base_speed);
int left_or_right(int base_speed);

// Each of these takes at most one key.
std::optional<u32> ReadHexDigitKey();
u32 EditHexValue(u32 value);
s8 EditSignedHexValue(s8 value);
int EditDecimalValue(int value, int minimum, int maximum);
void EditText(std::string& text);

// The pages. Records that a page is given stay where they are while it is open.
int run_editor(Bitmap& bitmap, int page_value, CheatRecord& cheat);
int run_watch_list(Bitmap& bitmap, int page_value);
void open_search_dialog(bool new_search);
void open_results_viewer();
int run_areas_page(Bitmap& bitmap, int page_value);
int run_search_list(Bitmap& bitmap, int page_value);

/// What the pages remember from one visit to the next.
struct PageMemory {
    int classic_dialog = PAGE_ENTERED, advanced_dialog = PAGE_ENTERED;
    int name_template = 0;
};

inline PageMemory page_memory;

} // namespace cheat
