// The Sord M5's "cas" tapes, turned into sound.
#include "fuzz.h"

#include "media/cassette_image.h"
#include "systems/sord/sord.h"

#include <algorithm>
#include <string_view>

// Builds one tape of 280 bytes: 16 that begin with SORDM5, seven more, then 257 of 0x5A. fuzz_one
// converts its input and drops the result.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> tape(16);
    std::ranges::copy(std::string_view("SORDM5"), tape.begin());
    tape.insert(tape.end(), {'H', 2, 1, 2, 3, 'D', 0});
    tape.resize(tape.size() + 257, 0x5A);
    return {tape};
}

void fuzz_one(std::span<const u8> input) { (void)cassette_open(input, sord::sordm5_cas_format); }
