// The systems' records as the tests look them up: by name, and by the entries of their input ports.
#pragma once

#include "core/driver.h"
#include "input/port_definitions.h"

#include <initializer_list>
#include <string_view>
#include <vector>

/// The record of that name among the systems and those that only identification knows; null if there is none.
const SystemDriver* find_record(std::string_view name);

/// The entries of the record's port `number`, counted from 0.
std::vector<PortDefinitionEntry> port_entries(const SystemDriver& system, int number);

/// The entry called `name` of the record's port `number`; null if the port has none.
const PortDefinitionEntry* port_entry(const SystemDriver& system, int number, std::string_view name);

/// Checks that each of `systems` has the key `name` at `mask` of its port `number`, and that `key` presses it.
void expect_key(std::initializer_list<const char*> systems, int number, std::string_view name, u16 mask,
                ControlCode key);
