// Memory handlers for RAM that is known by a global span. Beyond its end they read 0 and write nothing.
#pragma once

#include "core/handlers.h"

template <auto& ram> u32 ram_at(Offset offset) { return offset < ram.size() ? ram[offset] : 0; }

template <auto& ram> u8 ram_r(Offset offset) { return u8(ram_at<ram>(offset)); }
template <auto& ram> u16 ram16_r(Offset offset, u16) { return u16(ram_at<ram>(offset)); }
template <auto& ram> u32 ram32_r(Offset offset, u32) { return ram_at<ram>(offset); }

template <auto& ram> void ram_w(Offset offset, u8 data) {
    if (offset < ram.size()) ram[offset] = data;
}
template <auto& ram> void ram16_w(Offset offset, u16 data, u16 mem_mask) {
    if (offset < ram.size()) combine_data(ram[offset], data, mem_mask);
}
