/*
 * Looks up a system's record by name, and the entries of one input port within it. The port list
 * is flat: a PORT_START entry opens each port, so both port lookups count those while walking it.
 */
#include "support/records.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

const SystemDriver* find_record(std::string_view name) {
    // The program's own list goes first, so a name in both lists gives its record there.
    for (const DriverList list : {drivers, test_drivers})
        if (const auto found = std::ranges::find(list, name, &SystemDriver::name); found != list.end()) return *found;
    return nullptr;
}

std::vector<PortDefinitionEntry> port_entries(const SystemDriver& system, int number) {
    std::vector<PortDefinitionEntry> entries;
    // The first PORT_START raises this to 0, so port 1 lies between the second PORT_START and the
    // third.
    int port = -1;
    for (const PortDefinitionEntry& entry : system.input_port_list) {
        if (entry.type == PORT_START)
            ++port;
        else if (port == number)
            entries.push_back(entry);
    }
    return entries;
}

const PortDefinitionEntry* port_entry(const SystemDriver& system, int number, std::string_view name) {
    int port = -1;
    for (const PortDefinitionEntry& entry : system.input_port_list) {
        if (entry.type == PORT_START)
            ++port;
        else if (port == number && entry.name && entry.name == name)
            return &entry;
    }
    return nullptr;
}

void expect_key(std::initializer_list<const char*> systems, int number, std::string_view name, u16 mask,
                ControlCode key) {
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const SystemDriver* record = find_record(system);
        // A failed ASSERT returns at once, leaving later systems unchecked.
        ASSERT_NE(record, nullptr);
        const PortDefinitionEntry* entry = port_entry(*record, number, name);
        ASSERT_NE(entry, nullptr) << "no " << name << " in port " << number;
        EXPECT_EQ(entry->mask, mask);
        EXPECT_EQ(entry->codes.key, key);
    }
}
