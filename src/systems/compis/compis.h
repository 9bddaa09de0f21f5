// The Compis's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "media/floppy_image.h"

namespace compis {

void init_compis();
void machine_init_compis();
void compis_vblank_int();

u8 compis_ppi_r(Offset offset);
void compis_ppi_w(Offset offset, u8 data);
u8 compis_pit_r(Offset offset);
void compis_pit_w(Offset offset, u8 data);
u8 compis_rtc_r(Offset offset);
void compis_rtc_w(Offset offset, u8 data);
u8 compis_osp_pic_r(Offset offset);
void compis_osp_pic_w(Offset offset, u8 data);
u8 compis_usart_r(Offset offset);
void compis_usart_w(Offset offset, u8 data);
u8 compis_fdc_r(Offset offset);
void compis_fdc_w(Offset offset, u8 data);
u8 compis_fdc_dack_r(Offset offset);

/// Two-sided raw disks of 512-byte sectors, known by their size.
extern const FloppyFormat floppyoptions_compis[1];

} // namespace compis
