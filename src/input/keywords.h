// The words by which configuration files name control codes and port types.
#pragma once

#include "base/types.h"

#include <span>
#include <string>

enum class KeywordKind {
    CODE,             ///< The value is a ControlCode.
    PORT_TYPE,        ///< A PortType with its player.
    ANALOG_INCREMENT, ///< An analog PortType, standing for its increment keys.
    HOST_KEY,         ///< A host key code; only in the host's table.
    HOST_JOYSTICK,    ///< A host joystick code; only in the host's table.
};

struct InputKeywordEntry {
    std::string name;
    KeywordKind kind = KeywordKind::CODE;
    u32 value = 0;
};

/// The rows stay where they are for the life of the process.
std::span<const InputKeywordEntry> input_keywords();

/// Further keywords that a host may install; seq_set_string tries them second.
extern std::span<const InputKeywordEntry> osd_input_keywords;
