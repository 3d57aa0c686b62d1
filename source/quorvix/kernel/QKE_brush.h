/* Brush data blocks (code "BR"): creation with every default, copy, free and make-local, the
 * falloff curve and its presets, sampling the brush texture, the brush image that painting
 * stamps, and the radial-control helpers that change size, strength and angle on screen. The
 * paint settings holding brush slots are in QKE_paint.h, the stroke painter in
 * QKE_brush_painter.h.
 *
 * Blocks are created in the current main database (QKE_globals.main). Main thread only. Texture
 * sampling and operator properties go through QKE_texture_hooks.h. */
#pragma once

#include "brush_types.h"

struct ImBuf;
struct wmOperator;

/* Brushes. */

/* A new brush named name (made unique) with the defaults, the smooth falloff preset and a fake
 * user (two users); null without a current main database or on no memory. */
Brush *QKE_brush_create(const char *name);
/* A copy with its own falloff curve, a user added to its slot texture and a fake user unless it
 * has one; null for null or on no memory. */
Brush *QKE_brush_duplicate(Brush *brush);
/* The slot texture loses the brush's user; the falloff curve is freed. Not the record. */
void QKE_brush_release_contents(Brush *brush);
/* Makes a library brush (and its library clone image) local, or gives the local scenes whose
 * texture painting uses it a local copy when library scenes use it too. Null: nothing. */
void QKE_brush_localize(Brush *brush);
/* Puts brush number number (1-based) of the brush list into *brush_ref; without one a copy of
 * *brush_ref (or a new brush named name) is made. The old brush loses a user, the new one gains
 * one. Returns 0 when *brush_ref already held it, else 1. */
int QKE_brush_pick_by_position(Brush **brush_ref, int number, const char *name);
/* QKE_brush_pick_by_position(brush_ref, 1, name) when *brush_ref is null. */
void QKE_brush_ensure(Brush **brush_ref, const char *name);

/* Falloff. */

/* Gives the brush a one-curve falloff mapping over (0, 0)-(1, 1) when it has none, switches off
 * the curve's extrapolation and resets it to preset (see QKE_curvemap_reset). */
void QKE_brush_falloff_preset_apply(Brush *brush, int preset);
/* The falloff curve at distance / length (at 1.0 from length on), clamped to 0..1. A brush
 * without a curve paints at full strength: 1. */
float QKE_brush_falloff_clamped(Brush *brush, float distance, float length);
/* The same without clamping. */
float QKE_brush_falloff(Brush *brush, float distance, float length);

/* Texture. */

/* rgba of the slot texture at the pixel offset xy from the brush centre, scaled by half the
 * size: its colour and alpha, or (intensity, intensity, intensity, 1); (1, 1, 1, 1) without a
 * slot texture or without texture evaluation. */
void QKE_brush_texture_sample(Brush *brush, const float xy[2], float rgba[4]);

/* Brush image. */

/* How QKE_brush_stamp_image_fill fills pixels. */
#define QKE_BRUSH_STAMP_FALLOFF 0         /* brush colour, alpha = strength x falloff */
#define QKE_BRUSH_STAMP_TEXTURE 1         /* the texture sample */
#define QKE_BRUSH_STAMP_TEXTURE_FALLOFF 2 /* texture x colour, alpha x strength x falloff */

/* Fills the size x size brush image *image_ref (created first when null: float pixels when
 * use_float, else bytes) centred on the brush. *image_ref is null afterwards when it could not
 * be created. The caller releases it (IMB_imbuf_release). */
void QKE_brush_stamp_image_fill(Brush *brush, int use_float, int texfall, int size,
                                ImBuf **image_ref);

/* Radial control: the operator's "mode" (0 size, 1 strength, 2 angle), "initial_value" and
 * "new_value" properties. */
#define QKE_RADIAL_CONTROL_SIZE 0
#define QKE_RADIAL_CONTROL_STRENGTH 1
#define QKE_RADIAL_CONTROL_ANGLE 2

/* Sets "initial_value" from the brush and gives the operator the falloff image as custom data
 * (the operator releases it). */
void QKE_brush_radial_control_begin(wmOperator *op, Brush *brush, float size_weight);
/* Stores "new_value" (degrees for the angle) into the brush; returns 4 (finished). */
int QKE_brush_radial_control_apply(wmOperator *op, Brush *brush, float size_weight);
/* A new "Brush texture cache" of (2 half_side)^2 four-byte texels, each the texture's intensity
 * over the square -1..1; null without a slot texture or on no memory. The caller frees it. */
unsigned int *QKE_brush_texture_bytes(Brush *brush, int half_side);
/* A new 128 x 128 single-float image of the falloff (times the texture when there is one);
 * null on no memory. Release it with IMB_imbuf_release. */
ImBuf *QKE_brush_radial_falloff_image(Brush *brush);

/* Installs the brush free, copy and make-local in the per-type dispatch; call once at start. */
void QKE_brush_idtype_init(void);
