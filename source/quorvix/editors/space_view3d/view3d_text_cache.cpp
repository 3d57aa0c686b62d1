/* The view text cache and the screen-space walks over edit-mode elements. */
#include "view3d_text_cache.h"
#include "HOOK_registry.h"

#include "ED_editmesh_index.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_draw_object.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_curve.h"
#include "QKE_displist.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"
#include "QVI_editmesh_types.h"
#include "QVF_api.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string.h"

#include "curve_types.h"
#include "lattice_types.h"
#include "listbase_types.h"
#include "object_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace
{

// This bit of the curve's drawflag makes the curve walk below report only the knots of Bezier
// points.
constexpr short kCurveHideHandles = 0x1;

// A stack held in a fixed array: slots 0 to g_level_count - 1 are open and the last of them is the
// newest. The strings in a slot belong to it until the matching draw call frees them.
ListBase g_levels[V3D_CACHE_TEXT_LEVELS];
int g_level_count;
/* Levels asked for beyond the supported depth: their adds and draws are dropped so that the
 * open levels below them stay paired with their own draw calls. */
int g_refused_levels;

void debug_print(const char *message)
{
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::fputs(message, stderr);
  }
}

RegionView3D *region_view(ARegion *region)
{
  return static_cast<RegionView3D *>(region->regiondata);
}

/* The shared projection: m the object-to-screen matrix, lo/hi the accepted open range of the
 * pixel coordinates (hi from the region size when clipping to it). */
void project_short(ARegion *region, const float m[4][4], const float co[3], short out[2],
                   bool to_region)
{
  // Every early return below relies on this mark. On rejection out[1] is not written, so callers
  // have to test x and must not read y unless they initialised it.
  out[0] = PROJECT_INVALID_SHORT;
  float v[4] = {co[0], co[1], co[2], 1.0f};
  QVI_m4_transform_v4(m, v);
  // Written as a negated comparison so that a NaN w is rejected too, along with points behind or
  // almost on the eye plane, which the divisions below could not handle.
  if (!(v[3] > 0.001f)) {
    return;
  }
  // The division by w gives -1 to 1 across the view, which is scaled around the middle pixel. In a
  // region 800 wide, 0.5 after the division becomes 400 * 1.5 = 600. The halving is an integer
  // one, so a width of 801 also uses 400.
  const float fx = float(region->winx / 2) * (1.0f + v[0] / v[3]);
  const float fy = float(region->winy / 2) * (1.0f + v[1] / v[3]);
  // The wide range stays inside what a short can hold, so the casts at the end cannot overflow
  // even for points far outside the region.
  const float xlo = to_region ? 0.0f : -32700.0f, ylo = xlo;
  const float xhi = to_region ? float(region->winx) : 32700.0f;
  const float yhi = to_region ? float(region->winy) : 32700.0f;
  if (!(fx > xlo && fx < xhi && fy > ylo && fy < yhi)) {
    return;
  }
  // Floor and not plain truncation: without region clipping the values may be negative, and -0.5
  // has to land in pixel -1, not share pixel 0.
  out[0] = short(std::floor(fx));
  out[1] = short(std::floor(fy));
}

// The matrix and local must agree about the space of co: persmatob goes with local 1 and the
// object's planes, persmat with local 0 and the world planes. The planes are tested first, so a
// cut point is never projected.
void project_clipped(ARegion *region, const float m[4][4], const float co[3], short out[2],
                     int local)
{
  RegionView3D *rv3d = region_view(region);
  if ((rv3d->rflag & RV3D_FLAG_CLIPPING) && ED_view3d_clipping_point_test(rv3d, co, local)) {
    out[0] = PROJECT_INVALID_SHORT;
    return;
  }
  project_short(region, m, co, out, true);
}

} // namespace

int view3d_cached_text_begin(void)
{
  // Refusals are counted so that draws can be matched in nesting order. With three levels open, a
  // fourth begin makes the count 1 and returns 0; the next draw only takes it back to 0, and the
  // draw after that closes the third level.
  if (g_refused_levels > 0 || g_level_count >= V3D_CACHE_TEXT_LEVELS) {
    g_refused_levels++;
    debug_print("view3d_cached_text_begin: too many nested text levels\n");
    return 0;
  }
  QVI_list_free_links(&g_levels[g_level_count]);
  g_level_count++;
  return 1;
}

void view3d_cached_text_add(const float co[3], const char *str, short xoffs, short flag)
{
  // While a refused level is the innermost one its labels must not slip into the open level below,
  // which would draw them with the wrong matrix.
  if (g_refused_levels > 0 || g_level_count == 0) {
    return;
  }
  ViewCachedString *vos = MEM_calloc_struct<ViewCachedString>("ViewCachedString");
  QVI_list_push_back(&g_levels[g_level_count - 1], vos);
  vos->vec[0] = co[0];
  vos->vec[1] = co[1];
  vos->vec[2] = co[2];
  // The colour is captured now because GL state will have changed by the time the level is drawn,
  // so callers set the colour before they add the label.
  glGetFloatv(GL_CURRENT_COLOR, vos->col);
  QVI_str_copy_bounded(vos->str, str ? str : "", sizeof(vos->str));
  vos->xoffs = xoffs;
  vos->flag = flag;
}

// Works in two passes: first all positions are projected with the 3D matrices, then the survivors
// are drawn under a pixel projection. The level is closed whether or not anything was visible,
// which keeps begin and draw calls paired.
void view3d_cached_text_draw(View3D *v3d, ARegion *region, int depth_write, float mat[4][4])
{
  if (g_refused_levels > 0) {
    g_refused_levels--;
    return;
  }
  if (g_level_count == 0) {
    debug_print("view3d_cached_text_draw: no text level is open\n");
    return;
  }
  ListBase *strings = &g_levels[g_level_count - 1];
  RegionView3D *rv3d = region_view(region);
  int visible = 0;
  for (ViewCachedString *vos = static_cast<ViewCachedString *>(strings->first); vos;
       vos = vos->next) {
    // The stored position is overwritten, which is fine because the strings are freed at the end
    // of this call and no label is moved twice.
    if (mat && !(vos->flag & V3D_CACHE_TEXT_WORLDSPACE)) {
      QVI_m4_transform_point(mat, vos->vec);
    }
    /* The positions are in world space now, so they go through the world matrix, not the
     * object's (which would move them by the object matrix twice). */
    project_clipped(region, rv3d->persmat, vos->vec, vos->mval, 0);
    visible += vos->mval[0] != PROJECT_INVALID_SHORT;
  }

  // When every label was rejected, no GL state is touched at all.
  if (visible) {
    const bool clipping = rv3d->rflag & RV3D_FLAG_CLIPPING;
    // The clip planes belong to the 3D view and would cut text that is now placed in pixels. They
    // come back on only after the 3D matrices have been popped.
    if (clipping) {
      ED_view3d_clipping_disable();
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ED_region_ortho_pixels(region);
    // With depth_write the text goes in at depth 0, with the depth test off if the view uses a
    // depth buffer. Otherwise the test stays as it is, the text is drawn at 2 and the mask keeps
    // it from changing the depth buffer. The branch after the loop has to mirror this one.
    if (depth_write) {
      if (v3d->zbuf) {
        glDisable(GL_DEPTH_TEST);
      }
    } else {
      glDepthMask(GL_FALSE);
    }
    for (ViewCachedString *vos = static_cast<ViewCachedString *>(strings->first); vos;
         vos = vos->next) {
      if (vos->mval[0] == PROJECT_INVALID_SHORT) {
        continue;
      }
      glColor4fv(vos->col);
      QVF_text_draw_default_font(float(vos->mval[0] + vos->xoffs), float(vos->mval[1]),
                                 depth_write ? 0.0f : 2.0f, vos->str);
    }
    if (depth_write) {
      if (v3d->zbuf) {
        glEnable(GL_DEPTH_TEST);
      }
    } else {
      glDepthMask(GL_TRUE);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (clipping) {
      ED_view3d_clipping_enable(rv3d);
    }
  }

  QVI_list_free_links(strings);
  g_level_count--;
}

int view3d_cached_text_levels(void)
{
  return g_level_count;
}

// The list is only lent: it remains the level's own, and its strings are gone once that level is
// drawn.
ListBase *view3d_cached_text_newest(void)
{
  return g_level_count > 0 ? &g_levels[g_level_count - 1] : nullptr;
}

// Uses persmatob, so ED_view3d_object_matrices_set must have run for the object that co is local
// to. With local set, the object's clip planes must be up to date as well.
void view3d_project_short_clip(ARegion *region, const float co[3], short out[2], int local)
{
  project_clipped(region, region_view(region)->persmatob, co, out, local);
}

void view3d_project_short_noclip(ARegion *region, const float co[3], short out[2])
{
  project_short(region, region_view(region)->persmatob, co, out, false);
}

/* ---- Edit-mesh elements ---- */

namespace
{

// What a walk passes through the derived mesh's callback pointer. The function pointer is stored
// without its type, and each walk_ function casts it back to the exact signature that its foreach
// function accepted, so the two have to be changed together.
struct MeshWalk {
  ViewContext3D *vc;
  void *fn;
  void *user;
  int clip;
};

/* The edit object's cage with the index arrays of kinds, or null. */
DerivedMesh *mesh_walk_begin(ViewContext3D *vc, int verts, int edges, int faces)
{
  if (!vc->edit_object || !vc->edit_mesh) {
    return nullptr;
  }
  DerivedMesh *dm =
      QKE_editmesh_cage_derived(vc->scene, vc->edit_object, vc->edit_mesh, CD_MASK_BAREMESH);
  // The arrays are built only when there is a cage, so a null result leaves nothing to release. A
  // non-null one must be handed to mesh_walk_end.
  if (dm) {
    view3d_em_index_arrays_build(vc->edit_mesh, verts, edges, faces);
  }
  return dm;
}

void mesh_walk_end(DerivedMesh *dm)
{
  view3d_em_index_arrays_release();
  dm->release(dm);
}

void walk_vert(void *user, int index, const float co[3], const float *, const short *)
{
  const MeshWalk *w = static_cast<const MeshWalk *>(user);
  // The cage reports original element indices, which the arrays from mesh_walk_begin turn back
  // into edit-mesh elements. An index without an element is skipped.
  EditMeshVert *eve = view3d_em_vert_at_index(index);
  if (!eve || eve->hide) {
    return;
  }
  short s[2];
  if (w->clip) {
    view3d_project_short_clip(w->vc->region, co, s, 1);
  } else {
    view3d_project_short_noclip(w->vc->region, co, s);
  }
  if (s[0] != PROJECT_INVALID_SHORT) {
    reinterpret_cast<void (*)(void *, EditMeshVert *, int, int, int)>(w->fn)(w->user, eve, s[0],
                                                                             s[1], index);
  }
}

bool inside_region(const ARegion *region, const short s[2])
{
  return s[0] >= 0 && s[0] < region->winx && s[1] >= 0 && s[1] < region->winy;
}

void walk_edge(void *user, int index, const float co1[3], const float co2[3])
{
  const MeshWalk *w = static_cast<const MeshWalk *>(user);
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  if (!eed || eed->hide) {
    return;
  }
  ARegion *region = w->vc->region;
  // Zeroed because a rejected projection writes only x. A clipped end therefore reaches the
  // callback as (12000, 0) and not with a random y.
  short s1[2] = {0, 0}, s2[2] = {0, 0};
  if (w->clip == 1) {
    view3d_project_short_clip(region, co1, s1, 1);
    view3d_project_short_clip(region, co2, s2, 1);
  } else {
    view3d_project_short_noclip(region, co1, s1);
    view3d_project_short_noclip(region, co2, s2);
    // Only the end points count. In a region 800 by 600, an edge from (-50, 300) to (900, 300) is
    // left out although it crosses the region.
    if (w->clip == 2 && !inside_region(region, s1) && !inside_region(region, s2)) {
      return;
    }
  }
  reinterpret_cast<void (*)(void *, EditMeshEdge *, int, int, int, int, int)>(w->fn)(
      w->user, eed, s1[0], s1[1], s2[0], s2[1], index);
}

void walk_face(void *user, int index, const float centre[3], const float *)
{
  const MeshWalk *w = static_cast<const MeshWalk *>(user);
  EditMeshFace *efa = view3d_em_face_at_index(index);
  if (!efa || efa->hide || efa->fgon_flag == 2) {
    return;
  }
  short s[2] = {0, 0};
  // The result is not tested here, unlike in walk_vert, so the callback has to check x before it
  // uses the position.
  view3d_project_short_clip(w->vc->region, centre, s, 1);
  reinterpret_cast<void (*)(void *, EditMeshFace *, int, int, int)>(w->fn)(w->user, efa, s[0], s[1],
                                                                           index);
}

} // namespace

void view3d_mesh_foreach_screen_vert(ViewContext3D *vc,
                                     void (*fn)(void *user, EditMeshVert *eve, int x, int y,
                                                int index),
                                     void *user, int clip)
{
  DerivedMesh *dm = mesh_walk_begin(vc, 1, 0, 0);
  if (!dm) {
    return;
  }
  // The projection tests the planes in the object's space, so these must be derived from the
  // current object matrix before the walk starts.
  if (clip) {
    ED_view3d_clipping_local_update(vc->region_view, vc->edit_object->obmat);
  }
  MeshWalk w{vc, reinterpret_cast<void *>(fn), user, clip};
  // A derived mesh may lack this callback. Nothing is reported then, but the cage and the index
  // arrays are still released.
  if (dm->forEachMappedVert) {
    dm->forEachMappedVert(dm, walk_vert, &w);
  }
  mesh_walk_end(dm);
}

void view3d_mesh_foreach_screen_edge(ViewContext3D *vc,
                                     void (*fn)(void *user, EditMeshEdge *eed, int x0, int y0,
                                                int x1, int y1, int index),
                                     void *user, int clip)
{
  DerivedMesh *dm = mesh_walk_begin(vc, 0, 1, 0);
  if (!dm) {
    return;
  }
  // Modes 0 and 2 project without the clip planes, so only mode 1 needs them in local space.
  if (clip == 1) {
    ED_view3d_clipping_local_update(vc->region_view, vc->edit_object->obmat);
  }
  MeshWalk w{vc, reinterpret_cast<void *>(fn), user, clip};
  if (dm->forEachMappedEdge) {
    dm->forEachMappedEdge(dm, walk_edge, &w);
  }
  mesh_walk_end(dm);
}

void view3d_mesh_foreach_screen_face(ViewContext3D *vc,
                                     void (*fn)(void *user, EditMeshFace *efa, int x, int y,
                                                int index),
                                     void *user)
{
  DerivedMesh *dm = mesh_walk_begin(vc, 0, 0, 1);
  if (!dm) {
    return;
  }
  ED_view3d_clipping_local_update(vc->region_view, vc->edit_object->obmat);
  MeshWalk w{vc, reinterpret_cast<void *>(fn), user, 0};
  if (dm->forEachMappedFaceCentre) {
    dm->forEachMappedFaceCentre(dm, walk_face, &w);
  }
  mesh_walk_end(dm);
}

/* ---- Curves and lattices ---- */

void view3d_nurbs_foreach_screen_vert(ViewContext3D *vc,
                                      void (*fn)(void *user, Nurb *nu, BPoint *bp, BezTriple *bezt,
                                                 int index, int x, int y),
                                      void *user)
{
  Object *obedit = vc->edit_object;
  // The data is cast without a look at the object type: callers use this only while a curve or
  // surface is being edited.
  Curve *cu = obedit ? static_cast<Curve *>(obedit->data) : nullptr;
  if (!cu || !cu->editnurb) {
    return;
  }
  ED_view3d_clipping_local_update(vc->region_view, obedit->obmat);
  short s[2];
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    if (nu->type == CU_BEZIER) {
      for (int i = 0; i < nu->pntsu && nu->bezt; i++) {
        BezTriple *bezt = &nu->bezt[i];
        if (bezt->hide) {
          continue;
        }
        for (int k = 0; k < 3; k++) {
          // Index 1 is the knot and is reported regardless of the flag; 0 and 2 are the handles on
          // either side.
          if (k != 1 && (cu->drawflag & kCurveHideHandles)) {
            continue;
          }
          view3d_project_short_clip(vc->region, bezt->vec[k], s, 1);
          if (s[0] != PROJECT_INVALID_SHORT) {
            fn(user, nu, nullptr, bezt, k, s[0], s[1]);
          }
        }
      }
    } else if (nu->bp) {
      // The points of a surface lie in one array, so a patch of 4 by 4 is walked as 16 points.
      const int count = nu->pntsu * nu->pntsv;
      for (int i = 0; i < count; i++) {
        BPoint *bp = &nu->bp[i];
        if (bp->hide) {
          continue;
        }
        view3d_project_short_clip(vc->region, bp->vec, s, 1);
        if (s[0] != PROJECT_INVALID_SHORT) {
          fn(user, nu, bp, nullptr, -1, s[0], s[1]);
        }
      }
    }
  }
}

void view3d_lattice_foreach_screen_point(ViewContext3D *vc,
                                         void (*fn)(void *user, BPoint *bp, int x, int y),
                                         void *user)
{
  Object *obedit = vc->edit_object;
  Lattice *lt = obedit ? static_cast<Lattice *>(obedit->data) : nullptr;
  Lattice *edit = lt ? lt->editlatt : nullptr;
  if (!edit || !edit->def) {
    return;
  }
  ED_view3d_clipping_local_update(vc->region_view, obedit->obmat);
  const int count = edit->pntsu * edit->pntsv * edit->pntsw;
  // The screen position follows the deformed lattice where one is available, while the callback
  // still gets the point of the edit lattice, which is the one to select or change.
  DisplayList *dl = QKE_displist_find_type(&obedit->disp, DL_VERTS);
  /* Deformed positions only when the list holds one per point. */
  const float *deformed = dl && dl->verts && dl->points >= count ? dl->verts : nullptr;
  short s[2];
  for (int i = 0; i < count; i++) {
    BPoint *bp = &edit->def[i];
    if (bp->hide) {
      continue;
    }
    view3d_project_short_clip(vc->region, deformed ? &deformed[3 * i] : bp->vec, s, 1);
    if (s[0] != PROJECT_INVALID_SHORT) {
      fn(user, bp, s[0], s[1]);
    }
  }
}
