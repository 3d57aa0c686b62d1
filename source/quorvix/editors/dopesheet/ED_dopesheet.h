/* The dopesheet editor (space type 12, "Action"): its space type, drawing, key-editing and
 * selection operators and keymap. Main thread. */
#pragma once

struct ARegion;
struct AnimFilterContext;
struct ScrArea;
struct SpaceLink;
struct bContext;
struct wmKeyConfig;
struct wmNoticeEntry;
struct wmWindowManager;

/* Fills the editors' registry slot of the dopesheet. */
void ED_dopesheet_hooks_install(void);
/* Registers the space type with its main, header and channel region types. */
void ED_spacetype_dopesheet(void);

/* A new dopesheet for the context's area, with its header, channel and main regions. */
SpaceLink *dopesheet_space_new(const bContext *C);
/* Both leave the channel sync to the next refresh. */
void dopesheet_space_init(wmWindowManager *wm, ScrArea *area);
void dopesheet_space_listener(ScrArea *area, wmNoticeEntry *note);
/* Takes the scene's selection into the channels when a sync is pending. */
void dopesheet_space_refresh(const bContext *C, ScrArea *area);
/* The header block with only a "View" pulldown (the sound editor's header draws it too). */
void dopesheet_header_buttons(const bContext *C, ARegion *region);

/* Registers the dopesheet's operator types. */
void dopesheet_operatortypes(void);
/* The "Dopesheet" keymap. */
void dopesheet_keymap(wmKeyConfig *keyconf);

/* The smallest start and largest end frame of the selected visible curves in scene time; the
 * scene's range without channels, -5..100 without a scene. */
void dopesheet_keyframe_extents(AnimFilterContext *ac, float *r_min, float *r_max);
