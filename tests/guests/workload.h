/* What the workload leaves in its mailbox: five results of four bytes each, low byte first, and then a mark. */
#ifndef WORKLOAD_H
#define WORKLOAD_H

#include <stdint.h>

enum { WORKLOAD_RESULT_SIZE = 20, WORKLOAD_DONE = 0xA5 };

void workload(volatile uint8_t* mailbox);

#endif
