// The Enterprise's board: 256 pages of 16 KB, of which Dave's registers 16-19 put one in each quarter of the Z80's
// space; the keyboard and joystick behind Dave's registers 21 and 22; and the floppy controller's latches.
#include "chips/disk/wd179x.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/ports.h"
#include "media/floppy_drive.h"
#include "media/image.h"
#include "media/ram.h"
#include "systems/enterprise/enterprise.h"

#include <algorithm>
#include <array>

namespace enterprise {

void machine_init_enterprise();
u8 enterprise_fdc_status_r(Offset);
void enterprise_drive_select_w(Offset, u8 data);
void enterprise_fdc_w(Offset offset, u8 data);
u8 enterprise_fdc_r(Offset offset);

namespace {

constexpr std::size_t PAGE = 0x4000;
constexpr std::size_t EMPTY_PAGE = 0x20000, WRITE_SINK = 0x24000;

enum FloppyStatus : u8 { FDC_INTERRUPT = 0x02, FDC_DATA_REQUEST = 0x80 };

/// A page as one block of 16 KB in a region or in RAM.
struct Page {
    bool in_rom = false;
    std::size_t offset = 0;
};

struct Board {
    std::array<Page, 256> read{}, write{};
    int keyboard_line = 0;
    u8 floppy_status = 0;
};

Board board;

std::span<u8> block_of(const Page& page) { return page.in_rom ? memory_region(REGION_CPU1) : dorv_ram; }

/// At once, also for code that runs in the quarter: the bank takes the CPU along.
void enterprise_select_page(int quarter, u8 page) {
    cpu_setbank(quarter + 1, block_of(board.read[page]), board.read[page].offset);
    cpu_setbank(quarter + 5, block_of(board.write[page]), board.write[page].offset);
}

// ---- Dave's registers as the board sees them.

void enterprise_dave_reg_read(int offset) {
    // Lines 0-9 are the key rows and 10 the joystick; there are no more.
    if (offset == 21)
        Dave_setreg(21, board.keyboard_line <= JOYSTICK_PORT ? u8(readinputport(board.keyboard_line)) : 0xFF);
    if (offset == 22) {
        const int line = board.keyboard_line;
        Dave_setreg(22, line <= 4 ? u8(readinputport(JOYSTICK_PORT) >> (4 - line) | 0xFE) : 0xFF);
    }
}

void enterprise_dave_reg_write(int offset, u8 data) {
    if (offset >= 16 && offset <= 19) enterprise_select_page(offset - 16, data);
    if (offset == 21) board.keyboard_line = data & 0x0F;
}

void enterprise_dave_int(bool wanted) { cpu_set_irq_line(0, 0, wanted ? HOLD_LINE : CLEAR_LINE); }

constexpr DaveInterface enterprise_dave_interface = {
    .reg_read = enterprise_dave_reg_read,
    .reg_write = enterprise_dave_reg_write,
    .interrupt = enterprise_dave_int,
};

void enterprise_fdc_callback(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR: board.floppy_status &= u8(~FDC_INTERRUPT); break;
    case WD179X_IRQ_SET: board.floppy_status |= FDC_INTERRUPT; break;
    case WD179X_DRQ_CLR: board.floppy_status &= u8(~FDC_DATA_REQUEST); break;
    case WD179X_DRQ_SET: board.floppy_status |= FDC_DATA_REQUEST; break;
    }
}

void build_page_tables() {
    board.read.fill({.offset = EMPTY_PAGE});
    board.write.fill({.offset = WRITE_SINK});
    std::fill_n(dorv_ram.begin() + std::ptrdiff_t(std::min(EMPTY_PAGE, dorv_ram.size())),
                std::min(PAGE, dorv_ram.size() - std::min(EMPTY_PAGE, dorv_ram.size())), 0xFF);
    constexpr std::pair<u8, std::size_t> ROM_PAGES[] = {
        {0x00, 0x10000}, {0x01, 0x14000}, {0x04, 0x18000}, {0x20, 0x1C000}, {0x21, 0x20000}};
    for (const auto& [page, offset] : ROM_PAGES) board.read[page] = {.in_rom = true, .offset = offset};
    for (int i = 0; i < 8; ++i) {
        // 0xF8-0xFB are the second 64 KB of RAM, 0xFC-0xFF the first, which Nick shows.
        const Page ram = {.offset = std::size_t(i < 4 ? 0x10000 + i * PAGE : (i - 4) * PAGE)};
        board.read[0xF8 + i] = board.write[0xF8 + i] = ram;
    }
}

} // namespace

u8 enterprise_fdc_r(Offset offset) { return wd179x_r(offset & 3); }
void enterprise_fdc_w(Offset offset, u8 data) { wd179x_w(offset & 3, data); }
u8 enterprise_fdc_status_r(Offset) { return board.floppy_status; }

/// The lowest of bits 0-3 that is set chooses the drive, drive 0 when none is; bit 4 is the side.
void enterprise_drive_select_w(Offset, u8 data) {
    int drive = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (data & 1 << bit) {
            drive = bit;
            break;
        }
    wd179x_set_drive(drive);
    wd179x_set_side(data >> 4 & 1);
}

void machine_init_enterprise() {
    build_page_tables();
    Dave_Init();
    Dave_SetIFace(enterprise_dave_interface);
    for (Offset quarter = 0; quarter < 4; ++quarter) Dave_reg_w(16 + quarter, 0);
    cpu_irq_line_vector_w(0, 0, 0xFF);
    wd179x_init(WD_TYPE_177X, enterprise_fdc_callback);
    floppy_drive_set_geometry(floppy_slot(0), FLOPPY_DRIVE_DS_80);
}

} // namespace enterprise
