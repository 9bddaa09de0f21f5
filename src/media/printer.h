// Printers, whose paper is an output file: one that takes bytes, and one on a line that the machine toggles itself.
#pragma once

#include "media/image.h"

/// A printer with the extension "prn" that answers device_status and device_output.
DeviceDescriptor printer_specify(int count = 1);

/// True while there is a file to print to.
bool printer_status(const ImageSlot& image);
bool printer_output(ImageSlot& image, u8 byte);

struct BitbangerConfig {
    /// Gets a train of pulses, each as a whole number of units, and their sum. True when it has used them up.
    bool (*decode)(ImageSlot& printer, std::span<const int> pulses, int total) = nullptr;
    double pulse_threshold = 0; ///< seconds without a change that end a train
    double pulse_tolerance = 0; ///< how far a pulse may be from a whole number of units
    int minimum_pulses = 1;
    int maximum_pulses = 1; ///< the most that are kept, and the finest division of the shortest that is tried
    bool initial_value = false;
};

/// A printer whose device_output takes the level of its serial line.
DeviceDescriptor bitbanger_specify(const BitbangerConfig& config, int count = 1);
