/* Eight bars for four voices: a melody and broken chords on the square waves, a triangle bass, and noise for a drum. */
#include "music.h"

#include "console.h"

struct Voice {
    u8 volume, sweep, period_low, period_high;
};

#define MELODY (*(volatile struct Voice*)0x4000)
#define CHORDS (*(volatile struct Voice*)0x4004)
#define BASS (*(volatile struct Voice*)0x4008)
#define DRUM (*(volatile struct Voice*)0x400C)
#define VOICES_ON (*(volatile u8*)0x4015)

/* For the volume register: a note that lasts until further notice, and the two shapes of square wave in use. */
#define STEADY 0x30
#define REEDY 0x40
#define HOLLOW 0x80
#define BASS_ON 0xFF
#define NO_SWEEP 0x08

#define FRAMES_PER_STEP 14
#define STEPS_PER_BAR 8
#define BARS 8
#define CHIME_FRAMES 12

/* The white keys. The triangle sounds an octave lower. */
enum { C3, D3, E3, F3, G3, A3, B3, C4, D4, E4, F4, G4, A4, B4, C5, D5, E5, F5, G5, A5, B5, C6, E6, __ };
static const u16 periods[] = {854, 761, 678, 640, 570, 507, 452, 427, 380, 338, 319, 284,
                              253, 225, 213, 189, 169, 159, 142, 126, 112, 106, 84};

static const u8 melody[BARS][STEPS_PER_BAR] = {
    {E5, __, __, A4, C5, __, E5, G5},
    {A5, __, __, G5, F5, __, C5, __},
    {E5, __, __, G4, C5, __, D5, E5},
    {D5, __, __, __, __, __, B4, D5},
    {E5, __, __, A4, C5, __, E5, A5},
    {C6, __, B5, A5, __, __, F5, __},
    {A5, __, F5, __, D5, __, E5, F5},
    {G5, __, __, __, D5, __, B4, __},
};
static const u8 roots[BARS] = {A3, F3, C3, G3, A3, F3, D3, G3};

/* In white keys above the root. */
static const u8 broken_chord[STEPS_PER_BAR] = {0, 4, 7, 9, 7, 4, 7, 4};
static const u8 bass_line[STEPS_PER_BAR] = {0, 0, 0, 4, 0, 0, 4, 0};

static u8 bar, step, tick;
static u8 melody_age, chime_left;

static void strike(volatile struct Voice* voice, u8 note) {
    voice->period_low = periods[note];
    voice->period_high = periods[note] >> 8;
}

static void begin_step(void) {
    if (melody[bar][step] != __) {
        strike(&MELODY, melody[bar][step]);
        melody_age = 0;
    }
    if (chime_left == 0) strike(&CHORDS, roots[bar] + broken_chord[step]);
    strike(&BASS, roots[bar] + bass_line[step]);
    DRUM.period_low = (step & 3) == 2 ? 6 : 2;
    DRUM.period_high = 0;
}

/* The chime borrows the voice of the chords. */
static void shape_notes(void) {
    MELODY.volume = HOLLOW | STEADY | (9 - (melody_age >> 3));
    if (melody_age < 56) ++melody_age;
    DRUM.volume = STEADY | (tick < 3 ? 3 - tick : 0);

    if (chime_left == 0) {
        CHORDS.volume = REEDY | STEADY | (4 - (tick >> 2));
    } else {
        if (chime_left == CHIME_FRAMES - 4) strike(&CHORDS, E6);
        CHORDS.volume = HOLLOW | STEADY | --chime_left;
    }
}

void start_music(void) {
    VOICES_ON = 0x0F;
    MELODY.sweep = NO_SWEEP;
    CHORDS.sweep = NO_SWEEP;
    BASS.volume = BASS_ON;
}

void play_music(void) {
    if (tick == 0) begin_step();
    shape_notes();

    if (++tick < FRAMES_PER_STEP) return;
    tick = 0;
    if (++step < STEPS_PER_BAR) return;
    step = 0;
    bar = (bar + 1) % BARS;
}

void play_chime(void) {
    strike(&CHORDS, B5);
    chime_left = CHIME_FRAMES;
}
