// Configuration files, controller files and rapid-fire settings: each input is read as all three.
#include "frontend/option_tables.h"
#include "frontend/rapid_fire.h"
#include "fuzz.h"
#include "input/defaults.h"
#include "support/scratch.h"

using namespace frontend;

std::vector<std::vector<u8>> fuzz_seeds() {
    const std::string_view texts[] = {
        "# comment\nsound 0 # off\nfakesound\nscale 0x2\ngamma 1.5\nbeam 16\nvectorres 800x600\nbpp 16\n",
        "cart a.rom\nramsize 64k\nsdlmapkey 0x61,0x1e\nbiospath $HOME/a:b\r\nflicker 50\n",
        "ctrlrname 'Big Pad'\nKEYCODE_A KEYCODE_B\nP1_BUTTON1 \"KEYCODE_E | KEYCODE_R\"\nP1_PEDAL_EXT KEYCODE_Q\n",
        {"\1\0\0\0\x80\2\0\0\x40\1\0\0", 12},
    };
    std::vector<std::vector<u8>> seeds;
    for (const std::string_view text : texts) seeds.emplace_back(text.begin(), text.end());
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder folder;

    // The options that create files are left out, as they would do so anywhere.
    OptionRegistry registry = create_options();
    std::erase_if(registry.options,
                  [](const OptionRecord& option) { return std::holds_alternative<OutputFile*>(option.target); });
    write_file("ctrlr/default.ini", input);
    inputport_defaults_init();
    rc_load(registry, "ctrlr/default.ini");

    write_file("cfg/fuzz.rpf", input);
    load_rapidfire_settings("fuzz");
    std::array<bool, RAPID_FIRE_BUTTONS> buttons{true};
    for (RapidFire& player : rapidfire_data) joystick_rapidfire(player, buttons);
}
