/* Animation playback: the screen's playback timer, the per-frame update of the scene and the
 * editors, the frame-rate record, and the operators that play, step, cancel and move the
 * current frame. Main thread only. */
#pragma once

#include "userdef_types.h"

struct ARegion;
struct bContext;
struct bScreen;
struct wmOperatorType;

/* ScreenAnimData.play_flags */
#define ANIMPLAY_FLAG_REVERSE 0x1
#define ANIMPLAY_FLAG_JUMPED 0x2
#define ANIMPLAY_FLAG_SYNC 0x4
#define ANIMPLAY_FLAG_NO_SYNC 0x8

/* Redraw bits: the timeline's "redraws". */
#define TIME_REGION 0x1
#define TIME_ALL_3D_WIN 0x2
#define TIME_ALL_ANIM_WIN 0x4
#define TIME_ALL_BUTS_WIN 0x8
#define TIME_SEQ 0x20
#define TIME_ALL_IMAGE_WIN 0x40
#define TIME_NODES 0x100

/* Scene.flag: drop frames to keep the frame rate. */
#define SCE_FRAME_DROP 0x8
/* RenderData.flag: use the preview range. */
#define SCER_PRV_RANGE 0x1

/* The playback timer's user data (allocation tag "ScreenAnimData"). */
struct ScreenAnimData {
  ARegion *start_region;
  short redraw_bits;
  short play_flags;
  int start_frame;
};

/* sync: 1 drop frames, 0 never, -1 the scene's setting; enable 0 stops, < 0 plays backwards. */
void ED_screen_playback_timer_set(bContext *C, int redraws, int sync, int enable);
void ED_screen_playback_redraws_set(bScreen *screen, int redraws);
/* mode 1 forward, -1 backwards; stops a running playback. Answers finished. */
int ED_screen_playback_toggle(bContext *C, int sync, int mode);
void ED_screen_frame_changed(bContext *C, int mute);
void screen_playback_fps_update(bContext *C);
bool playback_redraw_match(int space_type, int region_type, int redraws);
/* The main region of the 3D view nearest the screen's top left, or null. */
ARegion *screen_top_left_view3d_region(bScreen *screen);

void SCREEN_OT_animation_play(wmOperatorType *ot);
void SCREEN_OT_animation_step(wmOperatorType *ot);
void SCREEN_OT_animation_cancel(wmOperatorType *ot);
void SCREEN_OT_frame_offset(wmOperatorType *ot);
void SCREEN_OT_frame_jump(wmOperatorType *ot);
void SCREEN_OT_keyframe_jump(wmOperatorType *ot);
