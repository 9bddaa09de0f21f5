// A second stack on the caller's own thread, which the caller switches to and which switches back: two parts of a
// program that take turns, each waiting while the other runs, need no thread for that, nor the kernel's wakes.
#pragma once

#include "base/sanitizer.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

#include <ucontext.h>

#ifdef HOXEL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace fuzz {

class Fiber {
public:
    /// Makes the fiber run `body` from the next enter(), on a stack as large as a thread's. The body begins with
    /// begun() and ends with end(): it never returns.
    void start(void (*body)()) {
        if (!stack) stack = std::make_unique_for_overwrite<std::byte[]>(STACK_SIZE);
#ifdef HOXEL_ADDRESS_SANITIZER
        // The frames that a body before left on the stack, never to return, leave their marks in the sanitizer's
        // shadow of it.
        __asan_unpoison_memory_region(stack.get(), STACK_SIZE);
#endif
        getcontext(&fiber);
        fiber.uc_stack.ss_sp = stack.get();
        fiber.uc_stack.ss_size = STACK_SIZE;
        fiber.uc_link = nullptr;
        makecontext(&fiber, body, 0);
    }

    /// From the caller: the fiber goes on until it leaves.
    void enter() {
        starting_switch(&caller_fake_stack, stack.get(), STACK_SIZE);
        swapcontext(&caller, &fiber);
        finishing_switch(caller_fake_stack, nullptr, nullptr);
    }

    /// The first step of the body.
    void begun() { finishing_switch(nullptr, &caller_bottom, &caller_size); }

    /// From the fiber: the caller goes on from its enter(), and the fiber from here at the next.
    void leave() {
        starting_switch(&fiber_fake_stack, caller_bottom, caller_size);
        swapcontext(&fiber, &caller);
        finishing_switch(fiber_fake_stack, &caller_bottom, &caller_size);
    }

    /// From the fiber, for good: the caller goes on from its enter(), and the fiber only from a start().
    [[noreturn]] void end() {
        starting_switch(nullptr, caller_bottom, caller_size);
        swapcontext(&fiber, &caller);
        std::abort(); // an ended body is never taken up again
    }

private:
    static constexpr std::size_t STACK_SIZE = std::size_t{8} << 20;

    // The address sanitizer is told of each switch, so that it knows which stack the code that follows runs on.
    static void starting_switch([[maybe_unused]] void** fake_stack, [[maybe_unused]] const void* bottom,
                                [[maybe_unused]] std::size_t size) {
#ifdef HOXEL_ADDRESS_SANITIZER
        __sanitizer_start_switch_fiber(fake_stack, bottom, size);
#endif
    }
    static void finishing_switch([[maybe_unused]] void* fake_stack, [[maybe_unused]] const void** bottom_before,
                                 [[maybe_unused]] std::size_t* size_before) {
#ifdef HOXEL_ADDRESS_SANITIZER
        __sanitizer_finish_switch_fiber(fake_stack, bottom_before, size_before);
#endif
    }

    std::unique_ptr<std::byte[]> stack;
    ucontext_t caller{}, fiber{};
    void *caller_fake_stack = nullptr, *fiber_fake_stack = nullptr;
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
};

} // namespace fuzz
