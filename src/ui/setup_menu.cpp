// The setup menu.
#include "ui/setup_menu.h"

#include "core/scheduler.h"
#include "host/input.h"
#include "host/options.h"
#include "ui/cheat/cheat.h"
#include "ui/history_page.h"
#include "ui/image_pages.h"
#include "ui/input_pages.h"
#include "ui/page.h"
#include "video/screen.h"

namespace {

// `selected` indexes both vectors, so an item and its page must have the same position.
struct SetupMenu {
    std::vector<MenuItem> items;
    std::vector<MenuPage> pages; ///< Of all items but the last two, which reset the machine and close the menu.
    int selected = 0;
    int page_value = PAGE_BACK; ///< PAGE_BACK while the list is shown.
} menu;

void add_page(const char* text, MenuPage page) {
    menu.items.push_back({text});
    menu.pages.push_back(page);
}

bool run_list(Bitmap& bitmap) {
    MenuCursor cursor(menu.selected + 1, menu.items.size());
    ui_displaymenu(bitmap, menu.items, cursor.selected);
    cursor.move();
    menu.selected = cursor.selected;

    // Acts on the selection as it stands after this frame's move, while the list on screen was
    // drawn before it.
    if (input_ui_pressed(UI_SELECT)) {
        if (cursor.on_last()) {
            // Closing by the last item sends the selection back to the top. Closing by a key
            // leaves it where it was.
            menu.selected = 0;
            return false;
        }
        // With 8 pages there are 10 items: 0 to 7 open a page, 8 resets the machine, and 9 was
        // dealt with above.
        if (menu.selected < int(menu.pages.size())) {
            // The page first runs in the next frame, when run_setup_menu() finds this value.
            menu.page_value = PAGE_ENTERED;
        } else {
            machine_reset();
        }
    }
    // The value is positive unless the cancel or the menu key was pressed, so in the list both
    // keys close the menu.
    return cursor.result() >= PAGE_ENTERED;
}

} // namespace

void build_setup_menu() {
    menu = {};
    reset_input_pages();
    reset_history_page();
    reset_file_manager();
    reset_tape_control();

    add_page(ui_getstring(STR_INPUT_GENERAL), run_default_keys_page);
    add_page(ui_getstring(STR_INPUT_MACHINE), run_machine_keys_page);
    add_page(ui_getstring(STR_CONFIGURATION), run_configuration_page);
    if (has_dip_switches()) add_page(ui_getstring(STR_DIP_SWITCHES), run_dip_switch_page);
    if (osd_rapidfire_enabled()) add_page("Rapid Fire", setrapidfire);
    if (has_analog_controls()) add_page(ui_getstring(STR_ANALOG_CONTROLS), run_analog_page);
    if (osd_joystick_needs_calibration()) add_page(ui_getstring(STR_CALIBRATE), run_calibration_page);
    add_page(ui_getstring(STR_IMAGE_INFORMATION), displayimageinfo);
    add_page(ui_getstring(STR_FILE_MANAGER), filemanager);
    add_page(ui_getstring(STR_TAPE_CONTROL), tapecontrol);
    add_page(ui_getstring(STR_HISTORY), run_history_page);
    if (options.cheats_on) add_page(ui_getstring(STR_CHEAT), cheat_menu);
    // These two have no page and must be added after all the others, as run_list() tells them
    // apart by their position.
    menu.items.push_back({ui_getstring(STR_RESET_MACHINE)});
    menu.items.push_back({ui_getstring(STR_RETURN_TO_MACHINE)});
}

bool run_setup_menu(Bitmap& bitmap) {
    // A page's box changes size with its content. The machine is paused, so there is time to repaint what is under it.
    schedule_full_refresh();
    if (menu.page_value == PAGE_BACK) return run_list(bitmap);

    const int result = menu.pages[menu.selected](bitmap, menu.page_value);
    // Leaves `page_value` as it was, so that the menu reopens on this page with the same
    // selection.
    if (result == PAGE_CLOSE) return false;
    // PAGE_BACK is stored like any other value, and makes the next frame show the list.
    menu.page_value = result;
    return true;
}
