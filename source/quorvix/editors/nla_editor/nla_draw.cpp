/* Drawing the NLA editor: the channel list with its track and action-line rows, and in the main
 * region the strips of each track and the keys of each action line. Each draw lists its rows
 * afresh; only rows whose edges reach into the view are drawn. */
#include "ED_nla.h"

#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_anim_install.h"
#include "ED_keyframes_draw.h"

#include "QKE_context.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "QVI_dlrbtree.h"
#include "QVI_listbase.h"
#include "UI_draw.h"
#include "UI_interface.h"
#include "UI_interface_icons.h"
#include "UI_resources.h"
#include "UI_style.h"
#include "UI_view2d.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int FILTER_DRAWN_ROWS = ANIMFILTER_VISIBLE | ANIMFILTER_LIST_CHANNELS;
constexpr int MAX_REPEAT_LINES = 4096;

struct RowList {
  ListBase list = {};
  int count = 0;
  explicit RowList(AnimFilterContext *ac)
  {
    count = ANIM_animdata_filter(ac, &list, FILTER_DRAWN_ROWS, ac->data, ac->datatype);
  }
  ~RowList()
  {
    QVI_list_free_links(&list);
  }
  RowList(const RowList &) = delete;
  RowList &operator=(const RowList &) = delete;
};

template <typename Body> void visible_rows(const RowList &rows, const View2D *v2d, Body body)
{
  float y = NLACHANNEL_FIRST;
  for (auto *ale = static_cast<bAnimListElem *>(rows.list.first); ale;
       ale = ale->next, y -= NLACHANNEL_STEP) {
    if (nla_row_visible(v2d, y)) {
      body(ale, y);
    }
  }
}

SpaceNla *space_of(const bContext *C)
{
  auto *sl = static_cast<SpaceLink *>(CTX_get_space_data(C));
  return sl && sl->spacetype == SPACE_NLA ? reinterpret_cast<SpaceNla *>(sl) : nullptr;
}

void hline(const View2D *v2d, float y)
{
  glBegin(GL_LINES);
  glVertex2f(v2d->cur.xmin, y);
  glVertex2f(v2d->cur.xmax, y);
  glEnd();
}

void vline(float x, float y0, float y1)
{
  glBegin(GL_LINES);
  glVertex2f(x, y0);
  glVertex2f(x, y1);
  glEnd();
}

void nla_actionline_draw_keys(AnimData *adt, bAction *act, View2D *v2d, float y, float ymin,
                              float ymax)
{
  if (!act) {
    return;
  }
  DLRBT_Tree keys;
  QVI_rbtree_init(&keys);
  ANIM_action_to_keylist(adt, act, &keys, nullptr);
  QVI_rbtree_relink_sorted(&keys);
  auto *first = static_cast<ActKeyColumn *>(keys.first);
  auto *last = static_cast<ActKeyColumn *>(keys.last);
  if (first) {
    float colour[4];
    nla_actionline_colour(adt, act, colour);
    glColor3fv(colour);
    /* The caller's band is y - 10 .. y + 10; the key range sits two units inside it. */
    glRectf(first->cfra, ymin + 2.0f, last->cfra, ymax - 2.0f);
    float xscale = 1.0f, yscale = 1.0f;
    UI_view2d_pixels_per_unit(v2d, &xscale, &yscale);
    for (ActKeyColumn *ak = first; ak; ak = ak->next) {
      ANIM_keyframe_shape_draw(ak->cfra, y, xscale, 3.0f, 0, ak->key_type, KEYFRAME_SHAPE_FRAME);
    }
  }
  QVI_rbtree_clear(&keys);
}

FCurve *strip_curve(NlaStrip *strip, const char *path)
{
  for (auto *fcu = static_cast<FCurve *>(strip->fcurves.first); fcu; fcu = fcu->next) {
    if (fcu->rna_path && std::strcmp(fcu->rna_path, path) == 0) {
      return fcu;
    }
  }
  return nullptr;
}

} // namespace

void nla_strip_draw_control_curves(NlaStrip *strip, float ymin, float ymax)
{
  constexpr float eps = 1.1920929e-7f;
  glColor3f(0.7f, 0.7f, 0.7f);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  if (strip->flag & NLASTRIP_FLAG_USR_INFLUENCE) {
    if (FCurve *fcu = strip_curve(strip, "influence")) {
      glBegin(GL_LINE_STRIP);
      for (float x = strip->start; x <= strip->end; x += 1.0f) {
        glVertex2f(x, ymin + (ymax - ymin) * QKE_fcurve_value_at(fcu, x));
      }
      glEnd();
    }
  } else if (std::fabs(strip->blendin) >= eps || std::fabs(strip->blendout) >= eps) {
    glBegin(GL_LINE_STRIP);
    if (std::fabs(strip->blendin) >= eps) {
      glVertex2f(strip->start, ymin);
      glVertex2f(strip->start + strip->blendin, ymax);
    } else {
      glVertex2f(strip->start, ymax);
    }
    if (std::fabs(strip->blendout) >= eps) {
      glVertex2f(strip->end - strip->blendout, ymax);
      glVertex2f(strip->end, ymin);
    } else {
      glVertex2f(strip->end, ymax);
    }
    glEnd();
  }
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
}

void nla_strip_draw_body(AnimData *adt, NlaStrip *strip, SpaceNla *snla, View2D *v2d, float ymin,
                         float ymax)
{
  float colour[3];
  nla_strip_body_colour(strip, adt, colour);

  const NlaExtendBands bands = nla_strip_extend_bands(strip, v2d);
  if (bands.before || bands.after) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (bands.before) {
      glColor4f(colour[0], colour[1], colour[2], 0.15f);
      glRectf(bands.before_x0, ymin, bands.before_x1, ymax);
    }
    if (bands.after) {
      glColor4f(colour[0], colour[1], colour[2], 0.3f);
      glRectf(bands.after_x0, ymin, bands.after_x1, ymax);
    }
    glDisable(GL_BLEND);
  }

  glColor3fv(colour);
  UI_roundbox_corners_set(15);
  UI_roundbox_draw_shaded(GL_POLYGON, strip->start, ymin, strip->end, ymax, 0.0f, 0.5f, 0.1f);

  if (!(snla->flag & SNLA_NOSTRIPCURVES)) {
    nla_strip_draw_control_curves(strip, ymin, ymax);
  }

  if (strip->flag & NLASTRIP_FLAG_ACTIVE) {
    glColor3f(0.9f, 1.0f, 0.9f);
  } else {
    glColor3f(0.0f, 0.0f, 0.0f);
  }
  if (strip->flag & NLASTRIP_FLAG_MUTED) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(4, 0xAAAA);
  }
  UI_roundbox_draw_shaded(GL_LINE_LOOP, strip->start, ymin, strip->end, ymax, 0.0f, 0.0f, 0.1f);

  static float frames[MAX_REPEAT_LINES];
  const int repeats = nla_strip_repeat_lines(strip, frames, MAX_REPEAT_LINES);
  for (int i = 0; i < repeats; i++) {
    vline(frames[i], ymin + 4.0f, ymax - 4.0f);
  }

  if (strip->type == NLASTRIP_TYPE_META && strip->strips.first != strip->strips.last) {
    const float ymid = ymin + (ymax - ymin) / 2.0f;
    for (auto *cs = static_cast<NlaStrip *>(strip->strips.first); cs; cs = cs->next) {
      if (cs->prev && std::fabs(cs->prev->end - cs->start) >= 1.1920929e-7f) {
        vline(cs->start, ymid, ymax);
      }
      if (cs->next) {
        vline(cs->end, ymin, ymid);
      }
    }
  }
  glDisable(GL_LINE_STIPPLE);
}

void nla_strip_queue_label(NlaStrip *strip, View2D *v2d, float ymin, float ymax)
{
  char label[256];
  nla_strip_label(strip, label, sizeof(label));
  if (strip->flag & (NLASTRIP_FLAG_ACTIVE | NLASTRIP_FLAG_SELECT | NLASTRIP_FLAG_TWEAKUSER)) {
    glColor3f(0.0f, 0.0f, 0.0f);
  } else {
    glColor3f(1.0f, 1.0f, 1.0f);
  }
  const rctf rect = {strip->start + 0.5f, strip->end - 0.5f, ymin, ymax};
  UI_view2d_deferred_text_add_rect(v2d, &rect, label);
}

void nla_draw_tracks_region(AnimFilterContext *ac, SpaceNla *snla, ARegion *region)
{
  View2D *v2d = &region->v2d;
  RowList rows(ac);
  v2d->tot.ymin = -NLACHANNEL_TOT_HEIGHT(rows.count);
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) {
    const float ymin = y - NLACHANNEL_HEIGHT_HALF, ymax = y + NLACHANNEL_HEIGHT_HALF;
    if (ale->type == ANIMCHAN_NLATRACK) {
      auto *nlt = static_cast<NlaTrack *>(ale->data);
      for (auto *strip = static_cast<NlaStrip *>(nlt->strips.first); strip; strip = strip->next) {
        if (QKE_nlastrip_overlaps_window(strip, v2d->cur.xmin, v2d->cur.xmax)) {
          nla_strip_draw_body(ale->adt, strip, snla, v2d, ymin, ymax);
          nla_strip_queue_label(strip, v2d, ymin, ymax);
        }
      }
    } else if (ale->type == ANIMCHAN_NLAACTION) {
      auto *act = static_cast<bAction *>(ale->data);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      float colour[4];
      nla_actionline_colour(ale->adt, act, colour);
      glColor4fv(colour);
      glRectf(v2d->cur.xmin, y - 10.0f, v2d->cur.xmax, y + 10.0f);
      nla_actionline_draw_keys(ale->adt, act, v2d, y, y - 10.0f, y + 10.0f);
      glLineWidth(2.0f);
      glColor4f(1.0f, 1.0f, 1.0f, 0.3f);
      hline(v2d, y - 10.0f);
      hline(v2d, y + 10.0f);
      glLineWidth(1.0f);
      glColor3f(0.0f, 0.0f, 0.0f);
      hline(v2d, y - 10.0f);
      hline(v2d, y + 10.0f);
      glDisable(GL_BLEND);
    }
  });
}

namespace
{

void nla_draw_channel_labels(View2D *v2d, AnimFilterContext *ac, const RowList &rows)
{
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) {
    const NlaChannelLayout lay = nla_channel_layout(ale);
    if (!lay.drawn_here) {
      ANIM_channel_draw(ac, ale, y - NLACHANNEL_HEIGHT_HALF, y + NLACHANNEL_HEIGHT_HALF);
      return;
    }
    float offset = lay.offset;
    const float right = v2d->cur.xmax;
    bool selected = false;
    char name[128];
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (ale->type == ANIMCHAN_NLATRACK) {
      auto *nlt = static_cast<NlaTrack *>(ale->data);
      selected = nlt->flag & NLATRACK_SELECTED;
      std::snprintf(name, sizeof(name), "%.*s", int(sizeof(nlt->name) - 1), nlt->name);
      UI_theme_color_apply_shade(THC_HEADER, lay.shade);
      glRectf(offset, y - NLACHANNEL_HEIGHT_HALF, right, y + NLACHANNEL_HEIGHT_HALF);
    } else {
      auto *act = static_cast<bAction *>(ale->data);
      nla_actionline_name(act, name, sizeof(name));
      float colour[4];
      nla_actionline_colour(ale->adt, act, colour);
      glColor3fv(colour);
      UI_roundbox_corners_set(3);
      UI_roundbox_draw(GL_POLYGON, offset, y - 10.0f, right, y + 13.0f, 8.0f);
    }
    glDisable(GL_BLEND);

    UI_icon_draw_at(offset, y - 7.0f, lay.special_icon);
    offset += 17.0f;
    UI_theme_color_apply(selected ? THC_TEXT_HI : THC_TEXT);
    UI_style_text_draw(offset + 3.0f, y - 4.0f, name);

    float x = right - 16.0f;
    if (lay.lock_icon) {
      UI_icon_draw_at(x, y - 7.0f, lay.lock_icon);
    }
    x -= 16.0f;
    if (lay.mute_icon) {
      UI_icon_draw_at(x, y - 7.0f, lay.mute_icon);
    }
    if (ale->type == ANIMCHAN_NLAACTION && lay.tweak_icons[1]) {
      x = right - 16.0f;
      UI_icon_draw_at(x, y - 7.0f, lay.tweak_icons[0]);
      glColor3f(0.0f, 0.0f, 0.0f);
      vline(x, y - 12.0f, y + 12.0f);
      x -= 16.0f;
      UI_icon_draw_at(x, y - 7.0f, lay.tweak_icons[1]);
    } else if (ale->type == ANIMCHAN_NLAACTION && lay.tweak_icons[0]) {
      glColor3f(0.0f, 0.0f, 0.0f);
      glLineWidth(1.0f);
      glBegin(GL_LINE_LOOP);
      glVertex2f(right - 17.0f, y - 7.0f);
      glVertex2f(right - 1.0f, y - 7.0f);
      glVertex2f(right - 1.0f, y + 9.0f);
      glVertex2f(right - 17.0f, y + 9.0f);
      glEnd();
      UI_icon_draw_at(right - 16.0f, y - 7.0f, lay.tweak_icons[0]);
    }
  });
}

} // namespace

void nla_draw_channel_region_list(const bContext *C, AnimFilterContext *ac, SpaceNla *,
                                  ARegion *region)
{
  View2D *v2d = &region->v2d;
  RowList rows(ac);
  v2d->tot.ymin = -NLACHANNEL_TOT_HEIGHT(rows.count);
  UI_view2d_sync_regions(CTX_get_screen(C), ac->area, v2d, 1);
  nla_draw_channel_labels(v2d, ac, rows);

  uiBlock *block = UI_block_begin(C, region, "NLA channel buttons");
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  visible_rows(rows, v2d, [&](bAnimListElem *ale, float y) {
    ANIM_channel_draw_widgets(ac, ale, block, y - NLACHANNEL_HEIGHT_HALF,
                              y + NLACHANNEL_HEIGHT_HALF);
  });
  uiBlockFinish(C, block);
  uiBlockDrawButtons(C, block);
  glDisable(GL_BLEND);
}

void nla_main_region_draw(const bContext *C, ARegion *region)
{
  SpaceNla *snla = space_of(C);
  View2D *v2d = &region->v2d;
  const bool seconds = snla && (snla->flag & SNLA_DRAWTIME);
  const int unit = seconds ? V2D_UNIT_SECONDS : V2D_UNIT_FRAMES;

  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);

  View2DGrid *grid = UI_view2d_grid_compute(C, v2d, unit, V2D_GRID_CLAMP, V2D_ARG_DUMMY,
                                            V2D_ARG_DUMMY, region->winx, region->winy);
  UI_view2d_grid_paint(C, v2d, grid,
                       V2D_HORIZONTAL_LINES | V2D_VERTICAL_LINES | V2D_HORIZONTAL_AXIS |
                           V2D_VERTICAL_AXIS | V2D_HORIZONTAL_FINELINES);
  UI_view2d_grid_release(grid);

  AnimFilterContext ac;
  if (snla && ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    nla_draw_tracks_region(&ac, snla, region);
    UI_view2d_sync_regions(CTX_get_screen(C), ac.area, v2d, 1);
    UI_view2d_deferred_text_flush(region);
  }

  short flag = 0;
  if (!snla || !(snla->flag & SNLA_NODRAWCFRANUM)) {
    flag |= ANIM_FRAME_LINE_NUMBER;
  }
  if (seconds) {
    flag |= ANIM_FRAME_LINE_SECONDS;
  }
  ANIM_frame_line_draw(C, v2d, flag);

  UI_view2d_ortho_axis_apply(C, v2d, 1);
  ED_markers_draw(C, 0);
  UI_view2d_ortho_apply(C, v2d);
  ANIM_preview_range_draw(C, v2d);
  UI_view2d_ortho_restore(C);

  View2DScrollers *scrollers =
      UI_view2d_scrollers_compute(C, v2d, unit, V2D_GRID_CLAMP, V2D_ARG_DUMMY, V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}

void nla_channel_region_draw(const bContext *C, ARegion *region)
{
  View2D *v2d = &region->v2d;
  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT);
  UI_view2d_ortho_apply(C, v2d);
  AnimFilterContext ac;
  SpaceNla *snla = space_of(C);
  if (snla && ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    nla_draw_channel_region_list(C, &ac, snla, region);
  }
  UI_view2d_ortho_restore(C);
  View2DScrollers *scrollers =
      UI_view2d_scrollers_compute(C, v2d, V2D_ARG_DUMMY, V2D_ARG_DUMMY, V2D_ARG_DUMMY,
                                  V2D_ARG_DUMMY);
  UI_view2d_scrollers_paint(C, v2d, scrollers);
  UI_view2d_scrollers_release(scrollers);
}
