// The version, which the build hands to this file alone.
#include "base/version.h"

const char build_version[] = HOXEL_VERSION;
