/* "Build": keeps a growing share of the faces (else edges, else vertices) as the frame advances,
 * in index order or in a seeded shuffle that stays the same at every frame. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_mesh.h"
#include "QKE_object_transform.h"
#include "QVI_rand.h"
#include "modifier_types.h"
#include "scene_types.h"

#include <algorithm>

// Shows a growing part of a mesh, based on how far the scene's current frame has advanced through
// the build. buildModifier_apply turns the built share into a count of faces, edges or vertices,
// takes that many entries from an optionally shuffled index map, and collects the vertices they
// use. mod_result_subset then makes the mesh from these lists. The input mesh itself is returned
// if memory runs out or no result comes back.
static void build_init(ModifierData *md)
{
  BuildModifierData *bmd = reinterpret_cast<BuildModifierData *>(md);
  bmd->start = 1.0f;
  bmd->length = 100.0f;
}

static void build_copy(const ModifierData *md, ModifierData *target)
{
  const BuildModifierData *bmd = reinterpret_cast<const BuildModifierData *>(md);
  BuildModifierData *tbmd = reinterpret_cast<BuildModifierData *>(target);
  tbmd->start = bmd->start;
  tbmd->length = bmd->length;
  tbmd->randomize = bmd->randomize;
  tbmd->seed = bmd->seed;
}

/* The built share at the scene's current frame, in [0, 1]. */
static float build_fraction(const BuildModifierData *bmd, Object *ob)
{
  Scene *scene = bmd->modifier.scene;
  if (!scene) {
    /* Nothing says which frame it is: show the whole mesh. */
    return 1.0f;
  }
  float ctime;
  if (ob) {
    // With an object given, the frame goes through QKE_scene_frame_to_time, so the object can
    // influence the time used.
    ctime = QKE_scene_frame_to_time(scene, ob, float(scene->r.cfra), bmd->start - 1.0f);
  } else {
    ctime = float(scene->r.cfra) - bmd->start;
  }
  if (!(bmd->length > 0.0f)) {
    /* The quotient of a zero length: infinite after the start (whole mesh), else undefined or
     * negative, which clamps to nothing. */
    return ctime > 0.0f ? 1.0f : 0.0f;
  }
  // With 25 frames elapsed and a length of 100 the share is 0.25. The clamp keeps the counts
  // derived from it between nothing and the whole mesh.
  const float f = ctime / bmd->length;
  return std::clamp(f, 0.0f, 1.0f);
}

static int *build_identity_map(int count, const char *tag)
{
  // At least one entry is requested even for an empty mesh, so a null return means failed memory
  // and not a count of 0.
  int *map = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int) * size_t(std::max(count, 1)), tag));
  if (map) {
    for (int i = 0; i < count; i++) {
      map[i] = i;
    }
  }
  return map;
}

/* Input vertex -> result vertex (-1 absent), numbered by first entry. */
struct BuildVertTable {
  int *result_of;
  int *input_of;
  int count;

  // A vertex shared by several faces is numbered once. Entering 5, 2, 5, 9 yields result vertices
  // 0, 1 and 2 for inputs 5, 2 and 9. The result_of array must be filled with -1 beforehand.
  void enter(int v)
  {
    if (result_of[v] < 0) {
      result_of[v] = count;
      input_of[count++] = v;
    }
  }
};

DerivedMesh *buildModifier_apply(BuildModifierData *bmd, Object *ob, DerivedMesh *dm)
{
  const int numVerts = dm->vertCount(dm);
  const int numEdges = dm->edgeCount(dm);
  const int numFaces = dm->faceCount(dm);
  const float frac = build_fraction(bmd, ob);

  int *vertMap = build_identity_map(numVerts, "build modifier vertMap");
  int *edgeMap = build_identity_map(numEdges, "build modifier edgeMap");
  int *faceMap = build_identity_map(numFaces, "build modifier faceMap");
  int *vert_result = static_cast<int *>(
      MEM_alloc_block(sizeof(int) * size_t(std::max(numVerts, 1)), "build ve apply gh"));
  int *vert_input = static_cast<int *>(
      MEM_alloc_block(sizeof(int) * size_t(std::max(numVerts, 1)), "build ve apply gh"));
  int *edge_input = static_cast<int *>(
      MEM_alloc_block(sizeof(int) * size_t(std::max(numEdges, 1)), "build ed apply gh"));
  DerivedMesh *result = nullptr;
  if (!vertMap || !edgeMap || !faceMap || !vert_result || !vert_input || !edge_input) {
    QKE_modifier_set_error(&bmd->modifier, "Out of memory for the result, input kept");
  } else {
    std::fill(vert_result, vert_result + numVerts, -1);
    BuildVertTable verts = {vert_result, vert_input, 0};
    int edges = 0;
    // Rounded down: 10 faces at a share of 0.25 give 2.
    const int F = int(float(numFaces) * frac);
    const int E = int(float(numEdges) * frac);
    const unsigned int seed = unsigned(bmd->seed);
    // The choice rests on the rounded count, not on whether the mesh has faces. With 10 faces and
    // 20 edges at a share of 0.08, F is 0 and E is 1, so a loose edge appears before the first
    // face does.
    if (F > 0) {
      if (bmd->randomize) {
        // The whole map is shuffled before its first F entries are taken. The order then does not
        // depend on F, and faces already built stay in place as F grows.
        QVI_array_shuffle_seeded(faceMap, sizeof(int), numFaces, seed);
      }
      for (int i = 0; i < F; i++) {
        MFace mf;
        dm->copyFace(dm, faceMap[i], &mf);
        verts.enter(mf.v1);
        verts.enter(mf.v2);
        verts.enter(mf.v3);
        if (mf.v4) {
          verts.enter(mf.v4);
        }
      }
      // Has to wait until all built faces have entered their vertices. An edge is kept when both
      // of its ends are present, even if no built face uses it.
      for (int i = 0; i < numEdges; i++) {
        MEdge me;
        dm->copyEdge(dm, i, &me);
        if (vert_result[me.v1] >= 0 && vert_result[me.v2] >= 0) {
          edge_input[edges++] = i;
        }
      }
    } else if (E > 0) {
      if (bmd->randomize) {
        QVI_array_shuffle_seeded(edgeMap, sizeof(int), numEdges, seed);
      }
      for (int i = 0; i < E; i++) {
        MEdge me;
        dm->copyEdge(dm, edgeMap[i], &me);
        verts.enter(me.v1);
        verts.enter(me.v2);
      }
      // Just the chosen edges are kept here, so other edges between the same vertices stay out
      // until their turn.
      for (int i = 0; i < E; i++) {
        edge_input[edges++] = edgeMap[i];
      }
    } else {
      // Reached when the share rounds to no face and no edge, as for a pure point mesh. V may be 0
      // too, which asks for an empty result.
      const int V = int(float(numVerts) * frac);
      if (bmd->randomize) {
        QVI_array_shuffle_seeded(vertMap, sizeof(int), numVerts, seed);
      }
      for (int i = 0; i < V; i++) {
        verts.enter(vertMap[i]);
      }
    }

    const int faces = F > 0 ? F : 0;
    result = mod_result_subset(&bmd->modifier, dm, vert_input, verts.count, vert_result,
                               edge_input, edges, faceMap, faces);
  }
  // The maps are scratch memory for this call and are released on the failure path as well.
  mod_free(vertMap);
  mod_free(edgeMap);
  mod_free(faceMap);
  mod_free(vert_result);
  mod_free(vert_input);
  mod_free(edge_input);
  return result ? result : dm;
}

static DerivedMesh *build_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return buildModifier_apply(reinterpret_cast<BuildModifierData *>(md), ob, dm);
}

// Marked as always depending on time because the result is computed from the scene's current
// frame.
const ModifierTypeRecord modifierType_Build = {
    .name = "Build",
    .structName = "BuildModifierData",
    .structSize = int(sizeof(BuildModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS,
    .copySettings = build_copy,
    .apply = build_apply,
    .initSettings = build_init,
    .dependsOnTime = QKE_modifier_time_always,
};
