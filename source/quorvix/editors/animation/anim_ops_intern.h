/* The frame-level steps of the shared time operators, apart from the mouse and view. */
#pragma once

struct Scene;
struct ScrArea;

/* frame, or 0 for a negative frame while negative frames are off in the preferences. */
int anim_frame_clamp(int frame);
/* Sets the preview range from view frames start..end (each at least 1, end not before start). */
void anim_preview_range_set(Scene *scene, float start, float end);
/* Flips the seconds display of the area's editor; false for editors without one. */
bool anim_time_toggle(ScrArea *area);
