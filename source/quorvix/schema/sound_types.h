/* Sound data blocks (code "SO"): an audio file named by path, or its bytes packed into the
 * document. The audio library's sources (the opened file, its decoded copy and the one that
 * plays) are runtime state; documents keep their addresses only as stale values that the reader
 * clears.
 *
 * Fields are in stored order with explicit pads, so the record has no implicit padding. */
#pragma once

#include "id_types.h"

struct Ipo;
struct PackedFile;

struct bSound {
  ID id;
  char name[240];                   /* the file's path, possibly "//"-relative */
  struct PackedFile *packedfile;    /* the file's bytes carried by the document, or null */
  struct PackedFile *newpackedfile; /* where documents before 2.50 kept the packed bytes */
  struct Ipo *ipo;                  /* legacy animation curves */
  void *handle;          /* runtime: the audio library's source for the file or packed bytes */
  void *cache;           /* runtime: a fully decoded copy of handle, or null */
  void *playback_handle; /* runtime: the source that plays: cache when present, else handle */
  /* Game engine and interface settings. */
  float volume;
  float attenuation;
  float pitch;
  float min_gain;
  float max_gain;
  float distance;
  int flags; /* SOUND_FLAGS_* */
  /* Runtime: 1 between reading a sound that was cached when saved and building its cache again
   * in library linking. The stored cache address itself is never kept. */
  int cache_on_load;
};

static_assert(sizeof(bSound) == 392, "bSound is laid out without implicit padding");

/* bSound.flags */
#define SOUND_FLAGS_3D 0x8 /* attenuated by distance in the game engine */
