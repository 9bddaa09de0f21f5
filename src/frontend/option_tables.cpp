// Every option of the command line and the configuration files, in the order of the help.
#include "frontend/option_tables.h"

#include "base/log.h"
#include "base/text.h"
#include "core/high_scores.h"
#include "files/datafile.h"
#include "frontend/audio/usable_plugins.h"
#include "frontend/keyboard.h"
#include "frontend/listings/listings.h"
#include "frontend/selection.h"
#include "frontend/streams.h"
#include "frontend/sysdep.h"
#include "host/files.h"
#include "host/options.h"
#include "media/ram.h"
#include "media/startup.h"

namespace frontend {
namespace {

// Sets up the options as constant tables of records, and gathers them into one registry that
// writes to the global settings. A text given for an option is first parsed and stored in the
// record's target; then the record's handler, if it has one, derives further settings from it or
// refuses it by returning false. Default texts take the same path as the user's, so handlers run
// for them during registration too. The globals are therefore reset before the tables are
// registered, and a handler must cope with options further down that do not have their defaults
// yet.
constexpr const char* NONE = nullptr;
// Fills the place of the range in records that go on to name a handler. When a number is stored, a
// range whose two ends are equal sets no limit.
constexpr OptionRange ANY;

// Lookups by name pass over a record whose target is a Section, so a title can never be set as an
// option.
constexpr OptionRecord section(const char* title) { return {.name = title, .target = Section{}}; }

// Returns false so that a handler can end with it. The refused value is already in the option's
// target by then, so a handler that must not leave it there has to replace it before or after this
// call.
bool refuse(const OptionChange& change) {
    std::fprintf(stderr, "error: invalid value for %s: %s\n", change.name, printable(change.argument).c_str());
    return false;
}

// Sound

/// Fails, so that no further argument is looked at.
bool list_plugins(const char* title, const auto& plugins) {
    std::printf("%s:\n\n", title);
    plugin_manager_list_plugins(plugins, stdout);
    // The false returned below looks the same as that of a refused value; this flag records that
    // the user's question was answered.
    config.startup.answered = true;
    return false;
}

// The record's target is a Function, which stores nothing and takes no argument: on the command
// line the next word is left to be read as an option of its own.
bool list_dsp_plugins(const OptionChange&) { return list_plugins("Digital sound plugins", usable_dsp_plugins); }
bool list_mixer_plugins(const OptionChange&) { return list_plugins("Sound mixer plugins", usable_mixer_plugins); }

// Shared by sound, fakesound and samplefreq. It works the rate out afresh from the whole sound
// configuration, so the order in which they are given does not matter: samplefreq 44100 with sound
// switched off ends at silent_rate(), whichever of the two came first.
bool settle_sample_rate(const OptionChange&) {
    options.sample_rate = config.sound.enabled ? config.sound.samplefreq : config.sound.silent_rate();
    return true;
}

// The number alone cannot show whether the user chose it, as a given -3 equals the default. The
// default is stored with Priority::DEFAULT at registration and leaves the flag false; a value from
// a file or the command line makes it true.
bool note_volume(const OptionChange& change) {
    config.sound.volume_given = change.priority != Priority::DEFAULT;
    return true;
}

// The two listing records have no default text. Registration runs a handler only for a default, so
// building the registry prints no list.
constexpr OptionRecord plugin_options[] = {
    section("Digital sound related"),
    {"dsp-plugin", "dp", &config.sound.dsp_plugin, NONE, "Select which plugin to use for digital sound"},
    {"list-dsp-plugins", "ldp", Function{}, NONE, "List available sound-dsp plugins", ANY, list_dsp_plugins},
    {"timer", "ti", &config.sound.timer, "0",
     "Use / don't use timer-based audio (normally it will be used automagically when necessary)"},

    section("Sound mixer related"),
    {"sound-mixer-plugin", "smp", &config.sound.mixer_plugin, NONE, "Select which plugin to use for the sound mixer"},
    {"list-mixer-plugins", "lmp", Function{}, NONE, "List available sound mixer plugins", ANY, list_mixer_plugins},
};

// The default of sound settles the rate before samplefreq has its own default. The handler on
// samplefreq then runs again, which leaves options.sample_rate at 22050. Without a handler on
// both, the rate would keep what it had after the first.
constexpr OptionRecord sound_options[] = {
    section("Sound Related"),
    {"sound", "snd", &config.sound.enabled, "1", "Enable/disable sound (if available)", ANY, settle_sample_rate},
    {"samples", "sam", &options.use_samples, "1", "Use/don't use samples (if available)"},
    {"fakesound", "fsnd", SetInt{&config.sound.fakesound, 1}, NONE,
     "Generate sound even when sound is disabled, this is needed for some games which won't run without sound", ANY,
     settle_sample_rate},
    {"samplefreq",
     "sf",
     &config.sound.samplefreq,
     "22050",
     "Set the playback sample-frequency/rate",
     {8000, 48000},
     settle_sample_rate},
    {"bufsize", "bs", &config.sound.bufsize, "3.0", "Number of frames of sound to buffer", {1, 30}},
    {"volume",
     "v",
     &config.sound.volume,
     "-3",
     "Set volume to <int> db, (-32 (soft) - 0(loud) )",
     {-32, 0},
     note_volume},
    {"audiodevice", "ad", &config.sound.audiodevice, NONE, "Use an alternative audiodevice"},
    {"mixerdevice", "md", &config.sound.mixerdevice, NONE, "Use an alternative mixerdevice"},
};

// Video

bool check_color_depth(const OptionChange& change) {
    // A range could not express this choice: 24 lies between 16 and 32 but is refused. The value
    // tested is the one that was stored just before the handler ran.
    for (const int depth : {0, 8, 15, 16, 32}) {
        if (options.color_depth == depth) return true;
    }
    // The refused number already stands in the options. A bad line of a configuration file may be
    // skipped and the start go on, so the depth goes back to 0, automatic; an earlier valid depth
    // is not restored.
    options.color_depth = 0;
    return refuse(change);
}

// Passes the text on to two other options, which check and store it with their own ranges. Each
// keeps its own priority: after widthscale 2 on the command line, scale 3 from a file leaves the
// width at 2 and sets only the height. The name is handed on so that a complaint speaks of scale,
// which the user gave, and a failure of the first keeps the same complaint from being printed
// twice.
bool set_both_scales(const OptionChange& change) {
    return rc_set_option(change.registry, "widthscale", change.argument, change.priority, change.name) &&
           rc_set_option(change.registry, "heightscale", change.argument, change.priority, change.name);
}

/// Sizes below 0, which a vector screen could not take, are refused as any other text that is no size, where the
/// two numbers would be taken as they are. Each has at most nine digits, so that it fits an int.
bool set_vector_size(const OptionChange& change) {
    int width = 0, height = 0;
    // Both numbers are read as decimal, so 640x480 gives 640 and 480, while 0x480 is a width of 0
    // and a height of 480, not a hexadecimal number. A width of 1234567890 fails, as the reading
    // stops after nine digits and finds a 0 in place of the x.
    const bool valid =
        std::sscanf(change.argument.c_str(), "%9dx%9d", &width, &height) == 2 && width >= 0 && height >= 0;
    // Both are cleared on failure: 640x fills in the width before the height is found missing, and
    // half a size must not remain, nor the size of an earlier option.
    options.vector_width = valid ? width : 0;
    options.vector_height = valid ? height : 0;
    return valid || refuse(change);
}

// Turns the width into fixed point with 16 bits of fraction: 1.0 becomes 0x10000 and 1.5 becomes
// 0x18000. The record's range ends at 16, so the largest result is 0x100000, well within an int.
bool set_beam(const OptionChange&) {
    options.beam = static_cast<int>(config.video.beam * 0x10000);
    return true;
}

// Scales a percentage to 0 to 255. The inner cast drops the fraction before the result is stored
// as a float again: 50 gives 127.5 and is kept as 127, and 100 gives 255.
bool set_flicker(const OptionChange&) {
    options.vector_flicker = static_cast<float>(static_cast<int>(config.video.flicker * 255 / 100));
    return true;
}

// Each default here must pass its own range and handler, since rc_register takes all options of a
// table out again at the first default that fails. The scale record has none, as widthscale and
// heightscale bring their own. Names are compared exactly, so b and B are different options, and
// norotate is found whole before the command line tries to read its first two letters as switching
// something off.
constexpr OptionRecord video_options[] = {
    section("Video Related"),
    {"bpp", "b", &options.color_depth, "0", "Specify the colordepth the core should render, one of: auto(0), 8, 16",
     ANY, check_color_depth},
    {"arbheight", "ah", &config.video.arbheight, "0", "Scale video to exactly this height (0 = disable)", {0, 4096}},
    {"heightscale", "hs", &config.video.heightscale, "1", "Set Y-Scale aspect ratio", {1, MAX_SCALE}},
    {"widthscale", "ws", &config.video.widthscale, "1", "Set X-Scale aspect ratio", {1, MAX_SCALE}},
    {"scale", "s", FunctionWithArgument{}, NONE,
     "Set X-Y Scale to the same aspect ratio. For vector games scale (and also width- and heightscale) may have "
     "value's like 1.5 and even 0.5. For scaling of regular games this will be rounded to an int",
     ANY, set_both_scales},
    {"effect",
     "ef",
     &config.video.effect,
     NONE,
     "Video effect:\n"
     "0 = none (default)\n"
     "1 = scale2x (smooth scaling effect)\n"
     "2 = scan2 (light scanlines)\n"
     "3 = rgbstripe (3x2 rgb vertical stripes)\n"
     "4 = rgbscan (2x3 rgb horizontal scanlines)\n"
     "5 = scan3 (3x3 deluxe scanlines)\n"
     "6 = lq2x (2x low  quality magnification filter)\n"
     "7 = hq2x (2x high quality magnification filter)\n",
     {0, 7}},
    {"autodouble", "adb", &config.video.autodouble, "1",
     "Enable/disable automatic scale doubling for 1:2 pixel aspect ratio games"},
    {"scanlines", "sl", &config.video.scanlines, "0", "Enable/disable displaying simulated scanlines"},
    {"artwork", "art", &config.video.artwork, "1",
     "Use additional game artwork (sets default for specific options below)"},
    {"use_backdrops", "backdrop", &config.video.use_backdrops, "1", "Use backdrop artwork"},
    {"use_overlays", "overlay", &config.video.use_overlays, "1", "Use overlay artwork"},
    {"use_bezels", "bezel", &config.video.use_bezels, "1", "Use bezel artwork"},
    {"artwork_crop", "artcrop", &options.artwork_crop, "0", "Crop artwork to game screen only."},
    {"artwork_resolution", "artres", &options.artwork_resolution, "0", "Artwork resolution (0 for auto)"},
    {"frameskipper",
     "fsr",
     &config.pacing.frameskipper,
     "1",
     "Select which frameskip and throttle routines to use:\n"
     "0 = fixed patterns of twelve frames\n"
     "1 = enhanced, reacts to every late frame",
     {0, 1}},
    {"throttle", "th", &config.pacing.throttle, "1", "Enable/disable throttle"},
    {"frames_to_run", "ftr", &config.pacing.frames_to_run, "0", "Sets the number of frames to run within the game"},
    {"sleepidle", "si", &config.pacing.sleep_idle, "0", "Enable/disable sleep during idle"},
    {"autoframeskip", "afs", &config.pacing.autoframeskip, "1", "Enable/disable autoframeskip"},
    {"maxautoframeskip",
     "mafs",
     &config.pacing.max_autoframeskip,
     "8",
     "Set highest allowed frameskip for autoframeskip",
     {0, MAX_FRAMESKIP}},
    {"frameskip",
     "fs",
     &config.pacing.frameskip,
     "0",
     "Set frameskip when not using autoframeskip",
     {0, MAX_FRAMESKIP}},
    {"brightness", "brt", &options.brightness, "1.0", "Set the brightness correction (0.5 - 2.0)", {0.5, 2}},
    {"pause_brightness", "pbrt", &options.pause_brightness, "0.65", "Additional pause brightness", {0.5, 2}},
    {"gamma", "gc", &options.gamma, "1.0", "Set the gamma correction (0.5 - 2.0)", {0.5, 2}},
    {"norotate", "nr", &config.video.norotate, "0", "Do not apply rotation"},
    {"ror", "rr", &config.video.ror, "0", "Rotate screen clockwise"},
    {"rol", "rl", &config.video.rol, "0", "Rotate screen counter-clockwise"},
    {"autoror", NONE, &config.video.autoror, "0", "Automatically rotate screen clockwise for vertical games"},
    {"autorol", NONE, &config.video.autorol, "0", "Automatically rotate screen counter-clockwise for vertical games"},
    {"flipx", "fx", &config.video.flipx, "0", "Flip screen left-right"},
    {"flipy", "fy", &config.video.flipy, "0", "Flip screen upside-down"},

    section("Vector Games Related"),
    {"vectorres", "vres", &config.video.vectorres, NONE,
     "Always scale vectorgames to XresxYres, keeping their aspect ratio. This overrides the scale options", ANY,
     set_vector_size},
    {"beam", "B", &config.video.beam, "1.0", "Set the beam size for vector games", {1, 16}, set_beam},
    {"flicker", "f", &config.video.flicker, "0.0", "Set the flicker for vector games", {0, 100}, set_flicker},
    {"intensity", NONE, &options.vector_intensity, "1.5", "Set intensity in vector games", {0.5, 3}},
    {"antialias", "aa", &options.antialias, "1", "Enable/disable antialiasing"},
    {"translucency", "t", &options.translucency, "1", "Enable/disable tranlucency"},
};

// The screen

/// It always fails, which ends start-up.
bool sdl_list_modes(const OptionChange&) {
    // The modes are asked for only once the system layer has started. If that fails the list stays
    // empty, and the user gets the same message as when there are no modes.
    const std::vector<Size> modes = sysdep_init() ? sysdep_list_modes() : std::vector<Size>{};
    std::puts(modes.empty() ? "This option only works in a full-screen mode (eg: linux's framebuffer)"
                            : "Modes available:");
    for (int index = 0; const auto [width, height] : modes) std::printf("\t%d) Mode %d x %d\n", index++, width, height);
    return false;
}

/// Text that is not two hexadecimal numbers would fail without a word, where numbers out of range are told of; here it
/// is told of as they are, as either ends the start, and the user should learn why.
bool sdlmapkey_handler(const OptionChange& change) {
    constexpr unsigned long long LAST_SYMBOL = 322;
    // Read wider than they are stored, so that the limits are checked on the full numbers:
    // 0x100000001 would become 1 if it were cut to 32 bits first.
    unsigned long long symbol = 0, host_code = 0;
    // Both numbers need their 0x, with no space after the comma: 0x61,0x1e gives 97 and 30. The
    // first limit is inclusive, so symbol 322 passes and 323 does not; the second is exclusive.
    if (std::sscanf(change.argument.c_str(), "0x%llx,0x%llx", &symbol, &host_code) != 2 || symbol > LAST_SYMBOL ||
        host_code >= HOST_KEY_COUNT) {
        std::fprintf(stderr, "Invalid keymapping %s. Ignoring...\n", printable(change.argument).c_str());
        return false;
    }
    // Adds to the list without looking for an earlier mapping of the same symbol, so duplicates
    // stay in the order given. The cast to u8 loses nothing only as long as HOST_KEY_COUNT is at
    // most 256.
    config.screen.key_mappings.push_back({static_cast<u32>(symbol), static_cast<u8>(host_code)});
    return true;
}

// The cumulative mark on sdlmapkey takes it past the priority check in set_option. Without it, one
// mapping on the command line would silently shut out those of the configuration files.
constexpr OptionRecord display_options[] = {
    section("SDL Related"),
    {"fullscreen", NONE, &config.screen.fullscreen, "0", "Start fullscreen"},
    {"doublebuf", NONE, &config.screen.doublebuf, "0", "Use double buffering to reduce flicker/tearing"},
    {"listmodes", NONE, Function{}, NONE, "List all posible fullscreen modes", ANY, sdl_list_modes},
    {"vidmode_w", NONE, &config.screen.vidmode_w, "-1",
     "Horizontal resolution to force a video mode (see the output of -listmodes)"},
    {"vidmode_h", NONE, &config.screen.vidmode_h, "-1",
     "Vertical resolution to force a video mode (see the output of -listmodes)"},
    {"modenumber", NONE, &config.screen.modenumber, "-1", "Modenumber is deprecated, use -vidmode_w and -vidmode_h"},
    {.name = "sdlmapkey",
     .short_name = "sdlmk",
     .target = FunctionWithArgument{},
     // The help would point to an example configuration file; none comes with this program, and its manual page
     // says how a mapping is written.
     .help = "Set a specific key mapping, see hoxel(1)",
     .handler = sdlmapkey_handler,
     .cumulative = true},
};

// Input

constexpr OptionRecord input_options[] = {
    section("Input Related"),
    {"joytype",
     "jt",
     &config.input.joytype,
     "0",
     "Select type of joystick support to use:\n"
     "0 No joystick\n"
     "1 i386 style joystick driver (if compiled in)\n"
     "2 Fm Town Pad support (if compiled in)\n"
     "3 X11 input extension joystick (if compiled in)\n"
     "4 new i386 linux 1.x.x joystick driver(if compiled in)\n"
     "5 NetBSD USB joystick driver (if compiled in)\n"
     "6 PS2-Linux native pad (if compiled in)\n"
     "7 SDL joystick driver",
     {0, 7}},
    {"analogstick", "as", &config.input.analogstick, "0", "Use Joystick as analog for analog controls"},
    {"mouse", "m", &config.input.mouse, "1", "Enable/disable mouse (if supported)"},
    {"ugcicoin", NONE, &config.input.ugcicoin, "0", "Enable/disable UGCI(tm) Coin/Play support"},
    {"usbpspad", "pspad", &config.input.usb_ps_gamepad, "0", "The Joystick(s) are USB PS Game Pads"},
    {"rapidfire", "rapidf", &config.input.rapidfire, "0", "Enable rapid-fire support for joysticks"},
    {"ctrlr", NONE, &config.input.ctrlr, NONE, "Preconfigure for specified controller"},
};

// Files

bool redirect_streams(const OptionChange&) {
    // Shared by the three options that open a file. It sets all three streams each time, so they
    // can come in any order. The streams only borrow what config.startup owns, and must be set
    // again whenever one of those files is replaced. Without a file, output and errors go to the
    // standard streams, but log_file is null.
    const StartupConfig& startup = config.startup;
    stdout_file = startup.stdout_redirection ? startup.stdout_redirection.get() : stdout;
    stderr_file = startup.stderr_redirection ? startup.stderr_redirection.get() : stderr;
    log_file = startup.log.get();
    return true;
}

// Paths are stored as written, with $HOME still in them. The last three records open their file
// for writing as soon as the option is read, which empties an existing one even if a later option
// ends the start. They have no default, so registration opens nothing.
constexpr OptionRecord file_options[] = {
    section("File I/O-related"),
    {"biospath", "bp", &search_paths[FT_ROM], "./bios", "Search path for BIOS sets"},
    {"softwarepath", "swp", &search_paths[FT_SOFTWARE], "./software", "Search path for software"},
    {"CRC_directory", "crc", &search_paths[FT_CRC], "./crc", "Directory containing CRC files"},
    {"samplepath", "sp", &search_paths[FT_SAMPLE], "./samples", "Search path for sample files"},
    {"inipath", NONE, &search_paths[FT_INI], "./ini", "Search path for ini files"},
    {"cfg_directory", NONE, &search_paths[FT_CFG], "$HOME/.hoxel/cfg", "Directory to save configurations"},
    {"nvram_directory", NONE, &search_paths[FT_NVRAM], "$HOME/.hoxel/nvram", "Directory to save nvram contents"},
    {"memcard_directory", NONE, &search_paths[FT_MEMCARD], "$HOME/.hoxel/memcard",
     "Directory to save memory card contents"},
    {"input_directory", NONE, &search_paths[FT_INPUT], "$HOME/.hoxel/inp", "Directory to save input device logs"},
    {"hiscore_directory", NONE, &search_paths[FT_HISCORE], "$HOME/.hoxel/hi", "Directory to save hiscores"},
    {"state_directory", NONE, &search_paths[FT_STATE], "$HOME/.hoxel/sta", "Directory to save states"},
    {"artwork_directory", NONE, &search_paths[FT_ARTWORK], "./artwork", "Directory for Artwork (Overlays etc.)"},
    {"snapshot_directory", NONE, &search_paths[FT_SNAPSHOT], "./snap", "Directory for screenshots (.png format)"},
    {"diff_directory", NONE, &search_paths[FT_DIFF], "$HOME/.hoxel/diff",
     "Directory for hard drive image difference files"},
    {"ctrlr_directory", NONE, &search_paths[FT_CTRLR], "./ctrlr", "Directory to save controller definitions"},
    {"cheat_file", NONE, &options.cheat_file, "./cheat.dat", "Cheat filename"},
    {"hiscore_file", NONE, &db_filename, "./hiscore.dat"},
    {"sysinfo_file", NONE, &history_filename, "./sysinfo.dat"},
    {"dorvinfo_file", NONE, &kalpinfo_filename, "./dorvinfo.dat"},
    {"record", "rec", &config.input.recordname, NONE, "Set a file to record keypresses into"},
    {"playback", "pb", &config.input.playbackname, NONE, "Set a file to playback keypresses from"},
    {"stdout-file", "out", &config.startup.stdout_redirection, NONE, "Set a file to redirect stdout to", ANY,
     redirect_streams},
    {"stderr-file", "err", &config.startup.stderr_redirection, NONE, "Set a file to redirect stderr to", ANY,
     redirect_streams},
    {"log", "L", &config.startup.log, NONE, "Set a file to log debug info to", ANY, redirect_streams},
};

// The run

template <DeviceType type>
constexpr OptionRecord device_option(const char* name, const char* short_name, const char* help) {
    // The device type is a template parameter so that the lambda can use it without a capture,
    // which gives each device a handler of its own.
    const auto attach = [](const OptionChange& change) { return register_device(type, change.argument); };
    // The images entry keeps only the last text given, while the handler passes each accepted one
    // to register_device, in the order they are read.
    return {name, short_name, &config.startup.images[type], NONE, help, ANY, attach};
}

/// The registry keeps this option's priority as it keeps every other's, so that a size given on the command line stands
/// over one of a configuration file, which would otherwise replace it unseen.
bool set_ram_size(const OptionChange& change) {
    const u32 size = ram_parse_string(change.argument);
    // A result of 0 may mean a text that was not understood, so it is believed only for the exact
    // text 0. Any other spelling that comes out as 0 is refused, and options.ram keeps its former
    // value.
    if (size == 0 && change.argument != "0") {
        std::fprintf(stderr, "Cannot recognize the RAM option %s; aborting\n", printable(change.argument).c_str());
        return false;
    }
    options.ram = size;
    return true;
}

// No device has a default text, so registration attaches nothing. The ramsize option keeps its
// text in config.startup, and its handler puts the number in options.ram.
constexpr OptionRecord run_options[] = {
    // The heading names the program, as the name of the layer behind these options would tell a user nothing.
    section("hoxel specific options"),
    device_option<DEVICE_CARTRIDGE>("cartridge", "cart", "Attach software to cartridge device"),
    device_option<DEVICE_FLOPPY>("floppydisk", "flop", "Attach software to floppy disk device"),
    device_option<DEVICE_HARDDISK>("harddisk", "hard", "Attach software to hard disk device"),
    device_option<DEVICE_CYLINDER>("cylinder", "cyln", "Attach software to cylinder device"),
    device_option<DEVICE_CASSETTE>("cassette", "cass", "Attach software to cassette device"),
    device_option<DEVICE_PUNCHCARD>("punchcard", "pcrd", "Attach software to punch card device"),
    device_option<DEVICE_PUNCHTAPE>("punchtape", "ptap", "Attach software to punch tape device"),
    device_option<DEVICE_PRINTER>("printer", "prin", "Attach software to printer device"),
    device_option<DEVICE_SERIAL>("serial", "serl", "Attach software to serial device"),
    device_option<DEVICE_PARALLEL>("parallel", "parl", "Attach software to parallel device"),
    device_option<DEVICE_SNAPSHOT>("snapshot", "dump", "Attach software to snapshot device"),
    device_option<DEVICE_QUICKLOAD>("quickload", "quik", "Attach software to quickload device"),
    {"ramsize", "ram", &config.startup.ramsize, NONE, "Specifies size of RAM (if supported by driver)", ANY,
     set_ram_size},
    {"language", "lang", &config.startup.language, "english", "Select the language for the menus and osd"},
    {"fuzzycmp", "fc", &config.startup.fuzzycmp, "1",
     "Enable/disable use of fuzzy gamename matching when there is no exact match"},
    {"cheat", "c", &options.cheats_on, "0", "Enable/disable cheat subsystem"},
    {"skip_disclaimer", NONE, &options.skip_disclaimer, "0", "Skip displaying the disclaimer screen"},
    {"skip_gameinfo", NONE, &options.skip_gameinfo, "0", "Skip displaying the game info screen"},
    {"crconly", NONE, &options.crc_only, "0", "Use only CRC for all integrity checks"},
    {"bios", NONE, &options.bios, "default", "change system bios"},
};

// The SetInt records only note a request by storing 1, take no argument, and let the reading go
// on, so several can be given together. The plugin lists differ: they answer from their handlers
// and stop the reading.
constexpr OptionRecord general_options[] = {
    section("General Options"),
    {"loadconfig", "lcf", &config.startup.loadconfig, "1", "Load (don't load) configfiles"},
    {"showconfig", "sc", SetInt{&config.startup.showconfig, 1}, NONE, "Display running parameters in rc style"},
    {"manhelp", "mh", SetInt{&config.startup.manhelp, 1}, NONE,
     "Print commandline help in man format, useful for manpage creation"},
    {"version", "V", SetInt{&config.startup.version, 1}, NONE, "Display version"},
    {"help", "?", SetInt{&config.startup.help, 1}, NONE, "Show this help"},
};

} // namespace

// The resets must come before registration, which writes the defaults into these same variables;
// options without a default text keep the value from the reset. Calling this again discards all
// settings made so far, and an older registry still points to the same variables.
OptionRegistry create_options() {
    config = {};
    options = {};
    listing_options = {};
    // The order matters beyond the help: defaults are applied in it, and a lookup returns the
    // first match, so a name used twice would hide the later option. Spans let tables of different
    // lengths stand in one array.
    const std::span<const OptionRecord> tables[] = {plugin_options, video_options,        display_options,
                                                    sound_options,  input_options,        file_options,
                                                    run_options,    listing_option_table, general_options};
    OptionRegistry registry;
    for (const auto table : tables) rc_register(registry, table);
    return registry;
}

} // namespace frontend
