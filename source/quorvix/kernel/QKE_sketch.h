/* Armature sketches: strokes drawn in the 3D view that the sketching tool turns into bones. A
 * sketch holds strokes, a stroke its points in a growable buffer; the editing primitives insert,
 * replace, trim, reverse, flatten and simplify points. Runtime only, never stored. Main thread. */
#pragma once

#include "listbase_types.h"

/* SK_Point.type */
#define PT_CONTINUOUS 0
#define PT_EXACT 1

struct SK_Point {
  float position[3];
  short screen_position[2]; /* region pixels */
  float normal[3];
  float size;
  int type; /* PT_* */
  int mode;
};

struct SK_Stroke {
  SK_Stroke *next, *prev;
  SK_Point *points;
  int point_count;
  int capacity; /* points the buffer holds */
  int selected;
};

struct SK_Sketch {
  ListBase strokes; /* SK_Stroke */
  ListBase depth_peels; /* plain records of the sketching tool */
  SK_Stroke *active_stroke;
  SK_Stroke *gesture;
  SK_Point next_point; /* a copy of the last point drawn */
};

struct SK_DrawData {
  short mval[2];
  short previous_mval[2];
  int type; /* PT_* of the points drawn */
};

/* An empty sketch; null on no memory. */
SK_Sketch *QKE_sketch_create(void);
/* Frees the strokes, the tool's list and the sketch (null ignored). */
void QKE_sketch_free(SK_Sketch *sketch);
/* A stroke with room for 20 points; null on no memory. */
SK_Stroke *QKE_stroke_create(void);
void QKE_stroke_free(SK_Stroke *stroke);
void QKE_sketch_remove_stroke(SK_Sketch *sketch, SK_Stroke *stroke);
void QKE_sketch_delete_selected(SK_Sketch *sketch);
/* mode -1 deselects all, 0 selects all, 1 toggles (all selected: none, else all). */
void QKE_sketch_select_all(SK_Sketch *sketch, int mode);
/* next_point becomes a copy of the stroke's last point (null or empty stroke: unchanged). */
void QKE_sketch_update_next_point(SK_Sketch *sketch, SK_Stroke *stroke);

/* normal (may be null: (0, 0, 1)) made unit; the screen position from the draw data. */
void QKE_point_init(SK_Point *pt, const SK_DrawData *dd, const float normal[3]);
void QKE_draw_data_init(SK_DrawData *dd, const short mval[2]);
/* 1 when the mouse moved more than the preferences' gp_manhattendist pixels. */
int QKE_draw_data_moved_enough(const SK_DrawData *dd);

/* The last point, or null for an empty stroke. */
SK_Point *QKE_stroke_last_point(SK_Stroke *stroke);
void QKE_stroke_end_continuous(SK_Stroke *stroke);
/* Point edits; indices must lie in the stroke (start <= end). On no memory the stroke is left as
 * it was. */
void QKE_stroke_append_point(SK_Stroke *stroke, const SK_Point *pt);
void QKE_stroke_insert_point(SK_Stroke *stroke, const SK_Point *pt, int index);
void QKE_stroke_replace_point(SK_Stroke *stroke, const SK_Point *pt, int index);
/* Replaces the points start..end by count points. */
void QKE_stroke_insert_points(SK_Stroke *stroke, const SK_Point *pts, int count, int start, int end);
/* Keeps the points start..end only. */
void QKE_stroke_trim(SK_Stroke *stroke, int start, int end);
void QKE_stroke_reverse(SK_Stroke *stroke);
/* Moves the points between start and end onto a ramp along the start point's normal. */
void QKE_stroke_flatten(SK_Stroke *stroke, int start, int end);
/* Drops the points of start..end (start -1: the whole stroke) whose screen distance from the
 * line through their kept neighbours stays at most 4 pixels. */
void QKE_stroke_filter(SK_Stroke *stroke, int start, int end);
/* Filters the run of continuous points that ends the stroke. */
void QKE_stroke_filter_last_continuous(SK_Stroke *stroke);
