// The host's part in the start and the end of a run.
#pragma once

bool osd_init();
void osd_exit();

/// True once the host wants the run to end, as when its window is closed. Every loop that waits for the user asks.
bool osd_quit_requested();
