// Two 8259 interrupt controllers.
//
// They work as the chip does, and not by the shorter rules that accept a request at once: a request is latched whether
// or not its line is masked, and served when it is unmasked; it is taken into service as the processor acknowledges
// it, which is when the vector is chosen, so that a line of higher priority that comes between wins; automatic end of
// interrupt is honoured; and a write of the mask changes no request and ends no service. Under the shorter rules a
// masked line's requests were lost and a write of the mask ended the service of every line it left unmasked, which
// the PC's firmware, masking and unmasking lines inside their handlers, does not survive.
#include "chips/io/pic8259.h"

#include "base/bits.h"
#include "core/interrupts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

enum CommandKind : u8 { OCW3 = 0x08, ICW1 = 0x10 };
enum Icw1 : u8 { NEEDS_ICW4 = 0x01, SINGLE = 0x02 };
enum Icw4 : u8 { AUTO_EOI = 0x02 };
enum Ocw2 {
    CLEAR_ROTATION,
    EOI,
    NO_OPERATION,
    SPECIFIC_EOI,
    ROTATE,
    ROTATING_EOI,
    SET_PRIORITY,
    ROTATING_SPECIFIC_EOI
};
enum Ocw3 { READ_REQUESTS = 2, READ_IN_SERVICE = 3 };

constexpr int SPURIOUS_LINE = 7;

struct Controller {
    u8 mask = 0xFF, requests = 0, in_service = 0;
    u8 vector_base = 0;
    u8 eoi_base = 0; // where an end of interrupt starts to look
    u8 read_value = 0;
    bool auto_eoi = false;
    bool expects_icw2 = false, expects_icw3 = false, expects_icw4 = false;

    bool initialising() const { return expects_icw2 || expects_icw3 || expects_icw4; }
};

struct {
    std::array<Controller, 2> controllers;
    bool cpu_line = false;
} pics;

Controller& controller_at(int which) { return pics.controllers[which & 1]; }

std::optional<int> best_request(const Controller& pic) {
    const int line = std::countr_zero<u8>(pic.requests & ~pic.mask);
    if (line >= std::countr_zero(pic.in_service)) return std::nullopt;
    return line;
}

void update_cpu_line() {
    const bool wanted = std::ranges::any_of(pics.controllers, [](const auto& pic) { return bool(best_request(pic)); });
    if (std::exchange(pics.cpu_line, wanted) != wanted) cpu_set_irq_line(0, 0, wanted ? HOLD_LINE : CLEAR_LINE);
}

/// False if the line was not in service.
bool end_service(Controller& pic, int line) {
    const bool served = bit(pic.in_service, line);
    pic.in_service &= ~(1 << line);
    return served;
}

bool end_first_service(Controller& pic) {
    return end_service(pic, (pic.eoi_base + std::countr_zero(std::rotr(pic.in_service, pic.eoi_base))) % 8);
}

void write_ocw2(Controller& pic, u8 data) {
    const int line = data & 7;
    switch (data >> 5) {
    case CLEAR_ROTATION: pic.eoi_base = 0; break;
    case EOI: end_first_service(pic); break;
    case SPECIFIC_EOI: end_service(pic, line); break;
    case ROTATE: ++pic.eoi_base; break;
    case ROTATING_EOI: pic.eoi_base += end_first_service(pic); break;
    case SET_PRIORITY: pic.eoi_base = line; break;
    case ROTATING_SPECIFIC_EOI: pic.eoi_base += end_service(pic, line); break;
    }
}

void write_command(Controller& pic, u8 data) {
    if (data & ICW1) {
        // The documented ICW1 leaves the requests and the lines in service as they are; here all but the mask start
        // afresh, as a warm start comes from inside the keyboard's handler, which never ends: its line would stay in
        // service and hold back every line below it.
        pic = {.mask = pic.mask,
               .expects_icw2 = true,
               .expects_icw3 = !(data & SINGLE),
               .expects_icw4 = bool(data & NEEDS_ICW4)};
    } else if (data & OCW3) {
        if ((data & 3) == READ_REQUESTS) pic.read_value = pic.requests;
        if ((data & 3) == READ_IN_SERVICE) pic.read_value = pic.in_service & ~pic.mask;
    } else {
        write_ocw2(pic, data);
    }
}

void write_data(Controller& pic, u8 data) {
    if (std::exchange(pic.expects_icw2, false))
        pic.vector_base = data & 0xF8;
    else if (std::exchange(pic.expects_icw3, false))
        return;
    else if (std::exchange(pic.expects_icw4, false))
        pic.auto_eoi = data & AUTO_EOI;
    else
        pic.mask = data;
}

} // namespace

void pic8259_init() {
    pics = {};
    cpu_set_irq_callback(0, pic8259_acknowledge);
}

int pic8259_acknowledge(int) {
    pics.cpu_line = false; // the CPU has let go of it
    for (Controller& pic : pics.controllers) {
        const auto line = best_request(pic);
        if (!line) continue;
        pic.requests &= ~(1 << *line);
        if (!pic.auto_eoi) pic.in_service |= 1 << *line;
        update_cpu_line();
        return pic.vector_base + *line;
    }
    return pics.controllers[0].vector_base + SPURIOUS_LINE;
}

u8 pic8259_r(int which, Offset offset) {
    if (offset == 0) return std::exchange(controller_at(which).read_value, 0);
    return offset == 1 ? controller_at(which).mask : 0;
}

void pic8259_w(int which, Offset offset, u8 data) {
    if (offset == 0) write_command(controller_at(which), data);
    if (offset == 1) write_data(controller_at(which), data);
    update_cpu_line();
}

void pic8259_issue_irq(int which, int line) {
    Controller& pic = controller_at(which);
    if (pic.initialising() || line < 0 || line > 7) return;
    pic.requests |= 1 << line;
    update_cpu_line();
}

bool pic8259_irq_pending(int which, int line) {
    return bit(controller_at(which).requests & ~controller_at(which).mask, line & 7);
}
