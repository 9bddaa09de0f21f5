// Why a test skips. The helpers that look for what a test needs, its guest programs and firmware, say here what they
// found missing, and the test hands that on: `if (read_guest("x").empty()) GTEST_SKIP() << skip_reason();`.
#pragma once

#include <string>

/// Remembers why the last thing looked for is missing, and what would bring it.
void note_missing(std::string why);

/// What was last noted, once; a general reason when nothing was.
std::string skip_reason();
