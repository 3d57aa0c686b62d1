/* The dopesheet editor: its key-editing operators and keymap. Main thread. */
#pragma once

struct AnimFilterContext;
struct wmKeyConfig;

/* Registers the dopesheet's operator types. */
void dopesheet_operatortypes(void);
/* The "Dopesheet" keymap. */
void dopesheet_keymap(wmKeyConfig *keyconf);

/* The smallest start and largest end frame of the selected visible curves in scene time; the
 * scene's range without channels, -5..100 without a scene. */
void dopesheet_keyframe_extents(AnimFilterContext *ac, float *r_min, float *r_max);
