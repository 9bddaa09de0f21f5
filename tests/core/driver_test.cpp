// A record derived from another: what it names changes, and nothing else.
#include "core/driver.h"

#include <gmock/gmock.h>

namespace {

// The bodies stay empty because the tests compare only addresses; two distinct functions show
// whether the derived record took its own constructor or kept the base's.
void construct_base(MachineDescription&) {}
void construct_later(MachineDescription&) {}
void init_later() {}

constexpr RomModule roms[] = {rom_region(REGION_CPU1, 0x100)};

// This needs static storage: `later` keeps its address as parent, and a constexpr object may only
// hold the address of something static.
constexpr SystemDriver base = {
    .source_file = "systems/base",
    .name = "base",
    .description = "Base",
    .year = "1980",
    .maker = "Maker",
    .machine_constructor = construct_base,
    .flags = GAME_COMPUTER,
};

// Derived at compile time, as a record of constants can be.
constexpr SystemDriver later = base.with({
    .parent = &base,
    .name = "later",
    .year = "1982",
    .machine_constructor = construct_later,
    .init = init_later,
    .rom_list = roms,
    .flags = base.flags | GAME_NOT_WORKING,
});

TEST(Records, ADerivedRecordChangesOnlyWhatItNames) {
    EXPECT_EQ(later.parent, &base);
    EXPECT_STREQ(later.name, "later");
    EXPECT_STREQ(later.year, "1982");
    EXPECT_EQ(later.machine_constructor, &construct_later);
    EXPECT_EQ(later.init, &init_later);
    EXPECT_EQ(later.rom_list.data(), roms);
    EXPECT_EQ(later.flags, GAME_COMPUTER | GAME_NOT_WORKING);

    EXPECT_STREQ(later.source_file, "systems/base");
    EXPECT_STREQ(later.description, "Base");
    EXPECT_STREQ(later.maker, "Maker");
    EXPECT_TRUE(later.bios_list.empty());
    EXPECT_TRUE(later.input_port_list.empty());
    EXPECT_EQ(later.device_config_constructor, nullptr);
    // Naming `.parent` leaves this separate link alone: it still holds &driver_0 and does not
    // follow the new parent to &base.
    EXPECT_EQ(later.compatible_parent, &driver_0);
    EXPECT_EQ(base.parent, &driver_0);
}

TEST(Records, ANamedFieldMayBeSetBackToItsDefault) {
    // The values named here equal the defaults, so with() must tell a named field from one left
    // out; otherwise &base, init_later and roms would be kept from `later`.
    constexpr SystemDriver sibling =
        later.with({.parent = &driver_0, .init = nullptr, .rom_list = std::span<const RomModule>{}});
    EXPECT_EQ(sibling.parent, &driver_0);
    EXPECT_EQ(sibling.init, nullptr);
    EXPECT_TRUE(sibling.rom_list.empty());
    EXPECT_STREQ(sibling.name, "later");
}

} // namespace
