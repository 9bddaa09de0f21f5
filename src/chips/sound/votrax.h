// Imitates the Votrax SC-01 speech chip with a recording of each phoneme, from the sample set "votrax".
#pragma once

#include "base/types.h"

/// For a machine's custom sound start, which passes a mixer channel that it has allocated.
void sh_votrax_start(int mixer_channel);
void sh_votrax_stop();

/// Speaks the phoneme in bits 0-5, at the intonation in bits 6-7.
void votrax_w(u8 data);
/// True while the phoneme sounds.
bool votrax_status_r();
