// The program's entry.
#include "frontend/startup.h"

#include <algorithm>
#include <vector>

// Passes the arguments after the program's name to hoxel_main; std::min keeps an argc of 0 in
// range.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    return frontend::hoxel_main(arguments);
}
