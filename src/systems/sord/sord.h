// The Sord M5's parts that its files share.
#pragma once

#include "media/cassette_image.h"

namespace sord {

/// Tapes kept as the bytes of their blocks.
extern const CassetteFormat sordm5_cas_format;

} // namespace sord
