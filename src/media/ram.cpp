// RAM options, and the RAM itself.
#include "media/ram.h"

#include "core/driver.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "host/options.h"
#include "media/slot.h"

#include <cctype>
#include <charconv>

using media::run;

namespace {

constexpr u8 POWER_ON_PATTERN = 0xCD;

void explain_choices(const SystemDriver& driver, u32 requested) {
    std::string choices;
    for (const u32 size : device_config(driver).ram_options)
        choices += (choices.empty() ? "" : " or ") + ram_string(size);
    if (choices.empty())
        dorv_printf("Driver '%s' does not support RAM configurations\n", driver.name);
    else
        dorv_printf("%s is not a valid RAM option for driver '%s' (valid choices are %s)\n",
                    ram_string(requested).c_str(), driver.name, choices.c_str());
}

} // namespace

int ram_option_count(const SystemDriver& driver) { return static_cast<int>(device_config(driver).ram_options.size()); }

u32 ram_option(const SystemDriver& driver, int index) {
    const std::vector<u32> sizes = device_config(driver).ram_options;
    return index >= 0 && index < std::ssize(sizes) ? sizes[index] : 0;
}

u32 ram_default(const SystemDriver& driver) { return device_config(driver).default_ram; }

bool ram_is_valid_option(const SystemDriver& driver, u32 size) {
    return std::ranges::count(device_config(driver).ram_options, size) != 0;
}

/// A number as a C library's unsigned conversion reads it, after white space and a plus sign, then one character for
/// the unit; a number too large for 32 bits, or one with a minus sign, is no size, where that conversion would wrap
/// it round.
u32 ram_parse_string(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* const end = text.data() + text.size();
    u32 number = 0;
    const char* suffix = std::from_chars(text.data(), end, number).ptr;

    u64 unit = suffix == end ? 1 : 0;
    if (suffix != end && (*suffix == 'k' || *suffix == 'K')) unit = 1_KiB;
    if (suffix != end && (*suffix == 'm' || *suffix == 'M')) unit = 1_MiB;
    return number * unit <= UINT32_MAX ? static_cast<u32>(number * unit) : 0;
}

std::string ram_string(u32 size) {
    if (size % 1_MiB == 0) return strprintf("%um", size / 1_MiB);
    if (size % 1_KiB == 0) return strprintf("%uk", size / 1_KiB);
    return strprintf("%u", size);
}

bool ram_init(const SystemDriver& driver) {
    if (options.ram && !ram_is_valid_option(driver, options.ram)) {
        explain_choices(driver, options.ram);
        return false;
    }
    dorv_ram_size = run.saved_ram_size = options.ram ? options.ram : ram_default(driver);
    run.ram.assign(dorv_ram_size, POWER_ON_PATTERN);
    dorv_ram = run.ram;
    if (dorv_ram_size) StateSection("dorv").add("ramsize", run.saved_ram_size).add("ram", dorv_ram);
    return true;
}

void ram_exit() {
    if (!dorv_ram.empty()) state_save_forget(dorv_ram);
    dorv_ram = {};
    dorv_ram_size = 0;
    run.ram = std::vector<u8>();
}

/// A file that cannot be written is told of, as every failed save is, where nothing would be said; and with no RAM no
/// file is written, where an empty one would be.
void ram_dump(std::string_view name) {
    if (dorv_ram.empty()) return;
    if (!kalp_fsave(run.driver->name, name, FT_NVRAM, dorv_ram))
        dorv_printf("%s: the file could not be written\n", std::string(name).c_str());
}

void machine_hard_reset() {
    // One block: a range's fill would check each byte under the address sanitizer.
    std::fill(dorv_ram.begin(), dorv_ram.end(), POWER_ON_PATTERN);
    machine_reset();
}
