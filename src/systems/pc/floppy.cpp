// The floppy controller on the board: its interrupt on line 6, and its data on DMA channel 2, where a whole transfer
// runs at once and ends in a terminal-count pulse.
#include "chips/disk/pc_fdc.h"
#include "chips/io/dma8237.h"
#include "chips/io/pic8259.h"
#include "systems/pc/machine.h"

namespace pc {
namespace {

constexpr int FLOPPY_CHANNEL = 2, FLOPPY_IRQ = 6;

struct {
    bool transferring = false; ///< keeps a request raised during the transfer from starting another
} glue;

void pc_fdc_interrupt(bool asserted) {
    if (asserted) pic8259_0_issue_irq(FLOPPY_IRQ);
}

void pc_fdc_dma_drq(bool asserted, bool to_memory) {
    Dma8237& dma = dma8237[0];
    const u8 request = dma8237_request_bit(FLOPPY_CHANNEL);
    if (!asserted || dma.mask & request || glue.transferring) return;
    glue.transferring = true;
    logerror("DMA Bytes To Transfer: %d\r\n", dma.channels[FLOPPY_CHANNEL].count + 1);

    // The controller's requests between the bytes come from within the acknowledges, and are ignored above.
    dma.status |= request;
    if (to_memory) {
        while (dma.status & request) dma8237_read(dma, FLOPPY_CHANNEL, pc_fdc_dack_r());
    } else {
        while (dma.status & request) pc_fdc_dack_w(dma8237_write(dma, FLOPPY_CHANNEL));
    }
    pc_fdc_set_tc_state(true);
    pc_fdc_set_tc_state(false);

    glue.transferring = false;
    logerror("DMA Bytes Remaining: %d\r\n", dma.channels[FLOPPY_CHANNEL].count + 1);
}

} // namespace

void pc_fdc_setup() {
    glue = {};
    pc_fdc_init({.interrupt = pc_fdc_interrupt, .dma_drq = pc_fdc_dma_drq});
}

} // namespace pc
