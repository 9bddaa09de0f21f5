// The built-in file selector, for hosts without one of their own.
#pragma once

#include <optional>
#include <string>

class Bitmap;
struct ImageSlot;

struct FileChoice {
    bool closed = false;
    std::optional<std::string> name{}; ///< The chosen file's path, or empty for "no image"; nothing without a choice.
};

void reset_file_selector();

/// Starts in the directory of the slot's image, or else in the system's software directory.
void open_file_selector(const ImageSlot& slot);

/// One frame.
FileChoice run_file_selector(Bitmap& bitmap);
