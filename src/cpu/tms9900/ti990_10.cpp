// The TI-990/10's processor: a memory mapper, a privileged mode and an error interrupt register.
#include "core/page_cache.h"
#include "cpu/tms9900/core.h"

int ti990_10_ICount;

namespace tms99xx {
namespace {

constexpr u16 MAPPING_ERROR = 0x0800, ILLEGAL_OPERATION = 0x2000, PRIVILEGED_OPERATION = 0x4000;

/// In map file 0 the last 2 KB are the processor's own, mapping or not.
constexpr u32 OWN_AREA = 0xF800, OWN_AREA_BIAS = 0x1F0000;
constexpr u32 PHYSICAL_MASK = 0x1FFFFF;

struct Segment {
    u16 limit_register = 0, bias_register = 0;

    bool holds(u16 address) const { return address <= u16(~limit_register); }
    u32 translate(u16 address) const { return address + 32 * bias_register; }
};

using MapFile = std::array<Segment, 3>;

/// What the CRU sets and RSET clears.
struct MapperControl {
    u8 read_select = 0;
    u16 unmapped_below = OWN_AREA; ///< 0 while mapping is on
    bool ignores_errors = false;
    std::array<bool, 3> freezes_latch{}; ///< by segment
    bool latch_frozen = false;

    bool mapping_on() const { return unmapped_below == 0; }

    void set_mapping(bool on) {
        if (std::exchange(unmapped_below, u16(on ? 0 : OWN_AREA)) != unmapped_below) forget_cached_pages();
    }
};

/// The physical address of a page that needs no translation.
Offset untranslated(u16 address);

struct Ti990_10 : Registers {
    static constexpr Model model = TI990_10;
    static constexpr int& icount = ti990_10_ICount;
    static constexpr int cru_address_bits = 15;

    std::array<MapFile, 3> map_files{};
    MapperControl mapper;
    u32 address_latch = 0;
    u16 errors = 0;
    bool write_inhibited = false; ///< for the rest of the instruction
    /// Which operand goes through map file 2. LDS and LDD hold for the next instruction even when a slice ends
    /// between them and it, or whether it did would depend on where a slice happened to end.
    Role distant = Role::none, next_distant = Role::none;
    Ti990_10ResetParam outputs;

    // The mapper

    int current_map() const { return (st & MAP_FILE_1) != 0; }
    int map_of(Role role) const { return role != Role::none && role == distant ? 2 : current_map(); }
    static bool is_own(u16 address, int map) { return map == 0 && address >= OWN_AREA; }

    std::optional<int> find_segment(u16 address, int map) const {
        for (int number = 0; number < 3; ++number)
            if (map_files[map][number].holds(address)) return number;
        return std::nullopt;
    }

    /// Without a trace.
    u32 physical_pc() const {
        if (is_own(pc, current_map())) return pc + OWN_AREA_BIAS;
        const std::optional<int> segment = find_segment(pc, current_map());
        return mapper.mapping_on() && segment ? map_files[current_map()][*segment].translate(pc) : pc;
    }

    /// Nothing for a write that a mapping error has inhibited.
    [[gnu::noinline]] std::optional<u32> translate(u16 address, Role role, bool writes) {
        const int map = map_of(role);
        if (is_own(address, map)) return address + OWN_AREA_BIAS;
        if (!mapper.mapping_on()) return address;

        const std::optional<int> segment = find_segment(address, map);
        const u32 physical = segment ? map_files[map][*segment].translate(address) : address;
        if (!(errors & MAPPING_ERROR) && !mapper.latch_frozen) address_latch = physical;
        if (segment) {
            mapper.latch_frozen |= mapper.freezes_latch[*segment] && !mapper.ignores_errors;
            return physical;
        }
        if (!mapper.ignores_errors && !(errors & MAPPING_ERROR)) {
            errors |= MAPPING_ERROR;
            write_inhibited = needs_attention = true;
        }
        return writes && write_inhibited ? std::nullopt : std::optional(physical);
    }

    bool is_unmapped(Operand operand) const { return operand.address < mapper.unmapped_below; }

    static constexpr u32 TRANSLATED = ~0u;

    /// The own area takes no translation, and records none: a boot ROM that runs there costs no more than RAM. Kept
    /// to a plain number rather than an optional one, as it lies on the way of every access.
    u32 direct_address(Operand operand) const {
        if (is_unmapped(operand)) [[likely]]
            return operand.address;
        if (operand.address >= OWN_AREA && map_of(operand.role) == 0) return operand.address + OWN_AREA_BIAS;
        return TRANSLATED;
    }

    template <class T> [[gnu::noinline]] T read_mapped(u16 address, Role role) {
        return Bus16be::read<T>(*translate(address, role, false));
    }

    template <class T> [[gnu::noinline]] void write_mapped(u16 address, Role role, T value) {
        if (const std::optional<u32> physical = translate(address, role, true))
            return Bus16be::write<T>(*physical, value);
        Bus16be::read<T>(address);
    }

    // The page cache serves the words of the pages that need no translation, and of no others: a translated access
    // leaves its address in the latch. So it is emptied whenever a page may change from one kind to the other or move:
    // when mapping goes on or off, when ST chooses map file 1, and for an instruction after LDS or LDD, whose operand
    // may take map file 2, while it runs.

    [[gnu::noinline]] u16 read_uncached(Operand from) {
        const u32 direct = direct_address(from);
        if (direct == TRANSLATED) return read_mapped<u16>(from.address & ~1, from.role);
        if (distant != Role::none) return Bus16be::read<u16>(direct);
        return read_word_uncached(from.address & ~1, untranslated);
    }

    [[gnu::noinline]] void write_uncached(Operand to, u16 value) {
        const u32 direct = direct_address(to);
        if (direct == TRANSLATED) return write_mapped(to.address & ~1, to.role, value);
        if (distant != Role::none) return Bus16be::write<u16>(direct, value);
        write_word_uncached(to.address & ~1, value, untranslated);
    }

    // The way of `cached_read_word` and `cached_write_word`, but for what is not in the cache.

    u16 read(Operand from) {
        const u16 address = from.address & ~1;
        if (const std::uintptr_t distance = page_cache.read[high_byte(address)]) [[likely]]
            return load_le<u16>(reinterpret_cast<const u8*>(address + distance));
        return read_uncached(from);
    }

    void write(Operand to, u16 value) {
        const u16 address = to.address & ~1;
        if (const std::uintptr_t distance = page_cache.write[high_byte(address)]) [[likely]]
            return store_le<u16>(reinterpret_cast<u8*>(address + distance), value);
        write_uncached(to, value);
    }

    u8 read_byte(Operand from) {
        const u32 direct = direct_address(from);
        return direct != TRANSLATED ? Bus16be::read<u8>(direct) : read_mapped<u8>(from.address, from.role);
    }

    void write_byte(Operand to, u8 value) {
        const u32 direct = direct_address(to);
        direct != TRANSLATED ? Bus16be::write<u8>(direct, value) : write_mapped(to.address, to.role, value);
    }

    /// Map file 1 has no own area: its pages there are translated. The pages that need no translation in it need none
    /// in map file 0 either, and lie at the same place, so a switch back keeps the cache.
    void status_changed(u16 before) {
        if (st & ~before & MAP_FILE_1) forget_cached_pages();
    }

    [[gnu::noinline]] void load_map_file(int number, Operand table) {
        address_latch = *translate(table.address & ~1, table.role, false);
        const auto next_word = [this] {
            return Bus16be::read<u16>(std::exchange(address_latch, (address_latch + 2) & PHYSICAL_MASK));
        };
        for (Segment& segment : map_files[number]) segment = {u16(next_word() & ~0x1F), next_word()};
    }

    void begin_instruction() {
        write_inhibited = false;
        distant = std::exchange(next_distant, Role::none);
        if (distant != Role::none) {
            forget_cached_pages();
            needs_attention = true;
        }
    }

    // Errors and outputs

    void set_errors(u16 value) {
        errors = value;
        if (outputs.error_interrupt_callback) outputs.error_interrupt_callback(errors != 0);
    }

    bool check_privilege() {
        if (!(st & USER_MODE)) return true;
        set_errors(errors | PRIVILEGED_OPERATION);
        return false;
    }

    void trap_illegal_opcode() { set_errors(errors | ILLEGAL_OPERATION); }

    static u8 read_cru(u32 group) { return Bus16be::read_port<u16>(2 * group); }
    static void write_cru(u32 address, bool value) { Bus16be::write_port<u16>(2 * address, value); }

    void signal(ExternalInstruction code) {
        if (code == RSET) {
            errors = 0;
            mapper = {};
            forget_cached_pages();
            if (outputs.rset_callback) outputs.rset_callback();
        }
        if ((code == CKON || code == CKOF) && outputs.ckon_ckof_callback) outputs.ckon_ckof_callback(code == CKON);
        if (code == LREX && outputs.lrex_callback) outputs.lrex_callback();
    }

    void reset(RecordRef parameter) {
        const Ti990_10ResetParam* given = parameter.as<Ti990_10ResetParam>();
        outputs = given ? *given : Ti990_10ResetParam{};
        restart(*this, given);
        mapper.set_mapping(false);
        mapper.ignores_errors = false;
        map_files = {};
        next_distant = Role::none;
        forget_cached_pages();
    }

    void set_irq_line(int line, bool asserted) { set_level_line(*this, line, asserted); }
};

Ti990_10 cpu;

Offset untranslated(u16 address) { return cpu.direct_address(address); }

constexpr CpuCoreInterface make_interface() {
    CpuCoreInterface core = interface_of<cpu>(CPU_TI990_10, "TI990/10", cpu_bus<Bus16be>(24));
    core.get_reg = [](int code) { return code == REG_PC ? cpu.physical_pc() : get_reg<cpu>(code); };
    return core;
}

u16 selected_mapper_register() {
    const int select = cpu.mapper.read_select;
    const Segment& segment = cpu.map_files[cpu.current_map()][select % 3];
    if (select < 6) return select < 3 ? segment.bias_register : segment.limit_register;
    return select == 6 ? cpu.address_latch : cpu.address_latch >> 16;
}

} // namespace
} // namespace tms99xx

using namespace tms99xx;

constinit const CpuCoreInterface ti990_10_interface = make_interface();

u16 ti990_10_mapper_cru_r(Offset group, u16) {
    return group == 0 ? low_byte(selected_mapper_register()) : high_byte(selected_mapper_register());
}

void ti990_10_mapper_cru_w(Offset cru_bit, u16 data, u16) {
    MapperControl& mapper = cpu.mapper;
    if (cru_bit < 3) set_bits(mapper.read_select, 1 << cru_bit, data);
    if (cru_bit == 3) mapper.set_mapping(data);
    if (cru_bit == 4) mapper.ignores_errors = data;
    if (cru_bit == 4 && data) {
        cpu.errors &= ~MAPPING_ERROR;
        mapper.latch_frozen = false;
    }
    if (cru_bit >= 5 && cru_bit < 8) mapper.freezes_latch[7 - cru_bit] = data;
}

/// The causes of an error lie in the high byte of the register, so that is what the program reads, and the bits that
/// it clears reach them too: through the low byte alone it could neither see nor acknowledge any.
u16 ti990_10_eir_cru_r(Offset group, u16) { return group == 1 ? high_byte(cpu.errors) : 0; }

/// Any write clears its bit.
void ti990_10_eir_cru_w(Offset cru_bit, u16, u16) {
    if (cru_bit < 4 || (cru_bit >= 8 && cru_bit < 16)) cpu.set_errors(cpu.errors & ~(1 << cru_bit));
}

u16 ti990_10_internal_r(Offset offset, u16) { return Bus16be::read<u16>(0x1FFC00 + offset); }
