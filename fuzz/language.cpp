// Language files, and the wrapping of whatever texts they bring.
#include "base/text.h"
#include "files/file.h"
#include "fuzz.h"
#include "ui/strings.h"
#include "ui/windows.h"

#include <cstdlib>

std::vector<std::vector<u8>> fuzz_seeds() {
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the c of "cken" is one.
    const auto file = as_bytes("; comment\r\n[LangInfo]\r\nVersion=1\r\nLanguage=Deutsch\r\nAuthor=A\r\nFont=F\r\n"
                               "[Strings]\r\nOn\r\nAn\r\nPress Any Key\nBitte eine Taste dr\xFC"
                               "cken\n");
    return {{file.begin(), file.end()}};
}

void fuzz_one(std::span<const u8> input) {
    // The temporary that owns the file lives to the end of this statement, so the file outlasts
    // the call.
    uistring_init(kalp_fopen_memory(input).get());
    for (int index = 0; index < UI_STRING_COUNT; ++index) {
        std::string text = ui_getstring(UiString(index));
        // A text of 254 bytes passes; one of 255 ends the process, which the fuzzer reports as a
        // crash.
        if (text.size() > 254) std::abort();
        ui_measure_wrapped_text(text, 8);
        ui_wrap_text_in_place(text, 8);
    }
}
