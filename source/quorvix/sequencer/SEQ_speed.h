/* The speed control effect: a frame map from the strip's own frames to its input's, from the
 * "speed_fader" curve or from the ratio of the input's length to its shown length. */
#pragma once

#include "sequence_types.h"

struct FCurve;
struct Scene;

void speed_init(Sequence *seq);
/* After a read: the stored map pointer is dropped, not freed. */
void speed_load(Sequence *seq);
/* The copy starts without a map. */
void speed_copy(Sequence *dst, Sequence *src);
void speed_free(Sequence *seq);
void speed_curve_range(Sequence *seq, FCurve *curve, float *r_min, float *r_max);
/* Rebuilds the map when forced, when len changed or without one; never without seq1. */
void seq_speed_frame_map_rebuild(Scene *scene, Sequence *seq, int force);
/* The input frame shown at cfra (start + map[cfra - start]); false outside the map. */
bool seq_speed_input_frame(const Sequence *seq, int cfra, float *r_frame);
