// What happens around the scheduler's frames and resets.
#pragma once

/// Connects the scheduler to sound, video, input, the user interface and the high scores.
void install_run_hooks();
