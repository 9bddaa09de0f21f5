// Whether the build runs under the address sanitizer: for code that tells it of its own stacks, or asks it of the heap.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define HOXEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOXEL_ADDRESS_SANITIZER 1
#endif
#endif
