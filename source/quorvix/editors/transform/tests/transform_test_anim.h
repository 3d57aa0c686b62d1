/* Runs in a hand-built animation editor (dopesheet, graph or NLA editor): a context with an
 * area holding the editor's space, a main region whose 2D view shows 0.1 frames per pixel
 * (frame 0 at the left edge, 200 x 100 pixels) and a header region, a scene at 25 frames per
 * second, and the animation editors' channel list served from F-curves and NLA tracks the
 * fixture owns. */
#pragma once

#include "transform.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_nla.h"
#include "QKE_nla_strips.h"
#include "QVI_listbase.h"
#include "WM_event_types.h"
#include "WM_types.h"

#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

/* The dopesheet and NLA editor flags: time drawn in seconds. */
#define TEST_SACTION_DRAWTIME 0x4
#define TEST_SIPO_DRAWTIME 0x10
#define TEST_BEZT_SELECT 0x1
#define TEST_NLASTRIP_SELECT 0x2
#define TEST_ADT_NLA_EDIT_ON 0x4

struct AnimEditorRun : testing::Test {
  CTX_ServiceHooks saved_ctx = {};
  TransServiceHooks saved_hooks = {};
  bContext *C = nullptr;
  wmWindowManager wm = {};
  wmWindow win = {};
  bScreen screen = {};
  ScrArea area = {};
  ARegion region = {};
  ARegion header = {};
  SpaceAction saction = {};
  SpaceIpo sipo = {};
  SpaceNla snla = {};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  ToolSettings settings = {};
  TransInfo *t = nullptr;
  int datatype = TRANS_ANIMCONT_ACTION;
  std::vector<FCurve *> curves;
  /* The NLA mapping every F-curve channel reports, or none. */
  AnimData *mapping = nullptr;
  /* The owner of the NLA tracks listed in the NLA editor. */
  AnimData owner = {};
  /* The tweaked strip of a mapping, when tweak() made one. */
  AnimData tweaked = {};

  static AnimEditorRun *&current()
  {
    static AnimEditorRun *run = nullptr;
    return run;
  }

  void SetUp() override
  {
    current() = this;
    saved_ctx = CTX_hooks;
    saved_hooks = TRANS_service_hooks;
    *scene = Scene{};
    scene->toolsettings = &settings;
    scene->r.frs_sec = 25;
    scene->r.frs_sec_base = 1.0f;
    scene->r.cfra = 10;

    region.regiontype = RGN_TYPE_WINDOW;
    region.winrct = {0, 199, 0, 99};
    region.winx = 200;
    region.winy = 100;
    region.v2d.mask = {0, 200, 0, 100};
    region.v2d.cur = {0.0f, 20.0f, 0.0f, 100.0f};
    header.regiontype = RGN_TYPE_HEADER;
    QVI_list_push_back(&area.regionbase, &header);
    QVI_list_push_back(&area.regionbase, &region);
    use_space(TRANS_SPACE_DOPESHEET);

    C = CTX_create();
    CTX_set_window_manager(C, &wm);
    CTX_set_window(C, &win);
    CTX_set_screen(C, &screen);
    CTX_set_area(C, &area);
    CTX_set_region(C, &region);
    CTX_set_scene(C, scene.get());

    TRANS_service_hooks.anim_context_from_editor = [](TransAnimContext *ac) {
      ac->datatype = current()->datatype;
      return 1;
    };
    TRANS_service_hooks.anim_filter_channels = [](TransAnimContext *, ListBase *list, int filter,
                                                  void *, int) {
      AnimEditorRun *run = current();
      if (filter == TRANS_ANIMFILTER_NLA_TRACKS) {
        for (auto *track = static_cast<NlaTrack *>(run->owner.nla_tracks.first); track;
             track = track->next)
        {
          auto *ch = MEM_calloc_struct<TransAnimChannel>("bAnimListElem");
          ch->type = TRANS_ANIMTYPE_NLATRACK;
          ch->data = track;
          QVI_list_push_back(list, ch);
        }
      }
      else {
        for (FCurve *fcu : run->curves) {
          auto *ch = MEM_calloc_struct<TransAnimChannel>("bAnimListElem");
          ch->type = TRANS_ANIMTYPE_FCURVE;
          ch->key_data = fcu;
          QVI_list_push_back(list, ch);
        }
      }
      return QVI_list_count(list);
    };
    TRANS_service_hooks.anim_channels_free = [](ListBase *list) { QVI_list_free_links(list); };
    TRANS_service_hooks.anim_markers_nearest_frame = [](ListBase *markers, float time) {
      float best = std::floor(time + 0.5f);
      float best_dist = FLT_MAX;
      for (auto *m = static_cast<TimeMarker *>(markers->first); m; m = m->next) {
        const float dist = std::fabs(float(m->frame) - time);
        if (dist < best_dist) {
          best = float(m->frame);
          best_dist = dist;
        }
      }
      return best;
    };
    TRANS_service_hooks.anim_nla_mapping_of_channel = [](TransAnimContext *,
                                                         TransAnimChannel *ch) {
      return ch->type == TRANS_ANIMTYPE_FCURVE ? current()->mapping : nullptr;
    };
  }

  void TearDown() override
  {
    if (t) {
      t->state = TRANS_CANCEL;
      trans_end(C, t);
      MEM_free_block(t);
      t = nullptr;
    }
    if (header.headerstr) {
      MEM_free_block(header.headerstr);
      header.headerstr = nullptr;
    }
    for (FCurve *fcu : curves) {
      QKE_fcurve_destroy(fcu);
    }
    QKE_nlatrack_list_free(&owner.nla_tracks);
    QKE_nlatrack_list_free(&tweaked.nla_tracks);
    QVI_list_free_links(&wm.queue); /* the editors' notifications */
    CTX_free(C);
    CTX_hooks = saved_ctx;
    TRANS_service_hooks = saved_hooks;
    current() = nullptr;
  }

  void use_space(char spacetype)
  {
    area.spacetype = spacetype;
    area.spacedata = {};
    void *space = spacetype == TRANS_SPACE_GRAPH ? static_cast<void *>(&sipo)
                  : spacetype == SPACE_NLA ? static_cast<void *>(&snla)
                                                 : static_cast<void *>(&saction);
    QVI_list_push_back(&area.spacedata, space);
    datatype = spacetype == SPACE_NLA     ? TRANS_ANIMCONT_NLA
               : spacetype == TRANS_SPACE_GRAPH ? TRANS_ANIMCONT_FCURVES
                                                : TRANS_ANIMCONT_ACTION;
  }

  /* Keys at frames, value 10 × frame, handles one frame either side, all unselected. */
  FCurve *add_curve(std::initializer_list<float> frames)
  {
    auto *fcu = MEM_calloc_struct<FCurve>("FCurve");
    fcu->totvert = int(frames.size());
    fcu->bezt = MEM_calloc_array<BezTriple>(frames.size(), "BezTriple");
    int i = 0;
    for (float f : frames) {
      BezTriple *b = &fcu->bezt[i++];
      b->vec[0][0] = f - 1.0f;
      b->vec[1][0] = f;
      b->vec[2][0] = f + 1.0f;
      b->vec[0][1] = b->vec[1][1] = b->vec[2][1] = f * 10.0f;
      b->ipo = 2;
      b->h1 = b->h2 = 3;
    }
    curves.push_back(fcu);
    return fcu;
  }

  /* Puts the F-curve channels' keys in an action tweaked through a strip at start that plays
   * the action at scale. */
  void tweak(float start, float scale)
  {
    NlaTrack *track = QKE_nlatrack_create(&tweaked, nullptr);
    auto *strip = MEM_calloc_struct<NlaStrip>("NlaStrip");
    strip->start = start;
    strip->actstart = 0.0f;
    strip->actend = 100.0f;
    strip->end = start + 100.0f * scale;
    strip->scale = scale;
    strip->repeat = 1.0f;
    QVI_list_push_back(&track->strips, strip);
    tweaked.actstrip = strip;
    tweaked.flag |= TEST_ADT_NLA_EDIT_ON;
    mapping = &tweaked;
  }

  NlaStrip *add_strip(NlaTrack *track, float start, float end, bool selected,
                      short type = NLASTRIP_TYPE_CLIP)
  {
    auto *s = MEM_calloc_struct<NlaStrip>("NlaStrip");
    s->start = start;
    s->end = end;
    s->actend = end - start;
    s->repeat = 1.0f;
    s->scale = 1.0f;
    s->type = type;
    s->flag = selected ? TEST_NLASTRIP_SELECT : 0;
    QVI_list_push_back(&track->strips, s);
    return s;
  }

  /* Timeline markers of the scene at frames (kept in markers_storage). */
  std::vector<TimeMarker> markers_storage;
  void add_markers(std::initializer_list<int> frames)
  {
    markers_storage.assign(frames.size(), TimeMarker{});
    scene->markers = {};
    size_t i = 0;
    for (int f : frames) {
      markers_storage[i].frame = f;
      QVI_list_push_back(&scene->markers, &markers_storage[i++]);
    }
  }

  static wmEvent event(int kind, int state, int x, int y = 50)
  {
    wmEvent e = {};
    e.kind = short(kind);
    e.state = short(state);
    e.win_x = short(x);
    e.win_y = short(y);
    return e;
  }

  /* Starts a run of mode from a left press at pixel (x, y); the result of begin. */
  int begin(int mode, int x = 100, int y = 50)
  {
    t = static_cast<TransInfo *>(MEM_alloc_block_zeroed(sizeof(TransInfo), "TransInfo data"));
    const wmEvent e = event(LEFTMOUSE, WM_EVENT_PRESS, x, y);
    const int ok = trans_run_begin(C, t, nullptr, &e, mode);
    if (!ok) {
      MEM_free_block(t);
      t = nullptr;
    }
    return ok;
  }

  void move(int x, int y = 50)
  {
    const wmEvent e = event(MOUSEMOVE, WM_EVENT_NOTHING, x, y);
    trans_event_handle(t, &e);
    trans_apply(C, t);
  }

  /* Confirms with return or cancels with escape; 4 finished, 2 cancelled. */
  int finish(bool cancel = false)
  {
    const wmEvent e = event(cancel ? ESC : RET, WM_EVENT_PRESS, 0);
    trans_event_handle(t, &e);
    trans_apply(C, t);
    const int result = trans_end(C, t);
    MEM_free_block(t);
    t = nullptr;
    return result;
  }

  std::string header_text() const
  {
    return header.headerstr ? header.headerstr : "";
  }
};
