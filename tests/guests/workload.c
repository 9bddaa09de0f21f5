/* A workload in portable C for every processor that has a compiler: a checksum, a sort, multiplication, division and
 * recursion. It needs no library, no initialised data and no cleared memory, and int may be 16 or 32 bits wide. */
#include "workload.h"

#define ITEM_COUNT 96

static uint16_t items[ITEM_COUNT];
static uint16_t seed;

static uint16_t next_random(void) {
    seed = (uint16_t)(seed * 25173u + 13849u);
    return seed;
}

static uint32_t crc32(uint16_t length) {
    uint32_t crc = 0xFFFFFFFFul;
    uint8_t round;
    while (length--) {
        crc ^= (uint8_t)(next_random() >> 8);
        for (round = 0; round < 8; ++round) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320ul : crc >> 1;
        }
    }
    return ~crc;
}

/* Sorts by insertion, and returns a hash that depends on the order. */
static uint32_t sort(void) {
    uint32_t hash = 0;
    uint16_t item;
    uint8_t i, place;
    for (i = 0; i < ITEM_COUNT; ++i) {
        item = next_random();
        for (place = i; place > 0 && items[place - 1] > item; --place) {
            items[place] = items[place - 1];
        }
        items[place] = item;
    }
    for (i = 0; i < ITEM_COUNT; ++i) {
        hash = (hash << 5) - hash + items[i];
    }
    return hash;
}

static uint32_t multiply(void) {
    uint32_t sum = 1;
    int32_t factor; /* not int16_t: the widening multiplication of SDCC 4.2 for the Z80 takes the wrong sign */
    uint8_t i;
    for (i = 0; i < 40; ++i) {
        factor = (int16_t)(next_random() >> 1) - 16384;
        sum = sum * 69069ul + (uint32_t)(factor * -123);
        sum += (uint16_t)((uint8_t)seed * (unsigned)i);
    }
    return sum;
}

static uint32_t divide(void) {
    uint32_t sum = 0x9E3779B9ul;
    uint16_t divisor;
    int16_t dividend;
    uint8_t i;
    for (i = 0; i < 24; ++i) {
        divisor = (next_random() >> 4) + 1;
        dividend = (int16_t)(next_random() >> 1) - 16384;
        sum += sum / divisor + seed % divisor;
        sum ^= (uint32_t)(int32_t)(dividend / (int16_t)(i + 3));
    }
    return sum;
}

static uint16_t fibonacci(uint8_t n) {
    return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2);
}

static uint8_t report(volatile uint8_t* mailbox, uint8_t at, uint32_t value) {
    uint8_t i;
    for (i = 0; i < 4; ++i) {
        mailbox[at++] = (uint8_t)value;
        value >>= 8;
    }
    return at;
}

void workload(volatile uint8_t* mailbox) {
    uint8_t at = 0;
    seed = 1;
    at = report(mailbox, at, crc32(160));
    at = report(mailbox, at, sort());
    at = report(mailbox, at, multiply());
    at = report(mailbox, at, divide());
    at = report(mailbox, at, fibonacci(15));
    mailbox[at] = WORKLOAD_DONE;
}

#ifdef MAILBOX
/* A guest's start-up code sets up a stack and comes here. MAILBOX is an address that nothing else uses. */
void main(void) {
    for (;;) {
        workload((volatile uint8_t*)MAILBOX);
    }
}
#endif
