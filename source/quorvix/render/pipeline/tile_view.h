/* Small services of the tile shading: the view vector of an image position, positions rebuilt
 * from z-buffer depths, and the sub-sample count of a mask. Read render_active. */
#pragma once

/* Not normalised; z = -|clip_start|. */
void pixel_view_vector(float view[3], float x, float y);
void render_co_ortho(float co[3], float x, float y, int z);
void render_co_from_z(float co[3], const float view[3], int z);
/* Bits set in mask; 0 without sample tables. */
int sample_mask_count(unsigned short mask);
