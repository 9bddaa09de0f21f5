// The program in a real window, on an X server of its own.
#include "base/text.h"
#include "support/gameboy_cartridge.h"
#include "support/scratch.h"

#include <gmock/gmock.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool eventually(const std::function<bool()>& condition) {
    for (int tries = 0; tries < 1500; ++tries) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

/// A shell command in the background, which does not outlive this.
class Process {
public:
    explicit Process(const std::string& command) : id(fork()) {
        if (id == 0) _exit(execlp("sh", "sh", "-c", ("exec " + command).c_str(), nullptr));
    }

    ~Process() {
        if (ended()) return;
        kill(id, SIGTERM);
        if (!eventually([&] { return ended(); })) kill(id, SIGKILL);
    }

    /// -1 when it crashes or goes on running.
    int exit_code() {
        return eventually([&] { return ended(); }) && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

private:
    bool ended() {
        if (int result = 0; !status && waitpid(id, &result, WNOHANG) == id) status = result;
        return status.has_value();
    }

    pid_t id;
    std::optional<int> status;
};

constexpr int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 240;
constexpr char FIND_WINDOW[] = "xdotool search --name '^hoxel .SDL. version'";

// The build folder may lie on a path with spaces.
const std::string PROGRAM = shell_word(HOXEL_PROGRAM), CARD = shell_word(CARD_PROGRAM);

class RealWindow : public testing::Test {
protected:
    ~RealWindow() override {
        if (display) XCloseDisplay(display);
    }

    /// Holds the fire button, sees the picture change, and closes the window.
    void play(int depth, const std::string& command) {
        server.emplace(
            strprintf("Xvfb -displayfd 1 -noreset -screen 0 %dx%dx%d >display", SCREEN_WIDTH, SCREEN_HEIGHT, depth));
        ASSERT_TRUE(eventually([] { return read_text_file("display").ends_with('\n'); }));
        setenv("DISPLAY", (':' + std::string(trim(read_text_file("display")))).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(display = XOpenDisplay(nullptr));
        // Xlib keeps two strings of its own until the process ends.
        write_file("known-leaks", "leak:libX11.so\n");
        setenv("LSAN_OPTIONS", "suppressions=./known-leaks", 1);

        Process program(command + " -skip_disclaimer -skip_gameinfo");
        ASSERT_TRUE(eventually([&] { return !trim(shell(FIND_WINDOW).output).empty(); }));
        window = std::stoul(shell(FIND_WINDOW).output);
        ASSERT_TRUE(eventually([&] { return probe() != 0; }));
        // The window is the picture's size, and need not lie under the pointer, whose window has the keys.
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        window_size = {attributes.width, attributes.height};
        std::this_thread::sleep_for(500ms);
        at_rest = probe();
        shell("xdotool keydown Control_L");
        EXPECT_TRUE(eventually([&] { return (firing = probe()) != at_rest; }));
        shell("xdotool keyup Control_L");
        EXPECT_TRUE(eventually([&] { return probe() == at_rest; }));

        close_window(window);
        EXPECT_EQ(program.exit_code(), 0);
    }

    /// The pixel a little above and to the left of the window's centre, read from the screen.
    unsigned long probe() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2 - 8,
                              attributes.height / 2 - 8, &x, &y, &child);
        if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return 0;
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

    /// As a window manager does it.
    void close_window(Window window) const {
        XEvent event{};
        event.xclient = {.type = ClientMessage,
                         .window = window,
                         .message_type = XInternAtom(display, "WM_PROTOCOLS", False),
                         .format = 32};
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
    }

    ScratchFolder folder;
    std::optional<Process> server;
    Display* display = nullptr;
    Window window = 0;
    std::pair<int, int> window_size;
    unsigned long at_rest = 0, firing = 0;
};

} // namespace

TEST_F(RealWindow, IsNotAskedForByHelpOrListings) {
    const auto messages_of = [](const std::string& command) {
        return shell("SDL_VIDEODRIVER=none " + PROGRAM + " " + command + " 2>&1 >/dev/null; echo code $?").output;
    };
    using namespace testing;
    for (const char* command : {"-help", "-version", "-listfull"})
        EXPECT_THAT(messages_of(command), AllOf(Not(HasSubstr("SDL: ")), EndsWith("code 0\n"))) << command;
    EXPECT_THAT(messages_of("gameboy"), AllOf(HasSubstr("SDL: Error: "), EndsWith("code 1\n")));
}

TEST_F(RealWindow, ShowsTheTestCardInTrueColour) {
    play(24, CARD + " card");
    EXPECT_EQ(at_rest, 0xFF0000);
    EXPECT_EQ(firing, 0xFFFF00);
    EXPECT_TRUE(file_exists(".hoxel/nvram/card.nv"));
    // The card's 64 x 48 at the largest scale within two thirds of the screen of 320 x 240, rather than the screen.
    EXPECT_EQ(window_size, std::pair(64 * 3, 48 * 3));
}

TEST_F(RealWindow, KeepsShowingAPictureReportedUnchangedThatChangesOnlyItsColours) {
    play(24, CARD + " stillcard");
    EXPECT_EQ(at_rest, 0xFF0000);
    EXPECT_EQ(firing, 0xFFFF00);
}

TEST_F(RealWindow, ShowsTheTestCardInHighColourAndLargerThanTheScreen) {
    play(16, CARD + " card -scale 8 -doublebuf");
    EXPECT_EQ(at_rest, 0xF800);
    EXPECT_EQ(firing, 0xFFE0);
}

TEST_F(RealWindow, PlaysACartridgeAndKeepsItsBatteryFile) {
    std::vector<u8> cartridge(32_KiB);
    const auto place = [&](int address, std::initializer_list<u8> bytes) {
        std::ranges::copy(bytes, &cartridge[address]);
    };
    place(0x100, {0x00, 0xC3, 0x50, 0x01});       // jp 150h
    place(0x150, {0x3E, 0x0A, 0xEA, 0x00, 0x00}); // enable the RAM
    place(0x155, {0x3E, 0x10, 0xE0, 0x00});       // select the buttons
    place(0x159, {0xF0, 0x00, 0x1F, 0x3F, 0x9F}); // A = FFh while button A is down, else 0
    place(0x15E, {0xE0, 0x47, 0xEA, 0x00, 0xA0}); // to the background's palette and the RAM
    place(0x163, {0x18, 0xF0});                   // jr 155h
    seal_gameboy_cartridge(cartridge, 0x03, 2);   // MBC1 with a battery, 8K of RAM
    write_file("game.gb", cartridge);

    play(24, PROGRAM + " gameboy -cart ./game.gb");
    EXPECT_EQ(at_rest, 0xFFFB87);
    EXPECT_EQ(firing, 0x4E4E4E);
    EXPECT_EQ(read_file(".hoxel/nvram/gameboy/game.nv").size(), 8_KiB);
}
