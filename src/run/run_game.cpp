// The run of a system: the one place that knows in which order everything starts, and so in which it stops.
#include "run/run_game.h"

#include "base/log.h"
#include "chips/io/eeprom.h"
#include "core/autosave.h"
#include "core/coins.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/message.h"
#include "core/nvram.h"
#include "core/random.h"
#include "core/rom_load.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/tracking.h"
#include "files/file.h"
#include "host/host.h"
#include "host/options.h"
#include "input/codes.h"
#include "input/port_list.h"
#include "input/settings.h"
#include "media/device_artwork.h"
#include "media/startup.h"
#include "run/frame.h"
#include "sound/sound.h"
#include "ui/cheat/cheat.h"
#include "ui/draw.h"
#include "ui/notices.h"
#include "ui/strings.h"
#include "ui/user_interface.h"
#include "video/alpha.h"
#include "video/artwork.h"
#include "video/generic.h"
#include "video/screen.h"
#include "video/tilemap.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int default_vector_width = 640, default_vector_height = 480;

/// The machine's own battery file, which its handler fills.
struct Nvram {
    std::vector<u8> shown; ///< what the handler gave at the last look
    bool failure_told = false;
} nvram;

/// Undoes a step when its scope is left, whichever way.
struct Finally {
    void (*undo)();
    ~Finally() {
        if (undo) undo();
    }
};

/// Only the first failure of a run, which says the most, reaches the user.
bool report_failure(const char* message) {
    if (!std::exchange(bailing, true)) std::puts(message);
    return false;
}

bool log_failure(const char* step) {
    logerror("%s failed\n", step);
    return false;
}

int screen_depth(u32 video_flags) {
    if (!(video_flags & VIDEO_RGB_DIRECT)) return 16;
    if (options.color_depth == 15 || options.color_depth == 32) return options.color_depth;
    return video_flags & VIDEO_NEEDS_6BITS_PER_GUN ? 32 : 15;
}

/// Leaves nothing of an earlier run.
void set_up_machine(const SystemDriver& driver, const MachineDescription& description) {
    *Machine = {.driver = &driver,
                .description = &description,
                .screen_depth = screen_depth(description.video_flags),
                .sample_rate = options.sample_rate,
                .ui_orientation = options.ui_orientation};
    bailing = he_did_cheat = false;
    pending_message = {};
    coin_state = {};
    generic_nvram = {};
    autosave_reset();
    nvram = {};
    // The generator would be seeded once, when the program starts, and run on from run to run. A process runs one
    // system here, so that is the same for a user; seeding it at each run lets a run after another in one process,
    // as the tests make them, draw the same numbers as the first.
    kalp_srand(DEFAULT_RANDOM_SEED);
    install_run_hooks();

    alpha_active = description.video_flags & VIDEO_RGB_DIRECT;
    if (alpha_active) alpha_init();
    if (options.vector_width == 0) options.vector_width = default_vector_width;
    if (options.vector_height == 0) options.vector_height = default_vector_height;

    options.savegame ? cpu_loadsave_schedule(LOADSAVE_LOAD, options.savegame) : cpu_loadsave_reset();
}

/// After a ROM warning. Control-C gives up.
bool wait_for_key() {
    ControlCode key = CODE_NONE;
    while ((key == CODE_NONE || key == KEYCODE_LCONTROL) && !osd_quit_requested()) key = code_read_async();
    return !osd_quit_requested() && !(code_pressed(KEYCODE_LCONTROL) && code_pressed(KEYCODE_C));
}

/// The language strings, the input codes, the input ports and the memory tables are meant to be steps that may fail,
/// each with a line in the log ("uistring_init failed", "code_init failed", "could not allocate
/// Machine->input_ports", "memory_init failed"). Here they are held in containers that cannot come up short but by
/// ending the program, so they have no failure to report and those lines are never written. The compressed disks are
/// given their way to files where the ROM list names a disk, not here: only those disks are opened by name, and an
/// image device hands its own open file over.
bool init_machine(std::span<const ImageFileOption> images, bool& has_run_before) {
    const SystemDriver& driver = *Machine->driver;
    uistring_init(options.language_file);
    code_init();
    input_port_allocate(driver.input_port_list);
    if (!driver.rom_list.empty() && !rom_load(driver.rom_list, wait_for_key)) return log_failure("readroms");

    timer_init();
    cpu_init_refresh_timer();
    if (!cpu_init()) return false;
    if (!devices_init(driver, images) || !devices_initialload(driver, true)) return log_failure("devices_init");
    has_run_before = load_input_port_settings();

    memory_init();
    if (driver.init) driver.init();
    return devices_initialload(driver, false) || log_failure("devices_initialload");
}

/// The run is meant to skip this after an initialisation that failed, freeing only the input ports and codes. Here it
/// runs then too, so that the images mounted and the CPUs started before the failure are put away in order.
void shutdown_machine() {
    autosave_reset();
    devices_exit();
    // The processors go before the memory, not after the regions and disks: each is made the active one for its
    // exit, which loads the tables of its memory.
    cpu_exit();
    generic_video_close(); // the maps have handed it memory even if the screen never opened
    memory_shutdown();
    free_memory_regions();
    chd_close_all();
    input_port_free();
    code_close();
    state_save_reset();
}

/// False when the user would rather leave.
bool show_notices(bool has_run_before) {
    artwork_enable(false);
    if (!has_run_before && !options.skip_disclaimer && showcopyright(artwork_get_ui_bitmap())) return false;
    if (showgamewarnings(artwork_get_ui_bitmap())) return false;
    return options.skip_gameinfo || !showgameinfo(artwork_get_ui_bitmap());
}

/// What the machine's handler would put into its file now.
std::vector<u8> nvram_contents() {
    FileHandle contents = {.kind = FILE_BUFFER};
    if (const auto handler = Machine->description->nvram_handler) handler(&contents, true);
    return std::move(contents.data);
}

/// The handler is meant to be given the file, opened for writing, at the end of the run. Here it writes into memory
/// instead, and the file is touched only once there is something to put into it, so that a run whose handler had
/// nothing to write never empties a battery file; a write that fails is told once in a run, where it would pass
/// unseen.
void save_nvram(int = 0) {
    const std::vector<u8> contents = nvram_contents();
    if (contents.empty()) return;
    if (!kalp_fsave(Machine->driver->name, "", FT_NVRAM, contents) && !std::exchange(nvram.failure_told, true)) {
        const std::string reason = kalp_save_failure();
        std::fprintf(stderr, "Unable to save the battery-backed memory%s%s\n", reason.empty() ? "" : ": ",
                     reason.c_str());
    }
}

void load_nvram() {
    const auto handler = Machine->description->nvram_handler;
    if (!handler) return;
    const FilePtr file = kalp_fopen(Machine->driver->name, "", FT_NVRAM);
    // Every handler's file is held to the length of what the handler writes, which it would write in its place. To
    // learn that length the handler is asked to save once before it loads, where it would only be asked to load.
    if (const std::size_t length = file ? nvram_contents().size() : 0; length > 0) nvram_check_length(*file, length);
    handler(file.get(), false);
    autosave_watch(
        {.contents = [](int) -> std::span<const u8> { return nvram.shown = nvram_contents(); }, .save = save_nvram});
}

void emulate(bool has_run_before) {
    if (!show_notices(has_run_before)) return;
    if (Machine->driver->rom_list.empty()) options.cheats_on = false;
    init_user_interface();
    artwork_enable(true);
    if (options.cheats_on) InitCheat(EEPROM_get_data_pointer());

    load_nvram();
    cpu_run();
    save_nvram();
    if (options.cheats_on) StopCheat();
    save_input_port_settings();
}

bool run_machine(bool has_run_before) {
    const MachineDescription& description = *Machine->description;
    if (!video_open(dorv_artwork_callbacks, builduifont)) return report_failure("Unable to start video emulation");
    const Finally close_video{video_close};
    tilemap_init();
    const Finally close_tilemaps{tilemap_close};

    if (description.video_start && !description.video_start()) return report_failure("Unable to start video emulation");
    const Finally stop_video{description.video_stop};
    if (!sound_start()) return report_failure("Unable to start audio emulation");
    const Finally stop_sound{sound_stop};

    dispose_memory_regions();
    emulate(has_run_before);
    return true;
}

} // namespace

/// The run is meant to take the system's number in `drivers` and answer 0 or 1. It takes the record itself here, with
/// the images that start-up has given out to the system's devices, and answers whether the run went well, which the
/// front end makes the exit code.
bool run_game(const SystemDriver& driver, std::span<const ImageFileOption> images) {
    static MachineDescription description; // `Machine` stays valid when the run is over
    const TrackingScope host_level;
    description = expand_machine_driver(driver.machine_constructor);
    set_up_machine(driver, description);

    if (!osd_init()) return report_failure("Unable to initialize system");
    const Finally leave_host{osd_exit};
    const TrackingScope machine_level;
    const Finally shut_down{shutdown_machine};

    bool has_run_before = false;
    if (!init_machine(images, has_run_before)) return report_failure("Unable to initialize machine emulation");
    return run_machine(has_run_before) || report_failure("Unable to start machine emulation");
}
