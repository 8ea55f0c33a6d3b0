/* The MP3 player library's C interface: the 14 entry points that the game
 * binds by name at run time (shell/VBMP3Wrap.h), in binding order.
 *
 * The library plays one open track at a time through SDL_mixer's music
 * stream, in the background; every call returns at once. Calls before
 * vbmp3_init, or without an open track, do nothing and fail harmlessly.
 * Results that report success are 1 for success and 0 for failure, and
 * vbmp3_getLastErrorNo then tells what failed. */
#ifndef MURLO_VBMP3_H
#define MURLO_VBMP3_H

#ifdef __cplusplus
extern "C" {
#endif

/* The information record that vbmp3_open fills (272 bytes, owned by the
 * caller). The game never reads it. */
typedef struct VBMP3_INFORMATION {
    int frequency;              /* output sampling rate in Hz */
    int channels;               /* output channels */
    int bits;                   /* bits per output sample */
    unsigned char reserved[260];
} VBMP3_INFORMATION;

/* Numbers returned by vbmp3_getLastErrorNo. */
enum {
    VBMP3_ERROR_NONE = 0,
    VBMP3_ERROR_NOT_INITIALISED = 1, /* vbmp3_init has not been called */
    VBMP3_ERROR_NO_AUDIO = 2,        /* no audio device, not even the silent one */
    VBMP3_ERROR_BAD_ARGUMENT = 3,    /* a null path or record */
    VBMP3_ERROR_FILE_MISSING = 4,    /* the file cannot be opened for reading */
    VBMP3_ERROR_NOT_DECODABLE = 5,   /* the file is not a playable track */
    VBMP3_ERROR_NOT_OPEN = 6,        /* no track is open */
    VBMP3_ERROR_PLAY_FAILED = 7      /* the mixer refused to start the track */
};

/* Starts the player (opens the shared audio device on first use). */
typedef int (*VBMP3_INIT_FN)(void);
/* Closes the open track and stops the player; the audio device stays open. */
typedef int (*VBMP3_FREE_FN)(void);
/* Opens the MP3 file at path, closing the track open before. 1 when it can
 * be played, 0 when not. Writes sizeof(VBMP3_INFORMATION) bytes into info. */
typedef int (*VBMP3_OPEN_FN)(const char* path, VBMP3_INFORMATION* info);
/* Stops and releases the open track. */
typedef int (*VBMP3_CLOSE_FN)(void);
/* 0 exactly when nothing plays, 1 while the track plays; the same value is
 * stored in *state when state is not null. */
typedef int (*VBMP3_GETSTATE_FN)(int* state);
/* Starts the open track from its beginning, also after it has ended. */
typedef int (*VBMP3_PLAY_FN)(void);
/* Stops playback at once. */
typedef int (*VBMP3_STOP_FN)(void);
/* Fades are not supported: accepted, ignored, result 0. */
typedef int (*VBMP3_SETFADEIN_FN)(int milliseconds);
typedef int (*VBMP3_SETFADEOUT_FN)(int milliseconds);
/* Player options: four ints, accepted and ignored (the mixer buffers for
 * itself); 1, or 0 for a null pointer. */
typedef int (*VBMP3_SETVBMP3OPTION_FN)(int* options);
/* Decoder options: four ints, accepted and ignored; 1, or 0 for null. */
typedef int (*VBMP3_SETDECODEOPTION_FN)(int* options);
/* Volume of the left and right side, 0 to 100 each (values outside are
 * clamped); acts at once and stays until it is set again, across tracks
 * and across vbmp3_free and vbmp3_init. SDL_mixer's music stream has one
 * volume, so the louder side sets it. */
typedef int (*VBMP3_SETSOFTVOLUME_FN)(int left, int right);
/* The volumes last set (100 and 100 at first). */
typedef int (*VBMP3_GETSOFTVOLUME_FN)(int* left, int* right);
/* What failed in the last call that can fail (VBMP3_ERROR_...); 0 when it
 * succeeded. vbmp3_getState and the two getters leave it as it is. */
typedef int (*VBMP3_GETLASTERRORNO_FN)(void);

int vbmp3_init(void);
int vbmp3_free(void);
int vbmp3_open(const char* path, VBMP3_INFORMATION* info);
int vbmp3_close(void);
int vbmp3_getState(int* state);
int vbmp3_play(void);
int vbmp3_stop(void);
int vbmp3_setFadeIn(int milliseconds);
int vbmp3_setFadeOut(int milliseconds);
int vbmp3_setVbmp3Option(int* options);
int vbmp3_setDecodeOption(int* options);
int vbmp3_setSoftVolume(int left, int right);
int vbmp3_getSoftVolume(int* left, int* right);
int vbmp3_getLastErrorNo(void);

#ifdef __cplusplus
}
#endif

#endif
