// The page of the setup menu that sets rapid fire.
#include "base/text.h"
#include "frontend/rapid_fire.h"
#include "host/input.h"
#include "ui/page.h"

using namespace frontend;

namespace {

// Runs one frame of the menu page for rapid fire: it lists every player's buttons, moves the
// cursor, and applies the user's input to the selected button. Changes go straight into the shared
// rapidfire_data; nothing here writes the settings file. Between frames only the page value
// carries the cursor's place.
constexpr int SPEED_STEP = 32, TOP_SPEED = 128;

std::string setting_text(const RapidFire& player, int index) {
    const RapidButton& button = player.buttons[index];
    if (player.control_button == index) return "    SWITCH";
    if (button.mode == FireMode::OFF) return "     OFF";
    return strprintf(button.mode == FireMode::RAPID ? "RAPID %3d" : "CHARGE %3d", button.speed);
}

/// The four speeds form a ring. A settings file may hold others.
u8 stepped_speed(int speed, int direction) {
    constexpr int STEPS = TOP_SPEED / SPEED_STEP;
    if (speed > TOP_SPEED) return TOP_SPEED;
    const int step = std::max(speed - 1, 0) / SPEED_STEP;
    // Adding STEPS keeps the remainder from going negative: 32 stepped down gives step 3, so 128,
    // and 128 stepped up gives 32.
    return ((step + direction + STEPS) % STEPS + 1) * SPEED_STEP;
}

/// Off, rapid, charge, and then the player's switch if there is none yet.
void next_mode(RapidFire& player, int index) {
    RapidButton& button = player.buttons[index];
    if (player.control_button == index) {
        player.control_button.reset();
        button.mode = FireMode::OFF;
    } else if (button.mode == FireMode::CHARGE) {
        // A player has one switch at most; if another button holds it, this one simply goes off.
        if (!player.control_button) player.control_button = index;
        button.mode = FireMode::OFF;
    } else {
        button.mode = button.mode == FireMode::OFF ? FireMode::RAPID : FireMode::CHARGE;
    }
    button.phase = 0;
}

void adjust_speed(RapidFire& player, int index, int direction) {
    RapidButton& button = player.buttons[index];
    if (direction == 0 || button.mode == FireMode::OFF || player.control_button == index) return;
    // Building the button anew also sets its phase back to 0.
    button = {.mode = button.mode, .speed = stepped_speed(button.speed, direction)};
}

} // namespace

int setrapidfire(Bitmap& bitmap, int page_value) {
    std::vector<MenuItem> items;
    for (int player = 0; player < RAPID_FIRE_PLAYERS; ++player) {
        for (int index = 0; index < RAPID_FIRE_BUTTONS; ++index)
            items.push_back(
                {strprintf("Joy%dButton%2d", player + 1, index + 1), setting_text(rapidfire_data[player], index)});
    }
    items.push_back(return_to_main_menu());

    MenuCursor cursor(page_value, items.size());
    ui_displaymenu(bitmap, items, cursor.selected);
    cursor.move();
    const bool chosen = input_ui_pressed(UI_SELECT);
    // The last line belongs to no player: its index, 40, would give player 4, past the end of
    // rapidfire_data.
    if (cursor.on_last()) return cursor.result(chosen);

    RapidFire& player = rapidfire_data[cursor.selected / RAPID_FIRE_BUTTONS];
    const int index = cursor.selected % RAPID_FIRE_BUTTONS;
    adjust_speed(player, index, menu_adjustment());
    if (chosen) next_mode(player, index);
    return cursor.result();
}
