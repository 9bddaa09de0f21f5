// Devices and slots: start-up, open modes, the software database, cartridges, quickloads, hard disks and artwork.
#include "base/sanitizer.h"
#include "base/spans.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"
#include "files/file.h"
#include "files/zip.h"
#include "host/options.h"
#include "media/cartslot.h"
#include "media/crc_file.h"
#include "media/device_artwork.h"
#include "media/harddisk.h"
#include "media/ram.h"
#include "media/snapquick.h"
#include "media/startup.h"
#include "support/bytes_read.h"
#include "support/disk_image.h"
#include "support/media_bench.h"
#include "support/run_program.h"
#include "support/zip_directory.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <filesystem>

#include <sys/stat.h>

#ifdef HOXEL_ADDRESS_SANITIZER
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(); // of the sanitizer's allocator
#else
#include <malloc.h>
#endif

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

std::vector<std::string> events;

bool note_load(ImageSlot& image, std::span<const u8> file) {
    events.push_back(device_brieftypename(image_devtype(image)) + (":" + std::string(as_text(file))));
    return as_text(file) != "bad";
}

void note_unload(ImageSlot& image) { events.push_back("-" + image_basename(image)); }

void computer(DeviceConfigBlock& config) {
    events.clear();
    config.add(
        {.type = DEVICE_FLOPPY, .count = 2, .open_mode = IMAGE_RW_OR_READ, .load = note_load, .unload = note_unload});
    config.add(cartslot_specify({.extensions = "bin rom", .load = note_load, .unload = note_unload}));
    config.add(snapquick_specify(DEVICE_QUICKLOAD, "prg", note_load, 0.5));
    config.add_ram({16_KiB, 1_MiB}, 16_KiB);
}

TEST(Devices, LoadInTwoPhasesAndUnloadInReverse) {
    MediaBench bench(computer);
    write_file("bench/a.dsk", "A");
    write_file("game.bin", "G");
    ASSERT_EQ(shell("zip game.zip game.bin").exit_code, 0);
    bench.images = {{"a.dsk", DEVICE_FLOPPY}, {bench.folder.path() + "/game.zip", DEVICE_CARTRIDGE}};

    ASSERT_TRUE(bench.restart());
    EXPECT_EQ(image_filename(cartridge_slot()), bench.folder.path() + "/game.zip/game.bin");
    EXPECT_EQ(image_filedir(cartridge_slot()), bench.folder.path());
    EXPECT_TRUE(image_has_extension(cartridge_slot(), "rom BIN"));
    EXPECT_TRUE(image_is_writable(floppy_slot()));
    devices_exit();
    EXPECT_THAT(events, ElementsAre("cart:G", "flop:A", "-a.dsk", "-game.bin"));
}

TEST(Devices, EveryTypeMountsFromTheCommandLinePlainOrZipped) {
    const SystemDriver system = {
        .name = "twelve",
        .machine_constructor =
            [](MachineDescription& machine) {
                machine.set_screen(320, 240);
                machine.palette_size = 2;
            },
        .init = [] { events.push_back("init"); },
        .device_config_constructor =
            [](DeviceConfigBlock& config) {
                config.add(cartslot_specify({.load = note_load}));
                for (int type = DEVICE_FLOPPY; type < DEVICE_TYPE_COUNT; ++type)
                    config.add({.type = DeviceType(type), .open_mode = IMAGE_RW_OR_READ, .load = note_load});
            },
    };
    const ScratchFolder folder;
    write_file("image.bin", "X");
    write_file("folder/image.bin", "X");
    shell("zip image.zip image.bin; zip folder.zip folder/image.bin");
    for (const char* file : {"./image.bin", "./image.zip", "./folder.zip"}) {
        RunScript script = {.system = &system, .frames = 1};
        for (int type = 0; type < DEVICE_TYPE_COUNT; ++type)
            script.arguments.insert(script.arguments.end(), {std::string("-") + device_typename(type), file});
        events.clear();
        EXPECT_EQ(run_program(script).exit_code, 0);
        EXPECT_THAT(events, ElementsAre("cart:X", "init", "flop:X", "hard:X", "cyln:X", "cass:X", "pcrd:X", "ptap:X",
                                        "prin:X", "serl:X", "parl:X", "dump:X", "quik:X"));
    }
}

TEST(Devices, StartUpExplainsWhatIsWrong) {
    MediaBench bench(computer);
    write_file("good", "good");
    write_file("bad", "bad");
    std::filesystem::create_symlink("loop", "loop"); // a link that names itself
    const struct {
        std::vector<ImageFileOption> images;
        u32 ram;
        const char* message;
    } cases[] = {
        {{{"./good", DEVICE_CASSETTE}}, 0, " ERROR: Device [cassette] is not supported by this system\n"},
        {{3, {"./good", DEVICE_FLOPPY}}, 0, " Too many images for device floppydisk (-flop): this system takes 2\n"},
        {{2, {"./good", DEVICE_CARTRIDGE}}, 0, " Too many images for device cartridge (-cart): this system takes 1\n"},
        {{{"./none", DEVICE_FLOPPY}}, 0, "./none: no such file\nDriver reports load for floppydisk device failed\n"},
        {{{"none", DEVICE_FLOPPY}}, 0, "none: no such file (looked for as bench/none, bench.zip)\n"},
        {{{"./loop", DEVICE_FLOPPY}}, 0, "./loop: its symbolic links lead round in a loop\n"},
        {{{"./" + std::string(300, 'a'), DEVICE_FLOPPY}}, 0, "a: its name is longer than the file system allows\n"},
        {{{"./" + std::string(131'000, 'a'), DEVICE_FLOPPY}}, 0, "a: its name is longer than the file system allows\n"},
        {{{"./bad", DEVICE_CARTRIDGE}}, 0, "./bad: not a valid cartridge image"},
        {{}, 3000, "3000 is not a valid RAM option for driver 'bench' (valid choices are 16k or 1m)\n"},
    };
    for (const auto& [images, ram, message] : cases) {
        bench.images = images;
        options.ram = ram;
        EXPECT_FALSE(bench.restart()) << message;
        EXPECT_THAT(bench.messages(), HasSubstr(message));
    }

    options.ram = 0;
    // A sixth image, on a device of five slots, is told by its type's number as well.
    bench.images = std::vector<ImageFileOption>(6, {"./good", DEVICE_FLOPPY});
    bench.machine.driver.device_config_constructor = [](DeviceConfigBlock& config) {
        computer(config);
        config.find(DEVICE_FLOPPY)->count = 5;
    };
    EXPECT_FALSE(bench.restart());
    EXPECT_EQ(bench.messages(), " Too many devices of type 1\n"
                                " Too many images for device floppydisk (-flop): this system takes 5\n");

    bench.images = {{"./good", DEVICE_FLOPPY}};
    bench.machine.driver.device_config_constructor = [](DeviceConfigBlock& config) {
        computer(config);
        config.find(DEVICE_FLOPPY)->flags |= DEVICE_MUST_BE_LOADED;
    };
    EXPECT_FALSE(bench.restart());
    EXPECT_EQ(bench.messages(), "Driver requires that device floppydisk must have an image to load\n");
    // An empty name is no image for a device that must have one in every slot.
    bench.images = {{"", DEVICE_FLOPPY}, {"./good", DEVICE_FLOPPY}};
    EXPECT_FALSE(bench.restart());
    EXPECT_EQ(bench.messages(), "Driver reports load for floppydisk device failed\n"
                                "Ensure image is valid and exists and (if needed) can be created\n");
}

/// A member's name, which the archive gives, comes to the terminal with its control characters escaped.
TEST(Devices, NamesFromArchivesAreShownWithoutTheirControlCharacters) {
    MediaBench bench(computer);
    write_file("in/\x1b[2J\x1b]0;t\a\r\nfake: fine.nes", "bad");
    shell("cd in && zip -q ../hostile.zip *");
    bench.images = {{"./hostile.zip", DEVICE_CARTRIDGE}};
    EXPECT_FALSE(bench.restart());
    EXPECT_THAT(bench.messages(),
                HasSubstr("./hostile.zip/\\x1b[2J\\x1b]0;t\\x07\\x0d\\x0afake: fine.nes: not a valid cartridge image"));
    EXPECT_EQ(bench.messages().find_first_of("\x1b\a\r"), std::string::npos);
}

TEST(Devices, NamesAndSlots) {
    MediaBench bench(computer);
    EXPECT_EQ(device_typeid("FLOP"), DEVICE_FLOPPY);
    EXPECT_EQ(device_typeid("disk"), std::nullopt);
    EXPECT_EQ(device_typename_id(floppy_slot(1)), "Floppy Disk #2");
    EXPECT_EQ(device_typename_id(cartridge_slot()), "Cartridge");
    EXPECT_EQ(device_file_extension(DEVICE_CARTRIDGE, 1), "rom");
    EXPECT_EQ(device_file_extension(DEVICE_CARTRIDGE, 2), "");
    EXPECT_EQ(&image_from_absolute_index(6), &floppy_slot(1));
    for (const int index : {-1, 2, 5, 1000}) {
        EXPECT_FALSE(bench.mount(floppy_slot(index), "a.dsk", as_bytes("A")));
        EXPECT_EQ(image_devtype(floppy_slot(index)), DEVICE_FLOPPY);
    }
    EXPECT_THAT(events, ElementsAre());
}

// The computer's devices have no routines of their own for these, so each answers its stated default.
TEST(Devices, OperationsADeviceLacksAnswerTheirDefaults) {
    MediaBench bench(computer);
    EXPECT_EQ(device_open(floppy_slot(), IMAGE_READ, 7), 1);
    EXPECT_EQ(device_seek(floppy_slot(), 10, SeekFrom::START), 0);
    EXPECT_EQ(device_tell(floppy_slot()), 0);
    EXPECT_EQ(device_status(floppy_slot(), 3), 0);
    EXPECT_EQ(device_input(floppy_slot()), 0);
}

TEST(Devices, OnlyAFileThatWasNotThereIsCreated) {
    MediaBench bench(computer);
    static ImageOpenMode mode;
    ImageSlot& slot = floppy_slot();
    image_set_open_mode_callback(slot, [](const ImageSlot&) { return mode; });
    const std::string broken_zip = std::string("PK\3\4") + std::string(40, '\1');

    for (const ImageOpenMode each : {IMAGE_RW_CREATE, IMAGE_RW_OR_READ_OR_CREATE, IMAGE_READ_OR_WRITE}) {
        mode = each;
        ASSERT_TRUE(image_load(slot, strprintf("./new%d", mode)));
        EXPECT_TRUE(image_has_been_created(slot));
        ASSERT_TRUE(bench.mount(slot, "old", as_bytes("old")));
        EXPECT_FALSE(image_has_been_created(slot));
        EXPECT_FALSE(bench.mount(slot, "broken.zip", as_bytes(broken_zip)));
        EXPECT_FALSE(image_exists(slot));
        EXPECT_EQ(read_text_file("broken.zip"), broken_zip);
    }
    for (const ImageOpenMode each : {IMAGE_READ, IMAGE_RW, IMAGE_RW_OR_READ, IMAGE_READ_OR_WRITE}) {
        mode = each;
        EXPECT_FALSE(image_create(slot, "./never"));
    }
    EXPECT_FALSE(file_exists("never"));
}

TEST(Devices, ChangingACartridgeResetsARunningMachine) {
    MediaBench bench(computer);
    write_file("good", "good");
    write_file("bad", "bad");
    static std::vector<double> reset_times;
    reset_times.clear();
    bench.machine.description.machine_init = [] { reset_times.push_back(timer_get_time()); };
    const auto at = [](double time, TimerCallback action) { timer_adjust(timer_alloc(action, TimerLife::run), time); };
    at(0, [](int) { image_load(cartridge_slot(), "./good"); });
    at(1, [](int) { image_load(cartridge_slot(), "./bad"); });
    at(2, [](int) { image_load(floppy_slot(), "./good"); });
    at(3, [](int) { image_load(cartridge_slot(), "./good"); });
    at(4, [](int) { machine_quit(); });
    cpu_run();
    EXPECT_THAT(reset_times, ElementsAre(0, testing::DoubleNear(3, 0.02)));
}

TEST(Devices, QuickloadFiresOnceAfterItsDelay) {
    MediaBench bench(computer);
    ImageSlot& slot = image_from_devtype_and_index(DEVICE_QUICKLOAD, 0);
    EXPECT_FALSE(bench.mount(slot, "empty.prg", {}));
    ASSERT_TRUE(bench.mount(slot, "cancelled.prg", as_bytes("C")));
    bench.machine.run_for(0.3);
    ASSERT_TRUE(bench.mount(slot, "a.prg", as_bytes("A")));
    bench.machine.reset();
    bench.machine.run_for(0.49);
    EXPECT_THAT(events, ElementsAre());
    bench.machine.run_for(0.02);
    EXPECT_THAT(events, ElementsAre("quik:A"));
    EXPECT_FALSE(image_exists(slot));

    ASSERT_TRUE(bench.mount(slot, "b.prg", as_bytes("bad")));
    bench.machine.run_for(1);
    EXPECT_THAT(bench.messages(), HasSubstr("b.prg: not a valid quickload image"));
}

TEST(Images, TheDatabaseOfAParentNamesACartridge) {
    MediaBench bench(computer);
    const SystemDriver parent = {.name = "parent"};
    bench.machine.driver.parent = &parent;
    write_file("bench.crc", "[bench]\n00000001=Other\n");
    write_file("parent.crc", "\n[x]\nCBF43926=Wrong\n[PARENT] ; games\r\n\r\n#\n=Wrong\n"
                             "CBF43926 = Digits || Maker |1983|OK| 1 2\n");

    ImageSlot& slot = cartridge_slot();
    ASSERT_TRUE(bench.mount(slot, "digits.bin", as_bytes("123456789")));
    kalp_fseek(*image_fp(slot), 4);
    EXPECT_EQ(image_crc(slot), 0xCBF43926); // the check value of CRC-32
    EXPECT_EQ(kalp_ftell(*image_fp(slot)), 4);
    EXPECT_EQ(image_longname(slot), "Digits");
    EXPECT_EQ(image_manufacturer(slot), "Maker");
    EXPECT_EQ(image_extrainfo(slot), " 1 2");

    ASSERT_TRUE(bench.mount(floppy_slot(), "digits.dsk", as_bytes("123456789")));
    EXPECT_EQ(image_crc(floppy_slot()), 0);
}

TEST(Images, TheCrcIsOfTheBytesTheDeviceWasGivenWhateverTheFileHoldsSince) {
    MediaBench bench(computer);
    ImageSlot& slot = cartridge_slot();
    // Longer than what the host's reads keep of a file, and changed in place after the load.
    const std::string loaded(20'000, 'a');
    ASSERT_TRUE(bench.mount(slot, "long.bin", as_bytes(loaded)));
    write_file("long.bin", std::string(loaded.size(), 'b'));
    EXPECT_EQ(image_crc(slot), crc32(0, as_bytes(loaded).data(), loaded.size()));
}

/// Reads the first bytes of its file and no more, as a device that works on the open file may.
bool read_first_bytes(ImageSlot&, FileHandle& file) {
    std::array<u8, 4> start{};
    return kalp_fread_at(file, 0, start);
}

/// The CRC of what follows a header of 16 bytes, as a partial CRC may be.
u32 crc_after_header(std::span<const u8> file) { return crc32(0, file.data() + 16, file.size() - 16); }

// The CRC of an archive's member whose device read only its start comes from the CRC of the whole, taken as the member
// was read through as it opened, where the rest of the member would be inflated again for it: the whole file's CRC,
// and a partial CRC of all that follows a header, of a device that is given its first kilobyte.
TEST(Images, TheCrcOfAnArchivedFileReadInPartComesFromItsArchive) {
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add({.type = DEVICE_CASSETTE, .extensions = "bin", .load_file = read_first_bytes});
        config.add(cartslot_specify({.extensions = "bin",
                                     .reach = 1_KiB,
                                     .load = [](ImageSlot&, std::span<const u8>) { return true; },
                                     .partialcrc = crc_after_header}));
    });
    const std::vector<u8> data = random_bytes(16_MiB, 9);
    write_file("big.bin", data);
    ASSERT_EQ(shell("zip -q -X -m big.zip big.bin").exit_code, 0);
    const std::pair<ImageSlot*, u32> cases[] = {
        {&cassette_slot(), crc32(0, data.data(), data.size())},
        {&cartridge_slot(), crc32(0, data.data() + 16, data.size() - 16)},
    };
    for (const auto& [slot, crc] : cases) {
        SCOPED_TRACE(slot == &cassette_slot() ? "the whole file's CRC" : "a partial CRC");
        ASSERT_TRUE(image_load(*slot, "./big.zip/big.bin")) << bench.messages();
        const u64 before = bytes_read();
        EXPECT_EQ(image_crc(*slot), crc);
        EXPECT_LT(bytes_read() - before, 2_MiB) << "the member was inflated for its CRC";
    }
}

std::vector<std::string> starts_given;

bool note_start(ImageSlot& image, std::span<const u8> file) {
    starts_given.push_back(strprintf("%s of %u", std::string(as_text(file)).c_str(), image_length(image)));
    return true;
}

// A file longer than its device reads gives the loader that far and its own length, and is known by the CRC of all of
// it after its header, as a file that is read whole is: from a folder, and as an archive's member, of a device that
// reads less than the archive's first header.
TEST(Images, AFileLongerThanItsDeviceReadsIsKnownByTheCrcOfAllOfIt) {
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add(
            cartslot_specify({.extensions = "bin", .reach = 20, .load = note_start, .partialcrc = crc_after_header}));
    });
    const std::string header(16, 'H');
    write_file("bench.crc", "[bench]\nCBF43926=Digits|Maker|1983|OK| 1 2\n"); // the check value, of "123456789"
    write_file("short.bin", header + "1234");
    write_file("long.bin", header + "123456789");
    ASSERT_EQ(shell("zip -q -X long.zip long.bin").exit_code, 0);
    const struct {
        const char* name;
        std::string given;
        u32 crc;
        const char* extra;
    } cases[] = {
        {"./short.bin", header + "1234 of 20", static_cast<u32>(crc32(0, as_bytes("1234").data(), 4)), ""},
        {"./long.bin", header + "1234 of 25", 0xCBF43926, " 1 2"},
        {"./long.zip", header + "1234 of 25", 0xCBF43926, " 1 2"},
    };
    for (const auto& [name, given, crc, extra] : cases) {
        SCOPED_TRACE(name);
        starts_given.clear();
        ASSERT_TRUE(image_load(cartridge_slot(), name)) << bench.messages();
        EXPECT_THAT(starts_given, ElementsAre(given));
        EXPECT_EQ(image_crc(cartridge_slot()), crc);
        EXPECT_EQ(image_extrainfo(cartridge_slot()), extra);
    }
}

// A member whose bytes disagree with the CRC that its archive gives, beyond what its device reads, is told of as one
// that is read whole is, and known by the CRC of its own bytes, as the same bytes in a folder are: on a device that
// works on the open file, and on one that is given the file's start and takes a partial CRC.
TEST(Images, AnArchivedFileWhoseBytesDisagreeWithItsCrcIsKnownByItsOwn) {
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add({.type = DEVICE_CASSETTE, .extensions = "bin", .load_file = read_first_bytes});
        config.add(cartslot_specify({.extensions = "bin",
                                     .reach = 64,
                                     .load = [](ImageSlot&, std::span<const u8>) { return true; },
                                     .partialcrc = crc_after_header}));
    });
    const Bytes clean = random_bytes(200_KiB, 4);
    Bytes flipped = clean;
    flipped[0x110] ^= 0xFF;
    const auto whole_crc = [](const Bytes& bytes) { return static_cast<u32>(crc32(0, bytes.data(), bytes.size())); };
    write_file("bench.crc",
               strprintf("[bench]\n%08x=CleanLong\n%08x=FlippedLong\n%08x=CleanLong\n%08x=FlippedLong\n",
                         whole_crc(clean), whole_crc(flipped), crc_after_header(clean), crc_after_header(flipped)));
    write_file("long.bin", flipped);
    ASSERT_EQ(shell("zip -q -X long.zip long.bin").exit_code, 0);
    declare_member_crc("long.zip", whole_crc(clean));
    for (ImageSlot* slot : {&cassette_slot(), &cartridge_slot()}) {
        for (const std::string name : {"./long.bin", "./long.zip"}) {
            SCOPED_TRACE(name + (slot == &cassette_slot() ? " on the open file" : " from its start"));
            testing::internal::CaptureStdout();
            const bool loaded = image_load(*slot, name);
            const std::string longname = image_longname(*slot);
            const std::string told = testing::internal::GetCapturedStdout();
            ASSERT_TRUE(loaded) << bench.messages();
            EXPECT_EQ(longname, "FlippedLong");
            EXPECT_EQ(told, name == "./long.bin"
                                ? ""
                                : "Error in zipfile ./long.zip\nThe zipfile seems to be corrupt, please "
                                  "check it\n");
            image_unload(*slot);
        }
    }
}

/// Reads its file to its end, past the start that it was given, as a loader that reaches further than it says may.
bool read_past_reach(ImageSlot& image, std::span<const u8>) {
    return kalp_fread_all(*image_fp(image)).size() == image_length(image);
}

// The CRC is of the bytes that the device was given, also where a later read inflated the rest of the member into the
// memory that held them, which moves them. The memory that they leave is given back to the system at once, so that
// a read of it fails as it would under the address sanitizer, where it would otherwise still hold them.
TEST(Images, TheCrcOfAnArchivedFileIsOfItsBytesAfterItIsReadFurther) {
#ifndef HOXEL_ADDRESS_SANITIZER
    mallopt(M_MMAP_THRESHOLD, 128_KiB);
#endif
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add(cartslot_specify({.extensions = "bin", .reach = 300_KiB, .load = read_past_reach}));
    });
    const Bytes data = random_bytes(8_MiB, 7);
    write_file("big.bin", data);
    ASSERT_EQ(shell("zip -q -X -m big.zip big.bin").exit_code, 0);
    ASSERT_TRUE(image_load(cartridge_slot(), "./big.zip")) << bench.messages();
    EXPECT_EQ(image_crc(cartridge_slot()), crc32(0, data.data(), data.size()));
}

// A file of a folder that ends before the length that it had as it was mounted, as one cut short meanwhile does, is
// not known by the CRC of what could be read of it, which is not the file's: the user is told, and no database is
// asked, on a device that works on the open file and on one that is given the file's start.
TEST(Images, AFolderFileCutShortWhileItsCrcIsReadIsToldAndTakesNoCrc) {
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add({.type = DEVICE_CASSETTE, .extensions = "bin", .load_file = read_first_bytes});
        config.add(cartslot_specify(
            {.extensions = "bin", .reach = 1_KiB, .load = [](ImageSlot&, std::span<const u8>) { return true; }}));
    });
    const Bytes data = random_bytes(4_MiB, 6);
    constexpr std::size_t KEPT = 1_MiB;
    write_file("bench.crc", strprintf("[bench]\n%08x=TheStart\n", static_cast<u32>(crc32(0, data.data(), KEPT))));
    for (ImageSlot* slot : {&cassette_slot(), &cartridge_slot()}) {
        SCOPED_TRACE(slot == &cassette_slot() ? "on the open file" : "from its start");
        write_file("long.bin", data);
        ASSERT_TRUE(image_load(*slot, "./long.bin")) << bench.messages();
        std::filesystem::resize_file("long.bin", KEPT);
        EXPECT_EQ(image_longname(*slot), "");
        EXPECT_EQ(image_crc(*slot), 0u);
        EXPECT_EQ(bench.messages(),
                  "./long.bin: the file ended after 1048576 of its 4194304 bytes as it was read for its CRC, which "
                  "is not taken\n");
        image_unload(*slot);
    }
}

int crcs_taken = 0;

u32 count_crc(std::span<const u8> file) {
    ++crcs_taken;
    return crc32(0, file.data(), file.size());
}

void console(DeviceConfigBlock& config) {
    crcs_taken = 0;
    config.add(cartslot_specify({.extensions = "bin", .load = note_load, .partialcrc = count_crc}));
}

TEST(Images, TheCrcIsTakenOnceAndOnlyWhenItIsAskedForOrADatabaseIsFound) {
    MediaBench bench(console);
    ImageSlot& slot = cartridge_slot();
    ASSERT_TRUE(bench.mount(slot, "digits.bin", as_bytes("123456789")));
    EXPECT_EQ(image_extrainfo(slot), "");
    EXPECT_EQ(crcs_taken, 0);
    EXPECT_EQ(image_crc(slot), 0xCBF43926);
    EXPECT_EQ(image_crc(slot), 0xCBF43926);
    EXPECT_EQ(crcs_taken, 1);

    write_file("bench.crc", "[bench]\nCBF43926=Digits|Maker|1983|OK| 1 2\n");
    ASSERT_TRUE(bench.mount(slot, "digits.bin", as_bytes("123456789")));
    EXPECT_EQ(image_extrainfo(slot), " 1 2");
    EXPECT_EQ(image_crc(slot), 0xCBF43926);
    EXPECT_EQ(crcs_taken, 2);
}

TEST(Images, DatabaseValuesSurviveWritingAndReading) {
    const ScratchFolder folder;
    std::vector<u32> bytes(40);
    for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = i * 6;
    const std::string text = " [a\\b]\n12 \xE9";
    {
        auto file = crcfile_create("db", "db", FT_CRC);
        ASSERT_TRUE(file);
        crcfile_save_numbers(*file, "one", 0, "long", bytes, 1);
        crcfile_save_numbers(*file, "two", 3, "short", std::vector<u32>{0x1F, 0x20}, 2);
        crcfile_save_string(*file, "two", 3, "text", text);
        EXPECT_TRUE(crcfile_close(std::move(*file)));
    }
    EXPECT_THAT(read_text_file("db.crc"),
                HasSubstr("long.0020=C0 C6 CC D2 D8 DE E4 EA \n\n[two.3]\nshort=001F 0020\n"));
    auto file = crcfile_open("db", "db", FT_CRC);
    EXPECT_EQ(crcfile_load_string(*file, "two", 3, "TEXT"), text);
    EXPECT_EQ(crcfile_load_numbers(*file, "one", 0, "long"), bytes);
    EXPECT_EQ(crcfile_load_string(*file, "one", 0, "text"), "");
}

TEST(Images, DatabaseLinesAreReadAsTheFormatSays) {
    const ScratchFolder folder;
    write_file("db.crc", std::string("[other]\n00000001=wrong\n"
                                     "[db]  ; the system's own\n"
                                     "=stray\r\n"
                                     "0000ABCD  =  Name|Maker|1984\r\n"
                                     "# comment\n\n"
                                     "bytes=1F 20 7E\n"
                                     "words=001F 0020\n"
                                     "text=1F 20 7G\n"
                                     "escaped=a\\101\\\\b\\]\n"
                                     "ver.beta=dotted\n"
                                     "long.0000=01 02\n"
                                     "long.0002=03\n"
                                     "   \n"
                                     "after=unread\n"));
    auto file = crcfile_open("db", "db", FT_CRC);
    ASSERT_TRUE(file);
    const auto text = [&](std::string_view key) { return crcfile_load_string(*file, "db", 0, key); };
    const auto numbers = [&](std::string_view key) { return crcfile_load_numbers(*file, "db", 0, key); };
    EXPECT_EQ(text("0000abcd"), "Name|Maker|1984");
    EXPECT_EQ(text("12345678"), "") << "the stray line's empty key matches nothing";
    EXPECT_EQ(text("00000001"), "");
    EXPECT_THAT(numbers("bytes"), ElementsAre(0x1F, 0x20, 0x7E));
    EXPECT_THAT(numbers("words"), ElementsAre(0x1F, 0x20));
    EXPECT_THAT(numbers("text"), ElementsAre());
    EXPECT_EQ(text("text"), "1F 20 7G");
    EXPECT_EQ(text("escaped"), "aA\\b]");
    EXPECT_EQ(text("ver.beta"), "dotted") << "a dot without an index ends no array";
    EXPECT_THAT(numbers("long"), ElementsAre(1, 2, 3));
    EXPECT_EQ(text("after"), "") << "a line of spaces ends the section";

    write_file("db.crc", "[db]\nkept=1\nlast=2");
    file = crcfile_open("db", "db", FT_CRC);
    EXPECT_EQ(crcfile_load_string(*file, "db", 0, "kept"), "1");
    EXPECT_EQ(crcfile_load_string(*file, "db", 0, "last"), "") << "a line without its end is not read";
}

TEST(Images, BatteryMemorySurvivesIntoTheNextRun) {
    MediaBench bench(computer);
    write_file("game.bin", "G");
    bench.images = {{"./game.bin", DEVICE_CARTRIDGE}};
    ASSERT_TRUE(bench.restart());
    Bytes memory(3, 9);
    EXPECT_FALSE(image_battery_load(cartridge_slot(), memory));
    EXPECT_THAT(memory, Each(0));
    EXPECT_TRUE(image_battery_save(cartridge_slot(), Bytes{1, 2}));
    EXPECT_FALSE(image_battery_save(cartridge_slot(), {}));
    EXPECT_TRUE(file_exists("bench/game.nv"));

    ASSERT_TRUE(bench.restart());
    memory.assign(3, 9);
    EXPECT_TRUE(image_battery_load(cartridge_slot(), memory));
    EXPECT_THAT(memory, ElementsAre(1, 2, 0));
}

// A battery file in an archive is inflated no further than the memory that it fills: a longer one is told of by its
// length and gives the memory its first bytes, as one in a folder does, where it would be inflated whole, or told of as
// too long and not read. One whose stored bytes could not give the length that its archive says is told of as such.
TEST(Images, ABatteryFileInAnArchiveIsHeldToItsMemory) {
    MediaBench bench(computer);
    write_file("game.bin", "G");
    Bytes battery(64);
    std::ranges::copy(Bytes{1, 2, 3, 4}, battery.begin());
    write_file("game.nv", battery);
    ASSERT_EQ(shell("zip -q -X bench.zip game.nv").exit_code, 0);
    std::filesystem::remove("game.nv");
    bench.images = {{"./game.bin", DEVICE_CARTRIDGE}};
    ASSERT_TRUE(bench.restart());
    {
        Bytes memory(3, 9);
        EXPECT_TRUE(image_battery_load(cartridge_slot(), memory));
        EXPECT_THAT(memory, ElementsAre(1, 2, 3));
        EXPECT_THAT(bench.messages(), HasSubstr("its battery file holds 64 bytes, where the memory it fills has 3; the "
                                                "archive that holds it is not written over"));
    }
    // A member whose stored bytes could not give the length that its archive says, and one whose stored bytes could
    // give it but are found to end before it only as the memory is read, are both told of as short and not read.
    for (const auto& [length, memory_size] : {std::pair{0x3FFF'FFFFu, 3u}, {66u, 66u}}) {
        declare_member_size("bench.zip", length);
        unzip_cache_clear();
        Bytes memory(memory_size, 9);
        EXPECT_FALSE(image_battery_load(cartridge_slot(), memory)) << length;
        EXPECT_THAT(memory, Each(0)) << length;
        EXPECT_THAT(bench.messages(), HasSubstr(strprintf("its battery file is not read: the archive's member is "
                                                          "shorter than the archive says (%u bytes)",
                                                          length)));
    }
    declare_member_size("bench.zip", 64);
    unzip_cache_clear();
    Bytes memory(64, 9);
    EXPECT_TRUE(image_battery_load(cartridge_slot(), memory));
    EXPECT_EQ(memory, battery);
    EXPECT_EQ(bench.messages(), "");
    // A shorter one fills what it holds. Its archive is never written over, so no copy of it is wanted, and none is
    // counted as a write that failed.
    const int failed_writes = kalp_failed_writes();
    Bytes longer_memory(66, 9);
    EXPECT_TRUE(image_battery_load(cartridge_slot(), longer_memory));
    battery.resize(66);
    EXPECT_EQ(longer_memory, battery);
    EXPECT_THAT(bench.messages(), HasSubstr("its battery file holds 64 bytes, where the memory it fills has 66; the "
                                            "archive that holds it is not written over"));
    EXPECT_EQ(kalp_failed_writes(), failed_writes);
}

TEST(Ram, SizesAsText) {
    const std::pair<const char*, u32> cases[] = {{"64k", 65536}, {"64Kb", 65536}, {"65536", 65536}, {"1M", 1 << 20},
                                                 {"64 k", 0},    {"16 ", 0},      {" 64k", 65536},  {"+64k", 65536},
                                                 {"+ 64k", 0},   {"k", 0},        {"", 0},          {"4097m", 0}};
    for (const auto& [text, size] : cases) EXPECT_EQ(ram_parse_string(text), size) << text;
}

TEST(Ram, IsPartOfSavedStates) {
    MediaBench bench(computer);
    ASSERT_EQ(dorv_ram.size(), 16_KiB);
    dorv_ram[100] = 7;
    const Bytes state = state_save_capture();
    machine_hard_reset();
    EXPECT_EQ(dorv_ram[100], 0xCD);
    ASSERT_TRUE(state_save_restore(state));
    EXPECT_EQ(dorv_ram[100], 7);
}

TEST(Cartridges, GenericLoaderRules) {
    MediaBench bench(computer);
    const Bytes untouched(7, 9);
    const struct {
        Bytes file;
        u32 flags;
        Bytes region;
        u32 max_size = 6;
    } cases[] = {
        {{1, 2, 3}, 0, {9, 1, 2, 3, 0, 0, 0}},
        {{1, 2, 3, 4}, CARTRIDGE_MIRROR | CARTRIDGE_16BIT, {9, 2, 1, 4, 3, 2, 1}},
        {{1, 2, 3, 4}, CARTRIDGE_32BIT, {9, 4, 3, 2, 1, 0, 0}},
        {{1, 2}, CARTRIDGE_16BIT | CARTRIDGE_LITTLE_ENDIAN, {9, 1, 2, 0, 0, 0, 0}},
        {{1, 2, 3}, CARTRIDGE_POWER_OF_TWO, untouched},
        {{1, 2, 3}, CARTRIDGE_16BIT, untouched},
        {{1, 2, 3}, 0, untouched, 2},
        {{1, 2, 3}, 0, untouched, 7},
        {{}, CARTRIDGE_MIRROR, untouched},
    };
    for (const auto& [file, flags, expected, max_size] : cases) {
        const std::span<u8> region = new_memory_region(REGION_USER1, 7);
        std::ranges::fill(region, 9);
        const bool loaded = cartslot_load_generic(cartridge_slot(), file, {REGION_USER1, 1, 0, max_size, flags});
        EXPECT_EQ(loaded, expected != untouched);
        EXPECT_EQ(bench.messages().empty(), loaded);
        EXPECT_EQ(Bytes(region.begin(), region.end()), expected);
    }
}

/// The bytes allocated and not yet freed.
std::size_t heap_in_use() {
#ifdef HOXEL_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

constexpr ReadRange8 banked_reads[] = {{0x0000, 0x7FFF, HANDLER_RAM}, {0x8000, 0xFFFF, HANDLER_BANK1}};
constexpr WriteRange8 banked_writes[] = {{0x0000, 0x7FFF, HANDLER_RAM}, {0x8000, 0xFFFF, HANDLER_ROM}};

/// Shows the cartridge through bank 1, from memory that it asks of its slot, as consoles do. One that begins "bad" is
/// refused after the bank has been set.
bool show_through_bank(ImageSlot& image, std::span<const u8> file) {
    const std::span<u8> rom = image_malloc(image, file.size());
    copy_bytes(rom, file);
    cpu_setbank(1, rom);
    return !as_text(file).starts_with("bad");
}

void banked_console(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "bin", .load = show_through_bank}));
}

TEST(Cartridges, AnImagesMemoryGoesWithIt) {
    MediaBench bench(banked_console, [](MachineDescription& machine) {
        machine_add_cpu(
            machine,
            {.cpu_type = CPU_Z80, .clock_hz = 1'000'000, .read_map = banked_reads, .write_map = banked_writes});
        new_memory_region(REGION_CPU1, 64_KiB);
    });
    const Bytes cartridge(1_MiB, 0x5A);
    ASSERT_TRUE(bench.mount(cartridge_slot(), "game.bin", cartridge));
    ASSERT_EQ(bench.machine.peek(0x8000), 0x5A);

    // Each load holds the file twice: as it was read, and as the device copied it.
    const std::size_t before = heap_in_use();
    for (int swap = 0; swap < 32; ++swap) ASSERT_TRUE(image_load(cartridge_slot(), "./game.bin"));
    EXPECT_LT(heap_in_use(), before + 8_MiB) << "the cartridges taken out are still held";
    EXPECT_EQ(bench.machine.peek(0xFFFF), 0x5A);

    image_unload(cartridge_slot());
    EXPECT_NE(bench.machine.peek(0x8000), 0x5A) << "the bank shows the cartridge that was taken out";
    EXPECT_FALSE(bench.mount(cartridge_slot(), "bad.bin", as_bytes("bad cartridge")));
    EXPECT_NE(bench.machine.peek(0x8000), 'b') << "the bank shows a cartridge that was refused";
}

/// The heap in use as the last cartridge was given to the loader below, and the cartridge's length.
std::size_t heap_at_load = 0, length_at_load = 0;

bool measure_heap(ImageSlot&, std::span<const u8> file) {
    heap_at_load = heap_in_use();
    length_at_load = file.size();
    return true;
}

void measuring_console(DeviceConfigBlock& config) {
    config.add(cartslot_specify({.extensions = "bin", .load = measure_heap}));
}

// An archive's member is inflated once, and its device is given the bytes that it was inflated to, not a copy of them:
// named by its archive, which stands for its first member, or through the archive.
TEST(Cartridges, AnArchivedFileIsHeldOnce) {
    constexpr std::size_t LENGTH = 64_MiB;
    for (const char* name : {"./big.zip", "./big.zip/big.bin"}) {
        SCOPED_TRACE(name);
        MediaBench bench(measuring_console);
        write_file("big.bin", Bytes(LENGTH, 0x5A));
        ASSERT_EQ(shell("zip -q -X big.zip big.bin").exit_code, 0);
        std::filesystem::remove("big.bin");
        const std::size_t before = heap_in_use();
        ASSERT_TRUE(image_load(cartridge_slot(), name)) << bench.messages();
        EXPECT_EQ(length_at_load, LENGTH);
        EXPECT_LT(heap_at_load - before, LENGTH + 4_MiB) << "the member is held twice";
    }
}

// A member whose stored bytes end before the length that its archive gives it is told of as such, by its name, where
// the archive would be a file that could not be opened: one that is a byte short, and one that claims a gigabyte. One
// whose bytes go on beyond that length is damaged, and is not said to be short.
TEST(Cartridges, AnArchivedFileThatIsCutShortIsToldOfAsSuch) {
    MediaBench bench(computer);
    write_file("game.bin", std::string(1000, 'x'));
    ASSERT_EQ(shell("zip -q -X game.zip game.bin").exit_code, 0);
    const struct {
        u32 declared;
        bool short_told;
    } cases[] = {{1001, true}, {0x3FFF'FFFF, true}, {999, false}};
    for (const auto& [declared, short_told] : cases) {
        declare_member_size("game.zip", declared);
        for (const char* name : {"./game.zip", "./game.zip/game.bin"}) {
            SCOPED_TRACE(strprintf("%s of %u bytes", name, declared));
            EXPECT_FALSE(image_load(cartridge_slot(), name));
            const std::string told = bench.messages();
            const std::string cut_short = strprintf(
                "./game.zip/game.bin: the archive's member is shorter than the archive says (%u bytes)", declared);
            if (short_told)
                EXPECT_THAT(told, HasSubstr(cut_short));
            else
                EXPECT_THAT(told, testing::Not(HasSubstr("shorter")));
            EXPECT_FALSE(image_exists(cartridge_slot()));
        }
    }
}

// A member whose data goes on past the length that its archive gives is damaged, not short, also where the stream's
// last stored bytes were taken in before its output filled that length, as they are for some of the lengths below,
// and what is left of the stream is held back within the inflater.
TEST(Cartridges, AnArchivedFileLongerThanItsArchiveSaysIsNotToldOfAsShort) {
    MediaBench bench(computer);
    std::string runs;
    for (int run = 0; run < 300; ++run) runs.append(run % 37 + 1, static_cast<char>(run % 5));
    write_file("game.bin", runs);
    ASSERT_EQ(shell("zip -q -X game.zip game.bin").exit_code, 0);
    for (u32 declared = runs.size() - 64; declared < runs.size(); ++declared) {
        SCOPED_TRACE(strprintf("declared as %u of its %zu bytes", declared, runs.size()));
        declare_member_size("game.zip", declared);
        EXPECT_FALSE(image_load(cartridge_slot(), "./game.zip/game.bin"));
        EXPECT_THAT(bench.messages(), testing::Not(HasSubstr("shorter")));
    }
}

/// What the loader below was given and found in the memory that it asked for, before it wrote over all of it.
struct Given {
    Bytes file, memory, filled;
};
std::vector<Given> given;

bool scribble_over_memory(ImageSlot& image, std::span<const u8> file) {
    const std::span<u8> memory = image_malloc(image, 2 * file.size() + 5), filled = image_malloc(image, 7, 0xA5);
    given.push_back(
        {Bytes(file.begin(), file.end()), Bytes(memory.begin(), memory.end()), Bytes(filled.begin(), filled.end())});
    std::ranges::fill(memory, 0xEE);
    std::ranges::fill(filled, 0xEE);
    return !as_text(file).starts_with("bad");
}

TEST(Cartridges, AnImageFindsNothingOfTheImagesBeforeInItsMemory) {
    MediaBench bench([](DeviceConfigBlock& config) {
        config.add(cartslot_specify({.extensions = "bin", .load = scribble_over_memory}));
    });
    given.clear();
    // Larger and smaller than the one before, the same size, refused, and empty.
    const std::vector<Bytes> files = {Bytes(40_KiB, 0x5A),
                                      Bytes(1_KiB, 0x11),
                                      Bytes(1_KiB, 0x22),
                                      Bytes(39_KiB, 0x33),
                                      Bytes{'b', 'a', 'd'},
                                      Bytes(3, 0x44),
                                      Bytes{}};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string name = strprintf("game%zu.bin", i);
        EXPECT_EQ(bench.mount(cartridge_slot(), name, files[i]), i != 4) << name;
        ASSERT_EQ(given.size(), i + 1);
        EXPECT_EQ(given[i].file, files[i]) << name;
        EXPECT_EQ(given[i].memory, Bytes(2 * files[i].size() + 5, 0)) << name;
        EXPECT_EQ(given[i].filled, Bytes(7, 0xA5)) << name;
    }
}

TEST(HardDisks, TheControllerAlwaysSeesTheDiskInTheSlot) {
    static ChdFile* attached;
    static constexpr IdeConnection IDE = {0, [](int, ChdFile* disk) { attached = disk; }, [](int) {}};
    MediaBench bench([](DeviceConfigBlock& config) {
        DeviceDescriptor& device = config.add(dorv_hd_specify(1));
        device.load_file = [](ImageSlot& image, FileHandle&) { return ide_hd_load(image, IDE); };
        device.unload = [](ImageSlot& image) { ide_hd_unload(image, IDE); };
    });
    chd_set_interface({[](std::string_view name, FileMode mode) { return kalp_fopen("", name, FT_SOFTWARE, mode); }});
    ASSERT_EQ(chd_create("./disk.hd", 8192, 4096, ChdCompression::ZLIB), ChdError::NONE);
    ImageSlot& slot = harddisk_slot();
    EXPECT_FALSE(image_load(slot, "./disk.hd"));
    EXPECT_THAT(bench.messages(), HasSubstr("geometry"));
    chd_set_metadata(*chd_open("./disk.hd", true), CHD_TAG_GEOMETRY, 0, as_bytes("CYLS:2,HEADS:2,SECS:4,BPS:512"));

    const Bytes sector = random_bytes(512, 1);
    ASSERT_TRUE(image_load(slot, "./disk.hd"));
    EXPECT_EQ(attached, dorv_hd_get_chd_file(slot));
    EXPECT_TRUE(dorv_hd_is_writable(slot));
    EXPECT_EQ(hard_disk_write(*dorv_hd_get_hard_disk_file(slot), 9, 1, sector), 1);
    image_unload(slot);
    EXPECT_EQ(attached, nullptr);

    ASSERT_EQ(shell("zip disk.zip disk.hd").exit_code, 0);
    ASSERT_TRUE(image_load(slot, "./disk.zip"));
    EXPECT_FALSE(dorv_hd_is_writable(slot));
    Bytes read(512);
    hard_disk_read(*dorv_hd_get_hard_disk_file(slot), 9, 1, read);
    EXPECT_EQ(read, sector);
}

// A hunk that cannot be read fails the guest's reads of its sectors, and the user is told why, once for the disk
// however often the guest tries; the other hunks read as they are.
TEST(HardDisks, AHunkThatCannotBeReadIsToldOnceWithWhy) {
    MediaBench bench([](DeviceConfigBlock& config) { config.add(dorv_hd_specify(1)); });
    const Bytes data = random_bytes(8192, 5); // two hunks of 4096 bytes that do not compress, so stored as they are
    write_disk_image("good.hd", data);
    const Bytes good = read_file("good.hd");
    constexpr std::size_t ENTRY = 120 + 16; // the second hunk's: offset, CRC, length, flags
    const auto with = [&](std::size_t at, u64 value, int width) {
        Bytes disk = good;
        for (int byte = 0; byte < width; ++byte) disk[at + byte] = u8(value >> 8 * (width - 1 - byte));
        return disk;
    };
    const struct {
        const char* what;
        Bytes disk;
        const char* why;
    } cases[] = {
        {"past the end", with(ENTRY, u64{1} << 40, 8), "its data lie beyond the end of the file"},
        {"into the header", with(ENTRY, 0, 8), "damaged"},
        {"at itself", with(ENTRY + 14, 4, 2), "refers to a hunk that does not come before it"},
        {"at a missing parent", with(ENTRY + 14, 5, 2), "its data lie in a parent disk, and there is none"},
        {"of an unknown type", with(ENTRY + 14, 0x0F, 2), "damaged"},
        {"lying about its length", with(ENTRY + 12, 0xFFFF0001, 4), "damaged"},
        {"holding garbage", with(ENTRY + 8, 0, 4), "damaged"},
    };
    for (const auto& [what, disk, why] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(bench.mount(harddisk_slot(), "disk.hd", disk));
        bench.messages();
        HardDiskFile& sectors = *dorv_hd_get_hard_disk_file(harddisk_slot());
        Bytes sector(512);
        for (const u32 number : {8, 9, 8}) EXPECT_EQ(hard_disk_read(sectors, number, 1, sector), 0u) << number;
        const std::string told = bench.messages();
        EXPECT_THAT(told, HasSubstr(std::string("disk.hd: hunk 1 of the disk could not be read, as ")));
        EXPECT_THAT(told, HasSubstr(why));
        EXPECT_EQ(told.find("hunk 1"), told.rfind("hunk 1")) << told;
        ASSERT_EQ(hard_disk_read(sectors, 7, 1, sector), 1u);
        EXPECT_TRUE(std::equal(sector.begin(), sector.end(), data.begin() + 7 * 512));
    }
}

// A compressed hard disk in an archive whose stored bytes end before the length that the archive gives is refused with
// that length before its device reads any of it, where it ends near the disk's end and near its header alike.
TEST(HardDisks, AZippedDiskThatIsCutShortIsRefusedWithItsLength) {
    MediaBench bench([](DeviceConfigBlock& config) { config.add(dorv_hd_specify(1)); });
    write_disk_image("disk.hd", random_bytes(256_KiB, 8));
    const std::size_t size = read_file("disk.hd").size();
    ASSERT_EQ(shell("zip -q -X disk.zip disk.hd").exit_code, 0);
    const Bytes archive = read_file("disk.zip");
    for (const double kept : {0.9, 0.1}) {
        SCOPED_TRACE(strprintf("%.0f %% of its stream", kept * 100));
        write_file("disk.zip", archive);
        cut_member_stream("disk.zip", kept);
        EXPECT_FALSE(image_load(harddisk_slot(), "./disk.zip"));
        EXPECT_EQ(
            bench.messages(),
            strprintf("./disk.zip/disk.hd: the archive's member is shorter than the archive says (%zu bytes)\n", size));
        EXPECT_EQ(dorv_hd_get_chd_file(harddisk_slot()), nullptr);
    }
}

TEST(Artwork, ACartridgeChoosesTheDescription) {
    MediaBench bench(computer);
    const auto description = [&] {
        const SystemDriver* driver = &bench.machine.driver;
        std::string name;
        const FilePtr file = dorv_artwork_callbacks.load(driver, name);
        return file ? driver->name + ("/" + name + ":" + std::string(as_text(kalp_fread_all(*file)))) : "";
    };
    write_file("bench/bench.art", "own");
    write_file("root/mine.art", "default");
    write_file("mine.art", "of no system");
    const SystemDriver unnamed;
    bench.machine.driver.parent = &unnamed;
    EXPECT_EQ(description(), "bench/bench.art:own");
    bench.mount(cartridge_slot(), "game.bin", as_bytes("G"));
    artwork_use_device_art(cartridge_slot(), "mine");
    EXPECT_EQ(description(), "root/mine.art:default");
    write_file("bench/game.art", "game");
    EXPECT_EQ(description(), "bench/game.art:game");

    write_file("bench/ctrlr.ini", "BUTTON1 (1,2)-(4,8)\nBUTTON2 (4,2)-(4,8)\n// BUTTON3 (1,2)-(4,8)\nX (1,2)-(4,8)\n");
    const auto spots = artwork_get_inputscreen_customizations(InputScreen::CONTROLLER).hot_spots;
    ASSERT_EQ(spots.size(), 1);
    EXPECT_EQ(spots[0].area, Rect::sized(1, 2, 3, 6));

    // They are read to the end, and a file far longer than any description is refused unread.
    std::filesystem::resize_file("bench/ctrlr.ini", 16_MiB + 1);
    const u64 before = bytes_read();
    EXPECT_THAT(artwork_get_inputscreen_customizations(InputScreen::CONTROLLER).hot_spots, testing::IsEmpty());
    EXPECT_LT(bytes_read() - before, 1_MiB);
}

} // namespace

// A folder or a pipe is said to be one once, whichever of the ways the device opens files were tried.
TEST(Devices, WhatIsNoFileIsSaidOnce) {
    MediaBench bench(computer);
    static ImageOpenMode mode;
    ImageSlot& slot = floppy_slot();
    image_set_open_mode_callback(slot, [](const ImageSlot&) { return mode; });
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (const ImageOpenMode each :
         {IMAGE_READ, IMAGE_RW, IMAGE_RW_CREATE, IMAGE_RW_OR_READ, IMAGE_RW_OR_READ_OR_CREATE, IMAGE_READ_OR_WRITE}) {
        mode = each;
        for (const auto& [name, kind] : {std::pair("./folder", "a directory"), std::pair("./pipe", "a named pipe")}) {
            SCOPED_TRACE(testing::Message() << name << " " << static_cast<int>(mode));
            testing::internal::CaptureStderr();
            EXPECT_FALSE(image_load(slot, name));
            const std::string errors = testing::internal::GetCapturedStderr();
            const std::string message = std::string(name) + " is " + kind + ", not a file";
            EXPECT_EQ(errors.find(message), errors.rfind(message)) << errors;
            EXPECT_NE(errors.find(message), errors.npos) << errors;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

// A disk that its device would write, but which is opened only for reading, says why when it is mounted; a disk that
// can be written, and a cartridge, which is never written, say nothing.
TEST(Devices, ADiskThatCannotBeWrittenSaysWhyOnce) {
    MediaBench bench(computer);
    write_file("disk.dsk", "D");
    ASSERT_EQ(shell("zip disk.zip disk.dsk").exit_code, 0);
    ASSERT_TRUE(image_load(floppy_slot(), "./disk.zip"));
    EXPECT_FALSE(image_is_writable(floppy_slot()));
    const std::string told = bench.messages();
    EXPECT_THAT(told, HasSubstr("disk.dsk: the guest may not write it, as it is inside an archive\n"));
    EXPECT_EQ(told.find("may not write"), told.rfind("may not write"));

    ASSERT_TRUE(image_load(floppy_slot(), "./disk.dsk"));
    ASSERT_TRUE(image_load(cartridge_slot(), "./disk.zip"));
    EXPECT_EQ(bench.messages(), "");
}
