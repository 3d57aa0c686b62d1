/* The runtime cloth of a cloth modifier: building it from the evaluated mesh (vertices, springs
 * of four kinds, pinning and stiffness from vertex groups), freeing it, and the per-evaluation
 * step around the point cache. */
#include "QKE_cloth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_modifier.h"
#include "QKE_ptcache.h"
#include "QVI_edgehash.h"
#include "QVI_kdopbvh.h"
#include "QVI_linklist.h"
#include "QVI_math_matrix.h"
#include "QVI_math_matrix_invert.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Goals at or below this value count as zero, and such vertices get no goal spring.
static constexpr float CLOTH_EPSILON = 1.1920929e-07f;

static bool cloth_debug() { return QKE_globals.debug_value > 0; }

int cloth_uses_vertex_groups(const ClothModifierData *clmd)
{
  // Group numbers in the settings start at 1 and 0 means no group, hence the tests for above zero
  // here and the - 1 where they are compared with def_nr.
  const ClothSimSettings *sim = clmd->sim_parms;
  return sim && (sim->flags & (CLOTH_SIM_STIFFNESS_SCALING | CLOTH_SIM_PIN)) &&
                 (sim->vgroup_mass > 0 || sim->vgroup_struct > 0 || sim->vgroup_bend > 0) ?
             1 :
             0;
}

/* ------------------------------------------------------------------ */
/* Freeing */

static void cloth_springs_free(Cloth *cloth)
{
  // The springs go first because the list nodes hold the only pointers to them. The second call
  // then releases just the nodes.
  for (LinkNode *node = cloth->springs; node; node = node->next) {
    MEM_free_block(node->value);
  }
  QVI_linknode_free_all(cloth->springs, nullptr);
  cloth->springs = nullptr;
  cloth->spring_count = 0;
}

void cloth_free_modifier(Object * /*ob*/, ClothModifierData *clmd)
{
  if (!clmd || !clmd->clothObject) {
    return;
  }
  Cloth *cloth = clmd->clothObject;
  // The solver goes first, while clmd->clothObject and its arrays still exist, since its free
  // function receives only the modifier data.
  if (const ClothSolverType *solver = QKE_cloth_solver_of(clmd)) {
    if (solver->free && cloth->solver_data) {
      solver->free(clmd);
    }
  }
  // Each member is tested because this function also clears up after a build that stopped halfway,
  // when later members are still null.
  if (cloth->vertices) {
    MEM_free_block(cloth->vertices);
  }
  cloth->vertices = nullptr;
  cloth->vertex_count = 0;
  cloth_springs_free(cloth);
  if (cloth->face_tree) {
    QVI_bvhtree_delete(cloth->face_tree);
  }
  if (cloth->vertex_tree) {
    QVI_bvhtree_delete(cloth->vertex_tree);
  }
  if (cloth->faces) {
    MEM_free_block(cloth->faces);
  }
  if (cloth->spring_edges) {
    QVI_edgehash_delete(cloth->spring_edges, nullptr);
  }
  MEM_free_block(cloth);
  // Clearing the pointer makes a second call return early, and tells cloth_init_if_needed to build
  // a new cloth.
  clmd->clothObject = nullptr;
}

void cloth_free_modifier_extern(ClothModifierData *clmd)
{
  if (cloth_debug()) {
    printf("cloth_free_modifier_extern\n");
  }
  if (!clmd || !clmd->clothObject) {
    return;
  }
  if (cloth_debug()) {
    printf("cloth_free_modifier_extern in\n");
  }
  cloth_free_modifier(nullptr, clmd);
}

/* ------------------------------------------------------------------ */
/* Springs
 *
 * Structural springs follow the mesh edges, shear springs the diagonals of quads; bending
 * springs join, across the quads, the two far ends of neighbouring diagonals (cloth) or every
 * vertex of a strand to the one two steps further (hair, a mesh without faces). */

static ClothSpring *cloth_spring_new(int a, int b, float rest_length, int type, float weight)
{
  ClothSpring *spring = MEM_calloc_struct<ClothSpring>("cloth spring");
  if (!spring) {
    return nullptr;
  }
  // The smaller index always goes first. The strand test in cloth_build_springs and the pair keys
  // of the edge hash depend on this order.
  spring->vertex_a = std::min(a, b);
  spring->vertex_b = std::max(a, b);
  spring->rest_length = rest_length;
  spring->spring_type = type;
  spring->stiffness_weight = weight;
  return spring;
}

/* Prepends the spring; false (spring freed) when the list node cannot be made. */
static bool cloth_spring_link(Cloth *cloth, ClothSpring *spring)
{
  // A failed allocation can be passed straight in, so callers check one result for both steps.
  // From here on the list owns the spring.
  if (!spring) {
    return false;
  }
  // Prepending puts the newest springs at the head. The bending passes in cloth_build_springs rely
  // on that order, so appending instead would break them.
  if (!QVI_linknode_prepend(&cloth->springs, spring)) {
    MEM_free_block(spring);
    return false;
  }
  return true;
}

static float cloth_rest_length(const Cloth *cloth, int a, int b)
{
  // The rest_position pointer leads either to a separate rest shape or to the vertex's own
  // position. In the second case the length is a true rest length only while the cloth has not
  // moved, that is, during the build.
  const float *pa = *cloth->vertices[a].rest_position;
  const float *pb = *cloth->vertices[b].rest_position;
  const float d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

static ClothSpring *cloth_spring_between(const Cloth *cloth, int a, int b, int type)
{
  const ClothVertex *v = cloth->vertices;
  // A spring takes the mean of its two ends' weights for its kind: 1 and 0.5 give 0.75. Vertices
  // outside the stiffness groups have weight 0, as the vertex array starts out zeroed.
  float weight = 0.0f;
  switch (type) {
    case CLOTH_SPRING_STRUCTURAL:
      weight = 0.5f * (v[a].structural_weight + v[b].structural_weight);
      break;
    case CLOTH_SPRING_SHEAR:
      weight = 0.5f * (v[a].shear_weight + v[b].shear_weight);
      break;
    default:
      weight = 0.5f * (v[a].bending_weight + v[b].bending_weight);
      break;
  }
  return cloth_spring_new(a, b, cloth_rest_length(cloth, a, b), type, weight);
}

static void cloth_edge_lists_free(LinkNode **edge_lists, unsigned int count)
{
  if (!edge_lists) {
    return;
  }
  // Only the nodes are released. The springs they point to belong to cloth->springs and would be
  // freed twice if this list freed them too.
  for (unsigned int i = 0; i < count; i++) {
    QVI_linknode_free_all(edge_lists[i], nullptr);
  }
  MEM_free_block(edge_lists);
}

/* Appending walks the whole list; per-vertex lists are short (the quads around a vertex). */
static bool cloth_edge_list_add(LinkNode **list, ClothSpring *spring)
{
  // Comparing the counts before and after is how a failed append is noticed here.
  const int before = QVI_linknode_count(*list);
  QVI_linknode_append(list, spring);
  return QVI_linknode_count(*list) == before + 1;
}

int cloth_build_springs(ClothModifierData *clmd, DerivedMesh *dm)
{
  Cloth *cloth = clmd->clothObject;
  ClothSimSettings *sim = clmd->sim_parms;
  if (!cloth || !dm) {
    return 0;
  }
  const int edge_count = dm->numEdges;
  const int face_count = dm->numFaces;
  const MEdge *edges = dm->edgeArray(dm);
  const MFace *faces = face_count ? dm->faceArray(dm) : nullptr;
  if (edge_count <= 0 || !edges) {
    return 0;
  }
  const unsigned int nverts = cloth->vertex_count;
  LinkNode **edge_lists = MEM_calloc_array<LinkNode *>(nverts, "cloth_edgelist_alloc");
  EdgeHash *spring_edges = QVI_edgehash_create();
  // The one way out on failure after allocation. It undoes everything this function has made, and
  // it works with null arrays, so it also serves the check right below. The edge hash still
  // belongs to this function at that point and not to the cloth.
  auto fail = [&]() {
    cloth_springs_free(cloth);
    cloth_edge_lists_free(edge_lists, nverts);
    QVI_edgehash_delete(spring_edges, nullptr);
    return 0;
  };
  if ((nverts && !edge_lists) || !spring_edges) {
    return fail();
  }
  cloth->spring_edges = nullptr;

  /* Structural. */
  int structural = 0;
  sim->avg_spring_len = 0.0f;
  for (int i = 0; i < edge_count; i++) {
    const int a = int(edges[i].v1), b = int(edges[i].v2);
    // Edges that name a vertex outside the cloth are left out and do not count towards the
    // averages.
    if (a < 0 || b < 0 || unsigned(a) >= nverts || unsigned(b) >= nverts) {
      continue;
    }
    ClothSpring *spring = cloth_spring_between(cloth, a, b, CLOTH_SPRING_STRUCTURAL);
    if (!cloth_spring_link(cloth, spring)) {
      return fail();
    }
    structural++;
    sim->avg_spring_len += spring->rest_length;
    // Both ends collect the length, so each vertex ends up with the sum over the structural
    // springs that touch it.
    for (int end : {a, b}) {
      cloth->vertices[end].average_spring_length += spring->rest_length;
      cloth->vertices[end].attached_springs++;
    }
  }
  if (structural > 0) {
    sim->avg_spring_len /= float(structural);
  }
  // The sum becomes 0.49 of the mean length: springs of 1 and 3 give 4 * 0.49 / 2 = 0.98. The
  // cloth build later derives the self-collision margin from this value.
  for (unsigned int i = 0; i < nverts; i++) {
    ClothVertex &v = cloth->vertices[i];
    /* A vertex no structural spring touches has no spring length to scale by. */
    v.average_spring_length = v.attached_springs > 0 ?
                                  v.average_spring_length * 0.49f / float(v.attached_springs) :
                                  0.0f;
  }

  /* Shear. */
  int shear = 0;
  for (int i = 0; i < face_count; i++) {
    const MFace &f = faces[i];
    // A fourth index of 0 marks a triangle, which has no diagonals and so gets no shear springs.
    if (!f.v4) {
      continue;
    }
    const int pairs[2][2] = {{f.v1, f.v3}, {f.v2, f.v4}};
    for (const auto &pair : pairs) {
      ClothSpring *spring = cloth_spring_between(cloth, pair[0], pair[1], CLOTH_SPRING_SHEAR);
      if (!cloth_spring_link(cloth, spring)) {
        return fail();
      }
      shear++;
      // Each diagonal is listed at both of its ends. The lists hold shear springs only, which lets
      // the bending pass find neighbouring diagonals by their shared vertex.
      if (!cloth_edge_list_add(&edge_lists[spring->vertex_a], spring) ||
          !cloth_edge_list_add(&edge_lists[spring->vertex_b], spring)) {
        return fail();
      }
    }
  }

  /* Bending. */
  int bending = 0;
  if (face_count == 0) {
    if (structural > 2) {
      // The newest spring comes first, so for a strand 0-1, 1-2, 2-3 the list reads 2-3, 1-2, 0-1.
      // The first two share vertex 2, which yields a bending spring from 1 to 3; the next two
      // yield 0 to 2. New springs go in front of the head, behind the walk, and are not visited.
      // Neighbours in the list that share no such vertex, as between two strands, are passed over.
      for (LinkNode *node = cloth->springs; node && node->next; node = node->next) {
        const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
        const ClothSpring *next = static_cast<const ClothSpring *>(node->next->value);
        if (s->vertex_a != next->vertex_b) {
          continue;
        }
        ClothSpring *spring =
            cloth_spring_between(cloth, next->vertex_a, s->vertex_b, CLOTH_SPRING_BENDING);
        if (!cloth_spring_link(cloth, spring)) {
          return fail();
        }
        bending++;
      }
    }
  }
  else {
    // The shear springs were linked last, so they are the first nodes at this moment. The head is
    // remembered before bending springs are put in front of it, and the count stops the walk
    // before the structural springs.
    LinkNode *node = cloth->springs;
    for (int k = 0; k < shear && node; k++, node = node->next) {
      const ClothSpring *s = static_cast<const ClothSpring *>(node->value);
      const int a = s->vertex_a, b = s->vertex_b;
      // Looks at the other diagonals that meet this one at vertex_b. For quads 0 1 4 3 and 1 2 5
      // 4, diagonal 0-4 meets 2-4 at vertex 4 and gives a bending spring from 0 to 2. The diagonal
      // finds itself in the list as well, which the test for c == a filters out.
      for (LinkNode *t = edge_lists[b]; t; t = t->next) {
        const ClothSpring *other = static_cast<const ClothSpring *>(t->value);
        const int c = other->vertex_a == b ? other->vertex_b : other->vertex_a;
        if (c == a) {
          continue;
        }
        const unsigned int lo = unsigned(std::min(a, c)), hi = unsigned(std::max(a, c));
        // The same pair turns up again from the other diagonal: 2-4 also leads to 0 and 2.
        // Ordering the key as low and high makes both finds equal, so only one spring is made.
        if (QVI_edgehash_contains(spring_edges, lo, hi)) {
          continue;
        }
        ClothSpring *spring = cloth_spring_between(cloth, int(lo), int(hi), CLOTH_SPRING_BENDING);
        if (!cloth_spring_link(cloth, spring) ||
            !QVI_edgehash_insert(spring_edges, lo, hi, nullptr)) {
          return fail();
        }
        bending++;
      }
    }
  }

  // Mesh edges and diagonals enter the hash only now. During the bending pass it has to hold
  // bending pairs alone, or a bending spring along an existing edge would be taken for a duplicate
  // and dropped.
  for (int i = 0; i < edge_count; i++) {
    if (!QVI_edgehash_insert(spring_edges, unsigned(std::min(edges[i].v1, edges[i].v2)),
                             unsigned(std::max(edges[i].v1, edges[i].v2)), nullptr)) {
      return fail();
    }
  }
  for (int i = 0; i < face_count; i++) {
    const MFace &f = faces[i];
    if (!f.v4) {
      continue;
    }
    if (!QVI_edgehash_insert(spring_edges, unsigned(std::min(f.v1, f.v3)),
                             unsigned(std::max(f.v1, f.v3)), nullptr) ||
        !QVI_edgehash_insert(spring_edges, unsigned(std::min(f.v2, f.v4)),
                             unsigned(std::max(f.v2, f.v4)), nullptr)) {
      return fail();
    }
  }
  // Ownership of the hash passes to the cloth here, after the last step that can fail, so it is
  // released either by the failure path or by cloth_free_modifier and not by both.
  cloth->spring_edges = spring_edges;
  cloth->spring_count = unsigned(structural + shear + bending);
  cloth_edge_lists_free(edge_lists, nverts);
  if (cloth_debug()) {
    printf("avg_len: %f\n", double(sim->avg_spring_len));
  }
  return 1;
}

/* ------------------------------------------------------------------ */
/* Building the record */

/* Goal from the pin group (weight to the fourth power, pinned from 0.999), stiffness weights
 * from the structural and bending groups. */
static void cloth_apply_vertex_groups(ClothModifierData *clmd, DerivedMesh *dm)
{
  const ClothSimSettings *sim = clmd->sim_parms;
  Cloth *cloth = clmd->clothObject;
  const bool pin = sim->flags & CLOTH_SIM_PIN;
  const bool scaling = sim->flags & CLOTH_SIM_STIFFNESS_SCALING;
  if (!cloth_uses_vertex_groups(clmd)) {
    return;
  }
  const MDeformVert *dverts =
      static_cast<const MDeformVert *>(DM_vert_layer_array(dm, CDMDeformVert));
  if (!dverts) {
    return;
  }
  for (unsigned int i = 0; i < cloth->vertex_count; i++) {
    ClothVertex &v = cloth->vertices[i];
    const MDeformVert &dv = dverts[i];
    for (int j = 0; j < dv.totweight && dv.dw; j++) {
      const MDeformWeight &dw = dv.dw[j];
      if (pin && dw.def_nr == sim->vgroup_mass - 1) {
        // The fourth power keeps low weights weak: 0.5 becomes 0.0625. The pin limit applies to
        // the result, so the painted weight has to be about 0.99975 or more. Vertices outside the
        // group keep the goal they were given before.
        const float w2 = dw.weight * dw.weight;
        v.goal = w2 * w2;
        if (v.goal >= 0.999f) {
          v.flags |= CLOTH_VERTEX_PINNED;
        }
      }
      if (scaling) {
        // Shear has no group of its own and follows the structural weight.
        if (dw.def_nr == sim->vgroup_struct - 1) {
          v.structural_weight = dw.weight;
          v.shear_weight = dw.weight;
        }
        if (dw.def_nr == sim->vgroup_bend - 1) {
          v.bending_weight = dw.weight;
        }
      }
    }
  }
}

static int cloth_out_of_memory(Object *ob, ClothModifierData *clmd, const char *error,
                               const char *console)
{
  // Frees the half-built cloth before reporting. The result is always 0, so that callers can
  // return it directly as their own failure.
  cloth_free_modifier(ob, clmd);
  QKE_modifier_set_error(&clmd->modifier, "%s", error);
  if (console) {
    printf("%s", console);
  }
  return 0;
}

int cloth_from_object(Object *ob, ClothModifierData *clmd, DerivedMesh *dm)
{
  if (clmd->clothObject) {
    cloth_free_modifier(ob, clmd);
    if (cloth_debug()) {
      printf("cloth_free_modifier cloth_from_object\n");
    }
  }
  Cloth *cloth = MEM_calloc_struct<Cloth>("cloth");
  if (!cloth) {
    QKE_modifier_set_error(&clmd->modifier, "Out of memory on allocating clmd->clothObject.");
    return 0;
  }
  // Attached before anything else is allocated, because the failure paths find the partial cloth
  // through clmd.
  clmd->clothObject = cloth;
  cloth->old_solver_type = 255;
  if (!dm) {
    return 0;
  }
  ClothSimSettings *sim = clmd->sim_parms;
  const int nverts = std::max(dm->numVerts, 0);
  cloth->vertex_count = unsigned(nverts);
  /* An empty mesh still gets its array, so that it fails for having no edges, not for memory. */
  cloth->vertices = MEM_calloc_array<ClothVertex>(size_t(std::max(nverts, 1)), "clothVertex");
  if (!cloth->vertices) {
    return cloth_out_of_memory(ob, clmd, "Out of memory on allocating clmd->clothObject->verts.",
                               "cloth_free_modifier clmd->clothObject->verts\n");
  }
  const int nfaces = std::max(dm->numFaces, 0);
  cloth->face_count = unsigned(nfaces);
  if (nfaces) {
    cloth->faces = MEM_calloc_array<MFace>(size_t(nfaces), "clothMFaces");
    if (!cloth->faces) {
      return cloth_out_of_memory(ob, clmd,
                                 "Out of memory on allocating clmd->clothObject->mfaces.",
                                 "cloth_free_modifier clmd->clothObject->mfaces\n");
    }
    // The cloth keeps its own copy of the faces and does not refer to the mesh array afterwards.
    memcpy(cloth->faces, dm->faceArray(dm), sizeof(MFace) * size_t(nfaces));
  }
  cloth->springs = nullptr;

  float(*rest)[3] = sim->shapekey_rest ?
                        static_cast<float(*)[3]>(DM_vert_layer_array(dm, CDClothOrco)) :
                        nullptr;
  const MVert *mverts = dm->vertArray(dm);
  const bool pin = sim->flags & CLOTH_SIM_PIN;
  for (int i = 0; i < nverts; i++) {
    ClothVertex &v = cloth->vertices[i];
    // Simulation runs in world space: the object matrix is applied here, and cloth_write_back
    // applies its inverse.
    QVI_m4_transform_point_to(v.position, ob->obmat, mverts[i].co);
    if (rest) {
      QVI_m4_transform_point(ob->obmat, rest[i]);
      v.rest_position = &rest[i];
    }
    else {
      v.rest_position = &v.position;
    }
    v.mass = sim->mass;
    v.goal = pin ? sim->defgoal : 0.0f;
    v.flags = 0;
    // All stored positions start out equal, so the cloth begins with no movement between them.
    memcpy(v.previous_position, v.position, sizeof(v.position));
    memcpy(v.goal_position, v.position, sizeof(v.position));
    memcpy(v.step_start, v.position, sizeof(v.position));
    memcpy(v.step_position, v.position, sizeof(v.position));
  }
  // Runs after the loop because it overwrites the default goal, and before the springs are built
  // because they average the vertex weights when they are created.
  cloth_apply_vertex_groups(clmd, dm);

  if (!cloth_build_springs(clmd, dm)) {
    cloth_free_modifier(ob, clmd);
    QKE_modifier_set_error(&clmd->modifier, "Can't build springs.");
    printf("cloth_free_modifier cloth_build_springs\n");
    return 0;
  }
  for (int i = 0; i < nverts; i++) {
    const ClothVertex &v = cloth->vertices[i];
    // Pinned vertices and those without a goal need no goal spring. The others get one that joins
    // the vertex to itself with rest length 0.
    if ((v.flags & CLOTH_VERTEX_PINNED) || v.goal <= CLOTH_EPSILON) {
      continue;
    }
    // Goal springs have to wait until cloth_build_springs is done: it assigns spring_count as a
    // whole, and it expects the shear springs at the head of the list.
    if (!cloth_spring_link(cloth, cloth_spring_new(i, i, 0.0f, CLOTH_SPRING_GOAL, 0.0f))) {
      return cloth_out_of_memory(ob, clmd, "Out of memory on allocating clmd->clothObject.",
                                 nullptr);
    }
    cloth->spring_count++;
  }

  const ClothSolverType *solver = QKE_cloth_solver_of(clmd);
  // The solver is set up last among the steps that can fail, when vertices and springs are
  // complete.
  if (solver && solver->init && !solver->init(ob, clmd)) {
    return cloth_out_of_memory(ob, clmd, "Out of memory on allocating clmd->clothObject.",
                               nullptr);
  }

  cloth->face_tree = cloth_bvh_build(clmd, clmd->coll_parms->epsilon);
  float self_epsilon = 0.0f;
  // One margin serves all vertices, so the largest is taken. A vertex average of 0.98 with a
  // selfepsilon of 0.5 asks for 2 * 0.98 * 0.5 = 0.98.
  for (int i = 0; i < nverts; i++) {
    self_epsilon = std::max(self_epsilon, 2.0f * cloth->vertices[i].average_spring_length *
                                              clmd->coll_parms->selfepsilon);
  }
  cloth->vertex_tree = cloth_bvh_build_self(clmd, self_epsilon);
  return 1;
}

/* ------------------------------------------------------------------ */
/* Per evaluation
 *
 * Reset at the first frame of the range (start - preroll); simulate pre-roll frames without
 * caching; read cached frames; otherwise continue from the last simulated frame for the frames
 * in between and cache the result. */

static int cloth_init_if_needed(Object *ob, ClothModifierData *clmd, DerivedMesh *dm)
{
  // An existing cloth is kept as it is and only a missing one is built. A failed build marks the
  // cache invalid, so callers can simply return the mesh.
  if (!clmd->clothObject) {
    if (!cloth_from_object(ob, clmd, dm) || !clmd->clothObject) {
      QKE_ptcache_mark_invalid(clmd->point_cache);
      return 0;
    }
    implicit_set_positions(clmd);
  }
  return 1;
}

static void cloth_write_back(Object *ob, ClothModifierData *clmd, DerivedMesh *result)
{
  const Cloth *cloth = clmd->clothObject;
  if (!cloth) {
    return;
  }
  // The inverse is computed from the current object matrix here, so a stale ob->imat cannot shift
  // the result.
  QVI_m4_invert(ob->imat, ob->obmat);
  MVert *mverts = CDDM_vert_array(result);
  // The smaller of the two counts bounds the loop, so neither array is read or written past its
  // end.
  const unsigned int n = std::min(cloth->vertex_count, unsigned(std::max(result->numVerts, 0)));
  for (unsigned int i = 0; i < n; i++) {
    QVI_m4_transform_point_to(mverts[i].co, ob->imat, cloth->vertices[i].position);
  }
}

DerivedMesh *QKE_cloth_modifier_step(ClothModifierData *clmd, Scene *scene, Object *ob,
                                     DerivedMesh *dm, int /*use_render*/,
                                     int /*final_evaluation*/)
{
  clmd->modifier.scene = scene;
  int framenr = scene->r.cfra;
  DerivedMesh *result = CDDM_copy(dm);
  PTCacheID pid;
  QKE_ptcache_id_for_cloth(&pid, ob, clmd);
  int startframe = 0, endframe = 0;
  float timescale = 1.0f;
  QKE_ptcache_frame_range(&pid, scene, float(framenr), &startframe, &endframe, &timescale);
  ClothSimSettings *sim = clmd->sim_parms;
  PointCache *cache = clmd->point_cache;
  sim->timescale = timescale;
  // Without a copy the input mesh is returned itself, so the caller may get back the same pointer
  // it passed in.
  if (!result || !cache) {
    if (cache) {
      QKE_ptcache_mark_invalid(cache);
    }
    return result ? result : dm;
  }
  const int preroll = std::max(sim->preroll, 0);
  // With start frame 1 and a pre-roll of 10 the simulation begins at frame -9.
  const int first = startframe - preroll;
  // The first frame shows the mesh unmoved. It restarts the cache as outdated and then marks this
  // frame valid, in that order, because the flags cleared afterwards would otherwise survive the
  // reset.
  if (sim->reset || framenr == first) {
    sim->reset = 0;
    cache->flag |= PTCACHE_OUTDATED;
    QKE_ptcache_reset(scene, &pid, PTCACHE_RESET_OUTDATED);
    /* The frames that follow count from here (the unmoved shape of this frame). */
    QKE_ptcache_mark_valid(cache, framenr);
    cache->flag &= ~(PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED);
    cache->last_exact = 0;
    return result;
  }
  // The cloth was built for another vertex count, so its positions cannot be matched to this mesh.
  // The mesh passes through unchanged.
  if (clmd->clothObject && unsigned(result->numVerts) != clmd->clothObject->vertex_count) {
    QKE_ptcache_mark_invalid(cache);
    return result;
  }
  /* At least one step per frame: the solver divides the frame by the step count. */
  sim->stepsPerFrame = std::max(sim->stepsPerFrame, 1);
  // With a timescale of 1 and 5 steps per frame, dt is 0.2.
  sim->dt = sim->timescale / float(sim->stepsPerFrame);

  // Pre-roll frames let the cloth settle before the visible range: in the example above these are
  // frames -8 to 0. They are simulated and shown but not written to the cache.
  if (preroll > 0 && first < framenr && framenr < startframe) {
    QKE_ptcache_mark_invalid(cache);
    if (cloth_init_if_needed(ob, clmd, result)) {
      cloth_step(ob, clmd, result, framenr);
      cloth_write_back(ob, clmd, result);
    }
    /* Uncached, yet the next frame continues from this one. */
    cache->simframe = framenr;
    return result;
  }
  if (framenr < startframe) {
    QKE_ptcache_mark_invalid(cache);
    return result;
  }
  // Past the end of the range the last frame is shown, so the cloth holds its final shape.
  framenr = std::min(framenr, endframe);
  if (!cloth_init_if_needed(ob, clmd, result)) {
    return result;
  }

  // A scene without a frame rate falls back to 25, so the read never gets a rate of zero.
  const float fps = scene->r.frs_sec ? float(scene->r.frs_sec) : 25.0f;
  const int read = QKE_ptcache_read_frame(&pid, float(framenr), fps);
  // A cached state needs no simulation. An interpolated one is written back as a frame of its own
  // when the cache is flagged as outdated or as having skipped frames.
  if (read == PTCACHE_READ_EXACT || read == PTCACHE_READ_INTERPOLATED) {
    implicit_set_positions(clmd);
    cloth_write_back(ob, clmd, result);
    QKE_ptcache_mark_valid(cache, framenr);
    if (read == PTCACHE_READ_INTERPOLATED &&
        (cache->flag & (PTCACHE_OUTDATED | PTCACHE_FRAMES_SKIPPED))) {
      QKE_ptcache_write_frame(&pid, framenr);
    }
    return result;
  }
  // An older frame was loaded, so the solver takes over its positions and the simulation continues
  // from there.
  if (read == PTCACHE_READ_OLD) {
    implicit_set_positions(clmd);
  }
  else {
    // A baked cache is not extended: a frame missing from it shows the plain mesh instead of a new
    // simulation.
    if (cache->flag & PTCACHE_BAKED) {
      QKE_ptcache_mark_invalid(cache);
      return result;
    }
    // The state at the start frame is stored before the step below moves the cloth on, otherwise
    // the cache would lack its first frame.
    if (cache->simframe == startframe &&
        ((cache->flag & PTCACHE_OUTDATED) || cache->last_exact == 0)) {
      QKE_ptcache_write_frame(&pid, startframe);
    }
  }
  /* A cache left invalid holds no frame to count from: advance by one frame. */
  const int from = cache->simframe >= first && cache->simframe < framenr ? cache->simframe :
                                                                           framenr - 1;
  // A single call covers the whole gap: after frame 10, a request for frame 13 multiplies the
  // timescale by 3.
  sim->timescale *= float(framenr - from);
  QKE_ptcache_mark_valid(cache, framenr);
  // The frame was marked valid in advance, so a failed step has to take that back. Only a
  // successful result is written to the cache, yet the cloth's positions go to the mesh in both
  // cases.
  if (!cloth_step(ob, clmd, result, framenr)) {
    QKE_ptcache_mark_invalid(cache);
  }
  else {
    QKE_ptcache_write_frame(&pid, framenr);
  }
  cloth_write_back(ob, clmd, result);
  return result;
}
