// The registry of saved items and the "KALPSAVE" format: a header, then the items' values in the order of their names.
#include "core/state.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/message.h"

#include <zlib.h>

#include <map>

namespace {

constexpr std::string_view file_mark = "KALPSAVE";
constexpr int file_version = 1;
constexpr std::size_t name_field_bytes = 10, header_bytes = 24;
constexpr int signed_instances = 25; ///< that each module contributes to the signature, used or not

/// A file with a check ends in two more words behind the values: the CRC of the images that the machine only reads,
/// and a CRC-32 of all that comes before it, header included. A file without one, as this program wrote them at
/// first, is loaded unchecked.
enum FileFlag : u8 { SAVED_WITHOUT_SOUND = 0x01, SAVED_BIG_ENDIAN = 0x02, SAVED_WITH_CHECK = 0x04 };
constexpr std::size_t check_bytes = 8;

std::size_t value_size(StateType type) {
    switch (type) {
    case StateType::int8:
    case StateType::uint8:
    case StateType::flag: return 1;
    case StateType::int16:
    case StateType::uint16: return 2;
    case StateType::real64: return 8;
    default: return 4;
    }
}

struct Item {
    StateType type;
    std::span<u8> bytes;
    int tag;
};

struct Function {
    void (*call)();
    int tag;

    bool operator==(const Function&) const = default;
};

using Instance = std::map<std::string, Item>;
using Module = std::map<int, Instance>;

struct {
    std::map<std::string, Module> modules;
    std::vector<Function> presave, postload;
    int tag = 0;
} registry;

/// Calls `visit(item, offset)` for every item, with its place in the file. Returns the size of the file.
std::size_t for_each_item(auto visit) {
    std::size_t offset = header_bytes;
    for (const auto& [module_name, module] : registry.modules)
        for (const auto& [number, instance] : module)
            for (const auto& [name, item] : instance) {
                visit(item, offset);
                offset += item.bytes.size();
            }
    return offset;
}

std::size_t file_size() {
    return for_each_item([](const Item&, std::size_t) {});
}

/// Of the items' names, types and counts.
u32 signature() {
    ByteWriter layout;
    for (const auto& [module_name, module] : registry.modules) {
        layout.text(module_name).byte(0);
        for (int number = 0; number < std::max(signed_instances, module.rbegin()->first + 1); ++number) {
            layout.byte(number);
            if (!module.contains(number)) continue;
            for (const auto& [name, item] : module.at(number)) {
                const StateType type = item.type == StateType::flag ? StateType::uint8 : item.type;
                layout.text(name).byte(0).byte(static_cast<u8>(type)).le32(item.bytes.size() / value_size(type));
            }
        }
    }
    return crc32(0, layout.data.data(), layout.data.size());
}

/// The machine's own tag, then each CPU's with that CPU active.
void for_each_tag(auto visit) {
    for (int tag = 0; tag <= totalcpu; ++tag) {
        const CpuScope scope(tag - 1);
        visit(tag);
    }
}

/// A function registered again for the same tag is called once, where it could stop the program: a chip of several
/// instances registers its one function from each, and the function serves them all.
void add_function(std::vector<Function>& functions, void (*call)()) {
    const Function function = {call, registry.tag};
    if (std::ranges::find(functions, function) == functions.end()) functions.insert(functions.begin(), function);
}

void call_functions(const std::vector<Function>& functions, int tag) {
    for (const Function& function : functions)
        if (function.tag == tag) function.call();
}

void restore_item(const Item& item, std::span<const u8> saved, bool big_endian) {
    copy_bytes(item.bytes, saved);
    if (item.type == StateType::flag)
        for (u8& value : item.bytes) value = value != 0;
    if (big_endian && item.type != StateType::single_int)
        for (auto value = item.bytes.begin(); value != item.bytes.end(); value += value_size(item.type))
            std::reverse(value, value + value_size(item.type));
}

/// The system's name as the header holds it.
std::string name_field(std::string_view system) {
    std::string name(system.substr(0, name_field_bytes - 1));
    name.resize(name_field_bytes);
    return name;
}

/// The header's flags, or nothing for a file that cannot be loaded. Beyond its mark, version and signature, a file is
/// also refused when its header names another system, when it has flags that this program never writes, or when it is
/// longer than the items: each would be loaded by a reader that looks at no more, but a clone with the same items, a
/// newer writer or a damaged file would then put values into the machine that were never its own.
std::optional<u8> check_file(std::span<const u8> file, u64 length) {
    ByteReader header(file);
    const bool marked = header.match(file_mark);
    const u8 version = header.byte(), flags = header.byte();
    const std::string_view saved_name = header.text(name_field_bytes);
    const u32 saved_signature = header.le32();
    const std::size_t expected = file_size() + (flags & SAVED_WITH_CHECK ? check_bytes : 0);
    ByteReader check(file.subspan(std::min(file.size(), expected - check_bytes)));
    const u32 saved_images = check.le32(), saved_check = check.le32();

    if (!marked)
        usrintf_showmessage("Error: This is not a kalp save file");
    else if (header.ok() && version != file_version)
        usrintf_showmessage("Error: Wrong version in save file (%d, 1 expected)", version);
    else if (header.ok() && saved_name != name_field(Machine->driver->name))
        usrintf_showmessage("Error: This save file is of another system (%s)",
                            std::string(saved_name.substr(0, saved_name.find('\0'))).c_str());
    else if (header.ok() && saved_signature != signature())
        usrintf_showmessage("Error: Incompatible save file (signature %08x, expected %08x)", saved_signature,
                            signature());
    else if (header.ok() && (flags & ~(SAVED_WITHOUT_SOUND | SAVED_BIG_ENDIAN | SAVED_WITH_CHECK)))
        usrintf_showmessage("Error: Unknown flags in save file (%02x)", flags);
    else if (length < expected)
        usrintf_showmessage("Error: The save file is cut short (%llu bytes, %zu expected)",
                            static_cast<unsigned long long>(length), expected);
    else if (length > expected)
        usrintf_showmessage("Error: The save file is too long (%llu bytes, %zu expected)",
                            static_cast<unsigned long long>(length), expected);
    else if ((flags & SAVED_WITH_CHECK) && saved_check != crc32(0, file.data(), expected - 4))
        usrintf_showmessage("Error: The save file is damaged: its contents do not match its check");
    else if ((flags & SAVED_WITH_CHECK) && saved_images != run_hooks.state_images_crc())
        usrintf_showmessage("Error: This save file was made with another image");
    else
        return flags;
    return std::nullopt;
}

} // namespace

void state_save_register(std::string_view module, int instance, std::string_view name, StateType type, void* values,
                         std::size_t count) {
    const std::string module_name(module), item_name(name);
    const Item item = {type, {static_cast<u8*>(values), count * value_size(type)}, registry.tag};
    if (!registry.modules[module_name][instance].emplace(item_name, item).second)
        logerror("Duplicate save state registration entry (%s, %d, %s)\n", module_name.c_str(), instance,
                 item_name.c_str());
}

void state_save_register_func_presave(void (*function)()) { add_function(registry.presave, function); }
void state_save_register_func_postload(void (*function)()) { add_function(registry.postload, function); }
void state_save_set_current_tag(int tag) { registry.tag = tag; }
void state_save_reset() { registry = {}; }

void state_save_forget(std::span<const u8> block) {
    const auto lies_in_block = [&](const Instance::value_type& entry) {
        const std::less<const u8*> before;
        const u8* first = entry.second.bytes.data();
        return !before(first, block.data()) && before(first, block.data() + block.size());
    };
    for (auto& [module_name, module] : registry.modules)
        for (auto& [number, instance] : module) std::erase_if(instance, lies_in_block);
}

std::vector<u8> state_save_capture() {
    ByteWriter file;
    file.text(file_mark).byte(file_version).byte(SAVED_WITH_CHECK | (Machine->sample_rate ? 0 : SAVED_WITHOUT_SOUND));
    file.text(name_field(Machine->driver->name)).le32(signature()).pad_to(file_size());

    for_each_tag([&](int tag) {
        call_functions(registry.presave, tag);
        for_each_item([&](const Item& item, std::size_t offset) {
            if (item.tag == tag) copy_bytes(slice(file.data, offset), item.bytes);
        });
    });
    file.le32(run_hooks.state_images_crc());
    file.le32(crc32(0, file.data.data(), file.data.size()));
    return std::move(file.data);
}

std::size_t state_save_longest_file() { return file_size() + check_bytes; }

bool state_save_restore(std::span<const u8> file, u64 length) {
    // The file is read no further than any could reach: where fewer bytes came, they were all of it, whatever its
    // length was a moment before.
    length = file.size() < state_save_longest_file() ? file.size() : std::max<u64>(length, file.size());
    const std::optional<u8> flags = check_file(file, length);
    if (!flags) return false;

    const bool had_sound = !(*flags & SAVED_WITHOUT_SOUND), has_sound = Machine->sample_rate != 0;
    if (had_sound != has_sound)
        usrintf_showmessage("Warning: Game was saved with sound %s, but sound is %s.  Result may be interesting.",
                            had_sound ? "on" : "off", has_sound ? "on" : "off");

    for_each_tag([&](int tag) {
        for_each_item([&](const Item& item, std::size_t offset) {
            if (item.tag == tag) restore_item(item, slice(file, offset), *flags & SAVED_BIG_ENDIAN);
        });
        call_functions(registry.postload, tag);
    });
    return true;
}
