// The HuC6280 against its vectors.
#include "cpu/h6280/context.h"
#include "cpu/vectors/processor.h"

namespace {

// Ties the register names of the HuC6280's vectors to its core and adds it to the list of
// processors. The mapping registers go through the core's context, the rest through register
// codes.
h6280::H6280Context& context() { return *static_cast<h6280::H6280Context*>(h6280_interface.context.data); }

// The page is a template argument because a lambda that captures could not become a plain function
// pointer.
template <int page> constexpr VectorRegister page_register(const char* name) {
    return {.name = name,
            .get = [] { return u32{context().page_registers[page]}; },
            .set = [](u32 value) { context().set_page_register(page, value); }};
}

constexpr VectorRegister registers[] = {
    page_register<0>("mpr0"), page_register<1>("mpr1"), page_register<2>("mpr2"), page_register<3>("mpr3"),
    page_register<4>("mpr4"), page_register<5>("mpr5"), page_register<6>("mpr6"), page_register<7>("mpr7"),
    {"pc", H6280_PC},         {"s", H6280_S},           {"p", H6280_P},           {"a", H6280_A},
    {"x", H6280_X},           {"y", H6280_Y},
};

const AddProcessor processor({.name = "huc6280", .type = CPU_H6280, .registers = registers});

} // namespace
