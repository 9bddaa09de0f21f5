// The MC6883's control word.
#include "systems/coco/sam.h"

#include "base/bits.h"
#include "chips/io/pins.h"
#include "core/state.h"

#include <utility>

namespace coco {
namespace {

// Scan lines per row of video memory, indexed by SAM_DISPLAY_MODE.
constexpr int ROW_HEIGHTS[8] = {12, 3, 3, 2, 2, 1, 1, 1};

struct {
    Sam6883Interface machine;
    u16 word = 0;
    // The complement of a cleared word, so that the first report after a reset tells every field.
    u16 reported = 0xFFFF;
} sam;

void report() {
    const u16 word = sam.word;
    const u16 changed = word ^ std::exchange(sam.reported, word);
    const auto report_field = [=](SamField field, auto callback, int unit = 1) {
        // Shifts the field down to bit 0: a word of 0x0008 gives video base 1, times 512 is offset
        // 0x200.
        if (changed & field) notify(callback, ((word & field) >> std::countr_zero(u16{field})) * unit);
    };
    if (changed & SAM_DISPLAY_MODE) notify(sam.machine.set_row_height, ROW_HEIGHTS[word & SAM_DISPLAY_MODE]);
    report_field(SAM_VIDEO_BASE, sam.machine.set_video_offset, 512);
    report_field(SAM_PAGE_ONE, sam.machine.set_page_one_mode);
    report_field(SAM_CPU_RATE, sam.machine.set_cpu_rate);
    report_field(SAM_MEMORY_SIZE, sam.machine.set_memory_size);
    report_field(SAM_MAP_TYPE, sam.machine.set_map_type);
}

} // namespace

void sam_init() {
    // This drops the callbacks too, so sam_config must follow.
    sam = {};
    StateSection("6883sam").add("state", sam.word);
    // `reported` is not saved, so loading a state tells just the fields that differ from before.
    state_save_register_func_postload(report);
}

void sam_config(const Sam6883Interface& interface) {
    sam.machine = interface;
    report();
}

void sam_reset() {
    sam = {.machine = sam.machine};
    report();
}

void sam_w(Offset offset, u8) {
    // Offset 7 sets bit 3 and offset 6 clears it; the written byte is ignored.
    if (offset < 32) sam_setstate(bit(offset, 0) ? 0xFFFF : 0, u16(1 << (offset >> 1)));
}

void sam_setstate(u16 value, u16 mask) {
    sam.word = (sam.word & ~mask) | (value & mask);
    report();
}

} // namespace coco
