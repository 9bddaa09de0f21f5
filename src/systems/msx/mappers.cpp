// What the cartridges do with writes: they switch banks, store into SRAM and play sound.
#include "base/bits.h"
#include "base/log.h"
#include "chips/sound/dac.h"
#include "chips/sound/k051649.h"
#include "systems/msx/cartridge.h"
#include "systems/msx/machine.h"
#include "systems/msx/slots.h"

namespace msx {
namespace {

constexpr Offset CARTRIDGE_BASE = 0x4000;

constexpr bool within(Offset address, Offset first, Offset last) { return address >= first && address <= last; }

/// The bank that holds an address.
constexpr int bank_at(Offset address) { return (address - CARTRIDGE_BASE) / BANK_SIZE; }

// This works only for an element of `cartridges` itself; a copy of a cartridge would give a
// meaningless index.
int index_of(const MsxCartridge& cartridge) { return &cartridge - cartridges.data(); }

// The page is stored first, because the update is told only which bank changed and not its new
// page. The number is not masked here, so that callers can select pages behind the ROM.
void select_page(MsxCartridge& cartridge, int bank, int page) {
    cartridge.banks[bank] = page;
    msx_update_cartridge_bank(index_of(cartridge), bank);
}

/// 16 KB at once: at 0x4000 for `half` 0, and at 0x8000 for 1.
void select_pair(MsxCartridge& cartridge, int half, int first_page) {
    select_page(cartridge, 2 * half, first_page);
    select_page(cartridge, 2 * half + 1, first_page + 1);
}

void select_8k_rom(MsxCartridge& cartridge, int bank, u8 number) {
    // Numbers beyond the ROM wrap: with 16 pages the mask is 15, and 0x12 selects page 2.
    select_page(cartridge, bank, number & cartridge.bank_mask);
}

void select_16k_rom(MsxCartridge& cartridge, int half, u8 number) {
    // The product is masked, not the number: with 16 pages, bank 9 gives 18 & 15 = 2, and so pages
    // 2 and 3.
    select_pair(cartridge, half, 2 * number & cartridge.bank_mask);
}

bool shows_extra_page(const MsxCartridge& cartridge, int bank) { return cartridge.banks[bank] > cartridge.bank_mask; }

/// Stores into each copy of a memory of `size` bytes that fills `copies`.
void store_mirrored(std::span<u8> copies, u32 size, Offset address, u8 data) {
    // With a size of 0x100, address 0x9812 is stored at 0x12, 0x112, 0x212 and so on to the end of
    // the span.
    for (Offset offset = address % size; offset < copies.size(); offset += size) copies[offset] = data;
}

// ---- Konami.

/// The registers that follow the SCC's waves.
void write_scc_control(Offset offset, u8 data) {
    // Offsets 0 to 9 are frequencies, 0x0A to 0x0E volumes and 0x0F the key switches; higher ones
    // are ignored.
    if (offset < 0x0A) return K051649_frequency_w(offset, data);
    if (offset < 0x0F) return K051649_volume_w(offset - 0x0A, data);
    if (offset == 0x0F) K051649_keyonoff_w(0, data);
}

void write_konami_scc(MsxCartridge& cartridge, Offset address, u8 data) {
    const u8 number = low_byte(address);
    // This matches the 2 KB from 0x5000, 0x7000, 0x9000 and 0xB000, one range for each bank.
    if ((address & 0x1800) == 0x1000) {
        const int bank = bank_at(address);
        // This is tested before the ROM's mask is applied, which would turn 0x3F into an ordinary
        // page.
        if (bank == 2 && (data & 0x3F) == 0x3F) return select_page(cartridge, bank, cartridge.extra_page());
        select_8k_rom(cartridge, bank, data);
    } else if (within(address, 0x9800, 0x9FFF) && shows_extra_page(cartridge, 2)) {
        if (number >= 0x80) return write_scc_control(number - 0x80, data);
        K051649_waveform_w(number, data);
        // The wave is also kept in the page's mirrors, so that the program can read it back from
        // there.
        store_mirrored(cartridge.page(cartridge.extra_page()).subspan(SCC_REGISTERS), SCC_MIRROR_SIZE, number, data);
    } else if (address >= 0xB800) { // the later chip, whose fifth channel has a wave of its own
        if (number >= 0xA0) return write_scc_control(number - 0xA0, data);
        K052539_waveform_w(number, data);
    }
}

// Bank registers lie at 0x6000, 0x8000 and 0xA000, in the half of each bank where address bit 12
// is clear; the bank at 0x4000 has none. Data 0x10 selects SRAM page 16, and 0x30 page 17.
void write_game_master_2(MsxCartridge& cartridge, Offset address, u8 data) {
    if (address >= 0x6000 && !bit(address, 12))
        select_page(cartridge, bank_at(address), bit(data, 4) ? GAME_MASTER_SRAM_PAGE + bit(data, 5) : data & 0x0F);
    else if (address >= 0xB000 && cartridge.banks[3] >= GAME_MASTER_SRAM_PAGE)
        store_mirrored(cartridge.page(cartridge.banks[3]), GAME_MASTER_SRAM_HALF, address, data);
}

// ---- ASCII. A bank number beyond the ROM selects the SRAM of the boards that have one.

void write_ascii_8(MsxCartridge& cartridge, Offset address, u8 data) {
    const bool has_sram = cartridge.type == ASCII_8_SRAM;
    if (within(address, 0x6000, 0x7FFF)) {
        // Each 2 KB switches one bank: 0x6000 the first, 0x6800 the second, 0x7000 the third and
        // 0x7800 the fourth.
        const int bank = bits(address, 11, 2);
        if (has_sram && data > cartridge.bank_mask) return select_page(cartridge, bank, cartridge.extra_page());
        select_8k_rom(cartridge, bank, data);
    } else if (has_sram && address >= 0x8000 && shows_extra_page(cartridge, bank_at(address))) {
        cartridge.page(cartridge.extra_page())[address % BANK_SIZE] = data;
    }
}

void write_ascii_16(MsxCartridge& cartridge, Offset address, u8 data) {
    const bool has_sram = cartridge.type == ASCII_16_SRAM;
    if (within(address, 0x6000, 0x67FF) || within(address, 0x7000, 0x77FF)) {
        const int half = bit(address, 12);
        // Data counts banks of 16 KB but the mask counts pages of 8 KB: with 16 pages, 15 / 2 = 7
        // is the last ROM bank, and 8 selects the SRAM.
        if (has_sram && data > cartridge.bank_mask / 2) return select_pair(cartridge, half, cartridge.extra_page());
        select_16k_rom(cartridge, half, data);
    } else if (has_sram && address >= 0x8000 && shows_extra_page(cartridge, 2)) {
        store_mirrored(cartridge.page(cartridge.extra_page(), 2), ASCII_16_SRAM_SIZE, address, data);
    }
}

// ---- The FM-PAC.

void write_fm_pac(MsxCartridge& cartridge, Offset address, u8 data) {
    const std::span<u8> sram = cartridge.page(FM_PAC_SRAM_PAGE), registers = cartridge.page(FM_PAC_SRAM_PAGE + 1);
    const bool shows_sram = cartridge.banks[0] == FM_PAC_SRAM_PAGE;
    switch (address) {
    case 0x5FFE:
    case 0x5FFF: {
        if (!cartridge.has_pac_sram) return;
        // The byte must be stored before the comparison, as it may be the one that completes or
        // breaks the key.
        sram[address - CARTRIDGE_BASE] = data;
        const bool unlocked = as_text(sram.last(2)) == "Mi";
        // Locking returns to the ROM bank remembered in the register.
        return select_pair(cartridge, 0, unlocked ? FM_PAC_SRAM_PAGE : 2 * registers[FM_PAC_BANK]);
    }
    case 0x7FF4:
    case 0x7FF5: return msx_fmpac_w(address & 1, data);
    case 0x7FF6:
        // It reads back whichever bank is selected.
        for (int page = 1; page <= FM_PAC_SRAM_PAGE + 1; page += 2) cartridge.page(page)[FM_PAC_ENABLE] = data & 0x11;
        msx_fmpac_enable(bit(data, 0));
        return logerror("FM-PAC: OPLL %s\n", bit(data, 0) ? "activated" : "deactivated");
    case 0x7FF7:
        // The number is kept even while the SRAM is shown, and takes effect when the SRAM is
        // locked.
        registers[FM_PAC_BANK] = data & 3;
        if (!shows_sram) select_16k_rom(cartridge, 0, data & 3);
        return;
    default:
        if (shows_sram && address < 0x6000) sram[address - CARTRIDGE_BASE] = data;
    }
}

} // namespace

void msx_cart_write(MsxCartridge& cartridge, Offset address, u8 data) {
    switch (cartridge.type) {
    case PLAIN_ROM:
        logerror("Write %02x to %04x in cartridge slot #%d\n", data, address - CARTRIDGE_BASE, index_of(cartridge) + 1);
        break;
    case MSX_DOS_2:
        // Only four banks of 16 KB exist here: 5 gives 10 & 7 = 2, the same as bank 1.
        if (address == 0x6000) select_pair(cartridge, 0, 2 * data & 7);
        break;
    case KONAMI_SCC: write_konami_scc(cartridge, address, data); break;
    case KONAMI:
        // Only the first address of a bank counts, and the bank at 0x4000 stays fixed.
        if (address >= 0x6000 && address % BANK_SIZE == 0) select_8k_rom(cartridge, bank_at(address), data);
        break;
    case ASCII_8:
    case ASCII_8_SRAM: write_ascii_8(cartridge, address, data); break;
    case ASCII_16:
    case ASCII_16_SRAM: write_ascii_16(cartridge, address, data); break;
    case GAME_MASTER_2: write_game_master_2(cartridge, address, data); break;
    case R_TYPE:
        // Bit 4 decides which bits count: 0x1F becomes 0x17, while 0x2F becomes 0x0F.
        if (within(address, 0x7000, 0x7FFF)) select_16k_rom(cartridge, 1, data & (bit(data, 4) ? 0x17 : 0x0F));
        break;
    case MAJUTSUSHI:
        if (within(address, 0x5000, 0x5FFF)) DAC_data_w(0, data);
        if (address >= 0x6000) select_8k_rom(cartridge, bank_at(address), data);
        break;
    case FM_PAC: write_fm_pac(cartridge, address, data); break;
    case SYNTHESIZER:
        if (address < 0x8000 && !bit(address, 4)) DAC_data_w(0, data);
        break;
    case CROSS_BLAIM:
        if (address == 0x4045) select_16k_rom(cartridge, 1, data);
        break;
    case DISK_ROM:
        // Banks 1 and 3 start at 0x6000 and 0xA000, so the registers answer in both.
        if (bank_at(address) % 2 == 1) msx_disk_w(address % BANK_SIZE, data);
        break;
    case KOREAN_80_IN_1:
        // The address picks the bank and the data its page: 0x4002 switches the one at 0x8000.
        if (address <= 0x4003) select_8k_rom(cartridge, address & 3, data);
        break;
    case KOREAN_126_IN_1:
        if (address <= 0x4001) select_16k_rom(cartridge, address & 1, data);
        break;
    default: break;
    }
}

void msx_cart_snoop_address_0(MsxCartridge& cartridge, u8 data) {
    if (cartridge.type == SUPER_LOAD_RUNNER) select_16k_rom(cartridge, 1, data);
}

} // namespace msx
