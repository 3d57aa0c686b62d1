/*
 * Selects or deselects whatever lies in a rectangle, lasso or circle drawn in the 3D view. The
 * exec callbacks read the shape from the operator's properties, fill a ViewContext3D and call the
 * function for that shape, which chooses by edit object first, then by the active object's mode,
 * and falls back to whole objects. Meshes are matched against a back-buffer hit set where one
 * could be built and against projected coordinates otherwise, curves and lattices always by
 * projection. Box selection of metaballs, bones and objects reads GL pick hits, four unsigned ints
 * each with the name in the last. The projected walks use object matrices stored in the region
 * view, so these must be set for the edit object first.
 */
#include "view3d_select_area.h"
#include "ED_particle_ops.h"
#include "HOOK_registry.h"

#include "ED_editmesh_index.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "view3d_intern.h"
#include "view3d_object_flags.h"
#include "view3d_text_cache.h"

#include "QKE_context.h"
#include "QKE_editbone.h"
#include "QKE_paint.h"

#include "RNA_access.h"
#include "RNA_define.h"
#include "rna_internal_types.h"

#include "WM_gesture_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_popup_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_math.h"
#include "QVI_math_geom.h"

#include "QVI_editmesh_types.h"
#include "pose_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cfloat>
#include <climits>

// These slots may be empty: each call through the table in this code tests its slot first and does
// without the step if nothing is installed.
ED_View3DAreaSelectHooks ED_view3d_area_select_hooks;
HOOK_TABLE_BEGIN(ED_View3DAreaSelectHooks, ED_view3d_area_select_hooks)
  HOOK_SLOT(paint_face_select_rect)
  HOOK_SLOT(armature_edit_select_sync)
  HOOK_SLOT(armature_edit_active_validate)
  HOOK_SLOT(armature_bone_from_pick_name)
HOOK_TABLE_END(ED_view3d_area_select_hooks)

static constexpr short OB_RESTRICT_BITS = 0x1 | 0x2; /* view, select */
// One value serves vertices, control points, metaball elements and bones, because all of them keep
// their selection in bit 0 of their flags.
static constexpr int SELECT_BIT = 0x1;
static constexpr int EBONE_ROOT = 0x2, EBONE_TIP = 0x4, EBONE_CONNECTED = 0x10;
// EBONE_DONE is a working mark used within one box selection; it is cleared at the start of that
// pass, not at the end.
static constexpr int EBONE_DONE = 0x80, EBONE_HIDDEN = 0x400;
static constexpr int MBALL_RADIUS_PICKED = 0x10;
// An edit bone's pick name is its list index plus one of these bits for the part that was hit, so
// 0x20000003 is the tip of bone 3.
static constexpr unsigned int PICK_ROOT = 0x10000000u, PICK_TIP = 0x20000000u;
static constexpr unsigned int PICK_BODY = 0x40000000u;
// Capacities count unsigned ints, not hits. At four per hit, 10000 has room for 2500 hits and
// 80000 for 20000.
static constexpr int EDIT_PICK_CAPACITY = 10000;
static constexpr int OBJECT_PICK_CAPACITY = 80000;
static constexpr int LASSO_MAX_POINTS = 1024;

// A null context means no notifier is sent, which lets the selection functions run without one.
static void notify(bContext *C, unsigned int code, void *reference)
{
  if (C) {
    WM_notifier_add(C, code, reference);
  }
}

template <typename T> static void bit_set(T *flag, int bits, int select)
{
  *flag = select ? T(*flag | bits) : T(*flag & ~bits);
}

// All four borders belong to the rectangle, so a rectangle of zero size still contains one pixel.
static bool in_rect(const rcti *r, int x, int y)
{
  return x >= r->xmin && x <= r->xmax && y >= r->ymin && y <= r->ymax;
}

// The bits are 0x1 for vertices, 0x2 for edges and 0x4 for faces, and several can be set together.
// Without tool settings the vertex mode is assumed.
static int select_mode_of(const ViewContext3D *vc)
{
  return vc->scene && vc->scene->toolsettings ? vc->scene->toolsettings->selectmode : 0x1;
}

/* The object-space matrices the screen walks project with. */
static void edit_matrices_set(ViewContext3D *vc)
{
  RegionView3D *rv3d = vc->region_view;
  // These products live in the region view and describe one object at a time, so they must be set
  // anew before each walk over the edit object's elements.
  QVI_m4_mul(rv3d->viewmatob, vc->edit_object->obmat, rv3d->viewmat);
  QVI_m4_mul(rv3d->persmatob, vc->edit_object->obmat, rv3d->persmat);
  // Moves the clip planes into the same object space, for tests made on untransformed coordinates.
  ED_view3d_clipping_local_update(rv3d, vc->edit_object->obmat);
}

/* ---- Edit mesh ---- */

namespace
{

/* A shape in region pixels: a rectangle, a lasso within its bounds, or a circle. */
struct Shape {
  enum Kind { RECT, LASSO, CIRCLE } kind;
  rcti rect;
  // Borrowed from the caller, so the points must outlive the shape.
  const short (*points)[2] = nullptr;
  int count = 0;
  float cx = 0, cy = 0, radius = 0;

  // The lasso tests its bounding rectangle first, which is cheap and settles most distant points;
  // rect must therefore hold the lasso's bounds. A point exactly on the circle counts as inside.
  bool contains(int x, int y) const
  {
    switch (kind) {
      case RECT:
        return in_rect(&rect, x, y);
      case LASSO:
        return in_rect(&rect, x, y) && ED_view3d_lasso_contains(points, count, x, y);
      case CIRCLE: {
        const float dx = cx - float(x), dy = cy - float(y);
        return dx * dx + dy * dy <= radius * radius;
      }
    }
    return false;
  }
  // True if an edge merely touches the shape, even with both ends outside it. The lasso goes
  // without the bounds test here, and the circle compares its radius with the distance to the
  // nearest point of the edge.
  bool crosses(int x0, int y0, int x1, int y1) const
  {
    switch (kind) {
      case RECT:
        return ED_view3d_edge_in_rect(&rect, x0, y0, x1, y1);
      case LASSO:
        return ED_view3d_lasso_edge_crosses(points, count, x0, y0, x1, y1);
      case CIRCLE:
        return view3d_edge_inside_circle(cx, cy, radius, x0, y0, x1, y1);
    }
    return false;
  }
  static bool view3d_edge_inside_circle(float cx, float cy, float radius, int x0, int y0, int x1,
                                        int y1)
  {
    const float c[2] = {cx, cy}, a[2] = {float(x0), float(y0)}, b[2] = {float(x1), float(y1)};
    return QVI_v2_dist_point_segment(c, a, b) <= radius;
  }
};

// State handed through the walks' user pointer. pass selects the edge test, 0 for both ends inside
// and 1 for any crossing; done records that some edge has been hit.
struct MeshSelect {
  EditMesh *em;
  const Shape *shape;
  int select;
  bool masked;
  int pass;
  bool done;
};

void vert_cb(void *user, EditMeshVert *eve, int x, int y, int)
{
  const MeshSelect *d = static_cast<const MeshSelect *>(user);
  if (d->shape->contains(x, y)) {
    bit_set(&eve->select, SELECT_BIT, d->select);
  }
}

void edge_cb(void *user, EditMeshEdge *eed, int x0, int y0, int x1, int y1, int index)
{
  MeshSelect *d = static_cast<MeshSelect *>(user);
  // Edge indices sit above the faces in the back buffer's numbering, hence the offset. An edge
  // that is missing from the hit set, for instance because it is hidden behind a face, is skipped.
  if (!view3d_em_backbuf_check(backbuf_edge_offset + unsigned(index))) {
    return;
  }
  // Pass 0 wants the whole edge, judged by its two ends; pass 1 is content with a crossing.
  const bool hit = d->pass == 0 ? d->shape->contains(x0, y0) && d->shape->contains(x1, y1)
                                : d->shape->crosses(x0, y0, x1, y1);
  if (hit) {
    view3d_em_edge_select_set(eed, d->select);
    d->done = true;
  }
}

void face_cb(void *user, EditMeshFace *efa, int x, int y, int)
{
  const MeshSelect *d = static_cast<const MeshSelect *>(user);
  if (d->shape->contains(x, y)) {
    view3d_em_face_select_set(d->em, efa, d->select);
  }
}

/* The mesh part common to the three shapes; masked: a back-buffer hit set was built. */
void mesh_select(ViewContext3D *vc, const Shape &shape, bool masked, int select, bool two_pass)
{
  EditMesh *em = vc->edit_mesh;
  const int mode = select_mode_of(vc);
  MeshSelect d{em, &shape, select, masked, 0, false};
  // The modes are handled one after the other, not as alternatives, so with vertex and face mode
  // both on, each kind is tested against the shape.
  if (mode & 0x1) {
    if (masked) {
      ED_view3d_backbuf_select_verts(em, select);
    }
    else {
      view3d_mesh_foreach_screen_vert(vc, vert_cb, &d, 1);
    }
  }
  if (mode & 0x2) {
    // Box and lasso walk the edges even when a hit set exists, because telling enclosed edges from
    // crossed ones takes their end points. The circle needs no such distinction and can use the
    // set directly.
    if (!two_pass && masked) {
      ED_view3d_backbuf_select_edges(em, select);
    }
    else {
      d.pass = two_pass ? 0 : 1;
      view3d_mesh_foreach_screen_edge(vc, edge_cb, &d, 2);
      // Crossed edges are taken only if not a single edge was fully enclosed. A box around three
      // edges that cuts through a fourth selects the three; one that just cuts the fourth selects
      // that one.
      if (two_pass && !d.done) {
        d.pass = 1;
        view3d_mesh_foreach_screen_edge(vc, edge_cb, &d, 2);
      }
    }
  }
  if (mode & 0x4) {
    if (masked) {
      ED_view3d_backbuf_select_faces(em, select);
    }
    else {
      view3d_mesh_foreach_screen_face(vc, face_cb, &d);
    }
  }
  // The hit set must last through all three modes, since the edge callback consults it too, and is
  // released once here for every shape.
  view3d_em_backbuf_free();
  // Comes last, so that the selection is carried between vertices, edges and faces after all of
  // them have been changed.
  view3d_em_select_flush(em);
}

} // namespace

void view3d_border_select_mesh(ViewContext3D *vc, const rcti *rect, int select, int extend)
{
  if (!vc->edit_mesh || !vc->edit_object) {
    return;
  }
  // A plain selecting box replaces the old selection. Extending adds to it, and deselecting must
  // leave everything outside the box as it was.
  if (!extend && select) {
    view3d_em_deselect_all(vc->edit_mesh);
  }
  edit_matrices_set(vc);
  const bool masked =
      view3d_em_backbuf_init_border(vc, rect->xmin, rect->ymin, rect->xmax, rect->ymax) != 0;
  Shape shape{Shape::RECT, *rect};
  mesh_select(vc, shape, masked, select, true);
}

// There is no extend option for the lasso: it adds to or removes from the present selection and
// never clears it first.
void view3d_lasso_select_mesh(ViewContext3D *vc, const short (*points)[2], int count, int select)
{
  if (!vc->edit_mesh || !vc->edit_object) {
    return;
  }
  Shape shape{Shape::LASSO, {}};
  // The bounds serve twice, as the quick rejection in Shape::contains and as the area of the back
  // buffer to read.
  ED_view3d_lasso_bounds(&shape.rect, points, count);
  shape.points = points;
  shape.count = count;
  edit_matrices_set(vc);
  const bool masked = view3d_em_backbuf_init_lasso(vc, points, count, &shape.rect) != 0;
  mesh_select(vc, shape, masked, select, true);
}

void view3d_circle_select_mesh(ViewContext3D *vc, int x, int y, float radius, int select)
{
  if (!vc->edit_mesh || !vc->edit_object) {
    return;
  }
  // The mask takes a whole number of pixels and is made one larger than the radius: 25 gives 26.
  const bool masked = view3d_em_backbuf_init_circle(vc, x, y, int(radius + 1.0f)) != 0;
  edit_matrices_set(vc);
  Shape shape{Shape::CIRCLE, {}};
  shape.cx = float(x);
  shape.cy = float(y);
  shape.radius = radius;
  // A single edge pass, so the brush picks up every edge it touches.
  mesh_select(vc, shape, masked, select, false);
}

/* ---- Curves and lattices ---- */

namespace
{

struct PointSelect {
  const Shape *shape;
  int select;
  // Null for lattices; lattice_cb doesn't use it.
  Curve *cu;
};

// Called for each projected point with either bp or bezt set. For a Bezier point, index says which
// of the three parts was projected: 0 and 2 are the handles, 1 is the point itself.
void curve_cb(void *user, Nurb *, BPoint *bp, BezTriple *bezt, int index, int x, int y)
{
  const PointSelect *d = static_cast<const PointSelect *>(user);
  if (!d->shape->contains(x, y)) {
    return;
  }
  if (bp) {
    bit_set(&bp->f1, SELECT_BIT, d->select);
    // lastsel must not go on naming a point that is no longer selected.
    if (!d->select && d->cu->lastsel == bp) {
      d->cu->lastsel = nullptr;
    }
    return;
  }
  // With this flag set the three parts are not selected separately: whichever one is inside, all
  // take the state of the centre.
  if (d->cu->drawflag & 0x1) {
    bit_set(&bezt->f2, SELECT_BIT, d->select);
    bezt->f1 = bezt->f3 = bezt->f2;
  }
  else {
    unsigned char *parts[3] = {&bezt->f1, &bezt->f2, &bezt->f3};
    bit_set(parts[index], SELECT_BIT, d->select);
  }
  // Deselecting just a handle keeps lastsel, as long as the centre part f2 is still selected.
  if (!d->select && !(bezt->f2 & SELECT_BIT) && d->cu->lastsel == bezt) {
    d->cu->lastsel = nullptr;
  }
}

void lattice_cb(void *user, BPoint *bp, int x, int y)
{
  const PointSelect *d = static_cast<const PointSelect *>(user);
  if (d->shape->contains(x, y)) {
    bit_set(&bp->f1, SELECT_BIT, d->select);
  }
}

void curve_select(ViewContext3D *vc, const Shape &shape, int select)
{
  PointSelect d{&shape, select, static_cast<Curve *>(vc->edit_object->data)};
  view3d_nurbs_foreach_screen_vert(vc, curve_cb, &d);
}

void lattice_select(ViewContext3D *vc, const Shape &shape, int select)
{
  PointSelect d{&shape, select, nullptr};
  view3d_lattice_foreach_screen_point(vc, lattice_cb, &d);
}

/* Curve or lattice points of the edit object. */
void points_select(ViewContext3D *vc, const Shape &shape, int select)
{
  // Must come before either walk, which projects with the matrices stored here.
  edit_matrices_set(vc);
  if (vc->edit_object->type == OB_LATTICE) {
    lattice_select(vc, shape, select);
  }
  else {
    curve_select(vc, shape, select);
  }
}

} // namespace

static void curve_deselect_all(Curve *cu)
{
  if (!cu->editnurb) {
    return;
  }
  for (Nurb *nu = static_cast<Nurb *>(cu->editnurb->first); nu; nu = nu->next) {
    // Bezier splines have a single row of pntsu points, each with three flags; other splines are a
    // grid of pntsu * pntsv points with one flag each.
    if (nu->bezt) {
      for (int i = 0; i < nu->pntsu; i++) {
        nu->bezt[i].f1 &= ~SELECT_BIT;
        nu->bezt[i].f2 &= ~SELECT_BIT;
        nu->bezt[i].f3 &= ~SELECT_BIT;
      }
    }
    else if (nu->bp) {
      for (int i = 0; i < nu->pntsu * nu->pntsv; i++) {
        nu->bp[i].f1 &= ~SELECT_BIT;
      }
    }
  }
}

void view3d_border_select_curve(ViewContext3D *vc, const rcti *rect, int select, int extend)
{
  Curve *cu = static_cast<Curve *>(vc->edit_object->data);
  if (!cu) {
    return;
  }
  if (!extend && select) {
    curve_deselect_all(cu);
  }
  edit_matrices_set(vc);
  curve_select(vc, Shape{Shape::RECT, *rect}, select);
}

void view3d_border_select_lattice(ViewContext3D *vc, const rcti *rect, int select, int extend)
{
  Lattice *lt = static_cast<Lattice *>(vc->edit_object->data);
  // Edit mode changes the separate editlatt copy, so the flags are set there and not on the
  // object's own lattice.
  Lattice *edit = lt ? lt->editlatt : nullptr;
  if (!edit) {
    return;
  }
  if (!extend && select && edit->def) {
    // The points of all three directions are in one array: a lattice of 2 by 2 by 2 has 8.
    for (int i = 0; i < edit->pntsu * edit->pntsv * edit->pntsw; i++) {
      edit->def[i].f1 &= ~SELECT_BIT;
    }
  }
  edit_matrices_set(vc);
  lattice_select(vc, Shape{Shape::RECT, *rect}, select);
}

/* ---- Metaballs and armatures from pick hits ---- */

void view3d_border_select_mball_hits(ViewContext3D *vc, const unsigned int *hits, int count,
                                     int select, int extend)
{
  MetaBall *mb = static_cast<MetaBall *>(vc->edit_object->data);
  if (!mb || !mb->editelems) {
    return;
  }
  // Done before the hits are looked at, so an empty rectangle clears the selection.
  if (!extend && select) {
    for (MetaElem *ml = static_cast<MetaElem *>(mb->editelems->first); ml; ml = ml->next) {
      ml->flag &= ~SELECT_BIT;
    }
  }
  for (MetaElem *ml = static_cast<MetaElem *>(mb->editelems->first); ml; ml = ml->next) {
    for (int a = 0; a < count; a++) {
      const unsigned int name = hits[4 * a + 3];
      // Each element is drawn for picking under two names. Either one selects the element, and
      // MBALL_RADIUS_PICKED remembers which it was. The break lets the first matching hit decide,
      // so a later hit on the other name can't overturn it.
      if (name == unsigned(ml->selcol1)) {
        bit_set(&ml->flag, SELECT_BIT, select);
        ml->flag |= MBALL_RADIUS_PICKED;
        break;
      }
      if (name == unsigned(ml->selcol2)) {
        bit_set(&ml->flag, SELECT_BIT, select);
        ml->flag &= ~MBALL_RADIUS_PICKED;
        break;
      }
    }
  }
}

static bool ebone_visible(const bArmature *arm, const EditBone *ebone)
{
  return (ebone->layer & arm->layer) && !(ebone->flag & EBONE_HIDDEN);
}

// Finds a bone by its position in the list, so the list must not change between picking and this
// lookup. An index past the end gives null.
static EditBone *ebone_at(ListBase *edbo, unsigned int index)
{
  unsigned int i = 0;
  for (EditBone *e = static_cast<EditBone *>(edbo->first); e; e = e->next, i++) {
    if (i == index) {
      return e;
    }
  }
  return nullptr;
}

void view3d_border_select_armature_hits(ViewContext3D *vc, const unsigned int *hits, int count,
                                        int select, int extend)
{
  bArmature *arm = static_cast<bArmature *>(vc->edit_object->data);
  if (!arm || !arm->edbo) {
    return;
  }
  // Marks left from an earlier selection would make the last pass skip bones, so they are cleared
  // first.
  for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
    e->flag &= ~EBONE_DONE;
  }
  if (!extend && select) {
    for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
      // Bones that are hidden, on other layers or unselectable keep their state, since the user
      // can't see or can't change them.
      if (ebone_visible(arm, e) && !(e->flag & BONE_UNSELECTABLE)) {
        e->flag &= ~(SELECT_BIT | EBONE_ROOT | EBONE_TIP);
      }
    }
  }
  const unsigned int kinds = PICK_ROOT | PICK_TIP | PICK_BODY;
  for (int a = 0; a < count; a++) {
    const unsigned int name = hits[4 * a + 3];
    // All ones is the name for no bone at all. It has to be tested before the kind bits are masked
    // off, or it would be taken for an ordinary index.
    EditBone *e = name == 0xFFFFFFFFu ? nullptr : ebone_at(arm->edbo, name & ~kinds);
    if (!e) {
      continue;
    }
    // Joints come before bodies. A hit on an end changes just that end, and the mark tells the
    // body pass below to leave the bone alone; otherwise a box around one joint would select the
    // whole bone.
    if (name & PICK_TIP) {
      e->flag |= EBONE_DONE;
      bit_set(&e->flag, EBONE_TIP, select);
    }
    if (name & PICK_ROOT) {
      e->flag |= EBONE_DONE;
      bit_set(&e->flag, EBONE_ROOT, select);
    }
  }
  // A connected child starts at its parent's tip, so a box around that joint is likely to touch
  // the child's body as well. Marking the child keeps it from being selected whole.
  for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
    if ((e->flag & EBONE_CONNECTED) && e->parent && (e->parent->flag & EBONE_DONE)) {
      e->flag |= EBONE_DONE;
    }
  }
  for (int a = 0; a < count; a++) {
    const unsigned int name = hits[4 * a + 3];
    EditBone *e = name == 0xFFFFFFFFu ? nullptr : ebone_at(arm->edbo, name & ~kinds);
    if (e && (name & PICK_BODY) && !(e->flag & EBONE_DONE)) {
      bit_set(&e->flag, SELECT_BIT | EBONE_ROOT | EBONE_TIP, select);
    }
  }
  // Runs after the ends are final, also when nothing was hit, because the clearing above may have
  // changed them.
  if (ED_view3d_area_select_hooks.armature_edit_select_sync) {
    ED_view3d_area_select_hooks.armature_edit_select_sync(vc->edit_object);
  }
}

/* ---- Objects and pose bones ---- */

static bool pose_bone_visible(const bArmature *arm, const bPoseChannel *pchan)
{
  return pchan->bone && (pchan->bone->layer & arm->layer) && !(pchan->bone->flag & BONE_HIDDEN_P);
}

// Does nothing for objects that are not armatures or have no pose. Hidden bones and bones on other
// layers keep their selection.
static void pose_deselect_visible(Object *ob)
{
  bArmature *arm = static_cast<bArmature *>(ob->data);
  if (ob->type != OB_ARMATURE || !ob->pose || !arm) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (pose_bone_visible(arm, pchan)) {
      pchan->bone->flag &= ~(SELECT_BIT | EBONE_ROOT | EBONE_TIP);
    }
  }
}

void view3d_border_select_object_hits(bContext *C, ViewContext3D *vc, const unsigned int *hits,
                                      int count, int select, int extend)
{
  Scene *scene = vc->scene;
  Object *active = scene->basact ? scene->basact->object : nullptr;
  // While the active object is in pose mode, a box works on bones: the clearing below leaves the
  // objects' selection alone, and plain object hits are ignored.
  const bool pose_only = active && (active->mode & OB_MODE_POSE);
  if (!extend && select) {
    if (pose_only) {
      pose_deselect_visible(active);
    }
    else {
      for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
        if (base->lay & vc->view3d->lay) {
          ED_object_base_select_set(base, 0);
        }
      }
    }
  }
  // Tested after the clearing, so a selecting box over empty space still deselects.
  if (count <= 0) {
    return;
  }
  bool bone_selected = false;
  // One cursor runs through the hits while the bases are walked, so the hits have to arrive in the
  // order of the base list. Several hits on one object, such as its bones, are used up together
  // before moving on.
  int a = 0;
  for (Base *base = static_cast<Base *>(scene->base.first); base && a < count;
       base = base->next) {
    if (!(base->lay & vc->view3d->lay)) {
      continue;
    }
    // The low 16 bits of the name identify the base and the high 16 bits a bone. 0x00030005 is a
    // bone hit on the base with selcol 5, while 0x00000005 is a hit on the object itself.
    for (; a < count && (hits[4 * a + 3] & 0xFFFFu) == unsigned(base->selcol); a++) {
      const unsigned int name = hits[4 * a + 3];
      if (name & 0xFFFF0000u) {
        Bone *bone = ED_view3d_area_select_hooks.armature_bone_from_pick_name
                         ? ED_view3d_area_select_hooks.armature_bone_from_pick_name(base, name)
                         : nullptr;
        if (!bone) {
          // The loop's step still advances past this hit, so an unresolved bone doesn't stop the
          // rest.
          continue;
        }
        if (select) {
          bone->flag |= BONE_SELECTED;
          bone_selected = true;
        }
        else {
          bone->flag &= ~BONE_SELECTED;
          bArmature *arm = static_cast<bArmature *>(base->object->data);
          // A deselected bone must not remain the armature's active one.
          if (arm && arm->act_bone == bone) {
            arm->act_bone = nullptr;
          }
        }
      }
      else if (!pose_only) {
        ED_object_base_select_set(base, select ? 1 : 0);
      }
    }
    if (bone_selected) {
      notify(C, NOTIFY_OBJECT | NDATA_BONE_SELECT, base->object);
    }
  }
  notify(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
}

// Objects count by their origin alone, whatever their size on screen; those on other layers or
// restricted from view or selection are skipped.
void view3d_circle_select_objects(bContext *C, Scene *scene, ViewContext3D *vc, int x, int y,
                                  int radius, int select)
{
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || !(base->lay & vc->view3d->lay) || (ob->restrictflag & OB_RESTRICT_BITS)) {
      continue;
    }
    short s[2] = {0, 0};
    ED_view3d_project_short_clipped(vc->region, ob->obmat[3], s);
    // The projected position is stored in the base even when it is the invalid mark, so other
    // readers of sx have to test for it.
    base->sx = s[0];
    base->sy = s[1];
    if (s[0] == PROJECT_INVALID_SHORT) {
      continue;
    }
    const long dx = long(s[0]) - x, dy = long(s[1]) - y;
    // Strictly inside, unlike Shape's circle: an origin 3 and 4 pixels away is at distance 5 and
    // is not selected with radius 5. A radius of 0 selects nothing.
    if (dx * dx + dy * dy < long(radius) * radius) {
      ED_object_base_select_set(base, select ? 1 : 0);
    }
  }
  notify(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, scene);
}

static void view3d_lasso_select_armature(ViewContext3D *vc, const short (*points)[2], int count,
                                         int select);
static void view3d_lasso_select_paint_faces(ViewContext3D *vc, Object *ob,
                                            const short (*points)[2], int count, int select);

/* ---- The three shapes ---- */

static void edit_mesh_fill(ViewContext3D *vc)
{
  // Written on every call, also to null, so that a pointer from an earlier context can't be
  // mistaken for the present mesh.
  vc->edit_mesh = vc->edit_object && vc->edit_object->type == OB_MESH && vc->edit_object->data
                      ? static_cast<Mesh *>(vc->edit_object->data)->edit_mesh
                      : nullptr;
}

/* GL pick of the rectangle into a new buffer; the hit count (0 on failure). */
static int pick_rect(ViewContext3D *vc, const rcti *rect, int capacity, unsigned int **r_buffer)
{
  *r_buffer = MEM_calloc_array<unsigned int>(size_t(capacity), "selection buffer");
  // The buffer belongs to the caller, who must free it whatever count is returned.
  if (!*r_buffer) {
    return 0;
  }
  const short hits = ED_view3d_opengl_select(vc, *r_buffer, unsigned(capacity), rect);
  // A negative count from the pick becomes 0, so the hit loops never read a buffer whose contents
  // are incomplete.
  return hits > 0 ? hits : 0;
}

// The first match wins: edit object, then face mask painting, particle editing, sculpting, and
// finally object or pose selection. An edit object therefore takes the box even when the active
// object has a mode of its own.
int view3d_border_select(bContext *C, ViewContext3D *vc, const rcti *rect, int select,
                         int extend)
{
  edit_mesh_fill(vc);
  Object *obedit = vc->edit_object;
  Object *active = vc->active_object;
  if (obedit) {
    switch (obedit->type) {
      case OB_MESH:
        view3d_border_select_mesh(vc, rect, select, extend);
        notify(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
        break;
      case OB_CURVE:
      case OB_SURFACE:
        view3d_border_select_curve(vc, rect, select, extend);
        break;
      case OB_LATTICE:
        view3d_border_select_lattice(vc, rect, select, extend);
        break;
      case OB_META:
      case OB_ARMATURE: {
        unsigned int *buffer = nullptr;
        // If the buffer can't be allocated the count is 0, so the functions below don't read the
        // null pointer, though they still clear the old selection.
        const int hits = pick_rect(vc, rect, EDIT_PICK_CAPACITY, &buffer);
        if (obedit->type == OB_META) {
          view3d_border_select_mball_hits(vc, buffer, hits, select, extend);
        }
        else {
          view3d_border_select_armature_hits(vc, buffer, hits, select, extend);
        }
        if (buffer) {
          MEM_free_block(buffer);
        }
        break;
      }
      default:
        break;
    }
    return OPERATOR_FINISHED;
  }
  if (active && QKE_paint_face_mask_enabled(active)) {
    if (ED_view3d_area_select_hooks.paint_face_select_rect) {
      ED_view3d_area_select_hooks.paint_face_select_rect(C, active, rect, select, extend);
    }
    return OPERATOR_FINISHED;
  }
  if (active && (active->mode & OB_MODE_PARTICLE_EDIT)) {
    return PE_select_in_box(C, rect, select, extend);
  }
  // Sculpt mode has nothing to select, so it leaves before the costly pick.
  if (active && (active->mode & OB_MODE_SCULPT)) {
    return OPERATOR_CANCELLED;
  }
  unsigned int *buffer = nullptr;
  const int hits = pick_rect(vc, rect, OBJECT_PICK_CAPACITY, &buffer);
  if (!buffer) {
    return OPERATOR_CANCELLED;
  }
  view3d_border_select_object_hits(hits > 0 ? C : nullptr, vc, buffer, hits, select, extend);
  MEM_free_block(buffer);
  return OPERATOR_FINISHED;
}

int view3d_lasso_select(bContext *C, ViewContext3D *vc, const short (*points)[2], int count,
                        int select)
{
  edit_mesh_fill(vc);
  Object *obedit = vc->edit_object;
  Object *active = vc->active_object;
  if (obedit) {
    // Built once for curves and lattices; meshes and armatures take the raw points instead.
    Shape shape{Shape::LASSO, {}};
    ED_view3d_lasso_bounds(&shape.rect, points, count);
    shape.points = points;
    shape.count = count;
    switch (obedit->type) {
      case OB_MESH:
        view3d_lasso_select_mesh(vc, points, count, select);
        break;
      case OB_CURVE:
      case OB_SURFACE:
      case OB_LATTICE:
        points_select(vc, shape, select);
        break;
      case OB_ARMATURE:
        view3d_lasso_select_armature(vc, points, count, select);
        break;
      default:
        break;
    }
    notify(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
    return OPERATOR_FINISHED;
  }
  // The face mask must be tested before the paint modes, which would otherwise swallow the lasso
  // without selecting anything.
  if (active && QKE_paint_face_mask_enabled(active)) {
    view3d_lasso_select_paint_faces(vc, active, points, count, select);
  }
  else if (active && (active->mode & (OB_MODE_VERTEX_PAINT | OB_MODE_WEIGHT_PAINT |
                                      OB_MODE_TEXTURE_PAINT))) {
    /* Painting owns the lasso there. */
  }
  else if (active && (active->mode & OB_MODE_PARTICLE_EDIT)) {
    PE_select_in_lasso(C, points, count, select);
  }
  else {
    view3d_lasso_select_objects(vc, points, count, select);
    notify(C, NOTIFY_SCENE | NDATA_OBJECT_SELECT, vc->scene);
  }
  return OPERATOR_FINISHED;
}

int view3d_circle_select(bContext *C, ViewContext3D *vc, int x, int y, int radius, int select)
{
  edit_mesh_fill(vc);
  Object *obedit = vc->edit_object;
  Object *active = vc->active_object;
  if (!obedit) {
    if (active && (active->mode & OB_MODE_SCULPT)) {
      return OPERATOR_CANCELLED;
    }
    if (active && (active->mode & OB_MODE_PARTICLE_EDIT)) {
      // The narrowing is exact for values from view3d_circle_select_exec, which clamps x and y to
      // the range of short.
      const short mouse[2] = {short(x), short(y)};
      return PE_select_in_circle(C, select, mouse, float(radius));
    }
    view3d_circle_select_objects(C, vc->scene, vc, x, y, radius, select);
    return OPERATOR_FINISHED;
  }
  Shape shape{Shape::CIRCLE, {}};
  shape.cx = float(x);
  shape.cy = float(y);
  shape.radius = float(radius);
  switch (obedit->type) {
    case OB_MESH:
      view3d_circle_select_mesh(vc, x, y, float(radius), select);
      break;
    case OB_CURVE:
    case OB_SURFACE:
    case OB_LATTICE:
      points_select(vc, shape, select);
      break;
    // Armatures and metaballs have no circle selection. They leave here without a notifier because
    // nothing changed.
    default:
      return OPERATOR_FINISHED;
  }
  notify(C, NOTIFY_GEOMETRY | NDATA_GEOMETRY_SELECT, obedit->data);
  return OPERATOR_FINISHED;
}

static void view3d_lasso_select_armature(ViewContext3D *vc, const short (*points)[2], int count,
                                         int select)
{
  Object *obedit = vc->edit_object;
  bArmature *arm = static_cast<bArmature *>(obedit->data);
  if (!arm || !arm->edbo) {
    return;
  }
  for (EditBone *e = static_cast<EditBone *>(arm->edbo->first); e; e = e->next) {
    if (!ebone_visible(arm, e) || (e->flag & BONE_UNSELECTABLE)) {
      continue;
    }
    float head[3], tail[3];
    // Ends are moved to world space and projected one by one, so this path doesn't need
    // edit_matrices_set.
    QVI_m4_transform_point_to(head, obedit->obmat, e->head);
    QVI_m4_transform_point_to(tail, obedit->obmat, e->tail);
    short s0[2] = {0, 0}, s1[2] = {0, 0};
    ED_view3d_project_short_clipped(vc->region, head, s0);
    ED_view3d_project_short_clipped(vc->region, tail, s1);
    const bool head_in = ED_view3d_lasso_contains(points, count, s0[0], s0[1]) != 0;
    const bool tail_in = ED_view3d_lasso_contains(points, count, s1[0], s1[1]) != 0;
    if (head_in) {
      bit_set(&e->flag, EBONE_ROOT, select);
    }
    if (tail_in) {
      bit_set(&e->flag, EBONE_TIP, select);
    }
    // The body counts only when neither end is inside. Circling one joint selects that joint, and
    // a stroke across the middle of the bone selects all of it.
    if (!head_in && !tail_in &&
        ED_view3d_lasso_edge_crosses(points, count, s0[0], s0[1], s1[0], s1[1])) {
      bit_set(&e->flag, SELECT_BIT | EBONE_ROOT | EBONE_TIP, select);
    }
  }
  // The flags are synchronised first, so that the check of the active bone sees the final
  // selection.
  if (ED_view3d_area_select_hooks.armature_edit_select_sync) {
    ED_view3d_area_select_hooks.armature_edit_select_sync(obedit);
  }
  if (ED_view3d_area_select_hooks.armature_edit_active_validate) {
    ED_view3d_area_select_hooks.armature_edit_active_validate(obedit);
  }
}

static void view3d_lasso_select_paint_faces(ViewContext3D *vc, Object *ob,
                                            const short (*points)[2], int count, int select)
{
  Mesh *me = ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
  if (!me || !me->mtface || !me->mface || me->totface == 0) {
    return;
  }
  rcti bounds;
  ED_view3d_lasso_bounds(&bounds, points, count);
  /* Without a hit set every index would pass. */
  if (!view3d_em_backbuf_init_lasso(vc, points, count, &bounds)) {
    return;
  }
  // Face numbers in the back buffer start at 1, so number 1 is mface[0] and the loop runs up to
  // and including totface.
  for (int index = 1; index <= me->totface; index++) {
    if (view3d_em_backbuf_check(unsigned(index))) {
      bit_set(&me->mface[index - 1].flag, 0x2, select);
    }
  }
  view3d_em_backbuf_free();
}

/* ---- Operators ---- */

static void context_fill(bContext *C, ViewContext3D *vc)
{
  // GL has to be made ready before the context is filled, as the picks and back-buffer reads that
  // follow depend on it.
  view3d_operator_needs_opengl(C);
  ED_view3d_context_fill(C, vc);
}

static int view3d_border_select_exec(bContext *C, wmOperator *op)
{
  ViewContext3D vc;
  context_fill(C, &vc);
  // The functions below use these four members without testing them.
  if (!vc.scene || !vc.view3d || !vc.region || !vc.region_view) {
    return OPERATOR_CANCELLED;
  }
  rcti rect;
  rect.xmin = RNA_int_get(op->ptr, "xmin");
  rect.xmax = RNA_int_get(op->ptr, "xmax");
  rect.ymin = RNA_int_get(op->ptr, "ymin");
  rect.ymax = RNA_int_get(op->ptr, "ymax");
  // Any other gesture value means deselect.
  const int select = RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT;
  const int extend = RNA_boolean_get(op->ptr, "extend");
  return view3d_border_select(C, &vc, &rect, select, extend);
}

/* Script-given path points: out of the short range the conversion would be undefined. */
static short short_clamped(float v)
{
  // Written as a negation so that NaN ends up here too: every comparison with it is false. On the
  // other side 40000 becomes 32767, and values in between lose their fraction.
  if (!(v > float(SHRT_MIN))) {
    return SHRT_MIN;
  }
  return v < float(SHRT_MAX) ? short(v) : SHRT_MAX;
}

static int view3d_lasso_select_exec(bContext *C, wmOperator *op)
{
  short points[LASSO_MAX_POINTS][2];
  int count = 0;
  CollectionIterator iter;
  RNA_collection_begin(op->ptr, "path", &iter);
  // Points past the limit are dropped, and the lasso is then closed from the last one kept.
  for (; iter.valid && count < LASSO_MAX_POINTS; RNA_property_collection_advance(&iter)) {
    float loc[2] = {0.0f, 0.0f};
    RNA_float_get_array(&iter.ptr, "loc", loc);
    points[count][0] = short_clamped(loc[0]);
    points[count][1] = short_clamped(loc[1]);
    count++;
  }
  // Needed also when the loop stopped at the limit with items still left.
  RNA_property_collection_finish(&iter);
  // One point encloses nothing, so the event is passed on to other handlers.
  if (count < 2) {
    return OPERATOR_PASS_THROUGH;
  }
  ViewContext3D vc;
  context_fill(C, &vc);
  if (!vc.scene || !vc.view3d || !vc.region || !vc.region_view) {
    return OPERATOR_CANCELLED;
  }
  return view3d_lasso_select(C, &vc, points, count, !RNA_boolean_get(op->ptr, "deselect"));
}

static int view3d_circle_select_exec(bContext *C, wmOperator *op)
{
  /* Kept where x +- radius and the mask's pixel arithmetic stay within int. */
  const int x = std::clamp(RNA_int_get(op->ptr, "x"), SHRT_MIN, SHRT_MAX);
  const int y = std::clamp(RNA_int_get(op->ptr, "y"), SHRT_MIN, SHRT_MAX);
  // A negative radius from a script becomes 0.
  const int radius = std::clamp(RNA_int_get(op->ptr, "radius"), 0, SHRT_MAX);
  const int select = RNA_int_get(op->ptr, "gesture_mode") == GESTURE_MODAL_SELECT;
  ViewContext3D vc;
  Object *obedit = CTX_get_edit_object(C);
  Object *active = CTX_get_active_object(C);
  // Must name the same cases in which view3d_circle_select ends up at whole objects. If another
  // mode there began to use the back buffer, it would have to be added here.
  const bool objects_only =
      !obedit && !(active && (active->mode & (OB_MODE_PARTICLE_EDIT | OB_MODE_SCULPT)));
  if (objects_only) {
    /* Origins only: no GL needed. */
    ED_view3d_context_fill(C, &vc);
  }
  else {
    context_fill(C, &vc);
  }
  if (!vc.scene || !vc.view3d || !vc.region || !vc.region_view) {
    return OPERATOR_CANCELLED;
  }
  return view3d_circle_select(C, &vc, x, y, radius, select);
}

static bool poll_view3d_active(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

StructRNA *ED_view3d_mouse_path_struct(void)
{
  // The struct is registered under a global name, so a second request has to return the existing
  // one.
  if (StructRNA *found = RNA_struct_find("OperatorMousePath")) {
    return found;
  }
  StructRNA *item = RNA_def_struct(&QUORVIX_RNA, "OperatorMousePath", "OperatorProperties");
  // The new struct takes over the property storage callback of the operator properties base, so
  // its items can hold their values in the same way.
  item->idproperties = WM_operator_properties_struct_base()->idproperties;
  RNA_def_struct_ui_text_set(item, "Operator Mouse Path", "");
  RNA_def_float_xyz_prop(item, "loc", 2, nullptr, -FLT_MAX, FLT_MAX, "Location", "", -FLT_MAX,
                         FLT_MAX);
  return item;
}

void VIEW3D_OT_select_border(wmOperatorType *ot)
{
  ot->ui_name = "Border Select";
  ot->idname = "VIEW3D_OT_select_border";
  ot->tip = "Select items using border selection";
  ot->on_invoke = WM_gesture_box_invoke;
  ot->on_exec = view3d_border_select_exec;
  ot->on_modal = WM_gesture_box_modal;
  ot->on_poll = poll_view3d_active;
  ot->flag = OPTYPE_UNDO;
  WM_op_props_define_border_gesture(ot, true);
}

void VIEW3D_OT_select_lasso(wmOperatorType *ot)
{
  ot->ui_name = "Lasso Select";
  ot->idname = "VIEW3D_OT_select_lasso";
  ot->tip = "Select items using lasso selection";
  ot->on_invoke = WM_gesture_lasso_start;
  ot->on_exec = view3d_lasso_select_exec;
  ot->on_modal = WM_gesture_lasso_step;
  // This poll asks for a window, not for a 3D view, so view3d_lasso_select_exec has to check the
  // context itself.
  ot->on_poll = WM_poll_window_active;
  ot->flag = OPTYPE_UNDO;
  RNA_def_collection_runtime_prop(ot->props_struct, "path", ED_view3d_mouse_path_struct(), "Path",
                                  "");
  RNA_def_boolean_prop(ot->props_struct, "deselect", 0, "Deselect",
                       "Deselect rather than select items.");
}

void VIEW3D_OT_select_circle(wmOperatorType *ot)
{
  ot->ui_name = "Circle Select";
  ot->idname = "VIEW3D_OT_select_circle";
  ot->tip = "Select items using circle selection";
  ot->on_invoke = WM_gesture_circle_start;
  ot->on_exec = view3d_circle_select_exec;
  ot->on_modal = WM_gesture_circle_step;
  ot->on_poll = poll_view3d_active;
  ot->flag = OPTYPE_UNDO;
  RNA_def_int_prop(ot->props_struct, "x", 0, INT_MIN, INT_MAX, "X", "", INT_MIN, INT_MAX);
  RNA_def_int_prop(ot->props_struct, "y", 0, INT_MIN, INT_MAX, "Y", "", INT_MIN, INT_MAX);
  // A script's radius has the same upper limit as the clamp in view3d_circle_select_exec, while x
  // and y are accepted over the full int range and cut down there.
  RNA_def_int_prop(ot->props_struct, "radius", 0, 0, SHRT_MAX, "Radius", "", 0, SHRT_MAX);
  RNA_def_int_prop(ot->props_struct, "gesture_mode", 0, INT_MIN, INT_MAX, "Event Type", "",
                   INT_MIN, INT_MAX);
}

void view3d_select_area_operatortypes(void)
{
  WM_operatortype_register(VIEW3D_OT_select_border);
  WM_operatortype_register(VIEW3D_OT_select_lasso);
  WM_operatortype_register(VIEW3D_OT_select_circle);
}
