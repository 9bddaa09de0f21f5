// A bench machine with its video open on the headless host.
#pragma once

#include "support/bench_machine.h"
#include "support/headless_host.h"
#include "video/artwork.h"

class ScreenMachine : public BenchMachine {
public:
    /// A screen of 32 x 16 pixels and 256 colours, unless `patch` says otherwise. It may also set `options`, which are
    /// reset first.
    explicit ScreenMachine(int depth = 16, const Setup& patch = {}, const ArtworkCallbacks& artwork_callbacks = {});
    ~ScreenMachine();

    /// Draws a frame and returns it as the host shows it.
    Picture show_frame();

    bool opened = false;
};
