// Save states. Owners register their variables once a run; nothing else comes back from a file, not even timers.
#pragma once

#include "base/types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class StateType : u8 { int8, uint8, int16, uint16, int32, uint32, single_int, real64, real32, flag };

/// An item whose name is taken already is logged and ignored.
void state_save_register(std::string_view module, int instance, std::string_view name, StateType type, void* values,
                         std::size_t count);

/// The items of one instance of a module: `StateSection("z80", cpu).add("PC", z80.pc).add("regs", z80.regs);`
struct StateSection {
    StateSection(std::string_view module_name, int instance_number = 0)
        : module(module_name), instance(instance_number) {}

    /// A number, `bool` or enumerator, or an array, vector or span of them, which must stay where it is for the run.
    /// A file can put any value into anything but a `bool`.
    template <typename Item> const StateSection& add(std::string_view name, Item&& item) const {
        if constexpr (std::is_same_v<Item, int&>)
            state_save_register(module, instance, name, StateType::single_int, &item, 1);
        else if constexpr (std::is_scalar_v<std::remove_reference_t<Item>>)
            add_values(name, &item, 1);
        else
            add_values(name, std::data(item), std::size(item));
        return *this;
    }

    std::string_view module;
    int instance;

private:
    template <typename T> void add_values(std::string_view name, T* values, std::size_t count) const {
        if (count == 0) return;
        if constexpr (!std::is_scalar_v<T>)
            add_values(name, std::data(*values), count * std::size(*values));
        else if constexpr (sizeof(T) == 8 && !std::is_floating_point_v<T>)
            state_save_register(module, instance, name, StateType::uint32, values, 2 * count);
        else
            state_save_register(module, instance, name, type_of<T>(), values, count);
    }

    template <typename T> static constexpr StateType type_of() {
        static_assert(!std::is_pointer_v<T>, "an address means nothing in another run");
        if (std::is_same_v<T, bool>) return StateType::flag;
        if (std::is_floating_point_v<T>) return sizeof(T) == 8 ? StateType::real64 : StateType::real32;
        if (sizeof(T) == 1) return std::is_signed_v<T> ? StateType::int8 : StateType::uint8;
        if (sizeof(T) == 2) return std::is_signed_v<T> ? StateType::int16 : StateType::uint16;
        return std::is_signed_v<T> ? StateType::int32 : StateType::uint32;
    }
};

// Registering a function again changes nothing.
void state_save_register_func_presave(void (*function)());
void state_save_register_func_postload(void (*function)());

/// What is registered under tag n + 1 is saved and loaded with CPU n active; tag 0 is the machine's own.
void state_save_set_current_tag(int tag);

/// Drops the items that lie in `block`, which is about to be freed.
void state_save_forget(std::span<const u8> block);

void state_save_reset();

/// The contents of a state file.
std::vector<u8> state_save_capture();

/// The most bytes that a state file of the machine as it is registered can hold.
std::size_t state_save_longest_file();

/// Loads a state file's contents. A file that does not fit gets a message on the screen and changes nothing.
/// `file` may hold only the first state_save_longest_file() bytes of a file of `length`: one that is longer is refused
/// by its length alone.
bool state_save_restore(std::span<const u8> file, u64 length);
inline bool state_save_restore(std::span<const u8> file) { return state_save_restore(file, file.size()); }
