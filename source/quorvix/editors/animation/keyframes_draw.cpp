/* Drawing keylists: hold bars and a diamond per keyed column inside the view. */
#include "ED_keyframes_draw.h"
#include "ED_keyframes_general.h"

#include "UI_resources.h"
#include "UI_view2d.h"

#include "screen_types.h"

#include <GL/gl.h>

#include <algorithm>

namespace
{
// Turns animation data into rows of marks with immediate-mode OpenGL. The entry points for each
// kind of data pass a builder to one shared helper, which fills a tree of keyed columns and a tree
// of holds, draws them and clears them, so nothing is kept between draws. Holds go down first as
// bars and the diamonds follow on top, keeping their pixel width at any horizontal zoom.
void diamond_vertices()
{
  // The corners run round the outline in order, so the same calls serve both GL_QUADS and
  // GL_LINE_LOOP.
  glVertex2f(0.0f, 1.0f);
  glVertex2f(1.0f, 0.0f);
  glVertex2f(0.0f, -1.0f);
  glVertex2f(-1.0f, 0.0f);
}

void keyframe_fill_colour(short sel, short key_type)
{
  if (key_type == BEZT_KEYTYPE_EXTREME) {
    sel ? glColor3f(1.0f, 0.5f, 0.5f) : glColor3f(0.91f, 0.7f, 0.8f);
  } else if (key_type == BEZT_KEYTYPE_BREAKDOWN) {
    sel ? glColor3f(0.33f, 0.75f, 0.93f) : glColor3f(0.7f, 0.86f, 0.91f);
  } else if (sel) {
    UI_theme_color_apply_shade(THC_STRIP_SELECT, 50);
  } else {
    glColor3f(0.91f, 0.91f, 0.91f);
  }
}

void anim_keylist_draw(View2D *v2d, DLRBT_Tree *keys, DLRBT_Tree *blocks, float y)
{
  float xscale = 1.0f, yscale = 1.0f;
  UI_view2d_pixels_per_unit(v2d, &xscale, &yscale);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto *ab = static_cast<ActKeyHold *>(blocks ? blocks->first : nullptr); ab; ab = ab->next) {
    auto *start = ANIM_keylist_column_at(keys, ab->start);
    auto *end = ANIM_keylist_column_at(keys, ab->end);
    if (!start && !end) {
      continue;
    }
    // A bar needs at least as many held curves as are keyed at the sparser end. With 3 curves
    // keyed at the start and 2 at the end, a hold counting 2 is drawn and one counting 1 is not.
    const short least = start && end ? std::min(start->totcurve, end->totcurve)
                                     : (start ? start->totcurve : end->totcurve);
    if (ab->totcurve >= least) {
      UI_theme_color_apply(ab->sel ? THC_STRIP_SELECT : THC_STRIP);
      glRectf(ab->start, y - 5.0f, ab->end, y + 5.0f);
    }
  }
  for (auto *ak = static_cast<ActKeyColumn *>(keys ? keys->first : nullptr); ak; ak = ak->next) {
    if (ANIM_keylist_frame_in_view(v2d, ak->cfra)) {
      ANIM_keyframe_shape_draw(ak->cfra, y, xscale, 5.0f, short(ak->sel & 0x1), ak->key_type,
                               KEYFRAME_SHAPE_BOTH);
    }
  }
  glDisable(GL_BLEND);
}

/* Builds both trees with build, draws them and frees them. */
template <typename Build> void keylist_draw_built(View2D *v2d, float y, Build build)
{
  DLRBT_Tree keys, blocks;
  QVI_rbtree_init(&keys);
  QVI_rbtree_init(&blocks);
  build(&keys, &blocks);
  // anim_keylist_draw walks the trees through first and next, so relinking has to come between the
  // build and the draw.
  QVI_rbtree_relink_sorted(&keys);
  QVI_rbtree_relink_sorted(&blocks);
  anim_keylist_draw(v2d, &keys, &blocks, y);
  QVI_rbtree_clear(&keys);
  QVI_rbtree_clear(&blocks);
}
} // namespace

bool ANIM_keylist_frame_in_view(const View2D *v2d, float frame)
{
  // The edges are ordered first so that a flipped view also works; a frame exactly on an edge is
  // inside.
  const float lo = std::min(v2d->cur.xmin, v2d->cur.xmax);
  const float hi = std::max(v2d->cur.xmin, v2d->cur.xmax);
  return frame >= lo && frame <= hi;
}

void ANIM_keyframe_shape_draw(float x, float y, float xscale, float hsize, short sel,
                              short key_type, short mode)
{
  // Higher key types draw smaller: a size of 5 becomes 4.5 for type 1 and 4 for type 2.
  hsize -= 0.5f * float(key_type);
  glPushMatrix();
  glTranslatef(x, y, 0.0f);
  // Dividing by xscale turns pixels into view units: size 5 at 10 pixels per unit gives a
  // half-width of 0.5 units, still 5 pixels. A scale of zero or less falls back to 1, which avoids
  // dividing by zero.
  glScalef(hsize / (xscale > 0.0f ? xscale : 1.0f), hsize, 1.0f);
  if (mode == KEYFRAME_SHAPE_INSIDE || mode == KEYFRAME_SHAPE_BOTH) {
    keyframe_fill_colour(sel, key_type);
    glBegin(GL_QUADS);
    diamond_vertices();
    glEnd();
  }
  // Drawn after the fill so that the fill does not cover the outline.
  if (mode == KEYFRAME_SHAPE_FRAME || mode == KEYFRAME_SHAPE_BOTH) {
    glEnable(GL_LINE_SMOOTH);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_LOOP);
    diamond_vertices();
    glEnd();
    glDisable(GL_LINE_SMOOTH);
  }
  glPopMatrix();
}

void ANIM_fcurve_keys_draw(View2D *v2d, AnimData *adt, FCurve *fcu, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *b) {
    ANIM_fcurve_to_keylist(adt, fcu, k, b);
  });
}

void ANIM_group_keys_draw(View2D *v2d, AnimData *adt, bActionGroup *agrp, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *b) {
    ANIM_group_to_keylist(adt, agrp, k, b);
  });
}

void ANIM_action_keys_draw(View2D *v2d, AnimData *adt, bAction *act, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *b) {
    ANIM_action_to_keylist(adt, act, k, b);
  });
}

void ANIM_object_keys_draw(View2D *v2d, bDopeSheet *ads, Object *ob, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *b) {
    ANIM_object_to_keylist(ads, ob, k, b);
  });
}

void ANIM_scene_keys_draw(View2D *v2d, bDopeSheet *ads, Scene *sce, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *b) {
    ANIM_scene_to_keylist(ads, sce, k, b);
  });
}

void ANIM_summary_keys_draw(View2D *v2d, AnimFilterContext *ac, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *b) {
    ANIM_summary_to_keylist(ac, k, b);
  });
}

void ANIM_gplayer_keys_draw(View2D *v2d, bDopeSheet *ads, bGPDlayer *gpl, float y)
{
  keylist_draw_built(v2d, y, [&](DLRBT_Tree *k, DLRBT_Tree *) {
    // A null hold tree leaves the second tree empty, so these rows show diamonds without bars.
    ANIM_gplayer_to_keylist(ads, gpl, k, nullptr);
  });
}
