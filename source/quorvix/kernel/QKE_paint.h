/* Paint settings: the brush slots of each painting mode (sculpting, vertex and weight painting,
 * texture painting) kept in a scene's tool settings, and which of them the active mode uses.
 *
 * A slot holds a brush; selecting a brush into a new slot adds a user to it, while removing or
 * releasing slots leaves the user counts alone (their callers settle them). Main thread only. */
#pragma once

#include "object_types.h"
#include "scene_types.h"

struct Object;

/* Mesh.editflag: "use_paint_mask", paint only the selected faces. */
#define QKE_ME_EDIT_PAINT_MASK 0x8

/* Paint.flags: the brush is shown. */
#define QKE_PAINT_SHOW_BRUSH 1

/* The paint settings of the mode of the scene's active object: sculpt, vertex or weight paint
 * when the mode is exactly that one, else texture paint. Null without a scene or tool settings,
 * or when the mode's record is missing. */
Paint *QKE_paint_of_active_mode(Scene *scene);
/* The brush of the active slot; null without paint, slots or a valid active slot. */
Brush *QKE_paint_active_brush(Paint *paint);
/* Null brush: removes the active slot. A brush in a slot: that slot becomes active. Otherwise a
 * new active slot holds it and it gains a user. Null paint: nothing. */
void QKE_paint_select_brush(Paint *paint, Brush *brush);
/* Appends an empty slot and makes it active. On no memory nothing changes. */
void QKE_paint_slot_append(Paint *paint);
/* Removes the active slot (its brush keeps its users); the active index stays within the slots.
 * Nothing without slots. */
void QKE_paint_slot_drop_active(Paint *paint);
/* Selects the active brush (or the first brush of the current main database, made when there is
 * none, named "Brush"), sets the cursor colour (alpha 128) and shows the brush. */
void QKE_paint_setup(Paint *paint, const unsigned char colour[3]);
/* Frees the slot array; user counts are left alone. */
void QKE_paint_release_slots(Paint *paint);
/* target (a byte copy of source) gets its own copy of source's slot array; each brush gains a
 * user. No other field of target is written. */
void QKE_paint_share_slots(const Paint *source, Paint *target);
/* 1 when ob is a mesh object painting vertices, weights or textures with "use_paint_mask" on. */
int QKE_paint_face_mask_enabled(Object *ob);
