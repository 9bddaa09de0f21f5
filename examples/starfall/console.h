/* What console.s and art.s offer to the C side. */
#ifndef CONSOLE_H
#define CONSOLE_H

typedef unsigned char u8;
typedef unsigned int u16;

/* Whatever is in these is shown from the next frame on. */
extern struct Sprite { u8 y, tile, attributes, x; } sprites[64];
#define SEA_BANDS 5
extern u8 band_scroll[SEA_BANDS];
#define SCORE_DIGITS 3
extern u8 score[SCORE_DIGITS];

void wait_for_frame(void);

enum { RIGHT = 0x01, LEFT = 0x02, DOWN = 0x04, UP = 0x08, BUTTON_B = 0x40, BUTTON_A = 0x80 };
u8 read_pad(void);

/* The first tile and the palette of each sprite. */
enum { SHIP_TILE = 0, FLAME_TILE = 6, STAR_TILE = 8, SPARK_TILE = 10 };
enum { SHIP_COLORS, FLAME_COLORS, STAR_COLORS };

#endif
