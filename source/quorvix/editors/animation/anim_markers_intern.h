/* The frame-level steps of the marker operators, apart from the mouse and view conversion. */
#pragma once

struct ListBase;
struct Scene;
struct TimeMarker;

/* Adds a selected marker "F_%02d" at frame unless one is there; the new marker or null. */
TimeMarker *ed_marker_add(Scene *scene, int frame);
/* Moves the selected markers by frames from their frames at the start (old_frames). */
void ed_marker_move_apply(ListBase *markers, const int *old_frames, int frames);
/* The click at view frame x: select (or with extend toggle) the first marker at the nearest
 * marker's frame; with camera also the bases of that frame's cameras. */
void ed_marker_select_at(Scene *scene, float x, bool extend, bool camera);
/* The whole frames a drag of offset frames moves by, snapped by the keys: in a timeline or sound
 * space ctrl snaps to seconds, ctrl and shift to tenths; elsewhere (ctrl flipped by invert) to
 * frames and tenths. */
int ed_marker_move_offset(float offset, bool shift, bool ctrl, bool time_space, float fps,
                          bool invert);
/* Selects (or deselects) the markers with xmin < frame <= xmax. */
void ed_marker_border_apply(ListBase *markers, float xmin, float xmax, bool select);
