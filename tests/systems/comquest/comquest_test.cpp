// The Comquest running a ROM of our own: its 6805 reaches RAM above 0x8000, its ROM below stays as it is, and the
// screen stays blank.
#include "support/comquest_programs.h"
#include "support/probe.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

namespace {

using testing::Each;
using testing::ElementsAre;

TEST(Comquest, RunsItsRomWithRamInTheUpperHalf) {
    const ScratchFolder folder;
    write_file("bios/comquest/comquest.bin", comquest_programs::rom());
    const RunResult run = run_program({
        .arguments = {"comquest"},
        .frames = 10,
        .peeks = {{0, 0x8000, 1}, {0, 0x0100, 1}, {0, 0x1000, 1}},
    });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_THAT(run.memory, ElementsAre(ElementsAre(comquest_programs::MARKER),
                                        ElementsAre(comquest_programs::ROM_BYTE), ElementsAre(0xA6)));
    EXPECT_EQ(run.picture.width, 256);
    EXPECT_THAT(run.picture.pixels, Each(0x000000u));
}

} // namespace
