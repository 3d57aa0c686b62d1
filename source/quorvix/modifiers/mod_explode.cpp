/* "Explode": every face goes with the particle emitted nearest to it; its corners are duplicated
 * per particle and carried from the particle's birth place to its current place and rotation.
 * Quads can first be cut where their corners belong to different particles. */
#include "MOD_particle_hooks.h"
#include "MOD_util.h"
#include "mod_intern.h"

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_dupli.h"
#include "QKE_mesh.h"
#include "QKE_object_transform.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Three stages turn the input mesh into the exploded one: faces are assigned to particles, quads
// are cut if the user asked for it, and a new mesh is built with its corners moved. The stages
// share emd->facepa, one particle index per face, in which totpart means no particle. The
// assignment is kept between evaluations, while cutting puts a longer temporary array in its place
// that the build step frees before it restores the kept one. Particle places and states come
// through hooks that may be unset, so they are tested before use. When no new mesh can be made,
// the input mesh is returned.
MOD_ParticleHooks MOD_particle_hooks = {};
HOOK_TABLE_BEGIN(MOD_ParticleHooks, MOD_particle_hooks)
HOOK_SLOT(state_at)
HOOK_SLOT(place_on_emitter)
HOOK_SLOT(on_path)
HOOK_TABLE_END(MOD_particle_hooks)

/* ExplodeModifierData.flag */
enum {
  // Asks for a new face assignment; the next build clears it and recomputes facepa.
  EXPLODE_CALC_FACES = 0x1,
  // Scales the offset of a corner from its particle's birth place by the particle's size.
  EXPLODE_PA_SIZE = 0x2,
  EXPLODE_EDGE_SPLIT = 0x4,
  // The last three flags choose by the particle's state which faces are shown; they have no effect
  // on faces without a particle.
  EXPLODE_UNBORN = 0x8,
  EXPLODE_ALIVE = 0x10,
  EXPLODE_DEAD = 0x20,
};
/* ParticleSystemModifierData.flag: the emitter mesh changed. */
static constexpr short PSMD_EMITTER_CHANGED = 0x2;

static void explode_init(ModifierData *md)
{
  ExplodeModifierData *emd = reinterpret_cast<ExplodeModifierData *>(md);
  emd->facepa = nullptr;
  // With all three states on, a new modifier hides no face.
  emd->flag |= EXPLODE_UNBORN | EXPLODE_ALIVE | EXPLODE_DEAD;
}

static void explode_free(ModifierData *md)
{
  ExplodeModifierData *emd = reinterpret_cast<ExplodeModifierData *>(md);
  mod_free(emd->facepa);
  emd->facepa = nullptr;
}

// The assignment is not copied: both modifiers would otherwise free the same array. A null facepa
// makes the copy's first build compute its own.
static void explode_copy(const ModifierData *md, ModifierData *target)
{
  const ExplodeModifierData *emd = reinterpret_cast<const ExplodeModifierData *>(md);
  ExplodeModifierData *temd = reinterpret_cast<ExplodeModifierData *>(target);
  temd->facepa = nullptr;
  temd->flag = emd->flag;
  temd->protect = emd->protect;
  temd->vgroup = emd->vgroup;
}

static CustomDataMask explode_layers(Object *, ModifierData *md)
{
  // The weights are requested only when a group is chosen. vgroup counts from 1, with 0 for no
  // group, hence the vgroup - 1 where the weight is looked up.
  return reinterpret_cast<ExplodeModifierData *>(md)->vgroup ? CD_MASK_OF(CDMDeformVert) : 0;
}

/* The last "ParticleSystem" modifier above md in ob's stack, or null. */
static ParticleSystemModifierData *explode_particle_modifier(Object *ob, ModifierData *md)
{
  ParticleSystemModifierData *psmd = nullptr;
  for (ModifierData *m = ob ? static_cast<ModifierData *>(ob->modifiers.first) : nullptr;
       m && m != md; m = m->next) {
    if (m->type == MODIFIER_TYPE_PARTICLE_SYSTEM) {
      psmd = reinterpret_cast<ParticleSystemModifierData *>(m);
    }
  }
  return psmd;
}

// The face count the assignment was made for, taken from the size of the memory block since it is
// stored nowhere else. The -1 for a missing array can't equal a face count.
static int explode_assignment_length(const ExplodeModifierData *emd)
{
  return emd->facepa ? int(MEM_block_length(emd->facepa) / sizeof(int)) : -1;
}

static int *explode_index_array(int count, int fill, const char *tag)
{
  // A count of zero still allocates one element, so a null result means only that memory ran out.
  int *array =
      static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(count > 0 ? count : 1), tag));
  for (int i = 0; array && i < count; i++) {
    array[i] = fill;
  }
  return array;
}

// Fills emd->facepa with the particle whose birth place lies nearest to each face's centre. Faces
// with a protected corner keep the initial value totpart, which later stages read as "stays where
// it is". The previous array is freed first, so callers must not hold on to it.
void QKE_explode_assign_faces(DerivedMesh *dm, ExplodeModifierData *emd,
                              ParticleSystemModifierData *psmd)
{
  ParticleSystem *psys = psmd->psys;
  const int totpart = psys->totpart;
  const int totvert = dm->vertCount(dm), totface = dm->faceCount(dm);
  // Seeding from the system's own seed makes the random protection below repeat from one
  // evaluation to the next; otherwise faces would change sides while the animation plays.
  QVI_rand_global_seed_hashed(unsigned(psys->seed));
  mod_free(emd->facepa);
  emd->facepa = explode_index_array(totface, totpart, "explode_facepa");
  int *vertpa = explode_index_array(totvert, totpart, "explode_vertpa");
  KDTree *tree = QVI_kdtree_create(totpart);
  // If only the scratch array or the tree failed, facepa still exists and holds totpart
  // throughout, so the build goes on with no face moving.
  if (!emd->facepa || !vertpa || !tree) {
    mod_free(vertpa);
    if (tree) {
      QVI_kdtree_delete(tree);
    }
    return;
  }

  const MDeformVert *dvert =
      static_cast<const MDeformVert *>(DM_vert_layer_array(dm, CDMDeformVert));
  if (emd->vgroup && dvert) {
    for (int i = 0; i < totvert; i++) {
      // Drawn for each vertex, in the group or not, so a vertex's random number doesn't depend on
      // which others have weights.
      const float r = QVI_rand_global_float();
      // protect blends a random threshold into a fixed one. At 0 the threshold is r itself, so a
      // weight of 0.7 protects in about 70% of cases; at 0.5 it lies between 0.25 and 0.75; at 1
      // it is 0.5 for every vertex.
      const float threshold = (1.0f - emd->protect) * r + emd->protect * 0.5f;
      float weight;
      if (mod_vertex_group_weight(&dvert[i], emd->vgroup - 1, &weight) && weight > threshold) {
        // -1 marks a protected vertex. The marks must be complete before the face loop, which
        // reads them and never overwrites them.
        vertpa[i] = -1;
      }
    }
  }

  const ParticleSettings *part = psys->part;
  for (int p = 0; p < totpart; p++) {
    const ParticleData *pa = &psys->particles[p];
    float co[3] = {0.0f, 0.0f, 0.0f};
    if (MOD_particle_hooks.place_on_emitter) {
      MOD_particle_hooks.place_on_emitter(psmd->dm, part->from, pa->num, pa->num_dmcache, pa->fuv,
                                          pa->foffset, co);
    }
    // The point is stored under the particle's index, so the nearest lookup below returns a
    // particle number directly. Birth places and face centres are both in the object's own space
    // here.
    QVI_kdtree_add_point(tree, p, co, nullptr);
  }
  QVI_kdtree_build(tree);

  for (int i = 0; i < totface; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    // A fourth index of 0 means a triangle, so vertex 0 can't be the last corner of a quad.
    const int count = mf.v4 ? 4 : 3;
    float center[3] = {0.0f, 0.0f, 0.0f};
    for (int c = 0; c < count; c++) {
      MVert mv;
      dm->copyVert(dm, corners[c], &mv);
      QVI_v3_add(center, center, mv.co);
    }
    QVI_v3_scale(center, center, count == 4 ? 0.25f : 0.3333f);
    const int p = QVI_kdtree_nearest(tree, center, nullptr, nullptr);
    // Leaving early keeps totpart in facepa[i]: the face neither moves nor gets hidden.
    if (p < 0 || vertpa[corners[0]] < 0) {
      continue;
    }
    bool protected_corner = false;
    for (int c = 1; c < count; c++) {
      protected_corner |= vertpa[corners[c]] < 0;
    }
    // One protected corner is enough to hold the whole face back, since moving it would tear it
    // from the protected region.
    if (!protected_corner) {
      emd->facepa[i] = p;
    }
    vertpa[corners[0]] = p;
    for (int c = 1; c < count; c++) {
      if (vertpa[corners[c]] >= 0) {
        vertpa[corners[c]] = p;
      }
    }
  }
  QVI_kdtree_delete(tree);
  mod_free(vertpa);
}

/* ---- Cutting quads along particle borders ---- */

/* One rewritten or new face of a split: corners as codes (0..3 the quad's corners, 4..7 the
 * midpoints of edges 12, 23, 34, 41, 8 the centre; -1 none) and the corner whose particle the
 * piece takes (0..3). */
struct ExplodePiece {
  int corner[4];
  int particle;
};
enum { M12 = 4, M23 = 5, M34 = 6, M41 = 7, CTR = 8 };

/* The pieces of a split quad, the rewritten face first. */
static int explode_split_pieces(int split, const int p[4], ExplodePiece r_pieces[4])
{
  // Writes one piece and fills the missing fourth corner of a triangle with -1, which the caller
  // turns into the index 0 that marks a triangle.
  auto set = [&r_pieces](int i, std::initializer_list<int> corners, int particle) {
    int k = 0;
    for (int c : corners) {
      r_pieces[i].corner[k++] = c;
    }
    while (k < 4) {
      r_pieces[i].corner[k++] = -1;
    }
    r_pieces[i].particle = particle;
  };
  switch (split) {
  // Two opposite edges are cut, so the quad falls into two halves. When corners 0 and 1 share a
  // particle the cut runs from edge 23 to edge 41, otherwise from edge 12 to edge 34.
  case 1:
    if (p[0] == p[1]) {
      set(0, {0, 1, M23, M41}, 0);
      set(1, {M41, M23, 2, 3}, 2);
    } else {
      set(0, {0, M12, M34, 3}, 0);
      set(1, {M12, 1, 2, M34}, 2);
    }
    return 2;
  // Two neighbouring edges are cut, so one corner differs from the other three. It becomes a
  // triangle, and the remaining five-sided area is made of a quad and a triangle. For particles 5,
  // 5, 7, 5 the triangle at corner 2 goes to 7 and the other two pieces to 5.
  case 2:
    if (p[0] == p[1]) {
      if (p[3] == p[0]) {
        set(0, {M34, M23, 2}, 2);
        set(1, {3, 1, M23, M34}, 0);
        set(2, {0, 1, 3}, 0);
      } else {
        set(0, {M41, M34, 3}, 3);
        set(1, {0, 2, M34, M41}, 0);
        set(2, {0, 1, 2}, 0);
      }
    } else if (p[3] == p[0]) {
      set(0, {M12, 1, M23}, 1);
      set(1, {0, M12, M23, 2}, 2);
      set(2, {0, 2, 3}, 2);
    } else {
      set(0, {0, M12, M41}, 0);
      set(1, {M41, M12, 1, 3}, 2);
      set(2, {1, 2, 3}, 2);
    }
    return 3;
  // Three cut edges leave just one neighbouring pair of corners with a common particle. The pair
  // gets a quad and the middle triangle, the two other corners one triangle each. For 4, 4, 6, 9
  // the first branch gives two pieces to 4, one to 9 and one to 6.
  case 3:
    if (p[0] == p[1]) {
      set(0, {0, 1, M23, M41}, 0);
      set(1, {M41, M23, M34}, 0);
      set(2, {M41, M34, 3}, 3);
      set(3, {M23, 2, M34}, 2);
    } else if (p[2] == p[1]) {
      set(0, {M12, 1, 2, M34}, 1);
      set(1, {M41, M12, M34}, 1);
      set(2, {0, M12, M41}, 0);
      set(3, {M41, M34, 3}, 3);
    } else if (p[2] == p[3]) {
      set(0, {M41, M23, 2, 3}, 2);
      set(1, {M12, M23, M41}, 2);
      set(2, {M12, 1, M23}, 1);
      set(3, {0, M12, M41}, 0);
    } else {
      set(0, {0, M12, M34, 3}, 0);
      set(1, {M12, M23, M34}, 0);
      set(2, {M23, 2, M34}, 2);
      set(3, {M12, 1, M23}, 1);
    }
    return 4;
  // All four edges are cut, so each corner gets its own quad around the centre, even if opposite
  // corners have the same particle.
  case 4:
    set(0, {0, M12, CTR, M41}, 0);
    set(1, {M12, 1, M23, CTR}, 1);
    set(2, {M41, CTR, M34, 3}, 3);
    set(3, {CTR, M23, 2, M34}, 2);
    return 4;
  }
  return 0;
}

// The smaller vertex goes into the high half, so both directions of an edge give one key: (7, 3)
// and (3, 7) both become 3 << 32 | 7.
static uint64_t explode_edge_key(int a, int b)
{
  return a < b ? (uint64_t(uint32_t(a)) << 32) | uint32_t(b)
               : (uint64_t(uint32_t(b)) << 32) | uint32_t(a);
}

// Returns a new mesh with the quads cut and puts a matching, longer array into emd->facepa. The
// old array isn't freed, so the caller must have saved its pointer. On failure it returns null and
// leaves emd->facepa alone.
DerivedMesh *QKE_explode_cut_edges(DerivedMesh *dm, ExplodeModifierData *emd)
{
  const int totvert = dm->vertCount(dm), totface = dm->faceCount(dm);
  int *vertpa = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(totvert > 0 ? totvert : 1), "explode_vertpa2"));
  int *facesplit = static_cast<int *>(
      MEM_alloc_block_zeroed(sizeof(int) * size_t(totface > 0 ? totface : 1), "explode_facesplit"));
  if (!vertpa || !facesplit) {
    mod_free(vertpa);
    mod_free(facesplit);
    return nullptr;
  }
  std::vector<MFace> faces(static_cast<size_t>(totface));
  for (int i = 0; i < totface; i++) {
    dm->copyFace(dm, i, &faces[size_t(i)]);
    const MFace &mf = faces[size_t(i)];
    for (int v : {mf.v1, mf.v2, mf.v3}) {
      // Faces sharing a vertex overwrite each other, so the last one decides the vertex's
      // particle. Such disagreements between neighbours are what make some edges count as cut
      // below.
      vertpa[v] = emd->facepa[i];
    }
    if (mf.v4) {
      vertpa[mf.v4] = emd->facepa[i];
    }
  }

  /* The cut edges in the order they are met; each gets the next new vertex. */
  std::unordered_map<uint64_t, int> edge_vertex;
  std::vector<std::pair<int, int>> cut_edges;
  int64_t new_faces = 0, centres = 0;
  for (int i = 0; i < totface; i++) {
    const MFace &mf = faces[size_t(i)];
    if (!mf.v4) {
      continue;
    }
    const int c[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    bool cut[4];
    int count = 0;
    for (int k = 0; k < 4; k++) {
      // The test looks only at the edge's two vertices, so two quads sharing an edge agree on
      // whether it is cut.
      cut[k] = vertpa[c[k]] != vertpa[c[(k + 1) % 4]];
      count += cut[k];
    }
    if (count == 0) {
      continue;
    }
    for (int k = 0; k < 4; k++) {
      // Only the first quad to meet an edge adds a vertex; a neighbour finds it already there, and
      // both use the same midpoint. With 8 old vertices, the first cut edge gets vertex 8 and the
      // second 9.
      if (cut[k] &&
          edge_vertex
              .emplace(explode_edge_key(c[k], c[(k + 1) % 4]), totvert + int(cut_edges.size()))
              .second) {
        cut_edges.emplace_back(c[k], c[(k + 1) % 4]);
      }
    }
    // The count can't be 1: going round the four corners, a change of particle has to be followed
    // by another to get back to the start.
    int split = count;
    if (count == 2) {
      // Opposite cuts become split 1 and neighbouring cuts split 2, since they need different
      // pieces; counts 3 and 4 are used as they are.
      split = (cut[0] && cut[2]) || (cut[1] && cut[3]) ? 1 : 2;
    }
    facesplit[i] = split;
    // One less than the number of pieces, since the first piece takes the place of the original
    // quad.
    new_faces += split == 1 ? 1 : split == 2 ? 2 : 3;
    centres += split == 4;
  }

  // New vertices are laid out as old ones, then edge midpoints, then centres. The numbering below
  // relies on this order, and 64 bits keep the sum from overflowing.
  const int64_t verts = int64_t(totvert) + int64_t(cut_edges.size()) + centres;
  DerivedMesh *split_dm = mod_result_new(&emd->modifier, dm, verts, 0, totface + new_faces);
  int *facepa =
      split_dm ? explode_index_array(int(totface + new_faces), 0, "explode_facepa") : nullptr;
  if (!split_dm || !facepa) {
    if (split_dm) {
      split_dm->release(split_dm);
    }
    mod_free(vertpa);
    mod_free(facesplit);
    return nullptr;
  }
  for (int i = 0; i < totvert; i++) {
    MVert mv;
    dm->copyVert(dm, i, &mv);
    DM_vert_data_copy(dm, split_dm, i, i, 1);
    *CDDM_vert_at(split_dm, i) = mv;
  }
  for (size_t e = 0; e < cut_edges.size(); e++) {
    const int a = cut_edges[e].first, b = cut_edges[e].second;
    MVert va, vb;
    dm->copyVert(dm, a, &va);
    dm->copyVert(dm, b, &vb);
    const int index = totvert + int(e);
    // The layers come from the end with the higher index, whichever way round the edge was met:
    // for edge 3-7 they are vertex 7's, while the position is halfway between both.
    DM_vert_data_copy(dm, split_dm, a > b ? a : b, index, 1);
    MVert *mv = CDDM_vert_at(split_dm, index);
    *mv = a > b ? va : vb;
    for (int k = 0; k < 3; k++) {
      mv->co[k] = 0.5f * (va.co[k] + vb.co[k]);
    }
  }
  for (int i = 0; i < totface; i++) {
    DM_face_data_copy(dm, split_dm, i, i, 1);
    *CDDM_face_at(split_dm, i) = faces[size_t(i)];
    // Faces that aren't cut keep their own particle, even where their vertices were taken over by
    // a neighbour.
    facepa[i] = emd->facepa[i];
  }

  int next_face = totface, next_centre = totvert + int(cut_edges.size());
  for (int i = 0; i < totface; i++) {
    if (!facesplit[i]) {
      continue;
    }
    const MFace source = faces[size_t(i)];
    const int c[4] = {source.v1, source.v2, source.v3, source.v4};
    const int p[4] = {vertpa[c[0]], vertpa[c[1]], vertpa[c[2]], vertpa[c[3]]};
    // Maps the piece codes to real vertices: corners, then midpoints, then the centre. Entries of
    // uncut edges stay -1, and no piece of the chosen split refers to them.
    int codes[9] = {c[0], c[1], c[2], c[3], -1, -1, -1, -1, -1};
    for (int k = 0; k < 4; k++) {
      const auto found = edge_vertex.find(explode_edge_key(c[k], c[(k + 1) % 4]));
      if (found != edge_vertex.end()) {
        codes[4 + k] = found->second;
      }
    }
    if (facesplit[i] == 4) {
      const int centre = next_centre++;
      // The centre inherits the layers and the vertex record of the first corner; only its
      // position is averaged over all four.
      DM_vert_data_copy(dm, split_dm, c[0], centre, 1);
      MVert *mv = CDDM_vert_at(split_dm, centre);
      MVert corner;
      dm->copyVert(dm, c[0], &corner);
      *mv = corner;
      float sum[3] = {0.0f, 0.0f, 0.0f};
      for (int k = 0; k < 4; k++) {
        MVert v;
        dm->copyVert(dm, c[k], &v);
        QVI_v3_add(sum, sum, v.co);
      }
      QVI_v3_scale(sum, sum, 0.25f);
      QVI_v3_copy(mv->co, sum);
      codes[CTR] = centre;
    }
    ExplodePiece pieces[4];
    const int count = explode_split_pieces(facesplit[i], p, pieces);
    for (int k = 0; k < count; k++) {
      // The first piece overwrites the original face in its slot, and the others are appended
      // after the old faces, so the indices of uncut faces don't change.
      const int index = k == 0 ? i : next_face++;
      if (k > 0) {
        DM_face_data_copy(dm, split_dm, i, index, 1);
      }
      MFace *mf = CDDM_face_at(split_dm, index);
      *mf = source;
      mf->v1 = codes[pieces[k].corner[0]];
      mf->v2 = codes[pieces[k].corner[1]];
      mf->v3 = codes[pieces[k].corner[2]];
      mf->v4 = pieces[k].corner[3] >= 0 ? codes[pieces[k].corner[3]] : 0;
      // The particle comes from the piece's corner, not from the quad's former assignment, so both
      // sides of a cut follow different particles.
      facepa[index] = p[pieces[k].particle];
      QKE_mesh_reorder_face_indices(mf, &split_dm->faceData, index, mf->v4 ? 4 : 3);
    }
  }
  // From here the new array belongs to emd; the build step frees it once the exploded mesh is
  // made.
  emd->facepa = facepa;
  mod_free(vertpa);
  mod_free(facesplit);
  return split_dm;
}

/* ---- Moving the pieces ---- */

static bool explode_face_shown(const ExplodeModifierData *emd, const ParticleData *pa)
{
  switch (pa->alive) {
  case PARS_UNBORN:
    return emd->flag & EXPLODE_UNBORN;
  case PARS_ALIVE:
    return emd->flag & EXPLODE_ALIVE;
  case PARS_DEAD:
    return emd->flag & EXPLODE_DEAD;
  }
  // Faces of particles in some other state are shown whatever the flags say.
  return true;
}

// Needs emd->facepa to match dm's face count. It first lists the needed pairs of vertex and
// particle, then writes one moved vertex per pair, and last rewrites the faces onto them. Returns
// a new mesh, or null if it can't be allocated.
DerivedMesh *QKE_explode_mesh(ExplodeModifierData *emd, ParticleSystemModifierData *psmd,
                              Scene *scene, Object *ob, DerivedMesh *dm)
{
  ParticleSystem *psys = psmd->psys;
  const int totpart = psys->totpart;
  const int totvert = dm->vertCount(dm), totface = dm->faceCount(dm);
  const float t =
      scene ? QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra), 0.0f) : 0.0f;
  const int *facepa = emd->facepa;

  /* The particle a face's corners follow: none before its birth. */
  auto moving_particle = [&](int face) {
    const int p = facepa[face];
    // Unassigned faces and faces whose particle isn't born yet both give totpart, so they share
    // vertices and stay together as one unbroken surface until birth.
    return p < totpart && psys->particles[p].time < t ? p : totpart;
  };
  std::unordered_map<uint64_t, int> corner_vertex;
  std::vector<std::pair<int, int>> sources; /* (vertex, particle) per output vertex */
  auto key = [totvert](int v, int p) {
    // The pair packed into one number. With 8 vertices and 5 particles, vertex 3 has low half 10
    // for particle 2 and 13 for no particle.
    return (uint64_t(uint32_t(v)) << 32) | uint32_t(totvert + p);
  };
  for (int i = 0; i < totface; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    const int p = moving_particle(i);
    const int count = mf.v4 ? 4 : 3;
    const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
    for (int c = 0; c < count; c++) {
      // A vertex is duplicated once per particle that uses it: two faces following one particle
      // stay joined there, two with different particles come apart.
      if (corner_vertex.emplace(key(corners[c], p), int(sources.size())).second) {
        sources.emplace_back(corners[c], p);
      }
    }
  }
  DerivedMesh *result = mod_result_new(&emd->modifier, dm, int64_t(sources.size()), 0, totface);
  if (!result) {
    return nullptr;
  }

  // Opened only after the result exists, so the early return above leaves nothing to close; the
  // matching end call stands before the final return.
  if (QKE_particle_service_hooks.lattice_deform_begin) {
    QKE_particle_service_hooks.lattice_deform_begin(scene, ob, psys);
  }
  float imat[4][4];
  QVI_m4_invert(imat, ob->obmat);
  const ParticleSettings *part = psys->part;
  for (size_t i = 0; i < sources.size(); i++) {
    const int v = sources[i].first, p = sources[i].second;
    MVert mv;
    dm->copyVert(dm, v, &mv);
    DM_vert_data_copy(dm, result, v, int(i), 1);
    if (p < totpart) {
      const ParticleData *pa = &psys->particles[p];
      float birth[3] = {0.0f, 0.0f, 0.0f};
      if (MOD_particle_hooks.place_on_emitter) {
        MOD_particle_hooks.place_on_emitter(psmd->dm, part->from, pa->num, pa->num_dmcache, pa->fuv,
                                            pa->foffset, birth);
      }
      // Moved to world space, as the corner is below, so that the offset between them is measured
      // in the space the particle state is added in.
      QVI_m4_transform_point_to(birth, ob->obmat, birth);
      ParticleKey state = {};
      state.time = t;
      // Start from no rotation, so that an unset state_at hook doesn't leave a zero quaternion
      // that would collapse the offset.
      state.rot[0] = 1.0f;
      if (MOD_particle_hooks.state_at) {
        MOD_particle_hooks.state_at(scene, ob, psys, p, &state);
      }
      float co[3];
      QVI_m4_transform_point_to(co, ob->obmat, mv.co);
      QVI_v3_sub(co, co, birth);
      // The corner is turned and scaled as an offset from the birth place, then put at the
      // particle's current place. Unrotated, with birth at x = 1, corner at 1.5 and particle now
      // at 3, it lands at 3.5, or at 4 with size 2 in effect.
      QVI_quat_rotate_v3(state.rot, co);
      if (emd->flag & EXPLODE_PA_SIZE) {
        QVI_v3_scale(co, co, pa->size);
      }
      QVI_v3_add(co, co, state.co);
      QVI_m4_transform_point_to(mv.co, imat, co);
    }
    *CDDM_vert_at(result, int(i)) = mv;
  }

  for (int i = 0; i < totface; i++) {
    const int raw = facepa[i];
    // Tests the stored particle, not the moving one: a face waiting for its particle's birth has
    // no moving particle but must still obey the unborn flag.
    if (raw < totpart && !explode_face_shown(emd, &psys->particles[raw])) {
      continue; /* stays a face of four corners on vertex 0 */
    }
    MFace mf;
    dm->copyFace(dm, i, &mf);
    DM_face_data_copy(dm, result, i, i, 1);
    const int p = moving_particle(i);
    // Taken before the corners are renumbered, since a new index may be 0 and would then make a
    // quad look like a triangle.
    const bool quad = mf.v4 != 0;
    // The pair is sure to exist, because the first loop went through the same faces with the same
    // particle choice.
    mf.v1 = corner_vertex[key(mf.v1, p)];
    mf.v2 = corner_vertex[key(mf.v2, p)];
    mf.v3 = corner_vertex[key(mf.v3, p)];
    if (quad) {
      mf.v4 = corner_vertex[key(mf.v4, p)];
    }
    MFace *out = CDDM_face_at(result, i);
    *out = mf;
    QKE_mesh_reorder_face_indices(out, &result->faceData, i, quad ? 4 : 3);
  }
  CDDM_calc_edges(result);
  CDDM_calc_normals(result);
  QKE_particle_lattice_deform_end(psys);
  return result;
}

DerivedMesh *QKE_explode_build(ExplodeModifierData *emd, Object *ob, DerivedMesh *dm)
{
  ParticleSystemModifierData *psmd = explode_particle_modifier(ob, &emd->modifier);
  ParticleSystem *psys = psmd ? psmd->psys : nullptr;
  // Without a usable particle system and its emitter mesh there is nothing to follow, so the mesh
  // passes through as it is.
  if (!psys || psys->totpart == 0 || !psys->part || !psys->particles || !psmd->dm) {
    return dm;
  }
  const int totface = dm->faceCount(dm);
  // A differing length means the mesh has changed since the assignment, and reading it would run
  // past the array or pair faces with wrong particles.
  if (!emd->facepa || (psmd->flag & PSMD_EMITTER_CHANGED) || (emd->flag & EXPLODE_CALC_FACES) ||
      explode_assignment_length(emd) != totface) {
    psmd->flag &= short(~PSMD_EMITTER_CHANGED);
    emd->flag &= short(~EXPLODE_CALC_FACES);
    QKE_explode_assign_faces(dm, emd, psmd);
  }
  if (!emd->facepa) {
    return dm;
  }
  Scene *scene = emd->modifier.scene;
  if (!(emd->flag & EXPLODE_EDGE_SPLIT)) {
    DerivedMesh *result = QKE_explode_mesh(emd, psmd, scene, ob, dm);
    return result ? result : dm;
  }
  // The assignment for the uncut mesh is set aside, because the cut version differs in length and
  // would force a new assignment on the next evaluation.
  int *kept = emd->facepa;
  DerivedMesh *split = QKE_explode_cut_edges(dm, emd);
  DerivedMesh *result = nullptr;
  if (split) {
    result = QKE_explode_mesh(emd, psmd, scene, ob, split);
    // Frees the longer array made by the cut. Without a cut mesh this must not run, as facepa
    // would still be the kept one.
    mod_free(emd->facepa);
    split->release(split);
  }
  emd->facepa = kept;
  return result ? result : dm;
}

static DerivedMesh *explode_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return QKE_explode_build(reinterpret_cast<ExplodeModifierData *>(md), ob, dm);
}

// Evaluated for every frame, since particle places and births depend on the current time.
const ModifierTypeRecord modifierType_Explode = {
    .name = "Explode",
    .structName = "ExplodeModifierData",
    .structSize = int(sizeof(ExplodeModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH,
    .copySettings = explode_copy,
    .apply = explode_apply,
    .initSettings = explode_init,
    .requiredLayers = explode_layers,
    .freeSettings = explode_free,
    .dependsOnTime = QKE_modifier_time_always,
};
