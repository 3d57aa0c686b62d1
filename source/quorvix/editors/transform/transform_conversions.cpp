/* Turning the current editor's data into transform elements: the converter for the editor and
 * object mode, the run's kind flags, and for proportional editing the order of the elements
 * (selected first, then by distance) with their straight and connected distances. */
#include "transform.h"

#include "QKE_context.h"
#include "QKE_modifier.h"
#include "QVI_kdtree.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

/* ---- Order and distances ---- */

static void trans_element_swap(TransData *a, TransData *b)
{
  std::swap(*a, *b);
}

// Partitions the array in place from both ends: unselected elements at the front trade places with
// selected ones at the back. Four elements U S U S become S S U U after one swap. Order within the
// two groups isn't kept, and whole elements move, so a pointer into the array may refer to another
// element afterwards.
void trans_elements_sort_selected_first(TransInfo *t)
{
  TransData *front = t->elements;
  TransData *back = t->elements + t->count - 1;
  while (front < back) {
    while (front < back && (front->flag & TDF_SELECTED)) {
      front++;
    }
    while (front < back && !(back->flag & TDF_SELECTED)) {
      back--;
    }
    if (front < back) {
      trans_element_swap(front, back);
      front++;
      back--;
    }
  }
}

static bool trans_same_to_global(const TransInfo *t, int first, int end)
{
  for (int i = first + 1; i < end; i++) {
    // A bytewise comparison can call equal matrices different, for instance 0 and -0. That only
    // costs speed, as the caller then uses the direct walk.
    if (std::memcmp(t->elements[i].to_global, t->elements[first].to_global,
                    sizeof(float[3][3])) != 0)
    {
      return false;
    }
  }
  return true;
}

static float trans_near_length(const float to_global[3][3], const float a[3], const float b[3])
{
  float vec[3];
  // The difference is mapped rather than the two points, so lengths come out in global space
  // whatever scale the element's space has.
  QVI_v3_sub(vec, a, b);
  QVI_m3_transform_v3(to_global, vec);
  const float len_sq = QVI_v3_len_sq(vec);
  return len_sq <= 1e-35f ? 0.0f : std::sqrt(len_sq);
}

/* Every unselected element against every selected one, each in its own space. */
static void trans_near_dist_direct(TransInfo *t, int selected)
{
  for (int i = selected; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_SELECTED) {
      continue;
    }
    // A negative value means nothing has been measured yet, as real distances are never below 0.
    // The cost is selected times unselected elements, which is why the tree is tried first.
    float best = -1.0f;
    for (int s = 0; s < selected; s++) {
      const float d = trans_near_length(td->to_global, td->center, t->elements[s].center);
      if (best < 0.0f || d < best) {
        best = d;
      }
    }
    td->near_dist = best;
  }
}

/* All elements share one space: the nearest selected centre through a k-d tree of the selected
 * centres taken into that space (the distance of mapped points is the mapped distance). */
static bool trans_near_dist_tree(TransInfo *t, int selected)
{
  KDTree *tree = QVI_kdtree_create(selected);
  // Returning false without a tree sends the caller to the direct walk, so the distances still get
  // filled in.
  if (!tree) {
    return false;
  }
  const float(*to_global)[3] = t->elements[0].to_global;
  for (int s = 0; s < selected; s++) {
    float co[3];
    QVI_m3_transform_v3_to(co, to_global, t->elements[s].center);
    // The element's own index goes in with the point and comes back as hit.index. The selected
    // elements therefore must not move before the queries are done.
    QVI_kdtree_add_point(tree, s, co, nullptr);
  }
  QVI_kdtree_build(tree);
  for (int i = selected; i < t->count; i++) {
    TransData *td = &t->elements[i];
    if (td->flag & TDF_SELECTED) {
      continue;
    }
    float co[3];
    QVI_m3_transform_v3_to(co, to_global, td->center);
    KDTreeNearestHit hit;
    if (QVI_kdtree_nearest(tree, co, nullptr, &hit) < 0) {
      td->near_dist = -1.0f;
      continue;
    }
    /* The exact length of the element's own difference, as the direct walk measures it. */
    td->near_dist = trans_near_length(td->to_global, td->center, t->elements[hit.index].center);
  }
  QVI_kdtree_delete(tree);
  return true;
}

// Expects the selected elements at the front of the array. They are counted up to the first
// unselected one and get distance 0; the others get the distance to the nearest of them, or -1 if
// nothing is selected.
void trans_near_dist_set(TransInfo *t, int with_prop_dist)
{
  int selected = 0;
  while (selected < t->count && (t->elements[selected].flag & TDF_SELECTED)) {
    t->elements[selected].near_dist = 0.0f;
    selected++;
  }
  for (int i = selected; i < t->count; i++) {
    TransData *td = &t->elements[i];
    td->near_dist = (td->flag & TDF_SELECTED) ? 0.0f : -1.0f;
  }
  if (selected > 0 && selected < t->count) {
    // The tree needs one common space to compare distances in. If the matrices differ or no tree
    // can be made, the direct walk does the same job.
    if (!trans_same_to_global(t, 0, t->count) || !trans_near_dist_tree(t, selected)) {
      trans_near_dist_direct(t, selected);
    }
  }
  // For data without connectivity of its own the straight distance stands in for the connected
  // one. Callers pass 0 when the converter has already measured prop_dist, since this would
  // overwrite it.
  if (with_prop_dist) {
    for (int i = selected; i < t->count; i++) {
      TransData *td = &t->elements[i];
      if (!(td->flag & TDF_SELECTED)) {
        td->prop_dist = td->near_dist;
      }
    }
  }
}

static float trans_sort_key(const TransData *td, bool connected)
{
  return connected ? td->prop_dist : td->near_dist;
}

/* Quicksort of whole elements on [low, high], recursing into the smaller part. */
static void trans_elements_quicksort(TransData *elements, int low, int high, bool connected)
{
  while (low < high) {
    const int mid = low + (high - low) / 2;
    // The key is copied by value because the pivot element itself may be swapped away during the
    // pass.
    const float pivot = trans_sort_key(&elements[mid], connected);
    int i = low, j = high;
    while (i <= j) {
      // Both scans stop at keys equal to the pivot, which keeps them inside the range and splits
      // long runs of equal distances evenly.
      while (trans_sort_key(&elements[i], connected) < pivot) {
        i++;
      }
      while (trans_sort_key(&elements[j], connected) > pivot) {
        j--;
      }
      if (i <= j) {
        if (i != j) {
          trans_element_swap(&elements[i], &elements[j]);
        }
        i++;
        j--;
      }
    }
    // Recursing into the smaller part and looping on the larger one limits the depth to about the
    // logarithm of the count, even when the splits are bad.
    if (j - low < high - i) {
      trans_elements_quicksort(elements, low, j, connected);
      low = i;
    }
    else {
      trans_elements_quicksort(elements, i, high, connected);
      high = j;
    }
  }
}

void trans_elements_sort_by_distance(TransInfo *t)
{
  int start = 0;
  // The selected elements at the front stay where they are and only the rest is sorted. If fewer
  // than two remain there is nothing to do.
  while (start < t->count - 1 && (t->elements[start].flag & TDF_SELECTED)) {
    start++;
  }
  if (start < t->count - 1) {
    trans_elements_quicksort(t->elements, start, t->count - 1,
                             (t->flag & TF_PROP_CONNECTED) != 0);
  }
}

// Takes one contiguous run of points with tail included. The first pass measures from the last
// selected point before each point, the second walks backwards to take in selected points after
// it.
void trans_curve_connected_distances(TransData *head, TransData *tail)
{
  TransData *nearest = nullptr;
  for (TransData *td = head; td <= tail; td++) {
    if (td->flag & TDF_SELECTED) {
      td->prop_dist = 0.0f;
      nearest = td;
    }
    else if (nearest) {
      const float d = QVI_v3_dist(nearest->center, td->center);
      const float previous = (td - 1)->prop_dist;
      // Taking the larger value keeps the distance from dropping along the curve even where it
      // bends back. With a selected point at x = 0 followed by points at 3 and 1, both get 3.
      // Reading td - 1 is fine here because a selected point came before.
      td->prop_dist = previous > d ? previous : d;
    }
    else {
      td->prop_dist = FLT_MAX;
      // No selected point lies before this one. The mark is provisional: the backward pass removes
      // it if one comes after, and it remains only when the run has no selected point.
      td->flag |= TDF_NOTCONNECTED;
    }
  }
  nearest = nullptr;
  for (TransData *td = tail; td >= head; td--) {
    if (td->flag & TDF_SELECTED) {
      td->prop_dist = 0.0f;
      nearest = td;
    }
    else if (nearest) {
      const float d = QVI_v3_dist(nearest->center, td->center);
      const float next = (td + 1)->prop_dist;
      if ((td->flag & TDF_NOTCONNECTED) || d < td->prop_dist || next < td->prop_dist) {
        td->flag &= ~TDF_NOTCONNECTED;
        td->prop_dist = next > d ? next : d;
      }
    }
  }
}

/* ---- Dispatch ---- */

static void trans_proportional_order(TransInfo *t, int with_prop_dist)
{
  if (t->count && (t->flag & TF_PROP_EDIT)) {
    // The three steps build on each other: distances need the selected elements in front, and the
    // sort needs the distances.
    trans_elements_sort_selected_first(t);
    trans_near_dist_set(t, with_prop_dist);
    trans_elements_sort_by_distance(t);
  }
}

static Object *trans_scene_active_object(const TransInfo *t)
{
  return (t->scene && t->scene->basact) ? t->scene->basact->object : nullptr;
}

static void trans_edit_data_create(bContext *C, TransInfo *t)
{
  t->extensions = nullptr;
  bool meshlike = false;
  switch (t->obedit->type) {
    case OB_MESH:
      trans_editmesh_create(C, t);
      meshlike = true;
      break;
    case OB_CURVE:
    case OB_SURFACE:
      trans_curve_create(C, t);
      meshlike = true;
      break;
    case OB_LATTICE:
      trans_lattice_create(C, t);
      break;
    case OB_META:
      trans_mball_create(C, t);
      break;
    case OB_ARMATURE:
      // Proportional editing is cleared before the converter and the ordering below, so bones get
      // neither distances nor a sort.
      t->flag &= ~TF_PROP_EDIT;
      trans_edit_bones_create(C, t);
      break;
    default:
      std::printf("edit type not implemented!\n");
      break;
  }
  t->flag |= TF_EDIT | TF_POINTS;
  /* Meshes and curves keep the connected distance their converter measured. */
  trans_proportional_order(t, meshlike ? 0 : 1);
  // Bone size starts from edit bones but goes on as a pose run, with the flags swapped only after
  // the conversion and ordering. From then on the pose object's matrix is the one the centre code
  // uses.
  if (t->mode == TFM_BONESIZE) {
    t->pose_object = trans_scene_active_object(t);
    t->flag &= ~(TF_EDIT | TF_POINTS);
    t->flag |= TF_POSE;
  }
}

/* Weight painting with a selected posed armature that deforms the painted object. */
static void trans_weight_paint_pose_create(bContext *C, TransInfo *t, Object *active)
{
  ListBase selected = {nullptr, nullptr};
  CTX_get_selected_objects(C, &selected);
  Object *deformer = QKE_modifier_selected_armature_object(active);
  for (auto *link = static_cast<ContextCollectionItem *>(selected.first); link;
       link = link->next)
  {
    Object *ob = static_cast<Object *>(link->ptr.data);
    // The armature must be selected, in pose mode and the very one that deforms the painted
    // object. The first match ends the search, and without one no elements are made.
    if (ob && ob->type == OB_ARMATURE && (ob->mode & OB_MODE_POSE) && ob == deformer) {
      trans_pose_create(C, t, ob);
      break;
    }
  }
  // The list's links are freed on both ways out of the loop; the objects they point to are
  // untouched.
  QVI_list_free_links(&selected);
}

static void trans_camera_flag_set(TransInfo *t)
{
  if (t->spacetype != SPACE_VIEW3D || !t->region ||
      t->region->regiontype != RGN_TYPE_WINDOW || !(t->flag & TF_OBJECT))
  {
    return;
  }
  const auto *rv3d = static_cast<const RegionView3D *>(t->region->regiondata);
  const auto *v3d = static_cast<const View3D *>(t->view);
  Object *active = trans_scene_active_object(t);
  // The flag is set only when the view looks through the camera that is also the active object,
  // the same condition the centre code uses to move the pivot in front of it.
  if (rv3d && v3d && rv3d->persp == RV3D_PERSP_CAMERA && active && v3d->camera == active) {
    t->flag |= TF_CAMERA;
  }
}

// The first matching case decides: edge sliding, then the 2D editors, then edit mode, pose, weight
// paint, particles and finally whole objects. Later tests rely on the earlier ones having
// returned.
void trans_data_create(bContext *C, TransInfo *t)
{
  if (t->options & TO_EDGE) {
    t->flag |= TF_EDIT;
    t->extensions = nullptr;
    trans_edges_create(C, t);
    trans_proportional_order(t, 1);
    return;
  }
  const int two_d = TF_POINTS | TF_2D_EDIT;
  switch (t->spacetype) {
    case SPACE_IMAGE:
      t->flag |= two_d;
      trans_uv_create(C, t);
      trans_proportional_order(t, 1);
      return;
    case TRANS_SPACE_DOPESHEET:
      t->flag |= two_d;
      trans_action_create(C, t);
      return;
    case SPACE_NLA:
      t->flag |= two_d;
      trans_nla_create(C, t);
      return;
    case TRANS_SPACE_SEQUENCER:
      t->flag |= two_d;
      trans_seq_create(C, t);
      // Strips are placed on whole frames, so typed input is told to take no fractions.
      t->numeric.flags |= NF_NO_FRACTION;
      return;
    case TRANS_SPACE_GRAPH:
      t->flag |= two_d;
      trans_graph_create(C, t);
      return;
    case SPACE_NODE:
      t->flag |= two_d;
      trans_node_create(C, t);
      trans_proportional_order(t, 1);
      return;
    default:
      break;
  }
  if (t->obedit) {
    trans_edit_data_create(C, t);
    return;
  }
  Object *active = trans_scene_active_object(t);
  if (active && (active->mode & OB_MODE_POSE)) {
    trans_pose_create(C, t, active);
    return;
  }
  if (active && (active->mode & OB_MODE_WEIGHT_PAINT)) {
    trans_weight_paint_pose_create(C, t, active);
    // Returns even when no armature matched, so in weight paint mode the painted object itself
    // isn't picked up by the object case below.
    return;
  }
  // Particle mode without particle edit data falls through and transforms the objects instead.
  if (active && (active->mode & OB_MODE_PARTICLE_EDIT) &&
      trans_particle_edit_exists(t, active))
  {
    trans_particles_create(C, t);
    t->flag |= TF_POINTS;
    trans_proportional_order(t, 1);
    return;
  }
  trans_object_create(C, t);
  t->flag |= TF_OBJECT;
  // There is no selected-first pass here, so the distances and the sort depend on the object
  // converter having placed the selected elements in front.
  if (t->count && (t->flag & TF_PROP_EDIT)) {
    trans_near_dist_set(t, 1);
    trans_elements_sort_by_distance(t);
  }
  // Must follow the setting of TF_OBJECT above, as it does nothing without that flag.
  trans_camera_flag_set(t);
}
