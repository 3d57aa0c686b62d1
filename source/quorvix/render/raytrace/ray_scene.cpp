/* The session's ray tree: which faces and objects take part, per-object trees behind instances,
 * progress, cancellation and the largest useful ray distance. */

#include <cmath>
#include <cstdio>

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "RE_database.h"
#include "RE_hooks.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"
#include "material_types.h"
#include "ray_scene.h"

#include "MEM_huge_pages.h"
#include "ray_shade.h"
#include "material_shade.h"
#include "shading_point.h"
#include "scene_types.h"

// Builds the ray tree a render session casts against, and tears it down. ray_scene_build drives
// the work: ray_scene_fill counts the entries, allocates records for them, then inserts either
// single faces or one instance entry standing for a whole object, whose tree ray_object_tree_get
// makes on first use. Cancellation is polled between instances and around builds, and a cancelled
// build ends in ray_scene_free. Counting and filling must apply the same tests, since the counts
// size the record arrays.
static const int raytrace_use_primitives = 1;
static const int raytrace_use_instances = 2;

// Takes a void pointer so that it can also serve as the tree's own callback. Without a test_break
// hook the work is never cancelled.
int ray_accel_test_break(void *data)
{
  RenderSession *re = static_cast<RenderSession *>(data);
  return re->test_break ? re->test_break(re->test_break_handle) : 0;
}

static void ray_stats(RenderSession *re, const char *text)
{
  re->stats.info_text = text;
  if (re->on_stats) {
    re->on_stats(re->stats_handle, &re->stats);
  }
  // The text is lent only for the length of the callback; a hook that wants to keep it has to copy
  // it.
  re->stats.info_text = nullptr;
}

// Creates an empty tree for count entries. Any number without a case of its own, such as 0 or 3,
// gets a VBVH.
RayAccelObject *ray_accel_new(RenderSession *re, int kind, int count)
{
  RayAccelObject *tree;
  switch (kind) {
    case 1:
      tree = RE_rayaccel_octree_create(re->settings.ocres, count);
      break;
    case 2:
      tree = RE_rayaccel_bvh_create(count);
      break;
    case 4:
    case 5:
      printf("Warning: Using VBVH (SSE was disabled at compile time)\n");
      tree = RE_rayaccel_vbvh_create(count);
      break;
    default:
      tree = RE_rayaccel_vbvh_create(count);
      break;
  }
  // Gives the tree the session's cancel test and thread count, so that a long build can stop part
  // way. The handle is turned into its record's address before the fields are written.
  if (RE_rayaccel_kind(tree) == 2) {
    RayAccelObject *record = RE_rayaccel_address<RayAccelObject>(tree);
    record->control.data = re;
    record->control.test_break = ray_accel_test_break;
    record->control.threads = re->settings.threads;
  }
  return tree;
}

// Decides whether a face casts or blocks rays at all. Volumes take part even without MA_TRACEBLE,
// and baking with R_BAKE_TRACE lets in everything except wire and faces without a material. The
// answer must not change between counting and filling, because ray_face_add does not check its
// index against the array's size.
static bool face_eligible(const RenderSession *re, const RenderFace *face)
{
  const Material *ma = face->mat;
  if (!ma || ma->material_type == MA_TYPE_WIRE) {
    return false;
  }
  return (re->flags & R_BAKE_TRACE) || (ma->mode & MA_TRACEBLE) ||
         ma->material_type == MA_TYPE_VOLUME;
}

static int eligible_face_count(const RenderSession *re, ObjectRen *obr)
{
  int count = 0;
  for (int i = 0; i < obr->totface; i++) {
    if (face_eligible(re, findOrAddVlak(obr, i))) {
      count++;
    }
  }
  return count;
}

static bool instance_traceable(const RenderSession *re, const ObjectInstanceRen *obi, int faces)
{
  return obi->object_ren &&
         !(re->exclude_object && obi->object_ren->object == re->exclude_object) && faces > 0;
}

static bool instance_transformed(const ObjectInstanceRen *obi)
{
  return obi->flag & (R_INST_TRANSFORMED | R_INST_ENV_TRANSFORMED);
}

// Only a transformed instance of more than 4 faces gets a tree of its own. With 4 or fewer,
// stepping into a second tree would cost more than testing the faces directly in the scene's tree.
static bool instance_wants_tree(const RenderSession *re, const ObjectInstanceRen *obi, int faces)
{
  return instance_transformed(obi) && (re->settings.raytrace_options & raytrace_use_instances) &&
         faces > 4;
}

/* Fills the next record of the array for face and inserts its handle into tree. */
static void ray_face_add(RayAccelObject *tree, void *records, int index, bool primitives,
                         ObjectInstanceRen *obi, RenderFace *face, bool transform)
{
  RayAccelObject *handle;
  if (primitives) {
    handle = RE_faceprim_init(static_cast<FacePrimitive *>(records) + index, obi, face);
  }
  else {
    TraceFace *rayface = static_cast<TraceFace *>(records) + index;
    handle = RE_traceface_from_face(rayface, obi, face);
    // A TraceFace holds its own corners, so the matrix can be applied to them once here. A
    // FacePrimitive gets no such step: it is tied to the instance, whose primitives_transformed
    // flag tells how its faces are to be taken.
    if (transform) {
      QVI_m4_transform_point(obi->mat, rayface->co1);
      QVI_m4_transform_point(obi->mat, rayface->co2);
      QVI_m4_transform_point(obi->mat, rayface->co3);
      if (rayface->quad) {
        QVI_m4_transform_point(obi->mat, rayface->co4);
      }
    }
  }
  RE_rayaccel_insert(tree, handle);
}

// Returns the tree to insert for an instance, building the object's tree on the first call and
// sharing it with later instances. A transformed instance gets a wrapper holding its matrix, any
// other the object's tree itself. The result is null when the build was cancelled and no tree
// exists.
RayAccelObject *ray_object_tree_get(RenderSession *re, ObjectInstanceRen *obi)
{
  ObjectRen *obr = obi->object_ren;
  const bool primitives = re->settings.raytrace_options & raytrace_use_primitives;
  if (!obr->ray_tree) {
    const int count = eligible_face_count(re, obr);
    RayAccelObject *tree = ray_accel_new(re, re->settings.raytrace_structure, count);
    void *records;
    if (primitives) {
      records = MEM_calloc_array<FacePrimitive>(size_t(count), "ObjectRen primitives");
      obr->ray_primitives = records;
    }
    else {
      records = MEM_calloc_array<TraceFace>(size_t(count), "ObjectRen faces");
      obr->ray_faces = records;
    }
    // The shared faces are all recorded under this first instance; the wrappers made below are
    // given it along with their own instance.
    obr->ray_instance = obi;
    int next = 0;
    for (int i = 0; i < obr->totface; i++) {
      RenderFace *face = findOrAddVlak(obr, i);
      if (face_eligible(re, face)) {
        // Added without the matrix, because the tree is shared by instances with different ones.
        ray_face_add(tree, records, next++, primitives, obi, face, false);
      }
    }
    RE_rayaccel_build(tree);
    // A cancelled build may be incomplete, so its tree is not kept for later instances to reuse.
    if (ray_accel_test_break(re)) {
      RE_rayaccel_release(tree);
    }
    else {
      obr->ray_tree = tree;
    }
  }
  if (obr->ray_tree && instance_transformed(obi) && !obi->ray_tree) {
    // The wrapper already applies the matrix; applying it to the faces as well would move them
    // twice.
    obi->primitives_transformed = 0;
    obi->ray_tree = RE_rayaccel_instance_create(obr->ray_tree, obi->mat, obi, obr->ray_instance);
  }
  return obi->ray_tree ? obi->ray_tree : obr->ray_tree;
}

// Fills the scene's tree in two passes, the first only counting. Three transformed instances of a
// 1000-face object add 3 entries with instancing on, and 3000 faces with it off. A cancelled fill
// returns with the tree unbuilt, so the caller has to test for that before using it.
static void ray_scene_fill(RenderSession *re)
{
  const bool primitives = re->settings.raytrace_options & raytrace_use_primitives;
  int faces = 0, instances = 0;
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next)
  {
    const int count = obi->object_ren ? eligible_face_count(re, obi->object_ren) : 0;
    if (!instance_traceable(re, obi, count)) {
      continue;
    }
    if (instance_wants_tree(re, obi, count)) {
      instances++;
    }
    else {
      faces += count;
    }
  }
  if (faces + instances == 0) {
    re->ray_tree = RE_rayaccel_empty();
    return;
  }

  RayAccelObject *tree = ray_accel_new(re, re->settings.raytrace_structure, faces + instances);
  // Stored before any face goes in, so that ray_scene_free finds the tree after a cancelled fill.
  re->ray_tree = tree;
  /* Mapped, of zero pages: the heap clears a block this large all over first. */
  void *records;
  const size_t bytes = size_t(faces) * (primitives ? sizeof(FacePrimitive) : sizeof(TraceFace));
  if (primitives) {
    records = MEM_alloc_block_mapped(bytes, "Raytrace vlak-primitives");
    re->ray_primitives = records;
  }
  else {
    records = MEM_alloc_block_mapped(bytes, "Render ray faces");
    re->ray_faces = records;
  }
  MEM_pages_advise_huge(records, bytes);

  int next = 0;
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next)
  {
    const int count = obi->object_ren ? eligible_face_count(re, obi->object_ren) : 0;
    if (!instance_traceable(re, obi, count)) {
      continue;
    }
    if (ray_accel_test_break(re)) {
      break;
    }
    if (instance_wants_tree(re, obi, count)) {
      // Null after a cancelled object build; there is nothing to insert then.
      if (RayAccelObject *object_tree = ray_object_tree_get(re, obi)) {
        RE_rayaccel_insert(tree, object_tree);
      }
      continue;
    }
    const bool transformed = instance_transformed(obi);
    if (transformed) {
      // Has to be set before the faces of this instance are added and the tree is built over them.
      obi->primitives_transformed = 1;
    }
    ObjectRen *obr = obi->object_ren;
    for (int i = 0; i < obr->totface; i++) {
      RenderFace *face = findOrAddVlak(obr, i);
      if (face_eligible(re, face)) {
        // next runs on across instances, so the records fill one array without gaps; faces held by
        // instance trees take no slot in it.
        ray_face_add(tree, records, next++, primitives, obi, face, transformed);
      }
    }
  }
  // Catches a cancel during the loop, which would otherwise build a tree over only some of the
  // instances.
  if (ray_accel_test_break(re)) {
    return;
  }
  ray_stats(re, "Raytree.. building");
  RE_rayaccel_build(tree);
}

void ray_scene_build(RenderSession *re)
{
  ray_stats(re, "Raytree.. preparing");
  if (re->settings.raytrace_structure == 1) {
    // Structure 1, the octree, works on plain faces only. The options must be cleared before the
    // fill, which reads them to choose the record type and whether to use instance trees.
    re->settings.raytrace_options &= ~(raytrace_use_primitives | raytrace_use_instances);
  }
  ray_scene_fill(re);
  // Asked again because the build itself can be cut short.
  if (ray_accel_test_break(re)) {
    ray_scene_free(re);
    ray_stats(re, "Raytree building canceled");
    return;
  }
  // Starts inside out, so the first bounds merged in replace both corners.
  float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
  RE_rayaccel_merge_bounds(re->ray_tree, min, max);
  /* In double: the untouched box's diagonal squared overflows a float. */
  const double d[3] = {double(max[0]) - min[0], double(max[1]) - min[1], double(max[2]) - min[2]};
  // No hit can be farther from a point in the box than its diagonal. For the untouched box that is
  // about 3.5e30, which fits a float although its square does not.
  re->ray_max_dist = float(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  ray_stats(re, "Raytree finished");
}

// Clears the pointer as well, which makes a second call harmless. ray_scene_free relies on this
// here and in ray_tree_release_reset: an object shared by several instances is visited once for
// each of them.
static void free_block_reset(void **block)
{
  if (*block) {
    MEM_free_block(*block);
    *block = nullptr;
  }
}

static void ray_tree_release_reset(RayAccelObject **tree)
{
  if (*tree) {
    RE_rayaccel_release(*tree);
    *tree = nullptr;
  }
}

// Works on a partly built scene too, since null pointers are skipped. Trees go before the face
// records they were filled from, and the scene's tree before the object and instance trees
// inserted into it.
void ray_scene_free(RenderSession *re)
{
  ray_tree_release_reset(&re->ray_tree);
  free_block_reset(&re->ray_faces);
  free_block_reset(&re->ray_primitives);
  for (ObjectInstanceRen *obi = static_cast<ObjectInstanceRen *>(re->instance_list.first); obi;
       obi = obi->next)
  {
    if (ObjectRen *obr = obi->object_ren) {
      ray_tree_release_reset(&obr->ray_tree);
      free_block_reset(&obr->ray_faces);
    }
    ray_tree_release_reset(&obi->ray_tree);
  }
}
