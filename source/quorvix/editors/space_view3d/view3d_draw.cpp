/*
 * Draws a 3D view: the region on screen, off-screen pictures, lamp shadow maps and depth-only
 * passes share one way of walking bases and their instances. A pass sets up matrices and GL state,
 * then sends objects through view3d_object_draw_call, background sets first and the scene's own
 * bases after. Items put on the view's afterdraw list are drawn and freed by the transparent and
 * x-ray passes, or by the depth pass itself. Passes talk to the object drawing code through View3D
 * fields such as zbuf, xray and transp, so the order in which these are set, used and put back
 * matters.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "ED_screen.h"
#include "ED_space_api.h"

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "GPU_extensions.h"
#include "GPU_material.h"

#include "IMB_imbuf.h"

#include "QKE_context.h"
#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_object_bounds.h"
#include "QKE_object_transform.h"
#include "QKE_paint.h"
#include "QKE_scene.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "RE_stars.h"

#include "UI_resources.h"
#include "UI_style.h"

#include "group_types.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "userdef_types.h"
#include "view3d_types.h"
#include "world_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

// Shared table of callbacks. A null slot is skipped, both for object drawing and for the question
// whether GLSL materials are in use.
View3DDrawSlots view3d_draw_slots;

// Stages at which view3d_main_region_draw runs region callbacks: PRE_VIEW once the matrices are
// set and before the grid, POST_VIEW after the x-ray pass while clipping is still on, POST_PIXEL
// at the very end in pixel space.
static constexpr int REGION_DRAW_POST_VIEW = 0, REGION_DRAW_POST_PIXEL = 1,
                     REGION_DRAW_PRE_VIEW = 2;
// One of these transflag bits is enough to make an object an instancer, so the mask is tested with
// a plain AND and not for equality.
static constexpr short OB_DUPLI_FLAGS = 0xB18;
static constexpr char OB_DRAW_XRAY = 0x40;
static constexpr short DUPLI_GROUP = 256;
static constexpr short WO_STARS = 0x2;
static constexpr int SCE_GAMEMAT_GLSL = 2;

// Passes in this code reach object drawing through here. With no callback installed the passes
// still run and restore their state, but no object appears.
void view3d_object_draw_call(Scene *scene, ARegion *region, View3D *v3d, Base *base, int flag)
{
  if (view3d_draw_slots.object_draw) {
    view3d_draw_slots.object_draw(scene, region, v3d, base, flag);
  }
}

static RegionView3D *region_view(ARegion *region)
{
  return static_cast<RegionView3D *>(region->regiondata);
}

static bool base_dupli_flags(const Base *base)
{
  return base->object && (base->object->transflag & OB_DUPLI_FLAGS);
}

/* ---- Custom-data layers ---- */

enum {
  // Each value is a single bit, so the needs of several views and modes can be joined with OR into
  // one mask.
  CD_MASK_MVERT = 1 << 0,
  CD_MASK_MEDGE = 1 << 3,
  CD_MASK_MFACE = 1 << 4,
  CD_MASK_MTFACE = 1 << 5,
  CD_MASK_MCOL = 1 << 6,
  CD_MASK_NORMAL = 1 << 8,
  CD_MASK_ORCO = 1 << 14,
  CD_MASK_WEIGHT_MCOL = 1 << 20,
};

// Collects the mesh layers that the open 3D views and the active object's mode need. Vertices,
// edges and faces are always asked for. With one view of drawtype 4 and no active object, 25 (1 +
// 8 + 16) is joined with 16736 (32 + 64 + 256 + 16384), giving 16761.
int view3d_customdata_mask(Scene *scene, bScreen *screen, Object *active)
{
  int mask = CD_MASK_MVERT | CD_MASK_MEDGE | CD_MASK_MFACE;
  if (active) {
    if (QKE_paint_face_mask_enabled(active) || (active->mode & OB_MODE_TEXTURE_PAINT)) {
      mask |= CD_MASK_MTFACE | CD_MASK_MCOL;
    }
  }
  if (screen) {
    for (ScrArea *area = static_cast<ScrArea *>(screen->areabase.first); area; area = area->next) {
      // Only the first space in the area's list is looked at; a 3D view further down the list adds
      // nothing to the mask.
      SpaceLink *sl = static_cast<SpaceLink *>(area->spacedata.first);
      if (!sl || sl->spacetype != SPACE_VIEW3D) {
        continue;
      }
      const View3D *v3d = reinterpret_cast<const View3D *>(sl);
      if (v3d->drawtype == 4) {
        mask |= CD_MASK_MTFACE | CD_MASK_MCOL | CD_MASK_NORMAL | CD_MASK_ORCO;
      }
      else if (v3d->drawtype == 5 || (v3d->drawtype == 3 && (v3d->flag2 & V3D_SOLID_TEX))) {
        mask |= CD_MASK_MTFACE | CD_MASK_MCOL;
        // ORCO depends on the scene's material mode here, while drawtype 4 above asks for it in
        // any case.
        if (scene && scene->gm.matmode == SCE_GAMEMAT_GLSL) {
          mask |= CD_MASK_ORCO;
        }
      }
    }
  }
  if (active && (active->mode & OB_MODE_VERTEX_PAINT)) {
    mask |= CD_MASK_MCOL;
  }
  if (active && (active->mode & OB_MODE_WEIGHT_PAINT)) {
    mask |= CD_MASK_WEIGHT_MCOL;
  }
  return mask;
}

/* ---- Deferred passes ---- */

void ED_view3d_after_add(View3D *v3d, Base *base, int kind, int draw_flag)
{
  // The view's list owns the item until a deferred pass unlinks and frees it. The base is only
  // pointed to, so it has to stay alive until that pass has run. Appending keeps the items in the
  // order they were queued.
  ViewAfterItem *item = MEM_calloc_struct<ViewAfterItem>("View 3d after");
  item->base = base;
  item->kind = kind;
  item->draw_flag = draw_flag;
  QVI_list_push_back(&v3d->afterdraw, item);
}

/* Draws and frees the queued items of kind. */
static void after_items_draw(Scene *scene, ARegion *region, View3D *v3d, int kind)
{
  ViewAfterItem *item = static_cast<ViewAfterItem *>(v3d->afterdraw.first);
  while (item) {
    // The successor is read first because the item is freed further down. Items of another kind
    // stay queued for their own pass.
    ViewAfterItem *next = item->next;
    if (item->kind == kind) {
      QVI_list_unlink(&v3d->afterdraw, item);
      view3d_object_draw_call(scene, region, v3d, item->base, item->draw_flag);
      MEM_free_block(item);
    }
    item = next;
  }
}

void view3d_after_draw_transparent(View3D *v3d, Scene *scene, ARegion *region)
{
  // Depth is still tested but no longer written, so a transparent surface cannot hide another one
  // drawn after it. Writing must be on again before the x-ray pass, because glClear leaves the
  // depth buffer untouched while the depth mask is off.
  glDepthMask(GL_FALSE);
  v3d->transp = 1;
  after_items_draw(scene, region, v3d, VIEW_AFTER_TRANSPARENT);
  v3d->transp = 0;
  glDepthMask(GL_TRUE);
}

void view3d_after_draw_xray(Scene *scene, ARegion *region, View3D *v3d, int clear_depth)
{
  // The list is searched before anything is changed: with no x-ray item queued, the depth of the
  // scene must survive for the drawing and depth reads that follow.
  bool any = false;
  for (ViewAfterItem *item = static_cast<ViewAfterItem *>(v3d->afterdraw.first); item;
       item = item->next) {
    any = any || item->kind == VIEW_AFTER_XRAY;
  }
  if (!any) {
    return;
  }
  // Clearing the depth puts x-ray objects in front of all that is already drawn, while they still
  // hide one another properly.
  if (clear_depth && v3d->zbuf) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  v3d->xray = 1;
  after_items_draw(scene, region, v3d, VIEW_AFTER_XRAY);
  v3d->xray = 0;
}

/* ---- Duplicated instances ---- */

/* The next element of the list that is drawn. */
static DupliObject *dupli_next_drawn(DupliObject *dob)
{
  for (dob = dob ? dob->next : nullptr; dob; dob = dob->next) {
    if (!dob->no_draw) {
      return dob;
    }
  }
  return nullptr;
}

// Draws the instances of one duplicator. A run of neighbours sharing an object is recorded once as
// a display list and replayed per instance. For A, A, A, B the first A records the list, all three
// A's replay it, and B, having no equal successor, drops the list and is drawn directly. The
// object itself is borrowed for each instance: its draw settings are changed, used and put back.
void view3d_dupli_objects_draw(Scene *scene, ARegion *region, View3D *v3d, Base *base,
                               int colour_id)
{
  Object *duplicator = base->object;
  if (!duplicator || (duplicator->restrictflag & OB_RESTRICT_VIEW) ||
      !QKE_scene_hooks.object_make_duplilist) {
    return;
  }
  RegionView3D *rv3d = region_view(region);
  // A copy of the base is handed to the draw call, so the scene's own base keeps its object and
  // flags. BA_FROMDUPLI lets the drawing code tell an instance from a real base.
  Base temp = *base;
  temp.flag |= BA_FROMDUPLI;
  ListBase *list = QKE_scene_hooks.object_make_duplilist(scene, duplicator);
  if (!list) {
    return;
  }
  GLuint display_list = 0;
  BoundBox saved_box{};
  Object *previous = nullptr;
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    if (dob->no_draw) {
      continue;
    }
    Object *ob = dob->ob;
    temp.object = ob;
    const char saved_dt = ob->dt, saved_dtx = ob->dtx;
    const short saved_transflag = ob->transflag;
    // An instance is never drawn with a higher draw type than its duplicator: an object with dt 5
    // under a duplicator with dt 3 is drawn with 3.
    ob->dt = std::min(ob->dt, duplicator->dt);
    ob->dtx = duplicator->dtx;
    // Two mirrorings cancel out, hence the XOR: a negatively scaled object under a negatively
    // scaled duplicator ends up with the flag cleared.
    if (duplicator->transflag & OB_NEG_SCALE) {
      ob->transflag ^= OB_NEG_SCALE;
    }
    UI_theme_color_mix_apply(colour_id, THC_BACK, 0.5f);

    // The list is reused only while the object stays the same; otherwise the old one is deleted
    // before a new one may be made, so at most one list exists at a time.
    if (!(ob == previous && display_list)) {
      if (display_list) {
        glDeleteLists(display_list, 1);
        display_list = 0;
      }
      DupliObject *next = dupli_next_drawn(dob);
      BoundBox *box = QKE_object_bound_box_get(ob);
      // Recording pays only when the next drawn instance uses the same object. Lamps and animated
      // group members are drawn one by one, and without a bounding box there would be nothing to
      // test for visibility at replay.
      if (next && next->ob == ob && ob->type != OB_LAMP &&
          !(dob->type == DUPLI_GROUP && dob->animated) && box) {
        // The copy is taken before the flag bit is set on the real box, so the visibility tests
        // below work on the box as it was before recording.
        saved_box = *box;
        box->flag |= 0x1;
        float saved_obmat[4][4];
        QVI_m4_copy(saved_obmat, ob->obmat);
        // The list is recorded with an identity object matrix, because each replay multiplies in
        // the matrix of its own instance. With the real matrix left in place the object's
        // transform would be applied on top of that.
        QVI_m4_identity(ob->obmat);
        display_list = glGenLists(1);
        glNewList(display_list, GL_COMPILE);
        view3d_object_draw_call(scene, region, v3d, &temp, OBDRAW_FIXED_COLOUR);
        glEndList();
        QVI_m4_copy(ob->obmat, saved_obmat);
        box->flag &= ~0x1;
      }
    }
    if (display_list) {
      glMultMatrixf(&dob->mat[0][0]);
      if (ED_view3d_boundbox_visible(rv3d, dob->mat, &saved_box)) {
        glCallList(display_list);
      }
      // glMultMatrixf changed the current matrix, so the view matrix is loaded again; without this
      // the transforms of successive instances would pile up.
      glLoadMatrixf(&rv3d->viewmat[0][0]);
    }
    else {
      QVI_m4_copy(ob->obmat, dob->mat);
      view3d_object_draw_call(scene, region, v3d, &temp, OBDRAW_FIXED_COLOUR);
    }
    // Put back after each instance, since the same object may come up again: a second XOR on a
    // transflag that was not restored would undo the mirroring.
    ob->dt = saved_dt;
    ob->dtx = saved_dtx;
    ob->transflag = saved_transflag;
    previous = ob;
  }
  if (QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(list);
  }
  if (display_list) {
    glDeleteLists(display_list, 1);
  }
}

/* The colour of a scene base's instances. */
static int dupli_colour(const Base *base)
{
  const Object *ob = base->object;
  // A group with a user count below 1 gets the alert colour, and this takes precedence over the
  // selection colour.
  if (ob->dup_group && ob->dup_group->id.us < 1) {
    return THC_ALERT;
  }
  return (base->flag & BA_SELECT) ? THC_SELECT : THC_WIRE;
}

/* Every base of the background set chain on the view's layers. */
template <typename Fn> static void set_bases_each(Scene *scene, View3D *v3d, Fn fn)
{
  int depth = 0;
  // The chain of sets may run in a circle. It stops where it would return to the starting scene,
  // and the limit of 64 ends a circle that does not pass through that scene, such as A to B to A.
  for (Scene *set = scene->set; set && depth < 64; set = set->set, depth++) {
    for (Base *base = static_cast<Base *>(set->base.first); base; base = base->next) {
      if (base->object && (base->lay & v3d->lay)) {
        fn(base);
      }
    }
    if (set->set == scene) {
      break;
    }
  }
}

static void set_scene_draw(Scene *scene, ARegion *region, View3D *v3d)
{
  set_bases_each(scene, v3d, [&](Base *base) {
    UI_theme_color_mix_apply(THC_WIRE, THC_BACK, 0.6f);
    view3d_object_draw_call(scene, region, v3d, base, OBDRAW_FIXED_COLOUR | OBDRAW_BACKGROUND_SET);
    if (base_dupli_flags(base)) {
      view3d_dupli_objects_draw(scene, region, v3d, base, THC_WIRE);
    }
  });
}

/* ---- Depth capture ---- */

void ED_view3d_depths_update(ARegion *region)
{
  RegionView3D *rv3d = region_view(region);
  if (!rv3d->depths) {
    rv3d->depths = MEM_calloc_struct<ViewDepths>("ViewDepths");
  }
  ViewDepths *d = rv3d->depths;
  // The buffer is made anew when the region size changes, and a new buffer counts as stale so that
  // it is filled at once. For 800 by 600 pixels it holds 480000 floats.
  if (d->width != region->winx || d->height != region->winy || !d->values) {
    d->width = (unsigned short)region->winx;
    d->height = (unsigned short)region->winy;
    if (d->values) {
      MEM_free_block(d->values);
    }
    d->values = static_cast<float *>(
        MEM_alloc_block_zeroed(sizeof(float) * size_t(d->width) * size_t(d->height), "View depths"));
    d->stale = 1;
  }
  // Reading back from GL is slow, so a buffer of the right size that is not marked stale is kept
  // as it is. The depth range is stored with it, so values and range belong to the same picture.
  if (d->stale && d->values) {
    glReadPixels(region->winrct.xmin, region->winrct.ymin, d->width, d->height,
                 GL_DEPTH_COMPONENT, GL_FLOAT, d->values);
    glGetDoublev(GL_DEPTH_RANGE, d->range);
    d->stale = 0;
  }
}

/* ---- Clip box and shadows ---- */

void view3d_clip_box_draw(RegionView3D *rv3d)
{
  if (!rv3d->clipbb) {
    return;
  }
  // Corner indices of the six sides of the box, each drawn as one quad from the eight points in
  // clipbb.
  static const int faces[6][4] = {{0, 1, 2, 3}, {0, 4, 5, 1}, {4, 7, 6, 5},
                                  {7, 3, 2, 6}, {1, 5, 6, 2}, {7, 4, 0, 3}};
  UI_theme_color_apply_shade(THC_BACK, -8);
  glBegin(GL_QUADS);
  for (const auto &face : faces) {
    for (int corner : face) {
      glVertex3fv(rv3d->clipbb->vec[corner]);
    }
  }
  glEnd();
}

// List entry for one lamp whose shadow buffer is to be drawn. The entry is freed with the list;
// the lamp is only pointed to.
struct View3DShadow {
  View3DShadow *next, *prev;
  GPULamp *lamp;
};

static void shadow_lamp_add(Scene *scene, View3D *v3d, Object *ob, float obmat[4][4],
                            Object *parent, ListBase *shadows)
{
  GPULamp *lamp = GPU_lamp_get(scene, ob, parent);
  if (!lamp) {
    return;
  }
  const Lamp *la = static_cast<const Lamp *>(ob->data);
  // Position and colour are brought up to date for each lamp found, even one outside the view's
  // layers. Only the shadow buffer further down depends on the layers.
  GPU_lamp_update(lamp, ob->lay, obmat);
  if (la) {
    GPU_lamp_update_colors(lamp, la->r, la->g, la->b, la->energy);
  }
  if ((ob->lay & v3d->lay) && GPU_lamp_has_shadow_buffer(lamp)) {
    View3DShadow *shadow = MEM_calloc_struct<View3DShadow>("View3DShadow");
    shadow->lamp = lamp;
    QVI_list_push_back(shadows, shadow);
  }
}

// Works in two steps: first it gathers the lamps of the scene, its sets and their instances, then
// it renders each shadow buffer with the view borrowed as the drawing settings. By the time
// rendering starts, the instance lists made while gathering have been released.
void view3d_lamp_shadows_update(View3D *v3d, Scene *scene)
{
  ListBase shadows = {};
  auto visit = [&](Base *base) {
    Object *ob = base->object;
    if (!ob) {
      return;
    }
    if (ob->type == OB_LAMP) {
      shadow_lamp_add(scene, v3d, ob, ob->obmat, nullptr, &shadows);
    }
    if ((ob->transflag & OB_DUPLI_FLAGS) && QKE_scene_hooks.object_make_duplilist) {
      ListBase *list = QKE_scene_hooks.object_make_duplilist(scene, ob);
      for (DupliObject *dob = list ? static_cast<DupliObject *>(list->first) : nullptr; dob;
           dob = dob->next) {
        if (dob->ob && dob->ob->type == OB_LAMP) {
          // An instanced lamp is placed by the matrix of its instance, and the duplicator is
          // passed along as the parent.
          shadow_lamp_add(scene, v3d, dob->ob, dob->mat, ob, &shadows);
        }
      }
      if (list && QKE_scene_hooks.object_release_duplilist) {
        QKE_scene_hooks.object_release_duplilist(list);
      }
    }
  };
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    visit(base);
  }
  int depth = 0;
  for (Scene *set = scene->set; set && set != scene && depth < 64; set = set->set, depth++) {
    for (Base *base = static_cast<Base *>(set->base.first); base; base = base->next) {
      visit(base);
    }
  }

  for (View3DShadow *shadow = static_cast<View3DShadow *>(shadows.first); shadow;
       shadow = shadow->next) {
    // The caller's view is altered for the shadow picture, so its layers, draw type and
    // textured-solid bit are saved here and put back after each lamp.
    const int saved_lay = v3d->lay;
    const short saved_drawtype = v3d->drawtype, saved_flag2 = v3d->flag2;
    v3d->drawtype = 3;
    const int shadow_lay = GPU_lamp_shadow_layer(shadow->lamp);
    if (shadow_lay != -1) {
      // Layers can only be taken away: view layers 0b0110 with shadow layers 0b0010 leave 0b0010.
      // A value of -1 leaves the view's layers as they are.
      v3d->lay &= shadow_lay;
    }
    v3d->flag2 &= ~V3D_SOLID_TEX;

    float viewmat[4][4], winmat[4][4];
    int size = 0;
    GPU_lamp_shadow_buffer_bind(shadow->lamp, viewmat, &size, winmat);
    // A throwaway region is enough, because ED_view3d_draw_offscreen fills in its size and takes
    // both matrices from the lamp.
    ARegion region{};
    RegionView3D rv3d{};
    rv3d.persp = RV3D_CAMOB;
    region.regiondata = &rv3d;
    ED_view3d_draw_offscreen(scene, v3d, &region, size, size, viewmat, winmat);
    GPU_lamp_shadow_buffer_unbind(shadow->lamp);

    v3d->lay = saved_lay;
    v3d->drawtype = saved_drawtype;
    // Only the textured-solid bit is restored; other bits of flag2 keep the value they have after
    // drawing.
    v3d->flag2 = short((v3d->flag2 & ~V3D_SOLID_TEX) | (saved_flag2 & V3D_SOLID_TEX));
  }
  QVI_list_free_links(&shadows);
}

/* ---- Depth-only drawing ---- */

void ED_view3d_depth_draw(Scene *scene, ARegion *region, View3D *v3d,
                          int (*filter)(Base *base, void *user_data), void *user_data)
{
  RegionView3D *rv3d = region_view(region);
  const float saved_alphaclip = QKE_userdef.glalphaclip;
  const short saved_obcenter = QKE_userdef.obcenter_dia;
  const short saved_zbuf = v3d->zbuf, saved_flag = v3d->flag;
  QKE_userdef.glalphaclip = 0.5f;
  QKE_userdef.obcenter_dia = 0;
  v3d->flag &= ~V3D_SELECT_OUTLINE;

  GPU_view_pass_state_set();
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  glClear(GL_DEPTH_BUFFER_BIT);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  if (rv3d->rflag & RV3D_FLAG_CLIPPING) {
    ED_view3d_clipping_enable(rv3d);
  }
  v3d->zbuf = 1;
  glEnable(GL_DEPTH_TEST);

  // A null filter accepts each base; otherwise a nonzero result keeps it, and a rejected base
  // loses its instances too.
  auto passes = [&](Base *base) { return !filter || filter(base, user_data); };
  set_bases_each(scene, v3d, [&](Base *base) {
    if (!passes(base)) {
      return;
    }
    view3d_object_draw_call(scene, region, v3d, base, 0);
    if (base_dupli_flags(base)) {
      view3d_dupli_objects_draw(scene, region, v3d, base, THC_WIRE);
    }
  });
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base->object || !(base->lay & v3d->lay) || !passes(base)) {
      continue;
    }
    if (base_dupli_flags(base)) {
      view3d_dupli_objects_draw(scene, region, v3d, base, dupli_colour(base));
    }
    view3d_object_draw_call(scene, region, v3d, base, 0);
  }

  if (v3d->afterdraw.first) {
    v3d->xray = 1;
    // X-ray items are drawn twice. With GL_ALWAYS they first overwrite nearer depths of ordinary
    // objects, and then the loop below draws them again with the normal comparison, so the nearest
    // x-ray surface wins. They must stay queued during the first round.
    glDepthFunc(GL_ALWAYS);
    for (ViewAfterItem *item = static_cast<ViewAfterItem *>(v3d->afterdraw.first); item;
         item = item->next) {
      if (item->kind == VIEW_AFTER_XRAY) {
        view3d_object_draw_call(scene, region, v3d, item->base, item->draw_flag);
      }
    }
    v3d->xray = 0;
    glDepthFunc(GL_LEQUAL);
    ViewAfterItem *item = static_cast<ViewAfterItem *>(v3d->afterdraw.first);
    while (item) {
      ViewAfterItem *next = item->next;
      v3d->xray = item->kind == VIEW_AFTER_XRAY ? 1 : 0;
      v3d->transp = item->kind == VIEW_AFTER_TRANSPARENT ? 1 : 0;
      QVI_list_unlink(&v3d->afterdraw, item);
      view3d_object_draw_call(scene, region, v3d, item->base, item->draw_flag);
      MEM_free_block(item);
      item = next;
    }
    v3d->xray = v3d->transp = 0;
  }

  if (rv3d->rflag & RV3D_FLAG_CLIPPING) {
    ED_view3d_clipping_disable();
  }
  // The depth test is left on if the view was using it before, and is switched off otherwise.
  v3d->zbuf = saved_zbuf;
  if (!v3d->zbuf) {
    glDisable(GL_DEPTH_TEST);
  }
  QKE_userdef.glalphaclip = saved_alphaclip;
  QKE_userdef.obcenter_dia = saved_obcenter;
  v3d->flag = saved_flag;
}

void ED_view3d_depth_draw_strokes(Scene *scene, ARegion *region, View3D *v3d)
{
  RegionView3D *rv3d = region_view(region);
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  glClear(GL_DEPTH_BUFFER_BIT);
  glLoadMatrixf(&rv3d->viewmat[0][0]);
  const short saved_zbuf = v3d->zbuf;
  v3d->zbuf = 1;
  glEnable(GL_DEPTH_TEST);
  if (ED_view3d_hooks.gpencil_draw) {
    ED_view3d_hooks.gpencil_draw(scene, v3d, region, 0);
  }
  v3d->zbuf = saved_zbuf;
  if (!v3d->zbuf) {
    glDisable(GL_DEPTH_TEST);
  }
}

/* ---- Off-screen drawing ---- */

void ED_view3d_draw_offscreen(Scene *scene, View3D *v3d, ARegion *region, int width, int height,
                              float viewmat[4][4], float winmat[4][4])
{
  // Saved so that the render flag can be given back at the end with the value it had on entry,
  // which may already be set when draws are nested.
  const int saved_global_flags = QKE_globals.flags;
  glPushMatrix();
  const short saved_winx = region->winx, saved_winy = region->winy;
  // The matrix setup and the draw callbacks see the region, so it takes on the picture size for
  // the time of the draw. The fields are shorts, which limits width and height to 32767.
  region->winx = short(width);
  region->winy = short(height);
  QKE_globals.flags |= GLOBAL_FLAG_OPENGL_RENDER;
  GPU_image_textures_free_all();
  GPU_view_pass_state_set();

  if (scene->world) {
    // The alpha of the clear colour is 0, so with a world the untouched background has zero alpha.
    glClearColor(scene->world->horr, scene->world->horg, scene->world->horb, 0.0f);
  }
  else {
    UI_theme_clear_color(THC_BACK);
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  view3d_matrices_setup(winmat, viewmat, v3d, scene, region);
  // Draw types up to 2 are drawn without depth test. The zbuf field must agree with the GL state,
  // since the x-ray pass reads it to decide on clearing the depth.
  const bool depth = v3d->drawtype > 2;
  v3d->zbuf = depth ? 1 : 0;
  if (depth) {
    glEnable(GL_DEPTH_TEST);
  }

  set_scene_draw(scene, region, v3d);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base->object || !(base->lay & v3d->lay)) {
      continue;
    }
    if (base_dupli_flags(base)) {
      view3d_dupli_objects_draw(scene, region, v3d, base, dupli_colour(base));
    }
    view3d_object_draw_call(scene, region, v3d, base, 0);
  }
  view3d_after_draw_transparent(v3d, scene, region);
  view3d_after_draw_xray(scene, region, v3d, 1);
  if (depth) {
    glDisable(GL_DEPTH_TEST);
  }
  v3d->zbuf = 0;

  if (ED_view3d_hooks.gpencil_draw) {
    ED_view3d_hooks.gpencil_draw(scene, v3d, region, 0);
  }
  // The same hook runs twice, first in view space with 0 as last argument and then, after this
  // switch to pixel space, with 1.
  ED_region_ortho_pixels(region);
  if (ED_view3d_hooks.gpencil_draw) {
    ED_view3d_hooks.gpencil_draw(scene, v3d, region, 1);
  }

  GPU_image_textures_free_all();
  region->winx = saved_winx;
  region->winy = saved_winy;
  glPopMatrix();
  glColor4ub(255, 255, 255, 255);
  /* Later draws keep their extras (axes, names, bounds) only when the flag is clear again. */
  QKE_globals.flags = (QKE_globals.flags & ~GLOBAL_FLAG_OPENGL_RENDER) |
                      (saved_global_flags & GLOBAL_FLAG_OPENGL_RENDER);
}

ImBuf *ED_view3d_draw_offscreen_imbuf(Scene *scene, View3D *v3d, ARegion *region, int width,
                                      int height)
{
  RegionView3D *rv3d = region_view(region);
  GPUOffScreen *ofs = GPU_offscreen_new(width, height);
  if (!ofs) {
    return nullptr;
  }
  GPU_offscreen_bind(ofs);
  if (rv3d->persp == RV3D_CAMOB && v3d->camera) {
    float winmat[4][4];
    rctf viewplane;
    float clipsta, clipend, lens, ycor, viewdx, viewdy;
    // The camera function takes a pointer it may write through, so it gets a copy and the scene's
    // render settings stay unchanged.
    RenderData rd = scene->r;
    QKE_object_camera_view_params(&rd, v3d->camera, width, height, 0, winmat, &viewplane,
                                  &clipsta, &clipend, &lens, &ycor, &viewdx, &viewdy);
    ED_view3d_draw_offscreen(scene, v3d, region, width, height, nullptr, winmat);
  }
  else {
    ED_view3d_draw_offscreen(scene, v3d, region, width, height, nullptr, nullptr);
  }
  ImBuf *ibuf = IMB_imbuf_create(width, height, 24, IMBUF_BYTE_PIXELS);
  if (ibuf) {
    // The pixels have to be read while the off-screen buffer is still bound. If no image could be
    // made, the buffer is still unbound and freed and null is returned.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, ibuf->byte_pixels);
  }
  GPU_offscreen_unbind(ofs);
  GPU_offscreen_free(ofs);
  return ibuf;
}

ImBuf *ED_view3d_draw_offscreen_imbuf_camera(Scene *scene, int width, int height, int drawtype)
{
  if (!scene->camera || width <= 0 || height <= 0) {
    return nullptr;
  }
  // View, region and region data live on the stack and are linked to each other only for this
  // call, so nothing may keep a pointer to them after it returns.
  View3D v3d{};
  ARegion region{};
  RegionView3D rv3d{};
  v3d.camera = scene->camera;
  v3d.lay = scene->lay;
  v3d.drawtype = short(drawtype);
  v3d.flag2 = V3D_RENDER_OVERRIDE;
  region.regiontype = RGN_TYPE_WINDOW;
  region.regiondata = &rv3d;
  region.winx = short(width);
  region.winy = short(height);
  QVI_list_push_back(&v3d.regionbase, &region);
  rv3d.persp = RV3D_CAMOB;

  rctf viewplane;
  float ycor, viewdx, viewdy;
  RenderData rd = scene->r;
  QKE_object_camera_view_params(&rd, scene->camera, width, height, 0, rv3d.winmat, &viewplane,
                                &v3d.near, &v3d.far, &v3d.lens, &ycor, &viewdx, &viewdy);
  float m[4][4];
  QVI_m4_copy(m, scene->camera->obmat);
  // Scale is taken out of the camera matrix before it is inverted; otherwise a scaled camera
  // object would scale the whole picture.
  QVI_m4_normalize_axes(m);
  QVI_m4_invert(rv3d.viewmat, m);
  return ED_view3d_draw_offscreen_imbuf(scene, &v3d, &region, width, height);
}

/* ---- The main region ---- */

static void stars_begin(void)
{
  // The three star callbacks form one glBegin and glEnd pair. Colour and point size are set before
  // glBegin, because glPointSize is not allowed between the two.
  glColor3ub(255, 255, 255);
  glPointSize(1.0f);
  glBegin(GL_POINTS);
}

static void stars_vertex(const float co[4])
{
  glVertex3fv(co);
}

static void stars_end(void)
{
  glEnd();
}

void view3d_main_region_draw(const bContext *C, ARegion *region)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  RegionView3D *rv3d = region_view(region);
  if (!scene || !v3d || !rv3d) {
    return;
  }
  Object *active = scene->basact ? scene->basact->object : nullptr;
  const bool render_override = (v3d->flag2 & V3D_RENDER_OVERRIDE) != 0;
  const bool clipping = (rv3d->rflag & RV3D_FLAG_CLIPPING) != 0;

  v3d->customdata_mask = view3d_customdata_mask(scene, CTX_get_screen(C), active);
  if (view3d_draw_slots.uses_glsl_materials &&
      view3d_draw_slots.uses_glsl_materials(scene, nullptr, v3d, v3d->drawtype)) {
    // Shadow buffers come first, because rendering them changes the matrices, the GL state and the
    // view's zbuf, all of which are set up again below for the visible picture.
    view3d_lamp_shadows_update(v3d, scene);
  }
  /* Another client of the context may have drawn since the last frame: lights, materials,
   * blending, depth, colour writes and shade model are set afresh (the lights being among them,
   * a pending light change is met too). */
  rv3d->rflag &= ~RV3D_FLAG_GPULIGHT_UPDATE;
  GPU_view_pass_state_set();

  UI_theme_clear_color(THC_BACK);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  /* Object drawing restores less-or-equal after its overlays; a new context starts with GL's
   * less, which would make the first picture differ from every later one. */
  glDepthFunc(GL_LEQUAL);
  view3d_matrices_setup(nullptr, nullptr, v3d, scene, region);
  ED_region_draw_callbacks_run(C, region, REGION_DRAW_PRE_VIEW);

  if (clipping) {
    // The box is drawn before the clipping planes are enabled, so they do not cut it away.
    view3d_clip_box_draw(rv3d);
  }
  if (v3d->drawtype > 2) {
    v3d->zbuf = 1;
    glEnable(GL_DEPTH_TEST);
  }
  else {
    v3d->zbuf = 0;
  }
  rv3d->gridview = v3d->grid;

  const char *grid_unit = nullptr;
  if (!render_override) {
    if (rv3d->view == 0 || rv3d->persp != RV3D_ORTHO) {
      view3d_grid_floor_draw(scene, v3d, region);
      if (rv3d->persp == RV3D_CAMOB) {
        if (scene->world && (scene->world->mode & WO_STARS)) {
          render_stars_make(nullptr, scene, stars_begin, stars_vertex, stars_end);
        }
        if (v3d->flag & V3D_DISPBGPICS) {
          view3d_background_pictures_draw(scene, region, v3d);
        }
      }
    }
    else {
      // The flat grid is drawn in pixel space, so the projection and view matrices have to be
      // loaded again before background pictures and objects are drawn.
      ED_region_ortho_pixels(region);
      view3d_grid_ortho_draw(region, &scene->unit, v3d, &grid_unit);
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(&rv3d->winmat[0][0]);
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(&rv3d->viewmat[0][0]);
      if (v3d->flag & V3D_DISPBGPICS) {
        view3d_background_pictures_draw(scene, region, v3d);
      }
    }
  }
  if (clipping) {
    ED_view3d_clipping_enable(rv3d);
  }

  set_scene_draw(scene, region, v3d);

  v3d->lay_used = 0;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    // Layers are gathered before the visibility test, so lay_used covers hidden layers too.
    v3d->lay_used |= base->lay;
    if (!base->object || !(base->lay & v3d->lay)) {
      continue;
    }
    if (base_dupli_flags(base)) {
      view3d_dupli_objects_draw(scene, region, v3d, base, dupli_colour(base));
    }
    // Selected objects and the object in edit mode wait for the second loop, so that they are
    // drawn after the others. Instances are drawn here in either case.
    if (!(base->flag & BA_SELECT) && base->object != scene->obedit) {
      view3d_object_draw_call(scene, region, v3d, base, 0);
    }
  }

  const bool capture_depth =
      active && (active->mode & OB_MODE_PARTICLE_EDIT) && !scene->obedit;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base->object || !(base->lay & v3d->lay)) {
      continue;
    }
    if (base->object == scene->obedit || (base->flag & BA_SELECT)) {
      view3d_object_draw_call(scene, region, v3d, base, 0);
    }
  }

  // The moment of the depth capture depends on the active object. An ordinary one is captured
  // before the x-ray pass can clear the depth; an x-ray one is only in the buffer after that pass.
  if (capture_depth && !(active->dtx & OB_DRAW_XRAY)) {
    ED_view3d_depths_update(region);
  }
  view3d_after_draw_transparent(v3d, scene, region);
  view3d_after_draw_xray(scene, region, v3d, 1);
  ED_region_draw_callbacks_run(C, region, REGION_DRAW_POST_VIEW);
  if (capture_depth && (active->dtx & OB_DRAW_XRAY)) {
    ED_view3d_depths_update(region);
  }
  if (clipping) {
    ED_view3d_clipping_disable();
  }
  // Runs with the clipping planes off but the depth test still as the scene left it.
  if (ED_view3d_hooks.manipulator_draw) {
    ED_view3d_hooks.manipulator_draw(C, region);
  }
  if (v3d->zbuf) {
    v3d->zbuf = 0;
    glDisable(GL_DEPTH_TEST);
  }
  if (!render_override) {
    if (ED_view3d_hooks.gpencil_draw) {
      ED_view3d_hooks.gpencil_draw(scene, v3d, region, 0);
    }
    if (ED_view3d_hooks.sketch_draw) {
      ED_view3d_hooks.sketch_draw(C);
    }
  }

  ED_region_ortho_pixels(region);
  if (rv3d->persp == RV3D_CAMOB) {
    view3d_camera_frame_draw(scene, region, v3d);
  }
  if (rv3d->rflag & RV3D_FLAG_NAV_CORNERS) {
    view3d_navigation_corners_draw(region);
  }
  if (!render_override) {
    if (ED_view3d_hooks.gpencil_draw) {
      ED_view3d_hooks.gpencil_draw(scene, v3d, region, 1);
    }
    view3d_cursor_draw(v3d, scene, region);
  }
  if (QKE_userdef.uiflag & V3D_USER_SHOW_MINI_AXIS) {
    view3d_mini_axis_draw(rv3d);
  }
  else if (rv3d->viewlock) {
    view3d_axis_icon_draw(rv3d);
  }
  bScreen *screen = CTX_get_screen(C);
  if ((QKE_userdef.uiflag & USER_SHOW_FPS) && screen && screen->animtimer) {
    view3d_fps_draw(scene, region);
  }
  else if (QKE_userdef.uiflag & V3D_USER_SHOW_VIEW_NAME) {
    view3d_view_name_draw(v3d, region);
  }
  // The unit text is set only by the flat grid, so in other views the pointer stays null and no
  // label is drawn.
  if (grid_unit) {
    UI_theme_color_apply(THC_TEXT_HI);
    UI_style_text_draw(22.0f, float(region->winy - 40), grid_unit);
  }
  if (QKE_userdef.uiflag & V3D_USER_SHOW_OBJECT_INFO) {
    view3d_object_info_draw(active, scene, v3d);
  }
  ED_region_draw_callbacks_run(C, region, REGION_DRAW_POST_PIXEL);
  v3d->flag |= V3D_FLAG_BACKBUF_DIRTY;
}
