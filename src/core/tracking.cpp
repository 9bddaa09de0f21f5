// A stack of what each tracking level owns.
//
// The tracker is meant to hold a fixed table of 4,096 blocks and, once it is full, to print "Out of malloc tracking
// slots!" and hand out blocks that no level ever frees; its blocks are meant to come uncleared, and a block that cannot
// be had to come back as null for its caller to give up on. Here the stack grows as far as it is asked, so that every
// block goes with its level and the message can never be due; a block is all zeros, so that nothing a machine reads
// before it writes differs from one run to the next; and a block that cannot be had throws std::bad_alloc, as every
// container of the program does, which the program's entry takes for a failed run with "Out of memory" (a region that
// ROM loading cannot have says so itself).
#include "core/tracking.h"

#include "core/memory.h"
#include "core/state.h"
#include "core/timer.h"

namespace {

struct Owned {
    int level;
    std::shared_ptr<void> object;
};

struct Block {
    int level;
    std::vector<u8> bytes;
};

struct {
    int level = 0;
    std::vector<Owned> owned;
    std::vector<Block> blocks;
} state;

} // namespace

void begin_resource_tracking() { ++state.level; }
int get_tracking_level() { return state.level; }

void end_resource_tracking() {
    while (!state.owned.empty() && state.owned.back().level >= state.level) state.owned.pop_back();
    for (; !state.blocks.empty() && state.blocks.back().level >= state.level; state.blocks.pop_back()) {
        memory_forget(state.blocks.back().bytes);
        state_save_forget(state.blocks.back().bytes);
    }
    timer_free();
    --state.level;
}

void keep_until_level_ends(std::shared_ptr<void> object) { state.owned.push_back({state.level, std::move(object)}); }

std::span<u8> auto_malloc(std::size_t size) {
    return state.blocks.emplace_back(Block{state.level, std::vector<u8>(size)}).bytes;
}
