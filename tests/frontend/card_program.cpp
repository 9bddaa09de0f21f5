// The real program on SDL, with the test card as its only system.
#include "frontend/startup.h"
#include "test_card.h"

int main(int argc, char** argv) {
    const SystemDriver* systems[] = {&driver_card, &driver_still_card};
    return frontend::hoxel_main(std::vector<std::string>(argv + 1, argv + argc), systems);
}
