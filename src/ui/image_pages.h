// The pages about the images in a system's slots.
#pragma once

#include <string>

class Bitmap;

/// What is mounted where, with what the software database knows of it.
std::string image_info_text();
int displayimageinfo(Bitmap& bitmap, int page_value);

void reset_file_manager();
int filemanager(Bitmap& bitmap, int page_value);

void reset_tape_control();
int tapecontrol(Bitmap& bitmap, int page_value);
