// Text as it is shown on a terminal.
#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, EscapesControlCharactersAndKeepsTheRest) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"fine.nes", "fine.nes"},
        {"\x1b[2J\x1b]0;owned\a\r\nfake: fine.nes", "\\x1b[2J\\x1b]0;owned\\x07\\x0d\\x0afake: fine.nes"},
        {"tab\there\x7f", "tab\\x09here\\x7f"},
        {{"a\0b", 3}, "a\\x00b"},
        {"Pok\xc3\xa9mon \xe3\x83\x89\xf0\x9f\x8e\xae", "Pok\xc3\xa9mon \xe3\x83\x89\xf0\x9f\x8e\xae"}, // UTF-8 stays
        {"\xc2\x9b"
         "31m",
         "\\u009b31m"}, // a C1 control in UTF-8
        {"\x9b"
         "31m\xc2\xa0",
         "\\x9b31m\xc2\xa0"},      // one as a lone byte; a no-break space stays
        {"caf\xe9", "caf\xe9"},    // a Latin-1 letter is not UTF-8, and no control either
        {"\xe2\x80", "\xe2\\x80"}, // a sequence cut short
        {"\xc0\x9b", "\xc0\\x9b"}, // an overlong form is no UTF-8
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(printable(text), shown) << shown;
}

} // namespace
