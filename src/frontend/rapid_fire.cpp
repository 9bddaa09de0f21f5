// Rapid fire and its settings file.
#include "frontend/rapid_fire.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "files/file.h"
#include "frontend/config.h"
#include "host/files.h"

#include <cstdio>

namespace frontend {
namespace {

// For each player the file holds the control button and a word for each button: the speed and these bits.
constexpr u32 RAPID_BIT = 0x100, CHARGE_BIT = 0x200;
constexpr std::size_t FILE_SIZE = RAPID_FIRE_PLAYERS * (1 + RAPID_FIRE_BUTTONS) * sizeof(u32);
constexpr int NO_CONTROL_BUTTON = -1;

std::string file_name(const std::string& system_name) { return "./cfg/" + system_name + ".rpf"; }

/// The file is named by its path, which no search path changes. It is a settings file, in a folder that every start
/// makes, so that it is written as one: the next save removes what a killed run left of writing it there.
constexpr FileType FILE_TYPE = FT_CFG;

u32 encode(const RapidButton& button) {
    return button.speed | (button.mode == FireMode::RAPID ? RAPID_BIT : 0) |
           (button.mode == FireMode::CHARGE ? CHARGE_BIT : 0);
}

RapidButton decode(u32 word) {
    const FireMode mode = word & CHARGE_BIT ? FireMode::CHARGE : word & RAPID_BIT ? FireMode::RAPID : FireMode::OFF;
    return {.mode = mode, .speed = static_cast<u8>(word)};
}

} // namespace

void load_rapidfire_settings(const std::string& system_name) {
    rapidfire_data = {};
    const HostFilePtr file = osd_fopen(FILE_TYPE, 0, file_name(system_name), "rb");
    if (!file) return;

    // A file is meant to be taken field by field as it stands, and written back so. Here a control button beyond the
    // ten, which no pass would ever read, is taken as none, and a word keeps only its speed and its mode, so that the
    // next save writes the settings as they work: a control of 12 comes back as -1, a word of 0x1340 as 0x240.
    std::array<u8, FILE_SIZE> bytes{};
    const std::size_t size = osd_fread(*file, bytes);
    ByteReader reader({bytes.data(), size});
    for (RapidFire& player : rapidfire_data) {
        if (const u32 control = reader.le32(); reader.ok() && control < RAPID_FIRE_BUTTONS)
            player.control_button = control;
        for (RapidButton& button : player.buttons) {
            if (const u32 word = reader.le32(); reader.ok()) button = decode(word);
        }
    }
}

/// A file that cannot be written would be passed over without a word; here it is told, and counts as a save that
/// failed, as every other file that a run keeps does, so that settings the user made in the menu are not lost unseen.
void save_rapidfire_settings(const std::string& system_name) {
    ByteWriter writer;
    for (const RapidFire& player : rapidfire_data) {
        writer.le32(player.control_button.value_or(NO_CONTROL_BUTTON));
        for (const RapidButton& button : player.buttons) writer.le32(encode(button));
    }
    HostFilePtr file = osd_fopen(FILE_TYPE, 0, file_name(system_name), "wb");
    if (file) osd_fwrite(*file, writer.data);
    if (!osd_fcommit(std::move(file))) {
        kalp_count_failed_write();
        std::fprintf(stderr, "warning: could not save the rapid fire settings in %s\n", file_name(system_name).c_str());
    }
}

void joystick_rapidfire(RapidFire& player, std::span<bool> buttons) {
    const int count = std::min(static_cast<int>(buttons.size()), RAPID_FIRE_BUTTONS);
    if (player.control_button && *player.control_button < count) {
        const bool held = buttons[*player.control_button];
        if (held && !player.control_was_held) player.enabled = !player.enabled;
        player.control_was_held = held;
    }
    if (!player.enabled) return;

    for (int index = 0; index < count; ++index) {
        RapidButton& button = player.buttons[index];
        if (button.mode == FireMode::OFF || button.speed == 0) continue;
        if (buttons[index]) {
            buttons[index] = button.phase >= 0x80;
            button.phase += button.speed;
        } else {
            buttons[index] = button.mode == FireMode::CHARGE;
            button.phase = 0xFF;
        }
    }
}

} // namespace frontend
