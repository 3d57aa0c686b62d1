/* Shared between the sequencer's files only. */
#pragma once

#include "sequence_types.h"

struct Scene;
struct anim;

/* A movie reader on path with byte pixels (de-interlaced fields on request), its first frame
 * read; null when the file is no movie or picture this system reads. */
anim *seq_movie_reopen(const char *path, int deinterlace);
/* The sound file's length in the scene's frames (rounded up); 0 for a sound without channels. */
int seq_sound_length_frames(const Scene *scene, const char *path);
