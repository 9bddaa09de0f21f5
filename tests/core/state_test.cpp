// Save states: what comes back, the file's layout, and files that do not fit.
#include "base/byte_writer.h"
#include "base/text.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/message.h"
#include "scripted_cpu.h"
#include "support/bench_machine.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <cstring>

namespace {

using testing::HasSubstr;

constexpr ReadRange16 read_map[] = {
    {0x000000, 0x0000FF, HANDLER_ROM},
    {0x000100, 0x0001FF, HANDLER_RAM},
    {0x800000, 0x8000FF, HANDLER_BANK3},
    {0xFF0000, 0xFF00FF, HANDLER_RAM},
};
// The ROM range of the read map is left out here, so a poke through this map has only RAM and the
// bank to land in.
constexpr WriteRange16 write_map[] = {
    {0x000100, 0x0001FF, HANDLER_RAM},
    {0x800000, 0x8000FF, HANDLER_BANK3},
    {0xFF0000, 0xFF00FF, HANDLER_RAM},
};

class SavedMachine : public testing::Test {
protected:
    static void construct(MachineDescription& machine) {
        machine_add_cpu(machine, {.cpu_type = ScriptedCore::type, .read_map = read_map, .write_map = write_map});
        machine_add_cpu(machine, {.cpu_type = ScriptedCore::type});
        new_memory_region(REGION_CPU1, 0x200);
    }

    // Touches one byte in each RAM range and in the bank. The second CPU gets value + 1, so
    // registers restored to the wrong CPU would show.
    void set_all(u8 value) {
        for (const Offset address : {0x0001FF, 0x800001, 0xFF00FE}) machine.poke(address, {value});
        cpunum_set_reg(0, ScriptedCore::REG_COUNT, value);
        cpunum_set_reg(1, ScriptedCore::REG_COUNT, value + 1);
    }

    void expect_all(u8 value) {
        for (const Offset address : {0x0001FF, 0x800001, 0xFF00FE}) EXPECT_EQ(machine.peek(address), value);
        EXPECT_EQ(cpunum_get_reg(0, ScriptedCore::REG_COUNT), value);
        EXPECT_EQ(cpunum_get_reg(1, ScriptedCore::REG_COUNT), value + 1u);
    }

    // Declared before the machine, as members are built in this order and destroyed in reverse:
    // the scripted type must be in the table for as long as the machine uses it.
    ScriptedCore core{cpu_bus<Bus16be>(24)};
    BenchMachine machine{construct};
};

TEST_F(SavedMachine, RamBanksAndEachCpusRegistersComeBackButRomStays) {
    set_all(0x10);
    const std::vector<u8> file = state_save_capture();
    set_all(0x20);
    // Changed after the capture: if ROM were part of the file, the restore would undo this.
    memory_region(REGION_CPU1)[0] = 0x99;
    ASSERT_TRUE(state_save_restore(file));
    expect_all(0x10);
    EXPECT_EQ(memory_region(REGION_CPU1)[0], 0x99);
}

TEST_F(SavedMachine, AFileThatDoesNotFitChangesNothing) {
    const std::vector<u8> good = state_save_capture();
    // The good file was taken before this, so even a partly applied restore would disturb the 0x20
    // pattern.
    set_all(0x20);
    const auto with_byte = [&](std::size_t offset, u8 value) {
        std::vector<u8> file = good;
        file[offset] = value;
        return file;
    };
    std::vector<u8> longer = good;
    longer.push_back(0);
    std::vector<u8> other_system = good;
    std::ranges::copy(std::string_view("other\0\0\0\0\0"), other_system.begin() + 10);
    // Offsets into the file: 0 to 7 the magic, 8 the version, 9 the flags, 10 to 19 the system's
    // name, 20 to 23 a CRC of the item layout, then the body from 24. The last eight bytes are the
    // CRC of the images and the check over all that precedes it.
    const std::pair<std::vector<u8>, std::string> cases[] = {
        {with_byte(7, 'X'), "not a kalp save file"},
        {{good.begin(), good.begin() + 5}, "not a kalp save file"},
        {with_byte(8, 2), "(2, 1 expected)"},
        {with_byte(20, ~good[20]), "Incompatible save file"},
        {other_system, "of another system (other)"},
        {with_byte(10 + std::strlen(Machine->driver->name), 'x'), "of another system"},
        {with_byte(9, 0x0C), "Unknown flags in save file (0c)"},
        {with_byte(9, 0x80), "Unknown flags in save file (80)"},
        {{good.begin(), good.end() - 1},
         strprintf("cut short (%zu bytes, %zu expected)", good.size() - 1, good.size())},
        {{good.begin(), good.begin() + 9}, "cut short (9 bytes"},
        {{good.begin(), good.begin() + 24}, "cut short (24 bytes"},
        {longer, strprintf("too long (%zu bytes, %zu expected)", longer.size(), good.size())},
        // The values are checked: a byte of the body, one of the header that no other check reads, or the check.
        {with_byte(good.size() - 9, ~good[good.size() - 9]), "is damaged: its contents do not match its check"},
        {with_byte(30, ~good[30]), "is damaged"},
        {with_byte(9, good[9] ^ 0x01), "is damaged"}, // sound on or off, which only warns
        {with_byte(good.size() - 1, ~good[good.size() - 1]), "is damaged"},
        {with_byte(good.size() - 8, ~good[good.size() - 8]), "is damaged"},
    };
    for (const auto& [file, message] : cases) {
        EXPECT_FALSE(state_save_restore(file));
        EXPECT_THAT(pending_message.text, HasSubstr(message));
        expect_all(0x20);
    }

    // A body of 0xFF behind a right header and length, and the same with its check made again.
    std::vector<u8> filled = good;
    // Leaves the header and the last eight bytes alone, so only the check can tell that the body
    // has changed.
    std::fill(filled.begin() + 24, filled.end() - 8, 0xFF);
    EXPECT_FALSE(state_save_restore(filled));
    EXPECT_THAT(pending_message.text, HasSubstr("is damaged"));
    // The check covers everything but its own four bytes, the CRC of the images included, and is
    // stored low byte first.
    const u32 check = crc32(0, filled.data(), filled.size() - 4);
    for (int place = 0; place < 4; ++place) filled[filled.size() - 4 + place] = static_cast<u8>(check >> 8 * place);
    EXPECT_TRUE(state_save_restore(filled));
    // Shows that the body was really loaded, not just accepted.
    EXPECT_EQ(machine.peek(0x0001FF), 0xFF);
}

// Of another image, which a check made again for its own contents cannot hide.
TEST_F(SavedMachine, AStateOfOtherImagesChangesNothing) {
    // Static, because the hook below is a lambda without captures and can only reach variables
    // that need none.
    static u32 images = 0x12345678;
    run_hooks.state_images_crc = [] { return images; };
    set_all(0x10);
    std::vector<u8> file = state_save_capture();
    // The CRC of the images starts eight bytes from the end, low byte first.
    EXPECT_EQ(file[file.size() - 8], 0x78);
    set_all(0x20);
    images = 0x12345679;
    EXPECT_FALSE(state_save_restore(file));
    EXPECT_THAT(pending_message.text, HasSubstr("Error: This save file was made with another image"));
    expect_all(0x20);
    images = 0x12345678;
    EXPECT_TRUE(state_save_restore(file));
    expect_all(0x10);
    // The hooks are global. Left in place, this one would put its CRC into the files of later
    // tests, and the layout test expects 0 there.
    run_hooks = {};
}

TEST(StateFile, HasItsItemsInTheOrderOfTheirNamesBehindTheHeader) {
    const BenchMachine machine;
    // Drops what the machine has registered, so that the file holds the two items below and
    // nothing else.
    state_save_reset();
    int number = 258;
    u16 words[] = {0x1234, 0x5678};
    // Registered in reverse order of name, so that the file can only match if the items are
    // sorted.
    StateSection("chip", 1).add("words", words).add("number", number);

    ByteWriter layout;
    // Every instance number from 0 to 24 is listed after the section's name, each followed by its
    // items. Only instance 1 has some, so 0 and 1 stand here and 2 to 24 come after the items.
    layout.text("chip").byte(0).byte(0).byte(1);
    // An item is its name, a zero, a code for its type (6 for int, 3 for u16) and its count of
    // elements.
    layout.text("number").byte(0).byte(6).le32(1).text("words").byte(0).byte(3).le32(2);
    for (u8 instance = 2; instance < 25; ++instance) layout.byte(instance);
    ByteWriter file;
    file.text("KALPSAVE").byte(1).byte(0x05).text("bench").pad_to(20);
    file.le32(crc32(0, layout.data.data(), layout.data.size())).le32(258).le16(0x1234).le16(0x5678);
    ByteWriter checked = file;
    // The object of a chained call is evaluated before its arguments, so this CRC already covers
    // the four zero bytes just appended.
    checked.le32(0).le32(crc32(0, checked.data.data(), checked.data.size())); // without images
    EXPECT_EQ(state_save_capture(), checked.data);

    // As the first files were written, without the check: from a big-endian host, with sound.
    file.data[9] = 0x02;
    ASSERT_TRUE(state_save_restore(file.data));
    // The bytes 34 12 are now read high byte first. The int is stored as 02 01 00 00 and keeps its
    // value, as its byte order does not follow the flag.
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(number, 258);
    EXPECT_THAT(pending_message.text, HasSubstr("saved with sound on, but sound is off"));
}

} // namespace
