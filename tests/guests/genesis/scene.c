/* Balloons over a lake at sunset, for the Mega Drive. The far shore stands still, the water ripples line by line and
   the near shore passes at a pixel a frame. The pad steers the first balloon; A sounds an FM tone, and B has the Z80
   sound a square wave. With BUSY there are 80 sprites and ten voices, and neither processor rests. */
#include <stdint.h>
#ifdef BUSY
#include "workload.h"
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;

#define Z80_RAM ((volatile u8*)0xA00000)
#define FM ((volatile u8*)0xA04000)
#define PAD (*(volatile u8*)0xA10003)
#define Z80_BUS_REQUEST (*(volatile u16*)0xA11100)
#define Z80_RESET (*(volatile u16*)0xA11200)
#define VDP_CONTROL (*(volatile u16*)0xC00004)
#define PSG (*(volatile u8*)0xC00011)
/* Each component runs from 0 to 7 and takes three bits, so RGB(7, 4, 2) is 0x400 | 0x80 | 0x0E =
   0x48E. */
#define RGB(red, green, blue) ((blue) << 9 | (green) << 5 | (red) << 1)
#define COUNT(array) (int)(sizeof(array) / sizeof *(array))

enum { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8, BUTTON_B = 0x10, BUTTON_A = 0x40 };
enum { VRAM = 1, CRAM = 3, PLANE_A = 0xC000, PLANE_B = 0xE000, SPRITES = 0xF000, SCROLL = 0xF400 };
enum { PRIORITY = 0x8000, PALETTE = 0x2000 };
enum { WIDTH = 256, HEIGHT = 224, HORIZON = 152, SHORE_HEIGHT = 96 };

/* Colours of the far plane, the near plane and the sprites. */
enum { SKY = 1, SKY_BANDS = 9, SUN = 10, FAR_HILLS, NEAR_HILLS, WATER, DEEP_WATER, STAR };
enum { GROUND = 1, GRASS, TREE, TREE_EDGE };
/* A letter fades through four colours from LETTER on, so its shadow starts after them. Each shaded
   cloth colour must directly follow its plain one, because paint_balloon adds 1 to get it. */
enum { STRIPE = 1, SHADED_STRIPE, CLOTH, SHADED_CLOTH, BASKET, LETTER, LETTER_SHADOW = LETTER + 4 };

/* One row for each palette: the far plane, the near plane, the first balloon with the title, and
   the other balloons. Colour 0 is transparent in tiles. */
static const u16 colors[4][16] = {
    {0, RGB(0, 0, 2), RGB(1, 0, 3), RGB(2, 1, 4), RGB(3, 1, 4), RGB(5, 2, 4), RGB(6, 2, 3), RGB(7, 3, 3), RGB(7, 4, 2),
     RGB(7, 5, 2), RGB(7, 7, 4), RGB(4, 1, 3), RGB(2, 1, 3), RGB(1, 1, 4), RGB(1, 1, 3), RGB(6, 6, 7)},
    {0, RGB(0, 0, 1), RGB(0, 2, 2), RGB(0, 1, 1), RGB(1, 2, 2)},
    {0, RGB(7, 1, 1), RGB(5, 0, 1), RGB(7, 7, 6), RGB(6, 5, 5), RGB(2, 1, 0), RGB(7, 7, 7), RGB(7, 7, 5), RGB(7, 6, 3),
     RGB(7, 4, 2), RGB(0, 0, 1)},
    {0, RGB(0, 5, 6), RGB(0, 3, 5), RGB(7, 7, 3), RGB(6, 5, 2), RGB(2, 1, 0)},
};

/* ---- The video processor. */

static void set_register(int number, u8 value) { VDP_CONTROL = 0x8000 | number << 8 | value; }

/* Copies an even number of bytes to video memory. It relies on the address step of 2 that main
   puts in register 15, and the 68000 is held while the transfer runs, so a caller may reuse its
   buffer at once. */
static void dma(int memory, u16 address, const void* source, u16 bytes) {
    const u32 word = (u32)source >> 1;
    /* The transfer reads memory behind the compiler's back; this makes it store pending writes,
       such as the names array on upload_plane's stack, first. */
    __asm__ volatile("" : : "r"(source) : "memory");
    set_register(19, bytes >> 1);
    set_register(20, bytes >> 9);
    set_register(21, word);
    set_register(22, word >> 8);
    set_register(23, word >> 16 & 0x7F);
    VDP_CONTROL = memory << 14 | (address & 0x3FFF);
    /* The top two address bits go in this second word, whose 0x80 starts the transfer. For PLANE_B
       in VRAM the pair is 0x6000, 0x0083. */
    VDP_CONTROL = 0x80 | address >> 14;
}

/* ---- Painting. The canvas is columns of tiles, which is also the order of a sprite's. */

static u32 canvas[WIDTH / 8][HEIGHT];
/* The first free tile, which only grows. Tiles must end before PLANE_A, at tile 1536; the scenery,
   balloons and letters take 1,370. */
static u16 next_tile;

/* Two pixels share a byte, the left one in the high half: x = 13 is column 1, byte 2, low half. x
   wraps at 256, but y must lie within the canvas and color below 16. */
static void plot(int x, int y, u8 color) {
    u8* pair = (u8*)&canvas[x >> 3 & 31][y] + (x >> 1 & 3);
    *pair = x & 1 ? (*pair & 0xF0) | color : (*pair & 0x0F) | color << 4;
}

/* Draws both ends, whereas down stops before its end. An empty range draws nothing in either. */
static void across(int left, int right, int y, u8 color) {
    while (left <= right) plot(left++, y, color);
}

static void down(int x, int top, int end, u8 color) {
    while (top < end) plot(x, top++, color);
}

static void chequer(int y, u8 first, u8 second) {
    /* The pair is repeated four times over eight pixels and swapped on alternate lines: colours 1
       and 2 give 0x12121212 on odd lines and 0x21212121 on even ones. */
    const u32 pixels = 0x01010101u * (y & 1 ? first << 4 | second : second << 4 | first);
    for (int column = 0; column < WIDTH / 8; ++column) canvas[column][y] = pixels;
}

static void clear(int height) {
    while (height--) chequer(height, 0, 0);
}

/* Makes tiles of the canvas's top left corner, and returns the first one's number. */
static u16 upload(int columns, int rows) {
    const u16 first = next_tile;
    /* Only the first rows * 8 lines of each column are sent, so tile numbers run down a column
       before they go on to the next. */
    for (int column = 0; column < columns; ++column, next_tile += rows) dma(VRAM, next_tile * 32, canvas[column], rows * 32);
    return first;
}

/* Shows the canvas in the last rows of a plane. */
static void upload_plane(u16 table, int rows, u16 attributes) {
    const u16 first = upload(WIDTH / 8, rows);
    for (int row = 0; row < rows; ++row) {
        u16 names[WIDTH / 8];
        /* This undoes upload's order: with 12 rows, the tile at column 2, row 3 is first + 27. */
        for (int column = 0; column < WIDTH / 8; ++column) names[column] = attributes | (first + column * rows + row);
        dma(VRAM, table + (HEIGHT / 8 - rows + row) * sizeof names, names, sizeof names);
    }
}

/* The seed starts at 0, so every run paints the same picture. An added or removed call changes all
   the values after it. */
static u8 noise(void) {
    static u16 seed;
    return (seed = seed * 25173 + 13849) >> 8;
}

/* Two parabolas: from -64 to 64, with a period of 256. */
static int wave(u8 angle) {
    /* The peak is at part 64, where 64 * 64 >> 6 = 64; at 32 it is 32 * 96 >> 6 = 48. */
    const short part = angle & 127, height = (short)(part * (128 - part)) >> 6;
    return angle & 128 ? -height : height;
}

/* Rises from 0 to 127 and falls back to 0. The u8 parameter wraps larger and negative arguments,
   so whole multiples of x join up at the plane's edges. */
static int zigzag(u8 angle) { return angle & 128 ? 255 - angle : angle; }

/* The smallest half width that reaches the circle: radius 30 at distance 18 gives 24. At a
   distance of radius or more it is 0. */
static int half_chord(short radius, short distance) {
    short half = 0;
    while (half * half + distance * distance < radius * radius) ++half;
    return half;
}

static void paint_distance(void) {
    enum { SUN_X = 160, SUN_Y = 126, SUN_RADIUS = 30, BAND = 16 };
    for (int y = 0; y < HORIZON; ++y) {
        const int band = y / BAND < SKY_BANDS ? y / BAND : SKY_BANDS - 1;
        /* The last six lines of a band are chequered with the next band's colour to soften the
           step. The last band is left out, since the colour after it is SUN. */
        chequer(y, SKY + band, SKY + band + (y % BAND >= 10 && band < SKY_BANDS - 1));
    }
    for (int star = 0; star < 40; ++star) {
        /* Drawn in a statement of its own, because C does not fix the order in which a call's
           arguments are evaluated. */
        const u8 x = noise();
        plot(x, noise() >> 2, STAR);
    }
    for (int y = 1 - SUN_RADIUS; y < SUN_RADIUS; ++y) {
        const int half = half_chord(SUN_RADIUS, y);
        across(SUN_X - half, SUN_X + half, SUN_Y + y, SUN);
    }
    for (int x = 0; x < WIDTH; ++x) {
        const int valley = zigzag(x - SUN_X);
        const int near = HORIZON - 1 - valley / 8 - zigzag(3 * x + 30) / 16;
        down(x, HORIZON - 4 - valley * (zigzag(5 * x) + 128) / 512 - zigzag(11 * x) / 32, near, FAR_HILLS);
        down(x, near, HORIZON, NEAR_HILLS);
    }
    for (int y = HORIZON; y < HEIGHT; ++y) {
        /* The reflection narrows by a pixel every two lines, with a ragged edge. Near the bottom
           half can be negative, and across then draws nothing. */
        const int depth = y - HORIZON, half = SUN_RADIUS - depth / 2 + (noise() & 7);
        chequer(y, depth < 8 ? SKY + 3 : depth < 32 ? WATER : DEEP_WATER, depth < 3 ? SKY + 4 : depth < 20 ? WATER : DEEP_WATER);
        if (y & 1) across(SUN_X - half, SUN_X + half, y, SUN - (depth + 12) / 16);
        const u8 glint = noise();
        across(glint, glint + 4 + depth / 4, y, depth < 24 ? SKY + 4 : SKY + 2);
    }
    upload_plane(PLANE_B, HEIGHT / 8, 0);
}

/* A line of the shore's own 96-line canvas, between 70 and 90. It repeats every 256 pixels, so the
   scrolling shore has no seam. */
static int ground_level(int x) { return SHORE_HEIGHT - 16 - wave(x) / 8 - wave(3 * x) / 32; }

static void paint_shore(void) {
    static const struct { u8 x, height; } trees[] = {{14, 44}, {36, 68}, {58, 52}, {76, 30}, {178, 28}, {196, 42}};
    clear(SHORE_HEIGHT);
    for (int i = 0; i < COUNT(trees); ++i) {
        const int x = trees[i].x, top = ground_level(x) - trees[i].height;
        down(x, top, SHORE_HEIGHT, GROUND);
        for (int y = 0; y < trees[i].height - 2; ++y) {
            /* Branches widen over eight lines and then spring back: half is 4 at y = 7 and 1 at y
               = 8. */
            const int half = y / 6 + (y & 7) / 2;
            across(x - half, x, top + y, GROUND);
            across(x, x + half, top + y, y & 4 ? TREE : GROUND);
            plot(x + half, top + y, TREE_EDGE);
        }
    }
    /* Painted after the trees, so that the soil covers the feet of their trunks. */
    for (int x = 0; x < WIDTH; ++x) {
        const int level = ground_level(x);
        down(x, level - 1 - (noise() & 3), level, GRASS);
        down(x, level, level + 3, TREE);
        down(x, level + 3, SHORE_HEIGHT, GROUND);
    }
    /* The priority bit puts the shore in front of the sprites, which are added without it. */
    upload_plane(PLANE_A, SHORE_HEIGHT / 8, PRIORITY | PALETTE);
}

/* In a square of `cells` by `cells`. */
static u16 paint_balloon(int cells) {
    const int radius = 3 * cells - 1, middle = 4 * cells, neck = 6 * cells + 1;
    clear(32);
    for (int y = 1; y < neck; ++y) {
        const int round = half_chord(radius, y - radius), cone = neck - y + cells / 2;
        const int half = y > radius + radius / 2 ? cone : round;
        for (int x = -half; x <= half; ++x) {
            /* Splits each line into five gores, 0 to 4, whatever its width; gores 1 and 3 are
               cloth. */
            const int gore = (x + half) * 5 / (2 * half + 1);
            plot(middle + x, y, (gore & 1 ? CLOTH : STRIPE) + (y + x > radius + half / 2));
        }
    }
    for (int x = -cells / 2; x <= cells / 2; ++x)
        down(middle + x, x == -cells / 2 || x == cells / 2 ? neck : 7 * cells, 8 * cells, BASKET);
    return upload(cells, cells);
}

/* Five by seven dots, in a sprite of three by four cells. */
static u16 paint_letter(const u8* rows) {
    clear(32);
    /* The shadow goes first, two pixels right and down, so that the letter covers it. Together
       they take 22 by 30 pixels of the sprite's 24 by 32. */
    for (int shadow = 2; shadow >= 0; shadow -= 2)
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 5; ++x)
                if (rows[y >> 2] << x & 0x10)
                    across(4 * x + shadow, 4 * x + 3 + shadow, y + shadow, shadow ? LETTER_SHADOW : LETTER + y / 7);
    return upload(3, 4);
}

/* ---- Sprites. */

static struct Sprite {
    /* The fields follow the video chip's own eight-byte sprite entry, since the array is copied to
       it unchanged. */
    u16 y;
    u8 size, link;
    u16 name, x;
} sprites[80];
static u8 sprite_count;

static void add_sprite(int x, int y, int columns, int rows, u16 name) {
    /* Each entry links to the next and the last keeps 0, which ends the chain. Earlier sprites
       appear in front of later ones. */
    if (sprite_count) sprites[sprite_count - 1].link = sprite_count;
    sprites[sprite_count++] = (struct Sprite){128 + y, (columns - 1) << 2 | (rows - 1), 0, name, 128 + x};
}

static void place_sprites(void) {
    static const u8 title[][7] = {{17, 17, 17, 31, 17, 17, 17}, {14, 17, 17, 17, 17, 17, 14}, {17, 17, 10, 4, 10, 17, 17},
                                  {31, 16, 16, 30, 16, 16, 31}, {16, 16, 16, 16, 16, 16, 31}};
    const u16 large = paint_balloon(4);
    /* The interrupt steers sprite 0 and bobs sprite 1, so these two balloons must be added first
       and in this order. */
    add_sprite(72, 66, 4, 4, 2 * PALETTE | large);
    add_sprite(226, 72, 3, 3, 3 * PALETTE | paint_balloon(3));
    add_sprite(274, 52, 2, 2, 3 * PALETTE | paint_balloon(2));
    for (int i = 0; i < COUNT(title); ++i) add_sprite(97 + 26 * i, 22, 3, 4, 2 * PALETTE | paint_letter(title[i]));
#ifdef BUSY
    while (sprite_count < COUNT(sprites)) add_sprite(4 * sprite_count - 32, noise() * 3 / 4, 4, 4, 3 * PALETTE | large);
#endif
}

/* ---- Sound. */

static void set_fm(int part, u8 number, u8 value) {
    FM[2 * part] = number;
    FM[2 * part + 1] = value;
}

/* A sine wave from each of the operators in the mask. */
static void play_fm(int channel, u16 frequency, u8 operators) {
    /* Channels 3 to 5 are in the chip's second half: channel 4 is part 1, index 1, with its
       operators at slots 1, 5, 9 and 13. */
    const int part = channel >= 3, index = channel - 3 * part;
    for (int slot = index; slot < 16; slot += 4) {
        set_fm(part, 0x30 + slot, 1);  /* multiple */
        set_fm(part, 0x40 + slot, 16); /* attenuation */
        set_fm(part, 0x50 + slot, 31); /* attack */
    }
    set_fm(part, 0xB0 + index, 7);    /* all four are carriers */
    set_fm(part, 0xB4 + index, 0xC0); /* on both sides */
    /* The high byte is latched until the low one is written, so it must go first. */
    set_fm(part, 0xA4 + index, 4 << 3 | frequency >> 8); /* in block 4 */
    set_fm(part, 0xA0 + index, frequency);
    /* Keys are switched through part 0 for both halves; channel 4 with operator mask 1 writes
       0x15. */
    set_fm(0, 0x28, operators << 4 | part << 2 | index);
}

static void play_square_wave(void) {
    static const u8 program[] = {
        0x21, 0x11, 0x7F, /* ld hl,7F11h */
        0x36, 0x80,       /* ld (hl),80h   the first voice has a period */
        0x36, 0x10,       /* ld (hl),10h   of 256 */
        0x3E, 0x90,       /* ld a,90h      and full volume */
        0xD3, 0x7F,       /* out (7Fh),a */
        0x13,             /* inc de */
        0x1A,             /* ld a,(de) */
        0x18, 0xFC,       /* jr $-2 */
    };
    /* Out of reset the Z80 starts at address 0, so the program is copied there while reset is
       held. */
    Z80_RESET = 0;
    for (int i = 0; i < COUNT(program); ++i) Z80_RAM[i] = program[i];
    Z80_RESET = 0x100;
    Z80_BUS_REQUEST = 0;
}

/* ---- Each frame. */

static u8 read_pad(void) {
    PAD = 0x40;
    const u8 first = PAD & 0x3F;
    PAD = 0x00;
    /* The lines read 0 when pressed, hence the inversion. The second read supplies bits 6 and 7,
       which puts A at 0x40. */
    return ~(first | (PAD & 0x30) << 2);
}

__attribute__((interrupt_handler)) void vertical_blank(void) {
    static struct { short near, far; } scroll[HEIGHT];
    static u16 frame;
    static u8 held;

    /* Only buttons that were up in the last frame count as pressed, so holding one starts its
       sound once. */
    const u8 pad = read_pad(), pressed = pad & ~held;
    held = pad;
    sprites[0].x += !!(pad & RIGHT) - !!(pad & LEFT);
    sprites[0].y += !!(pad & DOWN) - !!(pad & UP);
    if (pressed & BUTTON_A) play_fm(4, 1083, 1);
    if (pressed & BUTTON_B) play_square_wave();

    ++frame;
    sprites[1].y = 128 + 72 + (wave(frame) >> 4);
    /* Lines above these keep the array's initial zeros, so the sky and far shore stay still. */
    for (int y = HEIGHT - SHORE_HEIGHT; y < HEIGHT; ++y) scroll[y].near = -frame;
    /* Shifts each line by -2 to 2 pixels; the ripple repeats every 64 frames. */
    for (int y = HORIZON; y < HEIGHT; ++y) scroll[y].far = wave(24 * y + 4 * frame) >> 5;
    dma(VRAM, SCROLL, scroll, sizeof scroll);
    dma(VRAM, SPRITES, sprites, sizeof sprites);
}

int main(void) {
    set_register(1, 0x14);
    set_register(2, PLANE_A >> 10);
    set_register(4, PLANE_B >> 13);
    set_register(5, SPRITES >> 9);
    set_register(11, 0x03); /* each line scrolls by itself */
    set_register(12, 0x81); /* 320 pixels */
    set_register(13, SCROLL >> 10);
    set_register(15, 2);
    dma(CRAM, 0, colors, sizeof colors);

    /* This must come before any painting, while the canvas is still all zero. */
    upload(1, 1); /* tile 0 is empty */
    paint_distance();
    paint_shore();
    place_sprites();

    /* Turns on the display and the vertical interrupt together. Until now no interrupt could break
       into a transfer that main was setting up. */
    set_register(1, 0x74);
    __asm__ volatile("move.w #0x2000,%sr");
#ifdef BUSY
    static u8 mailbox[WORKLOAD_RESULT_SIZE + 1];
    for (int channel = 0; channel < 6; ++channel) play_fm(channel, 600 + 100 * channel, 15);
    /* Voice 0 is left to the Z80. Voices 1 and 2 get periods of 132 and 260; voice 3 is noise and
       takes no second period byte. */
    for (int voice = 1; voice < 4; ++voice) {
        PSG = 0x84 | voice << 5;
        if (voice < 3) PSG = 8 * voice;
        PSG = 0x94 | voice << 5;
    }
    play_square_wave();
    for (;;) workload(mailbox);
#endif
    /* Sleeps until an interrupt, with the mask at 0 so that the vertical blank can wake it, then
       sleeps again. */
    for (;;) __asm__ volatile("stop #0x2000");
}
