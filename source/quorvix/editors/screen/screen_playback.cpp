/* Animation playback: the screen's playback timer and its steps, the editors' update for a new
 * frame, the frame-rate record and the frame operators. */

#include "ED_screen_playback.h"

#include "ED_screen.h"
#include "ED_screen_hooks.h"

#include "WM_event_types.h"
#include "WM_notifier_api.h"
#include "WM_types.h"
#include "WM_window_api.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_node.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QKE_screen.h"
#include "QKE_sound.h"
#include "RNA_access.h"
#include "RNA_define.h"

#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <climits>
#include <cmath>

namespace
{

// Drives animation playback from a window timer stored on the screen. Toggling playback creates
// the timer with a ScreenAnimData record as its user data, holding the start frame, the redraw
// mask and the direction and sync flags. The step operator answers that timer's events: it
// advances and wraps the scene's current frame, re-evaluates the scene and marks matching regions
// for redraw. Cancelling reads the start frame from the record before the timer is removed. The
// offset and jump operators need no timer; they write the current frame and send a notifier.
double scene_fps(const Scene *scene)
{
  // A base of zero counts as 1, which avoids a division by zero. Otherwise 30 over a base of 1.001
  // gives about 29.97 frames per second.
  const double base = scene->r.frs_sec_base != 0.0f ? scene->r.frs_sec_base : 1.0;
  return double(scene->r.frs_sec) / base;
}

double frame_interval(const Scene *scene)
{
  const double fps = scene_fps(scene);
  // 25 fps gives 0.04 s. A rate of zero or less falls back to one step per second instead of an
  // infinite or negative interval.
  return fps > 0.0 ? 1.0 / fps : 1.0;
}

// Callers write r.cfra first, since the new frame is not passed along: the seek gets just the
// context and the notifier just the scene.
void frame_changed_notify(bContext *C, Scene *scene)
{
  QKE_sound_seek_scene(C);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
}

/* The frame-range wrap; true when the frame wrapped. With the preview range on, its bounds
 * apply even when the frame started outside them. */
bool frame_wrap(Scene *scene, bool backwards)
{
  RenderData &r = scene->r;
  const bool preview = (r.flag & R_PREVIEWRANGE) != 0;
  const int start = preview ? r.psfra : r.sfra;
  const int end = preview ? r.pefra : r.efra;
  // Only the bound in the direction of play is tested. With a range of 1 to 250, frame 253 goes to
  // 1 however far it overshot, while frame -10 is left to count up into the range.
  if (!backwards && r.cfra > end) {
    r.cfra = start;
    return true;
  }
  // In reverse, a frame above the end is left to count down; only passing the start sends it to
  // the end.
  if (backwards && r.cfra < start) {
    r.cfra = end;
    return true;
  }
  return false;
}

} // namespace

// Tells whether a playback step should redraw a region of this type in this space. The masked
// value turns into a bool on return, so one matching bit is enough.
bool playback_redraw_match(int space_type, int region_type, int redraws)
{
  if (region_type == RGN_TYPE_WINDOW) {
    switch (space_type) {
      case SPACE_VIEW3D:
        return redraws & TIME_ALL_3D_WIN;
      case SPACE_IPO:
      case SPACE_ACTION:
      case SPACE_NLA:
        return redraws & TIME_ALL_ANIM_WIN;
      case SPACE_BUTS:
        return redraws & TIME_ALL_BUTS_WIN;
      case SPACE_IMAGE:
        return redraws & TIME_ALL_IMAGE_WIN;
      case SPACE_SEQ:
        return redraws & (TIME_SEQ | TIME_ALL_ANIM_WIN);
      case SPACE_TIME:
        // The timeline also answers to the 3D view and animation bits, so its frame cursor keeps
        // moving when only those editors are played.
        return redraws & (TIME_REGION | TIME_ALL_3D_WIN | TIME_ALL_ANIM_WIN);
      case SPACE_NODE:
        return redraws & TIME_NODES;
      default:
        return false;
    }
  }
  if (region_type == RGN_TYPE_UI) {
    return redraws & TIME_ALL_BUTS_WIN;
  }
  if (region_type == RGN_TYPE_HEADER) {
    // The mask is not consulted for headers: the timeline's is redrawn on each step, those of
    // other spaces are not.
    return space_type == SPACE_TIME;
  }
  if (region_type == RGN_TYPE_PREVIEW && space_type == SPACE_SEQ) {
    return redraws & (TIME_SEQ | TIME_ALL_ANIM_WIN);
  }
  return false;
}

// Finds the 3D view window region with the smallest xmin minus ymin, which favours a small x and a
// large y. A region at (0, 500) scores -500 and beats one at (0, 0) with 0 or at (600, 500) with
// 100. Returns null without a screen or a matching region.
ARegion *screen_top_left_view3d_region(bScreen *screen)
{
  ARegion *best = nullptr;
  int min = 10000;
  if (!screen) {
    return nullptr;
  }
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    if (area->spacetype != SPACE_VIEW3D) {
      continue;
    }
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region->regiontype == RGN_TYPE_WINDOW &&
          region->winrct.xmin - region->winrct.ymin < min) {
        best = region;
        min = region->winrct.xmin - region->winrct.ymin;
      }
    }
  }
  return best;
}

// Stops playback when enable is 0, plays backwards when it is negative and forwards when it is
// positive. Sync is 1 to drop frames and 0 to forbid dropping; another value, such as -1, sets
// neither flag and leaves the choice to the scene at each step.
void ED_screen_playback_timer_set(bContext *C, int redraws, int sync, int enable)
{
  bScreen *screen = CTX_get_screen(C);
  wmWindowManager *wm = CTX_get_window_manager(C);
  wmWindow *win = CTX_get_window(C);
  Scene *scene = CTX_get_scene(C);
  if (!screen) {
    return;
  }
  // The old timer goes first even on a restart, so the screen holds at most one. The pointer is
  // cleared because a non-null animtimer is what marks playback as running.
  if (screen->animtimer) {
    WM_window_timer_remove(wm, win, screen->animtimer);
    screen->animtimer = nullptr;
  }
  if (enable && scene) {
    wmTimer *timer = WM_window_timer_add(wm, win, TIMER0, frame_interval(scene));
    if (timer) {
      auto *sad = MEM_calloc_struct<ScreenAnimData>("ScreenAnimData");
      sad->start_region = CTX_get_region(C);
      sad->start_frame = scene->r.cfra;
      // The record holds the mask as a short, so redraw flags have to fit in that type.
      sad->redraw_bits = short(redraws);
      if (enable < 0) {
        sad->play_flags |= ANIMPLAY_FLAG_REVERSE;
      }
      if (sync == 1) {
        sad->play_flags |= ANIMPLAY_FLAG_SYNC;
      } else if (sync == 0) {
        sad->play_flags |= ANIMPLAY_FLAG_NO_SYNC;
      }
      // The record is attached before the timer is put on the screen, because the step and cancel
      // operators read the user data without a null check.
      timer->user_data = sad;
      screen->animtimer = timer;
    }
  }
  WM_notifier_add(C, NOTIFY_SCREEN | NDATA_ANIM_PLAY, screen);
}

// Changes the mask of a running playback and does nothing when it is stopped. The start region is
// redrawn whatever the mask says, so it is replaced as well, and cleared when TIME_REGION is off.
void ED_screen_playback_redraws_set(bScreen *screen, int redraws)
{
  if (!screen || !screen->animtimer || !screen->animtimer->user_data) {
    return;
  }
  auto *sad = static_cast<ScreenAnimData *>(screen->animtimer->user_data);
  sad->redraw_bits = short(redraws);
  sad->start_region = (redraws & TIME_REGION) ? screen_top_left_view3d_region(screen) : nullptr;
}

// A running timer means stop, whatever sync and mode say. Otherwise playback starts with mode as
// the direction, 1 for forwards and -1 for backwards.
int ED_screen_playback_toggle(bContext *C, int sync, int mode)
{
  bScreen *screen = CTX_get_screen(C);
  Scene *scene = CTX_get_scene(C);
  if (!screen) {
    return OPERATOR_CANCELLED;
  }
  if (screen->animtimer) {
    ED_screen_playback_timer_set(C, 0, 0, 0);
    if (scene) {
      QKE_sound_stop_scene_playback(scene);
    }
    return OPERATOR_FINISHED;
  }
  // Sound starts for forward play only, which matches the step operator ignoring the audio
  // position in reverse.
  if (mode == 1 && scene) {
    QKE_sound_start_scene_playback(scene);
  }
  ScrArea *area = CTX_get_area(C);
  if (area && area->spacetype == SPACE_TIME && area->spacedata.first) {
    const int redraws = static_cast<SpaceTime *>(area->spacedata.first)->redraws;
    ED_screen_playback_timer_set(C, redraws, sync, mode);
    // The timer setup recorded the context region as the start region. Started from the timeline,
    // playback should follow the top-left 3D view instead, or no fixed region without TIME_REGION.
    ED_screen_playback_redraws_set(screen, redraws);
  } else {
    const int redraws = (!area || area->spacetype == SPACE_SEQ)
                            ? TIME_REGION | TIME_ALL_3D_WIN | TIME_SEQ
                            : TIME_REGION | TIME_ALL_3D_WIN;
    ED_screen_playback_timer_set(C, redraws, sync, mode);
    if (screen->animtimer) {
      static_cast<ScreenAnimData *>(screen->animtimer->user_data)->start_region =
          CTX_get_region(C);
    }
  }
  return OPERATOR_FINISHED;
}

// Brings the scene up to date with r.cfra, which the caller has already set. The camera bound to a
// timeline marker is applied before evaluation, so the scene is evaluated with the new frame's
// camera.
void ED_screen_frame_changed(bContext *C, int)
{
  Scene *scene = CTX_get_scene(C);
  Main *main = CTX_get_main(C);
  if (!scene) {
    return;
  }
  Object *camera = QKE_scene_camera_from_markers(scene);
  if (camera && camera != scene->camera) {
    scene->camera = camera;
    if (main) {
      // Screens are linked through their id, hence the cast. All of them are synced, since a 3D
      // view on another screen can also be looking through the camera.
      for (auto *sc = static_cast<bScreen *>(main->screens.first); sc;
           sc = reinterpret_cast<bScreen *>(sc->id.next)) {
        QKE_screen_view3d_sync(sc);
      }
    }
  }
  QKE_scene_evaluate_frame(scene, QKE_screen_visible_layers(CTX_get_screen(C), scene));
  if (scene->use_nodes && scene->nodetree) {
    QKE_node_tree_tag_time_dependent(scene->nodetree);
  }
  if (main && ED_screen_hooks.image_textures_frame_update) {
    ED_screen_hooks.image_textures_frame_update(main, scene);
  }
  if (main) {
    QKE_node_texture_trees_tag(main);
  }
}

void screen_playback_fps_update(bContext *C)
{
  bScreen *screen = CTX_get_screen(C);
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  if (screen && screen->animtimer && (QKE_userdef.uiflag & USER_SHOW_FPS)) {
    if (!scene->fps_info) {
      scene->fps_info = MEM_alloc_block_zeroed(56, "refresh_viewport_fps fps_info");
    }
    auto *times = static_cast<double *>(scene->fps_info);
    // The previous time moves down before the new one overwrites it.
    times[0] = times[1];
    times[1] = screen->animtimer->last_fire;
  } else if (scene->fps_info) {
    MEM_free_block(scene->fps_info);
    scene->fps_info = nullptr;
  }
}

namespace
{

bool window_screen_poll(bContext *C)
{
  return CTX_get_window(C) && CTX_get_screen(C);
}

int animation_step_invoke(bContext *C, wmOperator *, const wmEvent *event)
{
  bScreen *screen = CTX_get_screen(C);
  Scene *scene = CTX_get_scene(C);
  wmTimer *timer = screen ? screen->animtimer : nullptr;
  // The screen's own timer must have sent the event; anything else passes through to other
  // handlers. The data kind is checked along with the pointer, as event data can be of other
  // types.
  if (!timer || event->data_kind != WM_EVENT_DATA_TIMER || event->data != timer || !scene) {
    return OPERATOR_PASS_THROUGH;
  }
  auto *sad = static_cast<ScreenAnimData *>(timer->user_data);
  const bool backwards = sad->play_flags & ANIMPLAY_FLAG_REVERSE;
  // A flag set when playback started overrides the scene's frame-drop setting, which is read anew
  // on each step only when neither flag is present.
  const bool drop = (sad->play_flags & ANIMPLAY_FLAG_SYNC)      ? true
                    : (sad->play_flags & ANIMPLAY_FLAG_NO_SYNC) ? false
                                                                : (scene->flag & SCE_FRAME_DROP);
  const double fps = scene_fps(scene);
  // NAN stands for having no audio position to follow. It fails the isfinite test below, so the
  // frame is then advanced by the timer instead.
  const float audio_time = (scene->audio.flag & AUDIO_SYNC) && !backwards
                               ? QKE_sound_scene_position(scene)
                               : NAN;
  if (std::isfinite(audio_time) && fps > 0.0) {
    // The frame is set from the audio position rather than counted, so it can skip or repeat: 2.5
    // s at 24 fps gives frame 60.
    scene->r.cfra = int(std::floor(double(audio_time) * fps));
  } else if (drop && fps > 0.0) {
    /* The elapsed time as a float, so that 0.13 s at 25 fps gives 3 frames. */
    const int step = int(std::floor(float(timer->elapsed) * float(fps)));
    scene->r.cfra += backwards ? -step : step;
    // Only the time of whole frames is taken off. After 3 frames at 25 fps, 0.13 s becomes 0.01 s,
    // so the remainder is not lost.
    timer->elapsed -= double(step) / fps;
  } else {
    scene->r.cfra += backwards ? -1 : 1;
  }
  // The flag describes this step alone, so it is cleared before the wrap test can set it again.
  sad->play_flags &= ~ANIMPLAY_FLAG_JUMPED;
  if (frame_wrap(scene, backwards)) {
    sad->play_flags |= ANIMPLAY_FLAG_JUMPED;
    QKE_sound_seek_scene(C);
  }
  // Comes after the wrap, so the scene is evaluated at the frame that will be shown and not at the
  // one past the range.
  ED_screen_frame_changed(C, 0);
  for (auto *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
    for (auto *region = static_cast<ARegion *>(area->regionbase.first); region;
         region = region->next) {
      if (region == sad->start_region ||
          playback_redraw_match(area->spacetype, region->regiontype, sad->redraw_bits)) {
        ED_region_mark_redraw(region);
      }
    }
  }
  screen_playback_fps_update(C);
  // The interval is derived again on each step so that a frame rate edited during playback reaches
  // the running timer.
  timer->interval = frame_interval(scene);
  return OPERATOR_FINISHED;
}

int animation_play_exec(bContext *C, wmOperator *op)
{
  // An unset property differs from one set to false: unset gives -1 and leaves frame dropping to
  // the scene, while false gives 0 and forbids it.
  const int sync = RNA_property_was_set(op->ptr, "sync") ? RNA_boolean_get(op->ptr, "sync") : -1;
  return ED_screen_playback_toggle(C, sync, RNA_boolean_get(op->ptr, "reverse") ? -1 : 1);
}

int animation_cancel_exec(bContext *C, wmOperator *)
{
  bScreen *screen = CTX_get_screen(C);
  Scene *scene = CTX_get_scene(C);
  if (screen && screen->animtimer && scene) {
    // The start frame is read before the toggle below, which finds the timer running and removes
    // it.
    scene->r.cfra = static_cast<ScreenAnimData *>(screen->animtimer->user_data)->start_frame;
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_FRAME, scene);
    ED_screen_playback_toggle(C, 0, 0);
  }
  // The event is passed on whether or not playback was running, so other handlers can still act on
  // it.
  return OPERATOR_PASS_THROUGH;
}

int frame_offset_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // The offset is added as it is, with no wrap or clamp to the frame range.
  scene->r.cfra += RNA_int_get(op->ptr, "delta");
  frame_changed_notify(C, scene);
  return OPERATOR_FINISHED;
}

int frame_jump_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  // The jump goes to the scene's own range, even when the preview range is on and playback wraps
  // at that one.
  scene->r.cfra = RNA_boolean_get(op->ptr, "end") ? scene->r.efra : scene->r.sfra;
  frame_changed_notify(C, scene);
  return OPERATOR_FINISHED;
}

int keyframe_jump_exec(bContext *C, wmOperator *op)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return OPERATOR_CANCELLED;
  }
  float frame = 0.0f;
  const bool next = RNA_boolean_get(op->ptr, "next");
  // A hook that is not set counts as finding no keyframe: the frame stays and the user gets a
  // report. The frame notifier is sent in both cases.
  if (ED_screen_hooks.keyframe_column_find &&
      ED_screen_hooks.keyframe_column_find(scene, CTX_get_active_object(C), float(scene->r.cfra),
                                           next, &frame)) {
    scene->r.cfra = int(frame);
  } else {
    QKE_report_list_add(op->reports, RPT_INFO, "No more keyframes to jump to in this direction");
  }
  frame_changed_notify(C, scene);
  return OPERATOR_FINISHED;
}

} // namespace

void SCREEN_OT_animation_play(wmOperatorType *ot)
{
  ot->ui_name = "Play Animation";
  ot->idname = "SCREEN_OT_animation_play";
  ot->tip = "Play animation";
  ot->on_exec = animation_play_exec;
  ot->on_poll = window_screen_poll;
  RNA_def_boolean_prop(ot->props_struct, "reverse", 0, "Play in Reverse",
                       "Animation is played backwards");
  RNA_def_boolean_prop(ot->props_struct, "sync", 0, "Sync", "Drop frames to maintain framerate");
}

void SCREEN_OT_animation_step(wmOperatorType *ot)
{
  ot->ui_name = "Animation Step";
  ot->idname = "SCREEN_OT_animation_step";
  ot->tip = "Step through animation by position";
  // There is an invoke but no exec, as a step needs the timer event to work from.
  ot->on_invoke = animation_step_invoke;
  ot->on_poll = window_screen_poll;
}

void SCREEN_OT_animation_cancel(wmOperatorType *ot)
{
  ot->ui_name = "Cancel Animation";
  ot->idname = "SCREEN_OT_animation_cancel";
  ot->tip = "Cancel animation, returning to the original frame";
  ot->on_exec = animation_cancel_exec;
  ot->on_poll = window_screen_poll;
}

void SCREEN_OT_frame_offset(wmOperatorType *ot)
{
  ot->ui_name = "Frame Offset";
  ot->idname = "SCREEN_OT_frame_offset";
  ot->on_exec = frame_offset_exec;
  ot->on_poll = window_screen_poll;
  RNA_def_int_prop(ot->props_struct, "delta", 0, INT_MIN, INT_MAX, "Delta", "", INT_MIN,
                   INT_MAX);
}

void SCREEN_OT_frame_jump(wmOperatorType *ot)
{
  ot->ui_name = "Jump to Endpoint";
  ot->idname = "SCREEN_OT_frame_jump";
  ot->tip = "Jump to first/last frame in frame range";
  ot->on_exec = frame_jump_exec;
  ot->on_poll = window_screen_poll;
  RNA_def_boolean_prop(ot->props_struct, "end", 0, "Last Frame",
                       "Jump to the last frame of the frame range.");
}

void SCREEN_OT_keyframe_jump(wmOperatorType *ot)
{
  ot->ui_name = "Jump to Keyframe";
  ot->idname = "SCREEN_OT_keyframe_jump";
  ot->tip = "Jump to previous/next keyframe";
  ot->on_exec = keyframe_jump_exec;
  ot->on_poll = window_screen_poll;
  RNA_def_boolean_prop(ot->props_struct, "next", 1, "Next Keyframe", "");
}
