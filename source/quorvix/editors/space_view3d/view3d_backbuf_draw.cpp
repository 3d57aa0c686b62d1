/*
 * Draws an object into the back buffer with each element's number as its colour, so that a pixel
 * read back can be turned into a face, edge or vertex. The entry point picks edit-mesh or
 * painted-face drawing, and the derived mesh then calls the element callbacks, which set the
 * colour or reject the element. Numbers start at 1, since black marks what cannot be picked.
 * Faces, edges and vertices take consecutive ranges whose bounds are left in the shared backbuf
 * offsets, so those are valid only for the last object drawn. The edit-mesh callbacks need the
 * index arrays built before the drawing and released after it.
 */
#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"

#include "UI_glutil.h"
#include "UI_resources.h"

#include "WM_draw_api.h"

#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <cstdint>

static constexpr short ME_USE_PAINT_MASK = 0x8; /* Mesh.editflag */
static constexpr unsigned char FACE_GROUP_INNER = 2;
/* Bit of Globals.moving while edit-mode elements move. */
static constexpr short MOVING_EDIT_ELEMENTS = 0x2;

static short scene_selectmode(const Scene *scene)
{
  // A scene without tool settings counts as vertex mode.
  return scene->toolsettings ? scene->toolsettings->selectmode : SCE_SELECT_VERTEX;
}

// Decides in steps: face mode is required, a back-buffer selection pass hides the dots, and a view
// that does not select by depth shows them. Past that, the object's and the view's draw types
// decide.
int view3d_facedots_visible(Scene *scene, View3D *v3d, int drawtype)
{
  if (!(scene_selectmode(scene) & SCE_SELECT_FACE)) {
    return 0;
  }
  if (QKE_globals.flags & GLOBAL_FLAG_BACKBUF_SELECT) {
    return 0;
  }
  if (!(v3d->flag & V3D_ZBUF_SELECT)) {
    return 1;
  }
  // This is the object's own draw type, passed in by the caller; the test below reads the view's.
  if (drawtype == 5) {
    return 0;
  }
  return !(v3d->drawtype >= 3 && (v3d->flag2 & V3D_SOLID_TEX));
}

/* ---- Element callbacks ---- */

int view3d_backbuf_face_index(void *user, int index, int * /*smooth*/)
{
  EditMeshFace *efa = view3d_em_face_at_index(index);
  if (!efa || efa->hide) {
    return 0;
  }
  // A null user means faces are not selectable: the face is still drawn, in the black set
  // beforehand, so it hides what lies behind it without being picked.
  if (user) {
    WM_backbuf_index_color_set(unsigned(index) + 1);
  }
  return 1;
}

void view3d_backbuf_facedot_index(void * /*user*/, int index, const float centre[3],
                                  const float * /*no*/)
{
  EditMeshFace *efa = view3d_em_face_at_index(index);
  // The dot carries the same number as its face, so a hit on either picks the same face. Inner
  // faces of a group get no dot.
  if (efa && !efa->hide && efa->fgon_flag != FACE_GROUP_INNER) {
    WM_backbuf_index_color_set(unsigned(index) + 1);
    glVertex3fv(centre);
  }
}

int view3d_backbuf_edge_index(void *user, int index)
{
  EditMeshEdge *eed = view3d_em_edge_at_index(index);
  if (!eed || eed->hide) {
    return 0;
  }
  // The user pointer carries the range's first number, not an address: with an offset of 7, edge 0
  // is drawn as 7 and edge 3 as 10.
  WM_backbuf_index_color_set(unsigned(reinterpret_cast<uintptr_t>(user)) + unsigned(index));
  return 1;
}

void view3d_backbuf_vert_index(void *user, int index, const float co[3], const float * /*no_f*/,
                               const short * /*no_s*/)
{
  EditMeshVert *eve = view3d_em_vert_at_index(index);
  if (eve && !eve->hide) {
    WM_backbuf_index_color_set(unsigned(reinterpret_cast<uintptr_t>(user)) + unsigned(index));
    glVertex3fv(co);
  }
}

int view3d_backbuf_paint_face_index(void *user, int index, int * /*smooth*/)
{
  const Mesh *me = static_cast<const Mesh *>(user);
  // Here user is the mesh itself, and its face count bounds the index.
  if (index < 0 || index >= me->totface) {
    return 0;
  }
  WM_backbuf_index_color_set(unsigned(index) + 1);
  return 1;
}

// Used when the mesh has its paint mask on: hidden faces are left out, so they neither get picked
// nor cover the faces behind them.
int view3d_backbuf_paint_face_index_unhidden(void *user, int index, int *smooth)
{
  const Mesh *me = static_cast<const Mesh *>(user);
  if (index < 0 || index >= me->totface || !me->mface || (me->mface[index].flag & ME_FACE_HIDE)) {
    return 0;
  }
  return view3d_backbuf_paint_face_index(user, index, smooth);
}

/* ---- Drawing ---- */

static void view3d_backbuf_faces_draw(Scene *scene, View3D *v3d, Object *ob, DerivedMesh *dm,
                                      bool face_indices)
{
  // Black is number 0, the colour that rejected or unselectable faces must keep.
  glColor3ub(0, 0, 0);
  if (!dm->drawMappedSolid) {
    return;
  }
  dm->drawMappedSolid(dm, view3d_backbuf_face_index,
                      reinterpret_cast<void *>(uintptr_t(face_indices ? 1 : 0)), 0);
  if (face_indices && dm->forEachMappedFaceCentre &&
      view3d_facedots_visible(scene, v3d, ob->dt)) {
    glPointSize(float(UI_theme_value_get(THC_FACEDOT_SIZE)));
    glBegin(GL_POINTS);
    dm->forEachMappedFaceCentre(dm, view3d_backbuf_facedot_index, nullptr);
    glEnd();
  }
}

static void view3d_backbuf_verts_draw(DerivedMesh *dm, unsigned int offset)
{
  if (!dm->forEachMappedVert) {
    return;
  }
  glPointSize(float(UI_theme_value_get(THC_VERTEX_SIZE)));
  glBegin(GL_POINTS);
  // The callback emits bare vertices, so this call has to stay between glBegin and glEnd.
  dm->forEachMappedVert(dm, view3d_backbuf_vert_index,
                        reinterpret_cast<void *>(uintptr_t(offset)));
  glEnd();
  glPointSize(1.0f);
}

static void view3d_backbuf_edit_mesh_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d,
                                          Object *ob, EditMesh *em)
{
  DerivedMesh *dm = QKE_editmesh_cage_derived(scene, ob, em, CD_MASK_BAREMESH);
  if (!dm) {
    return;
  }
  // The callbacks look elements up by index in these arrays, so they must exist before the first
  // draw call.
  view3d_em_index_arrays_build(em, 1, 1, 1);
  const short selectmode = scene_selectmode(scene);
  const bool faces = (selectmode & SCE_SELECT_FACE) != 0;
  view3d_backbuf_faces_draw(scene, v3d, ob, dm, faces);

  /* The mapped callbacks hand out edit-mesh indices, so the ranges follow the edit mesh's own
   * counts whatever the cage holds. */
  const unsigned int totface = unsigned(QVI_list_count(&em->faces));
  const unsigned int totedge = unsigned(QVI_list_count(&em->edges));
  const unsigned int totvert = unsigned(QVI_list_count(&em->verts));
  // For a cube with 6 faces, 12 edges and 8 vertices, face mode starts edges at 7 and vertices at
  // 19, and vertex drawing ends the range at 27. Without face mode the same ranges start at 1 and
  // 13 and end at 21.
  backbuf_edge_offset = faces ? totface + 1 : 1;
  // Edges and vertices lie exactly on the faces, so they are drawn with a depth offset, which is
  // set back to 0 once both are done.
  UI_gl_polygon_offset(rv3d->dist, 1.0f);
  if (dm->drawMappedWire) {
    dm->drawMappedWire(dm, view3d_backbuf_edge_index,
                       reinterpret_cast<void *>(uintptr_t(backbuf_edge_offset)));
  }
  backbuf_vert_offset = totedge + backbuf_edge_offset;
  if ((selectmode & SCE_SELECT_VERTEX) || (QKE_globals.moving & MOVING_EDIT_ELEMENTS)) {
    view3d_backbuf_verts_draw(dm, backbuf_vert_offset);
    backbuf_end_offset = totvert + backbuf_vert_offset;
  }
  else {
    // No vertices were drawn, so their range is empty.
    backbuf_end_offset = backbuf_vert_offset;
  }
  UI_gl_polygon_offset(rv3d->dist, 0.0f);
  dm->release(dm);
  view3d_em_index_arrays_release();
}

static void view3d_backbuf_paint_faces_draw(Scene *scene, View3D *v3d, Object *ob, Mesh *me)
{
  DerivedMesh *dm = QKE_object_final_derived(scene, ob, CustomDataMask(v3d->customdata_mask));
  if (!dm) {
    return;
  }
  /* Hit sets are sized from these ranges: painted faces hold 1..face count and nothing more. */
  backbuf_edge_offset = backbuf_vert_offset = backbuf_end_offset = unsigned(me->totface) + 1;
  glColor3ub(0, 0, 0);
  if (dm->drawMappedSolid) {
    dm->drawMappedSolid(dm,
                        (me->editflag & ME_USE_PAINT_MASK) ? view3d_backbuf_paint_face_index_unhidden
                                                       : view3d_backbuf_paint_face_index,
                        me, 0);
  }
  dm->release(dm);
}

void view3d_object_backbuf_draw(Scene *scene, View3D *v3d, RegionView3D *rv3d, Object *ob)
{
  // Multiplies onto the current matrix, which therefore has to hold the view matrix on entry; it
  // is reloaded at the end so the next object does not inherit this one's transform.
  glMultMatrixf(&ob->obmat[0][0]);
  glClearDepth(1.0);
  // Depth starts afresh for each object, so earlier ones cannot hide its elements.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  if (ob->type == OB_MESH && ob->data) {
    Mesh *me = static_cast<Mesh *>(ob->data);
    if ((ob == scene->obedit || (ob->mode & OB_MODE_EDIT)) && me->edit_mesh) {
      view3d_backbuf_edit_mesh_draw(scene, v3d, rv3d, ob, me->edit_mesh);
    }
    else {
      view3d_backbuf_paint_faces_draw(scene, v3d, ob, me);
    }
  }
  glLoadMatrixf(&rv3d->viewmat[0][0]);
}
