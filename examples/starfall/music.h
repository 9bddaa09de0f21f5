/* The tune, and the sound of a star being caught. */
#ifndef MUSIC_H
#define MUSIC_H

void start_music(void);
/* Once a frame. */
void play_music(void);
void play_chime(void);

#endif
