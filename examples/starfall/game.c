/* Starfall: steer a ship over the evening sea and catch the stars. A or B makes it fly faster. */
#include "console.h"
#include "music.h"

/* Runs the game one frame at a time. After wait_for_frame, main reads the pad, which sets the
   speed that the sea and the stars then move by, plays the music and rewrites the sprite list from
   its start. The state is kept in static variables, and positions are bytes that must not wrap by
   accident. */
#define STARS 6
#define SHIP_WIDTH 24
#define SHIP_HEIGHT 16
#define LOWEST_SHIP 208
#define SPARK_FRAMES 16
#define HIDDEN 0xFF

/* One period of a slow swell. */
static const u8 swell[16] = {2, 3, 3, 4, 4, 4, 3, 3, 2, 1, 1, 0, 0, 0, 1, 1};

static u8 frame, speed;
/* Needs more than a byte: band 2 scrolls by half of it, and would jump from 127 to 0 if it wrapped
   at 256. */
static u16 distance;
static u8 ship_x, ship_y;
static u8 star_x[STARS], star_y[STARS];
static u8 spark_x, spark_y, spark_age;
static struct Sprite* next_sprite;

static u8 random_byte(void) {
    static u16 seed;
    seed = seed * 25173 + 13849;
    /* The high byte is used because the low bits of such a generator repeat after few calls. */
    return seed >> 8;
}

static void launch_star(u8 star, u8 x) {
    star_x[star] = x;
    /* Gives heights from 84 to 211. */
    star_y[star] = 84 + (random_byte() >> 1);
}

static void steer(u8 pad) {
    speed = pad & (BUTTON_A | BUTTON_B) ? 3 : 1;
    /* The limit of 8 leaves room for the flame, drawn 8 pixels to the left of the ship. */
    if (pad & LEFT && ship_x > 8) ship_x -= 2;
    if (pad & RIGHT && ship_x < 256 - SHIP_WIDTH) ship_x += 2;
    if (pad & UP && ship_y > 8) ship_y -= 2;
    if (pad & DOWN && ship_y < LOWEST_SHIP) ship_y += 2;
}

static void add_point(void) {
    /* The last digit is the lowest. 019 becomes 010, then the carry makes it 020; 999 goes round
       to 000. */
    u8 digit = SCORE_DIGITS;
    while (digit-- != 0 && ++score[digit] == 10) score[digit] = 0;
}

static u8 touches_ship(u8 star) {
    /* The cast turns negative distances into huge ones, so one comparison tests both sides. With
       the ship at 48, stars from 40 to 71 touch: 39 gives 65535 and 72 gives 32. */
    return (u16)(star_x[star] + 8 - ship_x) < SHIP_WIDTH + 8 && (u16)(star_y[star] + 8 - ship_y) < SHIP_HEIGHT + 8;
}

static void move_stars(void) {
    u8 star, step;
    for (star = 0; star < STARS; ++star) {
        /* Odd stars gain one pixel on odd frames, so at speed 1 they average 1.5. */
        step = speed + (star & frame & 1); /* every other star is a little faster */
        if (touches_ship(star)) {
            /* The place is saved before launch_star overwrites it. */
            spark_x = star_x[star];
            spark_y = star_y[star];
            spark_age = 0;
            add_point();
            play_chime();
            launch_star(star, 255);
        } else if (star_x[star] < step) {
            launch_star(star, 255);
        } else {
            star_x[star] -= step;
        }
    }
}

/* The two far bands hold the sun's reflection and only sway. Of the others, the nearer passes the faster. */
static void move_sea(void) {
    distance += speed;
    /* Negative scrolls wrap in the byte, -1 becoming 255. */
    band_scroll[0] = swell[frame >> 3 & 15] - 2;
    band_scroll[1] = 2 - swell[frame >> 2 & 15];
    band_scroll[2] = distance >> 1;
    band_scroll[3] = distance;
    band_scroll[4] = distance << 1;
}

static void draw(u8 x, u8 y, u8 tile, u8 colors) {
    next_sprite->x = x;
    next_sprite->y = y;
    next_sprite->tile = tile;
    next_sprite->attributes = colors;
    ++next_sprite;
}

static void draw_ship(void) {
    u8 y, column;
    /* The swell is added for drawing only and leaves ship_y alone. */
    y = ship_y + swell[frame >> 3 & 15];
    for (column = 0; column < 3; ++column) {
        draw(ship_x + column * 8, y, SHIP_TILE + column, SHIP_COLORS);
        draw(ship_x + column * 8, y + 8, SHIP_TILE + 3 + column, SHIP_COLORS);
    }
    draw(ship_x - 8, y + 4, FLAME_TILE + (speed > 1 || frame & 4), FLAME_COLORS);
}

static void draw_stars(void) {
    u8 star;
    for (star = 0; star < STARS; ++star)
        draw(star_x[star], star_y[star], STAR_TILE + ((frame >> 3 ^ star) & 1), STAR_COLORS);
}

/* Four sparks fly apart where a star was caught. */
static void draw_sparks(void) {
    u8 spark, x, y;
    for (spark = 0; spark < 4; ++spark) {
        x = spark & 1 ? spark_x + spark_age : spark_x - spark_age;
        y = spark & 2 ? spark_y + spark_age : spark_y - spark_age;
        /* Burnt-out sparks are still written, as hidden, or their old entries would stay on the
           screen. */
        draw(x, spark_age < SPARK_FRAMES ? y : HIDDEN, SPARK_TILE, STAR_COLORS);
    }
    if (spark_age < SPARK_FRAMES) ++spark_age;
}

void main(void) {
    u8 i;
    /* Only the first 17 entries are drawn later, so the rest stay hidden. */
    for (i = 0; i < 64; ++i) sprites[i].y = HIDDEN;
    for (i = 0; i < STARS; ++i) launch_star(i, 90 + i * 32);
    ship_x = 48;
    ship_y = 104;
    spark_age = SPARK_FRAMES;
    start_music();

    for (;; ++frame) {
        wait_for_frame();
        steer(read_pad());
        move_sea();
        move_stars();
        play_music();

        next_sprite = sprites;
        draw_ship();
        draw_stars();
        draw_sparks();
    }
}
