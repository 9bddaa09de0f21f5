// The memory system as a machine sees it: banks, handlers installed while it runs, and the memory behind addresses.
// The accesses themselves are in core/bus.h.
#pragma once

#include "core/memory_map.h"

#include <optional>

/// Builds every CPU's address spaces from its maps. The CPUs are started and their regions loaded.
void memory_init();
void memory_shutdown();

/// Makes `cpu`'s address spaces the ones that accesses go to.
void memory_set_context(int cpu);

// Banks 1 to 24 are shared by all CPUs. A bank named in a map starts out on the memory behind its range, and every
// range that names it shows it from its first byte.

/// Points a bank at `block` from `offset` on. What the block does not cover reads as unmapped and ignores writes.
/// Code that runs from the bank goes on in the new block.
void cpu_setbank(int bank, std::span<u8> block, std::size_t offset = 0);

/// The memory that a bank shows.
std::span<u8> cpu_bankbase(int bank);

/// Puts something else behind the ranges that name `bank`, on 8-bit buses; the bank's own number restores it.
/// A routine or another bank sees the distance into the range plus `offset`; RAM and ROM the address plus `offset`.
void memory_set_bankhandler_r(int bank, Offset offset, Reader<u8> handler);
void memory_set_bankhandler_w(int bank, Offset offset, Writer<u8> handler);

// These override whatever served the range, and return the memory behind it. The width must be that of the CPU's bus.
std::span<u8> install_mem_read_handler(int cpu, Offset start, Offset end, Reader<u8> handler);
std::span<u8> install_mem_write_handler(int cpu, Offset start, Offset end, Writer<u8> handler);
std::span<u16> install_mem_read16_handler(int cpu, Offset start, Offset end, Reader<u16> handler);
std::span<u16> install_mem_write16_handler(int cpu, Offset start, Offset end, Writer<u16> handler);
std::span<u32> install_mem_read32_handler(int cpu, Offset start, Offset end, Reader<u32> handler);
std::span<u32> install_mem_write32_handler(int cpu, Offset start, Offset end, Writer<u32> handler);
void install_port_read_handler(int cpu, Offset start, Offset end, Reader<u8> handler);
void install_port_write_handler(int cpu, Offset start, Offset end, Writer<u8> handler);
void install_port_read16_handler(int cpu, Offset start, Offset end, Reader<u16> handler);
void install_port_write16_handler(int cpu, Offset start, Offset end, Writer<u16> handler);
void install_port_read32_handler(int cpu, Offset start, Offset end, Reader<u32> handler);
void install_port_write32_handler(int cpu, Offset start, Offset end, Writer<u32> handler);

/// What unmapped reads return. While it is 0, those of a CPU with up to 20 address bits show its region instead.
void memory_set_unmap_value(u32 value);

/// The CPU's own memory from `address` to the end of the block that holds it; empty when it has none there.
/// RAM and ROM rows beyond the CPU's region get blocks of their own.
std::span<u8> memory_find_base(int cpu, Offset address);

/// The RAM, ROM or bank memory that accesses from `address` on reach directly; empty when they reach anything else. A
/// bank of an 8-bit bus counts too, as its accesses reach its memory as directly as those of a wider bus, unless a
/// routine was put behind it.
std::span<u8> memory_get_read_ptr(int cpu, Offset address);
std::span<u8> memory_get_write_ptr(int cpu, Offset address);

/// Called with the program counter at the start of a slice and whenever it leaves the opcode window. Returns the
/// address to build the window for, or nothing when it has called `memory_set_opcode_window` itself.
using OpbaseHandler = std::optional<Offset> (*)(Offset address);

/// Returns the handler that was installed before.
OpbaseHandler memory_set_opbase_handler(int cpu, OpbaseHandler handler);

/// For an `OpbaseHandler`: the active CPU fetches from `code`, which stands at `start`.
void memory_set_opcode_window(Offset start, std::span<const u8> code);

/// Makes the CPU take opcodes in RAM and ROM from `opcodes`, at the same address. Operands are not affected.
void memory_set_opcode_base(int cpu, std::span<u8> opcodes);

/// From `start` up to but not including `end`, the 68000 family also takes PC-relative data from the opcode area.
void memory_set_encrypted_opcode_range(int cpu, Offset start, Offset end);
bool memory_in_encrypted_opcode_range(int cpu, Offset address);

/// To be called before `block` is freed while the machine runs: no bank shows it any longer.
void memory_forget(std::span<const u8> block);

/// Makes RAM and ROM follow the CPUs' regions after one of them was replaced.
void memory_regions_changed();
