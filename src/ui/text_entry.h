// Typing a line of text on the host's keyboard, inside a page.
#pragma once

#include <string>

enum class TextKind { ANY, FILE_NAME };

struct TextEntry {
    std::string text;
    size_t capacity = 0;
    TextKind kind = TextKind::ANY;
};

/// Keys that are held at this moment type nothing.
TextEntry start_text_entry(std::string text, size_t capacity, TextKind kind = TextKind::ANY);

/// Takes at most one key: Backspace deletes, Control-Y clears. True when Enter has confirmed the text.
bool continue_text_entry(TextEntry& entry);
