// Keeps a game's high-score table from run to run. A database says which memory the table lies in, and which values
// its first and last bytes have once the game has set it up; the saved file is that memory as it is.
#pragma once

#include <string>
#include <string_view>

/// The database; set by the front end's options.
inline std::string db_filename = "hiscore.dat";

/// At every machine reset, in this order: reads the system's ranges, then spoils their first and last bytes.
void hs_open(std::string_view system_name);
void hs_init();

/// Once a frame: puts the saved scores back as soon as the game has set its table up.
void hs_update();

/// At the end of every pass: saves the table, if the game ever set it up.
void hs_close();

/// At the end of a run: forgets the database refused for its length, so that the next run tells of it again.
void hs_exit();
