// The screens that come before a machine runs. Each shows frames of its own until the user has answered.
#pragma once

class Bitmap;

/// These three return true when the run is to end instead of going on. The information page has no key for that.
bool showcopyright(Bitmap& bitmap);
bool showgamewarnings(Bitmap& bitmap);
bool showgameinfo(Bitmap& bitmap);

/// Prints a longer legal notice on standard output.
void showdisclaimer();

/// True while one of the first two waits for the user to type OK.
bool ui_notice_awaits_ok();
/// True while any of the three waits for the user.
bool ui_notice_on_screen();
