/* The timeline (space type 15, "Timeline"): the scene's frame range with the outside dimmed,
 * key lines of the active or selected objects and the scene, the current frame and markers, and
 * the operators that set the range from the current frame. Main thread. */
#pragma once

struct ARegion;
struct ID;
struct Scene;
struct SpaceLink;
struct SpaceTime;
struct View2D;
struct bContext;
struct wmKeyConfig;
struct wmNoticeEntry;

/* SpaceTime.flag */
#define TIME_DRAWFRAMES 0x1
#define TIME_CFRA_NUM 0x2
#define TIME_ONLYACTSEL 0x4
/* SpaceTime.redraws of a new timeline: every 3D view and the animation editors. */
#define TIME_ALL_3D_WIN 0x2
#define TIME_ALL_ANIM_WIN 0x4

#define TIME_HEADER_HEIGHT 26

/* Fills the editors' registry slot of the timeline. */
void ED_timeline_hooks_install(void);
/* Registers the space type with its main and header region types. */
void ED_spacetype_timeline(void);

/* A new timeline over the context scene's range (0..250 without one). */
SpaceLink *timeline_space_new(const bContext *C);
void timeline_main_region_init(struct wmWindowManager *wm, ARegion *region);
void timeline_main_region_draw(const bContext *C, ARegion *region);
bool timeline_main_region_listens(const wmNoticeEntry *note);
bool timeline_header_region_listens(const wmNoticeEntry *note);

void timeline_operatortypes(void);
/* The "Timeline" keymap: S, E and Home. */
void timeline_keymap(wmKeyConfig *keyconf);

/* The range playback runs over: the preview range when it is on, else start to end. */
void timeline_playable_range(const Scene *scene, int *r_start, int *r_end);

/* The outside of the playable range dimmed (all of the view when it is empty) and lines at its
 * start and end, in the view's projection. */
void timeline_draw_range(const bContext *C, const View2D *v2d);

/* Called with each data block whose key lines are drawn, in drawing order, and the colour. */
typedef void (*TimelineKeyBlockFn)(ID *id, bool only_selected, const unsigned char colour[3],
                                   void *user);
/* Decides whose key lines the timeline draws: the scene's, then the active object's alone (pose
 * mode or only-selected) or every selected object's with the active one last when it is not
 * among them. */
void timeline_key_blocks_visit(const bContext *C, const SpaceTime *stime, TimelineKeyBlockFn fn,
                               void *user);
/* Calls fn with the frame of each key column of id from the one the search towards the view's
 * left edge reaches up to the last not beyond its right edge. */
void timeline_block_key_frames_visit(ID *id, const View2D *v2d, bool only_selected,
                                     void (*fn)(float frame, void *user), void *user);
