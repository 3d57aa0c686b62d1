/* Colour bands: the colour ramps of textures, materials and nodes, their evaluation and baked
 * lookup tables. Pure functions of their arguments; safe on any thread as long as nobody edits
 * the band meanwhile. */
#pragma once

struct ColorBand;

/* A new zeroed band ("colorband") reset with range_type; null on no memory. Free it with
 * MEM_free_block. */
ColorBand *QKE_colorband_create(int range_type);
/* Two keys: black at 0 (alpha 1 when range_type is non-zero, else 0) and opaque white at 1; the
 * other 30 keys mid grey at 0.5. flag, cur and ipotype are kept. Null: nothing. */
void QKE_colorband_reset(ColorBand *coba, int range_type);
/* The band's RGBA at position into out; 0 (out untouched) for no band or no keys, else 1. Keys
 * must be sorted by position; a key count above 32 counts as 32. */
int QKE_colorband_evaluate(const ColorBand *coba, float position, float out[4]);
/* *size_out = 257 and *array_out = a new zeroed "ColorBand" array of 257 RGBA floats, entry i
 * the band at i/256 (entries stay zero where the band gives nothing). The caller frees it. On
 * no memory *array_out is null and *size_out 0. */
void QKE_colorband_bake_table(const ColorBand *coba, float **array_out, int *size_out);
