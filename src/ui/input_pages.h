// The pages for a machine's switches and analog controls, for key assignments and for calibrating joysticks.
#pragma once

class Bitmap;

void reset_input_pages();

bool has_dip_switches();
bool has_analog_controls();

int run_dip_switch_page(Bitmap& bitmap, int page_value);
int run_configuration_page(Bitmap& bitmap, int page_value);
int run_analog_page(Bitmap& bitmap, int page_value);
int run_calibration_page(Bitmap& bitmap, int page_value);

/// The keys that all machines start from, and those of the running one.
int run_default_keys_page(Bitmap& bitmap, int page_value);
int run_machine_keys_page(Bitmap& bitmap, int page_value);
