// The program, from its arguments to its exit code.
#include "frontend/startup.h"

#include "base/byte_writer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/version.h"
#include "core/high_scores.h"
#include "files/datafile.h"
#include "files/file.h"
#include "files/zip.h"
#include "frontend/audio/output.h"
#include "frontend/columns.h"
#include "frontend/display.h"
#include "frontend/listings/listings.h"
#include "frontend/option_tables.h"
#include "frontend/quit.h"
#include "frontend/selection.h"
#include "frontend/streams.h"
#include "frontend/sysdep.h"
#include "host/options.h"
#include "media/startup.h"
#include "run/run_game.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace frontend {
namespace {

constexpr std::size_t RECORDING_HEADER_SIZE = 32; ///< the system's name, padded with zeros

/// The files that `options` points to during the run.
struct RunFiles {
    FilePtr playback, record, language;
};

void show_usage(const OptionRegistry& registry) {
    std::fputs("Usage: hoxel <system> [game] [options]\nOptions:\n", stdout_file);
    rc_print_help(registry, stdout_file);
    std::fputs("\nFiles:\n\nConfig Files are parsed in the following order:\n", stdout_file);
    fprint_columns(stdout_file, "./hoxelrc", "Global configuration config file");
    fprint_columns(stdout_file, "./hoxel-SDLrc", "Global per display method config file");
    fprint_columns(stdout_file, "./rc/<game>rc", "Global per game config file");
    std::fputs("\nhoxel - an emulator of home computers and consoles\n"
               "Made by the hoxel developers\n"
               "The SDL port of hoxel is maintained by them too\n",
               stdout_file);
}

bool create_working_directories() {
    for (const std::string name : {".", "cfg", "mem", "sta", "nvram", "diff", "rc", "hi", "inp"}) {
        if (!check_and_create_dir("./" + name)) return false;
    }
    return true;
}

/// The first names the system. Each of the others is an image, entered in `config.startup.image_list` as a cartridge
/// like those of `-cart`; once the system is known, `run_system` gives each of them the device that takes its
/// extension, and hands the list to the run.
bool take_plain_argument(const std::string& argument) {
    if (config.startup.system_name.empty()) {
        config.startup.system_name = argument;
        return true;
    }
    return register_device(DEVICE_CARTRIDGE, argument);
}

/// The exit code, when the options ask for something other than a run.
std::optional<int> answer_command(const OptionRegistry& registry) {
    const StartupConfig& startup = config.startup;
    if (startup.answered) return EXIT_SUCCESS;
    if (startup.showconfig)
        rc_write(registry, stdout_file, "hoxel running parameters");
    else if (startup.manhelp)
        rc_print_man_options(registry, stdout_file);
    else if (startup.version)
        std::fprintf(stdout_file, "%s\n", title().c_str());
    else if (startup.help)
        show_usage(registry);
    else
        return std::nullopt;
    return EXIT_SUCCESS;
}

/// Whether all that went to the stream reached it; if not, says so with the host's reason: that of the flush now, or
/// `earlier_error`, the error number of a write that failed before, where the flush has nothing left to fail.
bool stream_written(std::FILE* stream, const char* what, int earlier_error = 0) {
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    if (flushed && !std::ferror(stream) && earlier_error == 0) return true;
    const int error = flushed ? earlier_error : errno;
    const std::string reason = error ? osd_write_error_reason(error) : std::string();
    std::fprintf(stderr_file, "error: %s could not be written%s%s\n", what, reason.empty() ? "" : ": ", reason.c_str());
    return false;
}

/// What the listings and answers printed must have reached their stream: a full disk or a closed pipe is a failure.
int written(int exit_code) { return stream_written(stdout_file, "the output") ? exit_code : EXIT_FAILURE; }

/// What did not reach the files that the options send the output and the log to is told, and counted as a lost save:
/// it is output of the run that is gone.
void check_redirected_output() {
    if (config.startup.stdout_redirection && !stream_written(stdout_file, "the output")) kalp_count_failed_write();
    if (config.startup.log && !stream_written(log_file, "the log", log_take_write_error())) kalp_count_failed_write();
}

/// The options of the system named, so that `-showconfig` shows what a run of it would take. The run itself reads
/// them only once the system is chosen, after the listings; here a name that fits no system is left to the run.
void load_system_options(OptionRegistry& registry, DriverList systems) {
    const std::string& name = config.startup.system_name;
    if (!config.startup.loadconfig || name.empty()) return;
    const SystemDriver* system = find_system(systems, name);
    if (!system && config.startup.fuzzycmp) system = find_closest_system(systems, name);
    if (system) rc_load(registry, strprintf("./rc/%src", system->name));
}

/// A recording that names a known system overrules the command line.
bool open_playback(FilePtr& file, DriverList systems) {
    const std::string& name = config.input.playbackname;
    if (name.empty()) return true;
    file = kalp_fopen(name, "", FT_INPUT);
    if (!file) {
        std::fprintf(stderr, "failed to open %s for playback\n", printable(name).c_str());
        return false;
    }

    std::array<u8, RECORDING_HEADER_SIZE> header{};
    kalp_fread(*file, header);
    if (!std::isalnum(header[0])) return kalp_fseek(*file, 0);

    const std::string_view recorded = as_text(header).substr(0, as_text(header).find('\0'));
    for (const SystemDriver* system : systems) {
        if (recorded != system->name) continue;
        config.startup.system_name = system->name;
        std::printf("Playing back previously recorded game %s (%s) [press return]\n", system->name,
                    system->description);
        std::fflush(stdout);
        std::getchar();
        break;
    }
    return true;
}

bool open_recording(FilePtr& file, const SystemDriver& system) {
    const std::string& name = config.input.recordname;
    if (name.empty()) return true;
    ByteWriter header;
    header.text(std::string_view(system.name).substr(0, RECORDING_HEADER_SIZE - 1)).pad_to(RECORDING_HEADER_SIZE);
    file = kalp_fopen(name, "", FT_INPUT, FileMode::WRITE);
    if (file && kalp_fwrite(*file, header.data) == header.data.size()) return true;
    std::fprintf(stderr_file, "failed to open %s for recording\n", printable(name).c_str());
    return false;
}

/// A language file is read line by line to its end, to find the few hundred lines that it may translate; one that is
/// far longer than any translation is refused with a word, as its gigabytes would be read through at every start.
constexpr u64 LONGEST_LANGUAGE_FILE = 16_MiB;

FilePtr open_language_file(const std::string& name) {
    FilePtr file = kalp_fopen("", name, FT_LANGUAGE);
    const std::string shown_name = name.find('.', 1) == name.npos ? name + ".lng" : name;
    if (file && !kalp_fwithin(*file, LONGEST_LANGUAGE_FILE, "language file " + shown_name)) return nullptr;
    return file;
}

const SystemDriver* choose_system(const OptionRegistry& registry, DriverList systems) {
    const std::string& name = config.startup.system_name;
    if (name.empty()) {
        show_usage(registry);
        return nullptr;
    }
    if (const SystemDriver* exact = find_system(systems, name)) return exact;

    const SystemDriver* closest = config.startup.fuzzycmp ? find_closest_system(systems, name) : nullptr;
    if (closest)
        std::fprintf(stdout_file, "fuzzy name compare, running %s\n", closest->name);
    else
        std::fprintf(stderr_file, "\"%s\" not supported\n", printable(name).c_str());
    return closest;
}

bool run_system(OptionRegistry& registry, DriverList systems) {
    const EndingSignalsHeld held; // until the files are put in place or removed
    RunFiles files;
    if (!open_playback(files.playback, systems)) return false;
    const SystemDriver* system = choose_system(registry, systems);
    if (!system) return false;

    if (config.startup.loadconfig) rc_load(registry, strprintf("./rc/%src", system->name));
    config.video.scale_given = rc_get_priority(registry, "widthscale") != Priority::DEFAULT ||
                               rc_get_priority(registry, "heightscale") != Priority::DEFAULT;
    assign_images_to_devices(*system, config.startup.image_list);
    // The documented start-up creates the recording and writes its 32-byte header before it finds that the display
    // failed, and then runs nothing; here the recording opens only once the display is up, so that a run that is
    // never made leaves no recording of nothing.
    if (!sysdep_init() || !open_recording(files.record, *system)) return false;
    files.language = open_language_file(config.startup.language);
    options.playback_file = files.playback.get();
    options.record_file = files.record.get();
    options.language_file = files.language.get();

    if (options.color_depth == 0 && sysdep_screen_depth() < 16) options.color_depth = 8;
    osd_video_initpre(*system);
    const bool ran = run_game(*system, config.startup.image_list) && quit_reason != QuitReason::FAILURE;
    options.record_file = nullptr;
    if (files.record && !kalp_fcommit(std::move(files.record)))
        std::fprintf(stderr_file, "the recording %s could not be written\n",
                     printable(config.input.recordname).c_str());
    return ran;
}

int configure_and_run(OptionRegistry& registry, std::span<const std::string> arguments, DriverList systems) {
    options.printf_output = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr_file); };

    if (!settle_home_directory() || !create_working_directories()) return EXIT_FAILURE;
    const bool parsed = rc_parse_commandline(registry, arguments, take_plain_argument);
    if (config.startup.answered) return EXIT_SUCCESS;
    if (!parsed) return EXIT_FAILURE;
    if (config.startup.loadconfig) {
        rc_load(registry, "./hoxelrc");
        rc_load(registry, "./hoxel-SDLrc");
    }

    if (config.startup.showconfig) load_system_options(registry, systems);
    if (const auto exit_code = answer_command(registry)) return written(*exit_code);
    if (const auto exit_code = frontend_list(config.startup.system_name, systems)) return written(*exit_code);
    if (const auto exit_code = frontend_ident(config.startup.system_name, systems)) return written(*exit_code);
    const int failed_writes = kalp_failed_writes();
    const bool ran = run_system(registry, systems);
    check_redirected_output();
    if (!ran) return EXIT_FAILURE;
    return kalp_failed_writes() > failed_writes ? EXIT_UNSAVED : EXIT_SUCCESS;
}

void config_exit(OptionRegistry& registry) {
    sound_plugins_exit(registry);
    stdout_file = stdout;
    stderr_file = stderr;
    log_file = nullptr;
    log_take_write_error();
    options = {};
    config = {};
    quit_reason = QuitReason::NONE;
    unzip_cache_clear();
    datafile_cache_clear();
    hs_exit();
}

} // namespace

std::string title() { return strprintf("%s (%s) version %s", program_name, "SDL", build_version); }

int hoxel_main(std::span<const std::string> arguments, DriverList systems) {
    const WriteSignalsIgnored write_signals;
    // The display is started for a run only, as the help, the listings and the identification need none and so say
    // nothing about it; a set-user-id program, though, has its rights in order to open the display, so it starts it
    // here and gives them up straight afterwards.
    if (geteuid() != getuid()) sysdep_init();
    if (setuid(getuid()) != 0) {
        std::perror("setuid");
        sysdep_close();
        return EXIT_FAILURE;
    }

    OptionRegistry registry = create_options();
    sound_plugins_init(registry);
    int exit_code = EXIT_FAILURE;
    // Memory that cannot be had ends the program with a failure, as the machine could not be built or go on; but not as
    // a crash: what was started is shut down on the way out, the display is closed and the reason told. What the run
    // had not saved yet is lost, as in a crash.
    try {
        exit_code = configure_and_run(registry, arguments, systems);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr_file, "Out of memory\n");
    }
    sysdep_close();
    config_exit(registry);
    return exit_code;
}

} // namespace frontend
