/* The movie reader: one handle type for AVI movies (read by the program's own AVI library) and
 * picture files (a picture behaves as a one-frame movie). A handle decides what its path is on
 * the first frame request; every frame comes back as a new ImBuf the caller releases.
 *
 * A handle belongs to one thread at a time. Failures return null (or -1) with one line on
 * standard output. */
#pragma once

#include <cstdint>

struct AviMovieHandle;
struct ImBuf;

#define IMB_ANIM_PATH_LEN 256

/* What a handle reads, once started. */
#define IMB_ANIM_KIND_NONE 0
#define IMB_ANIM_KIND_SEQUENCE 1
#define IMB_ANIM_KIND_AVI 64

struct anim {
  uint32_t open_flags; /* IMBUF_* flags for loading frames */
  int32_t kind;        /* IMB_ANIM_KIND_* */
  int32_t position;    /* last frame returned, from 0 */
  int32_t frame_count; /* 1 for a picture file */
  int32_t width, height;
  char path[IMB_ANIM_PATH_LEN];       /* the movie, or the picture file read last */
  char first_path[IMB_ANIM_PATH_LEN]; /* picture files: the first picture */
  int32_t frame_bytes;
  int32_t preseek; /* kept for the sequencer, never read here */
  ImBuf *cached_frame1, *cached_frame2;
  AviMovieHandle *avi;
};

/* A new handle on path (nothing is read yet); null when it cannot be allocated or the path does
 * not fit. Close it with IMB_anim_close. */
anim *IMB_anim_open(const char *path, uint32_t flags);
/* Frees the handle and its cached frames; a null handle prints "free anim, anim == NULL\n". */
void IMB_anim_close(anim *handle);
/* Frame number frame (from 0) as a new ImBuf whose file_name is the path + ".%04d" of frame + 1;
 * null outside 0 .. frame_count - 1 or when the path is neither a readable AVI nor a picture. */
ImBuf *IMB_anim_frame(anim *handle, int frame);
/* The middle frame (frame_count / 2), or null. */
ImBuf *IMB_anim_preview_frame(anim *handle);
void IMB_anim_set_preseek(anim *handle, int preseek);
int IMB_anim_get_preseek(const anim *handle);
/* The frame count found when the handle started, 0 before. */
int IMB_anim_duration(const anim *handle);

/* IMB_ANIM_KIND_AVI for a regular file the AVI library reads, IMB_ANIM_KIND_SEQUENCE for a
 * picture, else IMB_ANIM_KIND_NONE. */
int anim_kind_of_file(const char *path);
/* Splits text at its last run of digits, searching from the end and stopping at a backslash:
 * head (the text before), tail (after) and digit count; returns the run's value. Without digits
 * head is the whole text, tail empty, digit count 0 and the result 1. head and tail hold
 * IMB_ANIM_PATH_LEN bytes; text longer than that gives no digits and empty parts. */
int anim_split_number(const char *text, char *head, char *tail, int *digit_count);
