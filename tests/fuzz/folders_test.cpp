// The search's folders of the fuzz targets: what one input leaves there for the next.
#include "inputs_folder.h"
#include "lasting_file.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The string_view ends before a literal's closing zero, so bytes("kept") is 4 bytes.
std::vector<u8> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(InputsFolder, EndsAnInputWithNoFileInTheFoldersOfWhatMachinesKeepWhateverItsNameOrDepth) {
    // More names than one read of a folder returns, so that the walk must read on.
    std::vector<std::string> kept = {".hoxel/nvram/snes/game.nv", ".hoxel/nvram/.game.nv", ".hoxel/nvram/a/b/c/d/e.nv",
                                     ".hoxel/memcard/card.mem",   ".hoxel/diff/disk.dif",  ".hoxel/hi/game.hi"};
    for (int file = 0; file < 300; ++file)
        kept.push_back(".hoxel/nvram/famicom/a rather long name for a battery, as cartridges have them " +
                       std::to_string(file) + ".nv");
    // These lie outside the folders to be emptied; the last is also what both links below lead to.
    const std::vector<std::string> lasting = {"game.sfc", ".hoxel/cfg/snes.cfg", "outside/folder/file"};
    {
        // This scope stands for one input. The checks wait until its folder object is gone and a
        // second one exists, so the clearing may happen at the end of one or the start of the
        // next.
        const fuzz::ClearedInputsFolder folder;
        for (const std::string& file : kept) write_file(file, bytes("kept"));
        for (const std::string& file : lasting) write_file(file, bytes("lasting"));
        // A link goes, and what it leads to stays.
        fs::create_directory_symlink(fs::absolute("outside/folder"), ".hoxel/nvram/snes/folder");
        // A relative target would be looked up from .hoxel/hi, the link's own folder, and lead
        // nowhere.
        fs::create_symlink(fs::absolute("outside/folder/file"), ".hoxel/hi/file");
    }
    const fuzz::ClearedInputsFolder folder;
    for (const std::string& file : kept) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    // symlink_status looks at the link itself, where fs::exists on the path would follow it and
    // miss a link left dangling.
    for (const char* link : {".hoxel/nvram/snes/folder", ".hoxel/hi/file"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
    for (const std::string& file : lasting) EXPECT_EQ(read_file(file), bytes("lasting")) << file;
    // Only files and links go: the folders that held them stay, even nested ones.
    for (const char* inner : {".hoxel/nvram/snes", ".hoxel/nvram/a/b/c/d", ".hoxel/memcard", ".hoxel/hi"})
        EXPECT_TRUE(fs::is_directory(inner)) << inner;
}

TEST(InputsFolder, WritesEachInputsFileOverTheLastToHoldThatInputAlone) {
    const fuzz::InputsFolder folder;
    const std::string name = "game.img";
    // The lengths go from 23 bytes to 7, to 0 and up again. Without truncation the second read
    // would give "shorterinput, the first".
    folder.write_input(name, bytes("a long input, the first"));
    EXPECT_EQ(read_file(name), bytes("a long input, the first"));
    folder.write_input(name, bytes("shorter"));
    EXPECT_EQ(read_file(name), bytes("shorter"));
    folder.write_input(name, bytes(""));
    EXPECT_TRUE(fs::exists(name));
    EXPECT_EQ(fs::file_size(name), 0u);
    folder.write_input(name, bytes("longer than the one before"));
    EXPECT_EQ(read_file(name), bytes("longer than the one before"));

    // A run that writes an image back may put a new file in its place, or grow it, or take it away.
    write_file("new", bytes("written back by a run, and longer"));
    // The rename puts a different file under the name, so writing through a descriptor still open
    // on the old one would not show here.
    fs::rename("new", name);
    folder.write_input(name, bytes("the next"));
    EXPECT_EQ(read_file(name), bytes("the next"));
    // This time the same file grows in place, so a length remembered from the last write would be
    // out of date.
    write_file(name, bytes("written over by a run, and longer"));
    folder.write_input(name, bytes("and next"));
    EXPECT_EQ(read_file(name), bytes("and next"));
    fs::remove(name);
    folder.write_input(name, bytes("the last"));
    EXPECT_EQ(read_file(name), bytes("the last"));

    folder.write_input("other.img", bytes("another file"));
    EXPECT_EQ(read_file("other.img"), bytes("another file"));
    EXPECT_EQ(read_file(name), bytes("the last"));
}

TEST(LastingFirmware, IsWrittenAgainBeforeTheProgramStartsWhenARunChangedIt) {
    const ScratchFolder outside;
    const std::vector<u8> rom = bytes("the firmware");
    const std::string path = fuzz::lasting_firmware({{"system/rom.bin", rom}}) + "/system/rom.bin";
    EXPECT_EQ(read_file(path), rom);
    write_file(path, bytes("written by a run"));
    fuzz::lasting_firmware({{"system/rom.bin", rom}});
    // The hooks take no arguments, so what they restore must come from state that lasting_firmware
    // keeps. The file is checked only after they have run.
    for (void (*prepare)() : fuzz::before_each_start) prepare();
    EXPECT_EQ(read_file(path), rom);
}

} // namespace
