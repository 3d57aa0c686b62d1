/* The 3D view's properties region: the transform panel in each mode, the median of the edited
 * elements with its offset applied back, the panel's block handler, the panel types and the
 * operator that toggles the region. */

#include "view3d_buttons.h"
#include "view3d_object_flags.h"
#include "HOOK_registry.h"

#include "ED_editmesh_index.h"
#include "ED_screen.h"
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "QKE_context.h"
#include "QKE_curve.h"
#include "QKE_depsgraph.h"
#include "QKE_editbone.h"
#include "QKE_screen.h"

#include "RNA_access.h"

#include "UI_interface.h"
#include "UI_layout.h"

#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"
#include "QVI_math_rotation.h"

#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "id_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each entry is tested for null where it is called, so the panels and the handler also work with
// an empty table.
View3DButtonsHooks view3d_buttons_hooks;
HOOK_TABLE_BEGIN(View3DButtonsHooks, view3d_buttons_hooks)
  HOOK_SLOT(transform_orientation_create)
  HOOK_SLOT(transform_orientations_clear)
  HOOK_SLOT(vgroup_remove_all_verts)
  HOOK_SLOT(gpencil_panel_draw)
HOOK_TABLE_END(view3d_buttons_hooks)

static Object *scene_active_object(Scene *scene)
{
  return (scene && scene->basact) ? scene->basact->object : nullptr;
}

static PointerRNA pointer_of(ID *owner, const char *type, void *data)
{
  // An unknown type name leaves the pointer zeroed, which is why the drawing code tests data
  // before it adds rows.
  PointerRNA ptr = {};
  if (StructRNA *srna = RNA_struct_find(type)) {
    RNA_pointer_make(owner, srna, data, &ptr);
  }
  return ptr;
}

/* ---- The median of the selected elements ---- */

namespace
{

// Averages over the selected elements. Slots 0 to 2 hold the position, 3 the edge crease of a mesh
// or the W of curve points, 4 the weight and 5 the radius. The counts are kept apart because not
// every element has every value; total counts positions only.
struct MedianSums {
  float median[6] = {0, 0, 0, 0, 0, 0};
  int total = 0, edges = 0, wcount = 0, weights = 0, radii = 0;
};

void add3(float *sum, const float *v)
{
  sum[0] += v[0];
  sum[1] += v[1];
  sum[2] += v[2];
}

void move3(float *v, const float *offset)
{
  add3(v, offset);
}

ListBase *edit_nurbs(Object *ob)
{
  // The edit data exists only in edit mode, so this and the two lookups below double as the test
  // for it. At most one of the three is non-null, as each wants another object type.
  if ((ob->type == OB_CURVE || ob->type == OB_SURFACE) && ob->data) {
    return static_cast<Curve *>(ob->data)->editnurb;
  }
  return nullptr;
}

Lattice *edit_lattice(Object *ob)
{
  if (ob->type == OB_LATTICE && ob->data) {
    return static_cast<Lattice *>(ob->data)->editlatt;
  }
  return nullptr;
}

EditMesh *edit_mesh(Object *ob)
{
  if (ob->type == OB_MESH && ob->data) {
    return static_cast<Mesh *>(ob->data)->edit_mesh;
  }
  return nullptr;
}

int lattice_points(const Lattice *lt)
{
  // Gives 0 when the point array is missing, so loops over it simply do not run. A lattice of 4 by
  // 3 by 2 gives 24.
  return lt->def ? int(lt->pntsu) * lt->pntsv * lt->pntsw : 0;
}

// Adds up the selected elements first and divides at the end. median_apply has to choose its
// elements by the same tests, or the offset would reach points that had no part in the average.
MedianSums median_sums(Object *ob)
{
  MedianSums s;
  float *m = s.median;
  if (EditMesh *em = edit_mesh(ob)) {
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      if (eve->select & EM_SELECT) {
        add3(m, eve->co);
        s.total++;
      }
    }
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        m[3] += eed->crease;
        s.edges++;
      }
    }
  }
  else if (ListBase *nurbs = edit_nurbs(ob)) {
    for (auto *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
      if (nu->bezt) {
        for (int i = 0; i < nu->pntsu; i++) {
          const BezTriple &bezt = nu->bezt[i];
          // A selected centre point stands for the whole triple, and its handles are not counted
          // again. Otherwise each selected handle counts as a point of its own, but without weight
          // or radius, so total can be larger than weights.
          if (bezt.f2 & 1) {
            add3(m, bezt.vec[1]);
            s.total++;
            m[4] += bezt.weight;
            s.weights++;
            m[5] += bezt.radius;
            s.radii++;
          }
          else {
            if (bezt.f1 & 1) {
              add3(m, bezt.vec[0]);
              s.total++;
            }
            if (bezt.f3 & 1) {
              add3(m, bezt.vec[2]);
              s.total++;
            }
          }
        }
      }
      else if (nu->bp) {
        const int count = int(nu->pntsu) * nu->pntsv;
        for (int i = 0; i < count; i++) {
          const BPoint &bp = nu->bp[i];
          if (bp.f1 & 1) {
            add3(m, bp.vec);
            s.total++;
            // A control point has its W as a fourth coordinate, which shares slot 3 with the mesh
            // crease.
            m[3] += bp.vec[3];
            s.wcount++;
            m[4] += bp.weight;
            s.weights++;
            m[5] += bp.radius;
            s.radii++;
          }
        }
      }
    }
  }
  else if (Lattice *lt = edit_lattice(ob)) {
    const int count = lattice_points(lt);
    for (int i = 0; i < count; i++) {
      const BPoint &bp = lt->def[i];
      if (bp.f1 & 1) {
        add3(m, bp.vec);
        s.total++;
        m[4] += bp.weight;
        s.weights++;
      }
    }
  }
  // Each group is divided by its own count and skipped when that is zero. Two vertices at x 1 and
  // 3 give 2, whatever the number of selected edges.
  if (s.total) {
    for (int k = 0; k < 3; k++) {
      m[k] /= float(s.total);
    }
  }
  // Only meshes count edges and only curves count W, so the two uses of slot 3 cannot meet.
  if (s.edges) {
    m[3] /= float(s.edges);
  }
  else if (s.wcount) {
    m[3] /= float(s.wcount);
  }
  if (s.weights) {
    m[4] /= float(s.weights);
  }
  if (s.radii) {
    m[5] /= float(s.radii);
  }
  return s;
}

// Adds one offset to each selected element, which keeps their differences. The edited values are
// needed as well because the crease treats its end values in a special way.
void median_apply(Object *ob, const float offset[6], const float edited[6])
{
  if (EditMesh *em = edit_mesh(ob)) {
    for (auto *eve = static_cast<EditMeshVert *>(em->verts.first); eve; eve = eve->next) {
      if (eve->select & EM_SELECT) {
        move3(eve->co, offset);
      }
    }
    for (auto *eed = static_cast<EditMeshEdge *>(em->edges.first); eed; eed = eed->next) {
      if (eed->select & EM_SELECT) {
        // Typing exactly 0 or 1 sets the crease on all selected edges. With creases 0.2 and 0.6
        // the median is 0.4: typing 0.5 gives 0.3 and 0.7, while typing 1 gives 1 for both, where
        // the offset of 0.6 would have left the first at 0.8.
        if (edited[3] == 0.0f) {
          eed->crease = 0.0f;
        }
        else if (edited[3] == 1.0f) {
          eed->crease = 1.0f;
        }
        else {
          eed->crease = std::clamp(eed->crease + offset[3], 0.0f, 1.0f);
        }
      }
    }
    // Moving vertices makes the normals out of date. The hook may be unset, and then they stay as
    // they were.
    if (EM_mesh_edit_hooks.normals_recompute) {
      EM_mesh_edit_hooks.normals_recompute(em);
    }
  }
  else if (ListBase *nurbs = edit_nurbs(ob)) {
    for (auto *nu = static_cast<Nurb *>(nurbs->first); nu; nu = nu->next) {
      if (nu->bezt) {
        for (int i = 0; i < nu->pntsu; i++) {
          BezTriple &bezt = nu->bezt[i];
          if (bezt.f2 & 1) {
            // With the centre selected, both handles move along with it, so the curve keeps its
            // shape around the point.
            for (float *point : bezt.vec) {
              move3(point, offset);
            }
            bezt.weight += offset[4];
            bezt.radius += offset[5];
          }
          else {
            if (bezt.f1 & 1) {
              move3(bezt.vec[0], offset);
            }
            if (bezt.f3 & 1) {
              move3(bezt.vec[2], offset);
            }
          }
        }
      }
      else if (nu->bp) {
        const int count = int(nu->pntsu) * nu->pntsv;
        for (int i = 0; i < count; i++) {
          BPoint &bp = nu->bp[i];
          if (bp.f1 & 1) {
            move3(bp.vec, offset);
            bp.vec[3] += offset[3];
            bp.weight += offset[4];
            bp.radius += offset[5];
          }
        }
      }
      // Runs for every nurb in the list, changed or not, and after the moves: the points must be
      // in their new place before a 2D curve is flattened and its handles are checked.
      QKE_nurb_flatten_if_2d(nu);
      QKE_nurb_test_handles(nu);
    }
  }
  else if (Lattice *lt = edit_lattice(ob)) {
    const int count = lattice_points(lt);
    for (int i = 0; i < count; i++) {
      BPoint &bp = lt->def[i];
      if (bp.f1 & 1) {
        move3(bp.vec, offset);
        bp.weight += offset[4];
      }
    }
  }
}

// Creates the storage on first use and hangs it on the view. It has to outlast the drawing,
// because the buttons keep pointers into it and the handler reads the edited values back later.
TransformProperties *transform_properties_ensure(View3D *v3d)
{
  if (!v3d->properties_storage) {
    v3d->properties_storage = MEM_calloc_struct<TransformProperties>("TransformProperties");
  }
  return static_cast<TransformProperties *>(v3d->properties_storage);
}

uiBut *number(uiBlock *block, const char *label, int x, int y, float *value, float min,
              float max, const char *tip)
{
  // All value rows send the same event, so an edit to any of them leads to the apply pass in the
  // handler.
  return uiButDefineFloat(block, BTYPE_NUMBER, V3D_TRANSFORM_EVENT_MEDIAN, label, x, y, 200, 20,
                          value, min, max, 10, 3, tip);
}

void global_local_buttons(uiBlock *block, View3D *v3d, int y)
{
  uiBlockAlignStart(block);
  // Both buttons work on the same flag bit, the second in the opposite sense, so one is always
  // shown pressed. The event only asks for a redraw, which then fills the rows again in the chosen
  // space.
  uiButDefineBitShort(block, BTYPE_TOGGLE, V3D_GLOBAL_STATS, V3D_TRANSFORM_EVENT_REDRAW, "Global",
                      0, y, 100, 20, &v3d->flag, 0, 0, 0, 0, "Displays global values");
  uiButDefineBitShort(block, BTYPE_TOGGLE_N, V3D_GLOBAL_STATS, V3D_TRANSFORM_EVENT_REDRAW,
                      "Local", 100, y, 100, 20, &v3d->flag, 0, 0, 0, 0, "Displays local values");
  uiBlockAlignStop(block);
}

} // namespace

// Works in two passes that share one function. With a layout it shows the median and copies it
// into the view's storage; with a null layout it compares that storage, now edited, with a freshly
// computed median and applies the difference to the selection.
void view3d_edit_median_buttons(uiLayout *layout, View3D *v3d, Object *ob, float limit)
{
  if (!v3d || !ob) {
    return;
  }
  TransformProperties *tfp = transform_properties_ensure(v3d);
  MedianSums s = median_sums(ob);
  if (s.total == 0) {
    return;
  }
  const bool global = (v3d->flag & V3D_GLOBAL_STATS) != 0;
  if (global) {
    // Only the position is taken to world space. Crease or W, weight and radius have no place in
    // it and stay as they are.
    QVI_m4_transform_point(ob->obmat, s.median);
  }

  if (layout) {
    uiBlock *block = uiLayoutAbsoluteArea(layout);
    // Overwrites the storage on each draw, so the rows follow the geometry. It is also what makes
    // the apply pass work: slots the user leaves alone still match the computed median and give no
    // offset.
    std::memcpy(tfp->median, s.median, sizeof(tfp->median));
    uiBlockAlignStart(block);
    uiButDefine(block, BTYPE_LABEL, 0, s.total == 1 ? "Vertex:" : "Median:", 0, 130, 200, 20,
                nullptr, 0, 0, 0, 0, "");
    uiBlockAlignStart(block);
    number(block, "X:", 0, 110, &tfp->median[0], -limit, limit, "");
    number(block, "Y:", 0, 90, &tfp->median[1], -limit, limit, "");
    number(block, "Z:", 0, 70, &tfp->median[2], -limit, limit, "");
    const char *weight_tip = s.total > 1 ? "Weight is used for SoftBody Goal" : "";
    // The W row appears only when each counted point has a W. One selected Bezier point among the
    // control points raises total but not wcount, and the other set of rows is used.
    if (s.wcount == s.total && s.wcount > 0) {
      number(block, "W:", 0, 50, &tfp->median[3], 0.01f, 100.0f, "");
      global_local_buttons(block, v3d, 25);
      if (s.weights) {
        number(block, "Weight:", 0, 0, &tfp->median[4], 0.0f, 1.0f, weight_tip);
      }
      /* With the W row every row down to 0 is taken: the radius goes below the weight. */
      if (s.radii) {
        number(block, "Radius:", 0, -20, &tfp->median[5], 0.0f, 100.0f, "Radius of curve CPs");
      }
    }
    else {
      global_local_buttons(block, v3d, 45);
      if (s.weights) {
        number(block, "Weight:", 0, 20, &tfp->median[4], 0.0f, 1.0f, weight_tip);
      }
      if (s.radii) {
        number(block, "Radius:", 0, 0, &tfp->median[5], 0.0f, 100.0f, "Radius of curve CPs");
      }
    }
    uiBlockAlignStop(block);
    // Shares the height of the weight row above. They cannot overlap, since a mesh has selected
    // edges but counts no weights.
    if (s.edges == 1) {
      number(block, "Crease:", 0, 20, &tfp->median[3], 0.0f, 1.0f, "");
    }
    else if (s.edges > 1) {
      number(block, "Median Crease:", 0, 20, &tfp->median[3], 0.0f, 1.0f, "");
    }
    return;
  }

  // The median is worked out again instead of being remembered, so the selection must be the one
  // that was drawn for the difference to mean what the user typed.
  float computed[6], edited[6];
  std::memcpy(computed, s.median, sizeof(computed));
  std::memcpy(edited, tfp->median, sizeof(edited));
  if (global) {
    // The inverse is refreshed first, as the stored one may not match obmat. Both medians are then
    // taken to local space, where the points live: on an object scaled by 2, a change from 4 to 6
    // in world X becomes 2 to 3, an offset of 1.
    QVI_m4_invert(ob->imat, ob->obmat);
    QVI_m4_transform_point(ob->imat, computed);
    QVI_m4_transform_point(ob->imat, edited);
  }
  float offset[6];
  for (int k = 0; k < 6; k++) {
    offset[k] = edited[k] - computed[k];
  }
  median_apply(ob, offset, edited);
}

/* ---- Transform rows ---- */

void view3d_transform_props_draw(uiLayout *layout, PointerRNA *ptr)
{
  // Catches the empty pointer that pointer_of gives for an unknown type.
  if (!layout || !ptr || !ptr->data) {
    return;
  }
  const int toggle_icon = PROP_ITEM_TOGGLE | PROP_ITEM_ICON_ONLY;
  uiLayout *split = uiLayoutSplitItem(layout, 0.8f, 0);
  StructRNA *pose_bone_type = RNA_struct_find("PoseBone");
  if (pose_bone_type && ptr->type == pose_bone_type) {
    auto *pchan = static_cast<bPoseChannel *>(ptr->data);
    // Greys out only the location row. Rotation and scale get a new split of their own and stay
    // active.
    if (pchan->bone && pchan->bone->parent && (pchan->bone->flag & 0x10)) {
      uiLayoutActiveSet(split, 0);
    }
  }
  uiLayout *values = uiLayoutColumn(split, 1);
  uiLayout *locks = uiLayoutColumn(split, 1);
  uiItemR(values, ptr, "location", 0, "Location", 0);
  uiItemLabel(locks, "", 0);
  uiItemR(locks, ptr, "lock_location", toggle_icon, "", 0);

  split = uiLayoutSplitItem(layout, 0.8f, 0);
  values = uiLayoutColumn(split, 1);
  locks = uiLayoutColumn(split, 1);
  const int rotation_mode = RNA_enum_get(ptr, "rotation_mode");
  // These two modes have four components, so the lock column needs an extra row for W to stay
  // level with the values.
  if (rotation_mode == ROT_MODE_QUAT || rotation_mode == ROT_MODE_AXISANGLE) {
    uiItemR(values, ptr,
            rotation_mode == ROT_MODE_QUAT ? "rotation_quaternion" : "rotation_axis_angle", 0,
            "Rotation", 0);
    uiItemR(locks, ptr, "lock_rotations_4d", PROP_ITEM_TOGGLE, "4L", 0);
    if (RNA_boolean_get(ptr, "lock_rotations_4d")) {
      uiItemR(locks, ptr, "lock_rotation_w", toggle_icon, "", 0);
    }
    else {
      // A blank label fills the W row when there is no separate lock for it, which keeps the locks
      // beside their axes.
      uiItemLabel(locks, "", 0);
    }
    uiItemR(locks, ptr, "lock_rotation", toggle_icon, "", 0);
  }
  else {
    uiItemR(values, ptr, "rotation_euler", 0, "Rotation", 0);
    uiItemLabel(locks, "", 0);
    uiItemR(locks, ptr, "lock_rotation", toggle_icon, "", 0);
  }
  uiItemR(layout, ptr, "rotation_mode", 0, "", 0);

  split = uiLayoutSplitItem(layout, 0.8f, 0);
  values = uiLayoutColumn(split, 1);
  locks = uiLayoutColumn(split, 1);
  uiItemR(values, ptr, "scale", 0, "Scale", 0);
  uiItemLabel(locks, "", 0);
  uiItemR(locks, ptr, "lock_scale", toggle_icon, "", 0);

  if (ptr->type == RNA_struct_find("Object")) {
    const int type = static_cast<Object *>(ptr->data)->type;
    // Depends on the order of the object type values: everything from mesh up to metaball gets the
    // row.
    if (type >= OB_MESH && type <= OB_META) {
      uiItemR(layout, ptr, "dimensions", 0, "Dimensions", 0);
    }
  }
}

static bPoseChannel *active_pose_channel(Object *ob)
{
  // Gives null unless the object is an armature with a pose and an active bone. The bone belongs
  // to the armature and the channel to the object, so the two are matched by name.
  if (ob->type != OB_ARMATURE || !ob->data || !ob->pose) {
    return nullptr;
  }
  Bone *bone = static_cast<bArmature *>(ob->data)->act_bone;
  if (!bone) {
    return nullptr;
  }
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (std::strcmp(pchan->name, bone->name) == 0) {
      return pchan;
    }
  }
  return nullptr;
}

static void pose_bone_buttons(uiLayout *layout, Object *ob)
{
  bPoseChannel *pchan = active_pose_channel(ob);
  if (!pchan) {
    uiItemLabel(layout, "No Bone Active", 0);
    return;
  }
  PointerRNA ptr = pointer_of(&ob->id, "PoseBone", pchan);
  view3d_transform_props_draw(uiLayoutColumn(layout, 0), &ptr);
}

static void edit_bone_buttons(uiLayout *layout, Object *ob)
{
  auto *arm = static_cast<bArmature *>(ob->data);
  EditBone *ebone = arm ? arm->act_edbone : nullptr;
  // The bone must share at least one layer with those the armature shows; otherwise no rows are
  // added.
  if (!ebone || !(ebone->layer & arm->layer)) {
    return;
  }
  PointerRNA ptr = pointer_of(&arm->id, "EditBone", ebone);
  if (!ptr.data) {
    return;
  }
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiItemR(col, &ptr, "head", 0, "Head", 0);
  // For such a child the first radius row edits the parent's tail radius in place of the bone's
  // own head radius.
  if (ebone->parent && (ebone->flag & 0x10)) {
    PointerRNA parent = pointer_of(&arm->id, "EditBone", ebone->parent);
    uiItemR(col, &parent, "tail_radius", 0, "Radius", 0);
  }
  else {
    uiItemR(col, &ptr, "head_radius", 0, "Radius", 0);
  }
  uiItemR(col, &ptr, "tail", 0, "Tail", 0);
  uiItemR(col, &ptr, "tail_radius", 0, "Radius", 0);
  uiItemR(col, &ptr, "roll", 0, "Roll", 0);
}

static void metaball_buttons(uiLayout *layout, Object *ob)
{
  auto *mb = static_cast<MetaBall *>(ob->data);
  MetaElem *elem = mb ? mb->lastelem : nullptr;
  if (!elem) {
    return;
  }
  PointerRNA ptr = pointer_of(&mb->id, "MetaElement", elem);
  if (!ptr.data) {
    return;
  }
  uiLayout *col = uiLayoutColumn(layout, 0);
  uiItemR(col, &ptr, "location", 0, "Location", 0);
  uiItemR(col, &ptr, "radius", 0, "Radius", 0);
  uiItemR(col, &ptr, "stiffness", 0, "Stiffness", 0);
  uiItemR(col, &ptr, "type", 0, "Type", 0);
  col = uiLayoutColumn(layout, 1);
  // Size rows follow the element type: one for a tube, two for a plane, three for an ellipsoid or
  // a cube, and none for other types.
  switch (RNA_enum_get(&ptr, "type")) {
    case MB_TUBE:
      uiItemLabel(col, "Size:", 0);
      uiItemR(col, &ptr, "size_x", 0, "X", 0);
      break;
    case MB_PLANE:
      uiItemR(col, &ptr, "size_x", 0, "X", 0);
      uiItemR(col, &ptr, "size_y", 0, "Y", 0);
      break;
    case MB_ELIPSOID:
    case MB_CUBE:
      uiItemR(col, &ptr, "size_x", 0, "X", 0);
      uiItemR(col, &ptr, "size_y", 0, "Y", 0);
      uiItemR(col, &ptr, "size_z", 0, "Z", 0);
      break;
    default:
      break;
  }
}

// Chooses the rows by mode: edit mode goes by object type, pose mode shows the active bone, and
// anything else shows the object's own transform. The edit test comes first, so an object being
// edited never reaches the other two.
void view3d_transform_panel_draw(const bContext *C, Panel *panel)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  Object *ob = scene_active_object(scene);
  auto *layout = static_cast<uiLayout *>(panel->layout);
  if (!ob || !v3d || !layout) {
    return;
  }
  transform_properties_ensure(v3d);
  // The range grows with the grid but not below 10000: a grid of 0.1 gives 10000 and one of 5
  // gives 50000.
  const float limit = 10000.0f * std::max(v3d->grid, 1.0f);
  // One handler serves the whole block, so the buttons differ only in the event number they send.
  uiBlockHandleFuncSet(uiLayoutBlock(layout), view3d_transform_panel_handle, nullptr);
  uiLayout *col = uiLayoutColumn(layout, 0);
  if (ob == scene->obedit) {
    if (ob->type == OB_ARMATURE) {
      edit_bone_buttons(col, ob);
    }
    if (ob->type == OB_META) {
      metaball_buttons(col, ob);
      return;
    }
    // An armature reaches this line too, but it has no elements that median_sums counts, so
    // nothing is added for it.
    view3d_edit_median_buttons(col, v3d, ob, limit);
  }
  else if (ob->mode & OB_MODE_POSE) {
    pose_bone_buttons(col, ob);
  }
  else {
    PointerRNA ptr = pointer_of(&ob->id, "Object", ob);
    view3d_transform_props_draw(col, &ptr);
  }
}

/* ---- The block handler ---- */

int object_parent_loop_test(Object *parent, Object *ob)
{
  /* Bounded so that a loop already in the data cannot hang the test. */
  int steps = 0;
  // Walks up from the proposed parent and reports a loop on meeting ob. If B is to become the
  // parent of A while A is already above B, the walk goes from B to A and returns 1. A parent
  // equal to ob is caught at the first step.
  for (Object *p = parent; p && steps < 100000; p = p->parent, steps++) {
    if (p == ob) {
      return 1;
    }
  }
  return 0;
}

static void tag_object(Object *ob, int bits)
{
  DAG_tag_id_and_flush(&ob->id, bits);
}

static void quad_lock_changed(ScrArea *area)
{
  ARegion *last = static_cast<ARegion *>(area->regionbase.last);
  // The source is the region just before the last one, so the handler depends on the order of the
  // area's regions.
  ARegion *from = last ? last->prev : nullptr;
  if (!from || !from->regiondata) {
    return;
  }
  short viewlock = static_cast<RegionView3D *>(from->regiondata)->viewlock;
  // The options build on each other: without the rotation lock all of them are dropped, and
  // without the box preview the clipping is dropped.
  if (!(viewlock & RV3D_VIEWLOCK_ROTATION)) {
    viewlock = 0;
  }
  else if (!(viewlock & RV3D_VIEWLOCK_BOX_PREVIEW)) {
    viewlock &= ~RV3D_VIEWLOCK_BOX_CLIP;
  }
  RegionView3D *written = nullptr;
  // Copies the cleaned lock to each quad region from the source back to the start of the list. The
  // last region lies outside the walk and keeps its own lock; it is passed to the quad copy below
  // instead.
  for (ARegion *region = from; region; region = region->prev) {
    if (region->alignment == RGN_ALIGN_QSPLIT && region->regiondata) {
      written = static_cast<RegionView3D *>(region->regiondata);
      written->viewlock = viewlock;
    }
  }
  if (written && (written->viewlock & RV3D_VIEWLOCK_BOX_PREVIEW)) {
    view3d_quad_copy(area, last);
  }
  ED_area_mark_redraw(area);
}

static void bone_rotation_from_degrees(Object *ob, View3D *v3d)
{
  auto *tfp = static_cast<TransformProperties *>(v3d ? v3d->properties_storage : nullptr);
  bPoseChannel *pchan = active_pose_channel(ob);
  if (!pchan || !tfp) {
    return;
  }
  float eul[3];
  for (int k = 0; k < 3; k++) {
    // The panel stores degrees and the channel radians: 90 becomes about 1.571.
    eul[k] = tfp->euler_degrees[k] * float(M_PI) / 180.0f;
  }
  // The angles are written only to the field that the bone's rotation mode reads. Axis and angle
  // are reached through a quaternion, positive modes take the Euler angles as they are, and the
  // rest is stored as a quaternion.
  if (pchan->rotmode == ROT_MODE_AXISANGLE) {
    float quat[4];
    QVI_euler_to_quat(quat, eul);
    QVI_quat_to_axis_angle(pchan->rotAxis, &pchan->rotAngle, quat);
  }
  else if (pchan->rotmode > 0) {
    std::memcpy(pchan->eul, eul, sizeof(eul));
  }
  else {
    QVI_euler_to_quat(pchan->quat, eul);
  }
}

// Runs after a button has already written its value, so each case only spreads the effect of the
// change. Cases that break end in the notifier at the bottom; those that return skip it.
void view3d_transform_panel_handle(bContext *C, void * /*arg*/, int event)
{
  Scene *scene = CTX_get_scene(C);
  View3D *v3d = CTX_get_view3d_space(C);
  ScrArea *area = CTX_get_area(C);
  Object *ob = scene_active_object(scene);
  switch (event) {
    case V3D_TRANSFORM_EVENT_REDRAW:
      if (area) {
        ED_area_mark_redraw(area);
      }
      return;
    case V3D_TRANSFORM_EVENT_MEDIAN:
      if (ob && v3d) {
        // The null layout selects the apply pass, where the limit is not used. The tag follows so
        // that the object is evaluated with the moved points.
        view3d_edit_median_buttons(nullptr, v3d, ob, 1.0f);
        tag_object(ob, OB_RECALC_DATA);
      }
      break;
    case V3D_TRANSFORM_EVENT_POSE:
      if (ob && ob->pose) {
        ob->pose->flag |= 0x6;
        tag_object(ob, OB_RECALC_DATA);
      }
      break;
    case V3D_TRANSFORM_EVENT_PARENT:
      if (ob) {
        // The parent has already been set by the button, so a bad choice is undone here by
        // clearing it: a loop in the parents would trap code that follows the chain, and a library
        // object does not accept a parent this way.
        if (ob->id.lib || object_parent_loop_test(ob->parent, ob)) {
          ob->parent = nullptr;
        }
        else {
          // The bases are sorted again before the tag, because the new parent can change the order
          // in which objects depend on each other.
          DAG_sort_scene_bases(scene);
          tag_object(ob, OB_RECALC_OB);
        }
      }
      break;
    case V3D_TRANSFORM_EVENT_OBJECT:
      if (ob) {
        tag_object(ob, OB_RECALC_OB);
      }
      break;
    case V3D_TRANSFORM_EVENT_BONE_ROTATION:
      // Without an active channel nothing was changed, so this leaves before the tag and the
      // notifier.
      if (!ob || !active_pose_channel(ob)) {
        return;
      }
      bone_rotation_from_degrees(ob, v3d);
      if (ob->pose) {
        ob->pose->flag |= 0x6;
      }
      tag_object(ob, OB_RECALC_DATA);
      break;
    case V3D_TRANSFORM_EVENT_ORIENTATION_ADD:
      if (view3d_buttons_hooks.transform_orientation_create) {
        char name[36] = "";
        view3d_buttons_hooks.transform_orientation_create(C, CTX_get_wm_reports(C), name, 1, 0);
      }
      break;
    case V3D_TRANSFORM_EVENT_ORIENTATION_CLEAR:
      if (view3d_buttons_hooks.transform_orientations_clear) {
        view3d_buttons_hooks.transform_orientations_clear(C);
      }
      break;
    case V3D_TRANSFORM_EVENT_VGROUP_REMOVE_ALL:
      if (ob && view3d_buttons_hooks.vgroup_remove_all_verts) {
        view3d_buttons_hooks.vgroup_remove_all_verts(ob);
        tag_object(ob, OB_RECALC_DATA);
      }
      break;
    case V3D_TRANSFORM_EVENT_QUAD_LOCK:
    case V3D_TRANSFORM_EVENT_QUAD_BOX:
    case V3D_TRANSFORM_EVENT_QUAD_CLIP:
      if (area) {
        // The three lock options depend on each other, so a change to any of them goes through the
        // same clean-up.
        quad_lock_changed(area);
      }
      break;
    default:
      break;
  }
  WM_notifier_add(C, NOTIFY_SPACE | NDATA_SPACE_VIEW3D, ob);
}

/* ---- Panel types and the region toggle ---- */

static void gpencil_panel_draw(const bContext *C, Panel *panel)
{
  // The panel type is registered whether or not the hook is set; without it the panel has no
  // content.
  if (view3d_buttons_hooks.gpencil_panel_draw) {
    view3d_buttons_hooks.gpencil_panel_draw(C, panel);
  }
}

static void panel_type_add(ARegionType *art, const char *idname, const char *label,
                           const char *tag, int (*poll)(const bContext *, PanelType *),
                           void (*draw)(const bContext *, Panel *))
{
  PanelType *pt = MEM_calloc_struct<PanelType>(tag);
  // Copies one byte less than the field holds. As the block starts out zeroed, a name that is too
  // long is cut but still ends in a zero.
  std::strncpy(pt->idname, idname, sizeof(pt->idname) - 1);
  std::strncpy(pt->label, label, sizeof(pt->label) - 1);
  pt->space_type = SPACE_VIEW3D;
  pt->region_type = RGN_TYPE_UI;
  pt->poll = poll;
  pt->draw = draw;
  QVI_list_push_back(&art->paneltypes, pt);
}

void view3d_properties_panels_register(ARegionType *art)
{
  // The list keeps the order of these calls: transform, then grease pencil, then vertex groups.
  panel_type_add(art, "VIEW3D_PT_object", "Transform", "spacetype view3d panel object", nullptr,
                 view3d_transform_panel_draw);
  panel_type_add(art, "VIEW3D_PT_gpencil", "Grease Pencil", "spacetype view3d panel gpencil",
                 nullptr, gpencil_panel_draw);
  panel_type_add(art, "VIEW3D_PT_vgroup", "Vertex Groups", "spacetype view3d panel vgroup",
                 view3d_vgroup_panel_poll, view3d_vgroup_panel_draw);
}

static int view3d_properties_exec(bContext *C, wmOperator * /*op*/)
{
  ScrArea *area = CTX_get_area(C);
  ARegion *region = area ? view3d_properties_region_ensure(area) : nullptr;
  // Without an area or a region there is nothing to toggle, and the operator still finishes
  // normally.
  if (region) {
    ED_region_hide_toggle(C, region);
  }
  return OPERATOR_FINISHED;
}

static bool view3d_properties_poll(bContext *C)
{
  return ED_poll_view3d_active(C) != 0;
}

void VIEW3D_OT_properties(wmOperatorType *ot)
{
  ot->ui_name = "Properties";
  ot->idname = "VIEW3D_OT_properties";
  ot->tip = "Toggles the properties panel display";
  // Has no invoke step, so a key press and a call from code both end in the same toggle.
  ot->on_exec = view3d_properties_exec;
  ot->on_poll = view3d_properties_poll;
}
