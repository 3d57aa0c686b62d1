/* Reading a sound to its end outside any device: a waveform summary for drawing and control
 * values baked from a sound file. */
#pragma once

#include "AUD_IFactory.h"

/* Writes up to n (minimum, maximum) pairs of equal slices of the mono mix into `buffer`
 * (2n floats). Returns the pairs written, or -1 when the sound gives no reader or no buffer
 * reader (streams cannot be summarised). */
int AUD_sound_read_waveform(AUD_IFactory *sound, float *buffer, int n);

/* The file's mono mix band-passed, enveloped, resampled to `rate` and optionally squared and
 * accumulated or summed. A guarded block (release with MEM_free_block) of *length values, or
 * null when the file gives no reader (then *length is untouched). */
float *AUD_file_bake_samples(const char *path, float low, float high, float attack,
                             float release, float threshold, bool accumulate, bool additive,
                             bool square, float square_threshold, int rate, int *length);
