/* "ParticleInstance": one copy of the mesh per particle of a system on another object, turned
 * by the particle's rotation (or bent along its path), optionally scaled by its size and placed
 * at its location. Instances of hidden particles keep their vertices but no faces. */
#include "MOD_particle_hooks.h"
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_dupli.h"
#include "QKE_object_transform.h"
#include "QVI_listbase.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

#include <cstdint>

/* ParticleInstanceModifierData.flag */
enum {
  // Parents and children can be chosen together. Instances then run through the parents first and
  // the children after them.
  PIMD_PARENTS = 0x1,
  PIMD_CHILDREN = 0x2,
  PIMD_PATH = 0x4,
  // This and the next two bits filter faces by the state of the particle, not vertices.
  PIMD_UNBORN = 0x8,
  PIMD_ALIVE = 0x10,
  PIMD_DEAD = 0x20,
  PIMD_KEEP_SHAPE = 0x40,
  PIMD_USE_SIZE = 0x80,
};

// psys counts from 1, so the default picks the first system, and axis 2 is z.
static void particleinstance_init(ModifierData *md)
{
  ParticleInstanceModifierData *pimd = reinterpret_cast<ParticleInstanceModifierData *>(md);
  pimd->flag = PIMD_PARENTS | PIMD_UNBORN | PIMD_ALIVE | PIMD_DEAD;
  pimd->psys = 1;
  pimd->position = 1.0f;
  pimd->axis = 2;
}

static void particleinstance_copy(const ModifierData *md, ModifierData *target)
{
  const ParticleInstanceModifierData *pimd =
      reinterpret_cast<const ParticleInstanceModifierData *>(md);
  ParticleInstanceModifierData *tpimd = reinterpret_cast<ParticleInstanceModifierData *>(target);
  tpimd->ob = pimd->ob;
  tpimd->psys = pimd->psys;
  tpimd->flag = pimd->flag;
  tpimd->axis = pimd->axis;
  tpimd->position = pimd->position;
  tpimd->random_position = pimd->random_position;
}

static void particleinstance_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                                       DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest,
                                    reinterpret_cast<ParticleInstanceModifierData *>(md)->ob,
                                    obNode, "Particle Instance Modifier");
}

static bool particleinstance_shown(const ParticleInstanceModifierData *pimd, const ParticleData *pa)
{
  switch (pa->alive) {
  // Each state has its own bit; a state outside these three counts as shown.
  case PARS_UNBORN:
    return pimd->flag & PIMD_UNBORN;
  case PARS_ALIVE:
    return pimd->flag & PIMD_ALIVE;
  case PARS_DEAD:
    return pimd->flag & PIMD_DEAD;
  }
  return true;
}

/* The rotation turning the unit vector of axis onto the unit direction dir. */
static void particleinstance_path_rotation(int axis, const float dir[3], float r_quat[4])
{
  QVI_quat_identity(r_quat);
  // When the direction lies along the axis, either way, the cross product is almost zero and gives
  // no axis to turn about, so the identity stays.
  if (dir[axis] < -0.9999f || dir[axis] > 0.9999f) {
    return;
  }
  float unit[3] = {0.0f, 0.0f, 0.0f};
  unit[axis] = 1.0f;
  float turn[3];
  // The cross product gives the axis of the turn and the arc cosine its angle. Turning axis 2 onto
  // (1, 0, 0) gives (0, 1, 0) and 90 degrees.
  QVI_v3_cross(turn, unit, dir);
  QVI_axis_angle_to_quat(r_quat, turn, QVI_safe_acos(dir[axis]));
}

// Writes one block of vertices and one of faces per instance, both in the order of the input mesh,
// so vertex v of instance k is at k * n + v. Returns dm when there is nothing to instance or no
// result mesh.
DerivedMesh *QKE_particleinstance_build(ParticleInstanceModifierData *pimd, Object *ob,
                                        DerivedMesh *dm)
{
  if (pimd->ob == ob) {
    // An object cannot instance itself on its own particles, so the reference is dropped from the
    // settings and not merely ignored this once.
    pimd->ob = nullptr;
    return dm;
  }
  if (!pimd->ob || pimd->psys < 1) {
    return dm;
  }
  ParticleSystem *psys =
      static_cast<ParticleSystem *>(QVI_list_link_at(&pimd->ob->particlesystem, pimd->psys - 1));
  if (!psys || !psys->part) {
    return dm;
  }
  // A missing array counts as zero particles, so the code below never indexes it.
  const int totpart = psys->particles ? psys->totpart : 0;
  const int totchild = psys->child ? psys->totchild : 0;
  int64_t instances = 0;
  int first = 0;
  if (pimd->flag & PIMD_PARENTS) {
    instances += totpart;
  }
  if (pimd->flag & PIMD_CHILDREN) {
    instances += totchild;
    if (!(pimd->flag & PIMD_PARENTS)) {
      // Particles are numbered parents first, then children. With 10 parents and 40 children,
      // children alone means first = 10 and 40 instances.
      first = totpart;
    }
  }
  if (instances == 0) {
    return dm;
  }
  const int n = dm->vertCount(dm), e = dm->edgeCount(dm), f = dm->faceCount(dm);
  // The products are formed in 64 bits, so mod_result_new receives the true sizes even beyond the
  // range of an int.
  DerivedMesh *result = mod_result_new(&pimd->modifier, dm, int64_t(n) * instances,
                                       int64_t(e) * instances, int64_t(f) * instances);
  if (!result) {
    return dm;
  }
  const int count = int(instances);
  Scene *scene = pimd->modifier.scene;

  // Stays null when sizes are off or the allocation fails; the instances are then left unscaled.
  float *sizes = nullptr;
  if (pimd->flag & PIMD_USE_SIZE) {
    sizes =
        static_cast<float *>(MEM_alloc_block(sizeof(float) * size_t(count), "particle size array"));
    for (int k = 0; sizes && k < count; k++) {
      // k is the slot in the array and p the particle number; they differ when only children are
      // used.
      const int p = first + k;
      if (p < totpart) {
        sizes[k] = psys->particles[p].size;
      } else if (QKE_particle_service_hooks.child_size) {
        sizes[k] = QKE_particle_service_hooks.child_size(
            psys, p - totpart,
            scene ? QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra), 0.0f) : 0.0f);
      } else {
        sizes[k] = 1.0f;
      }
    }
  }
  if (QKE_particle_service_hooks.lattice_deform_begin) {
    // Set up before any particle state is queried and ended after the mesh is built.
    QKE_particle_service_hooks.lattice_deform_begin(scene, pimd->ob, psys);
  }

  const float now =
      scene ? QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra), 0.0f) : 0.0f;
  // Values 0 to 2 are the positive axes and 3 to 5 the negative ones: 4 gives track 1 with
  // track_negative set.
  const int track = ob->trackflag % 3;
  const bool track_negative = ob->trackflag > 2;
  // Brings any stored value, negative ones included, into 0 to 2; -1 becomes 2.
  const int axis = ((pimd->axis % 3) + 3) % 3;
  const bool path =
      (pimd->flag & PIMD_PATH) && ((psys->flag & (PSYS_HAIR_DONE | PSYS_KEYED)) ||
                                   (psys->pointcache && (psys->pointcache->flag & PTCACHE_BAKED)));
  float lowest = 1e30f, highest = -1e30f;
  // The extent of the mesh along its track axis, used below to spread the mesh over the path.
  if (path) {
    for (int i = 0; i < n; i++) {
      MVert mv;
      dm->copyVert(dm, i, &mv);
      lowest = mv.co[track] < lowest ? mv.co[track] : lowest;
      highest = mv.co[track] > highest ? mv.co[track] : highest;
    }
  }

  for (int i = 0; i < n * count; i++) {
    // With 8 vertices, i = 19 is vertex 3 of instance 2. For an empty mesh the loop does not run,
    // so there is no division by zero.
    const int source = i % n, k = i / n;
    MVert mv;
    dm->copyVert(dm, source, &mv);
    DM_vert_data_copy(dm, result, source, i, 1);
    float co[3];
    for (int j = 0; j < 3; j++) {
      // Shifts the coordinates cyclically so the track axis lands on the instance axis. With track
      // 0 and axis 2, x goes to z, y to x and z to y; a cyclic shift does not mirror the mesh.
      co[(axis + j) % 3] = mv.co[(track + j) % 3];
    }
    ParticleKey state = {};
    QVI_quat_identity(state.rot);
    if (path) {
      float r = 0.0f;
      if (pimd->random_position != 0.0f) {
        // Seeded afresh for every vertex from the instance number, so all vertices of one instance
        // draw the same offset. Without this the instance would be torn apart along the path.
        QVI_rand_global_seed(unsigned(k % count + psys->seed));
        r = pimd->random_position * QVI_rand_global_float();
      }
      // With a position of 1, a random_position of 0.5 and a draw of 0.4, r is 0.2 and along is
      // 0.8.
      float along = pimd->position * (1.0f - r);
      if (!(pimd->flag & PIMD_KEEP_SHAPE)) {
        const float span = highest - lowest;
        // The vertex's height in the mesh becomes its place on the path: in a mesh from -1 to 1,
        // height 0 lies halfway. A flat mesh has no span and sits at 0.
        along *= span > 0.0f ? (co[axis] - lowest) / span : 0.0f;
        if (track_negative) {
          along = 1.0f - along;
        }
        // The height has been used up as a path position, so it is cleared; keeping it would count
        // it twice.
        co[axis] = 0.0f;
      }
      state.time = along;
      if (MOD_particle_hooks.on_path) {
        MOD_particle_hooks.on_path(scene, pimd->ob, psys, first + k, &state, 1);
      }
      if (QVI_v3_dot(state.vel, state.vel) > 1e-35f) {
        QVI_v3_normalize(state.vel);
      } else {
        QVI_v3_zero(state.vel);
      }
      particleinstance_path_rotation(axis, state.vel, state.rot);
    } else {
      state.time = now;
      // Without the hook the state keeps its identity rotation and zero location.
      if (MOD_particle_hooks.state_at) {
        MOD_particle_hooks.state_at(scene, pimd->ob, psys, first + k, &state);
      }
    }
    // Rotation and scale act about the mesh's origin, so both come before the particle's location
    // is added.
    QVI_quat_rotate_v3(state.rot, co);
    if (sizes) {
      QVI_v3_scale(co, co, sizes[k]);
    }
    QVI_v3_add(mv.co, co, state.co);
    *CDDM_vert_at(result, i) = mv;
  }

  const int child_parent = psys->part->childtype == PART_CHILD_PARTICLES;
  for (int i = 0; i < f * count; i++) {
    const int source = i % f, k = i / f;
    const int p = first + k;
    const ParticleData *pa = nullptr;
    // Picks the particle that decides visibility: a parent itself, or for a child its parent when
    // the system makes children from particles. Where none is found, pa stays null and the face is
    // shown.
    if ((pimd->flag & PIMD_PARENTS) && p < totpart) {
      pa = &psys->particles[p];
    } else if (p >= totpart && child_parent && totpart > 0) {
      const int parent = psys->child[p - totpart].parent;
      // A parent index outside the array is treated as no parent.
      pa = parent >= 0 && parent < totpart ? &psys->particles[parent] : nullptr;
    }
    if (pa && !particleinstance_shown(pimd, pa)) {
      continue; /* its corners stay on vertex 0 */
    }
    MFace mf;
    dm->copyFace(dm, source, &mf);
    DM_face_data_copy(dm, result, source, i, 1);
    const int offset = k * n;
    mf.v1 += offset;
    mf.v2 += offset;
    mf.v3 += offset;
    // A triangle's 0 must stay 0, or the offset would make it a quad.
    if (mf.v4) {
      mf.v4 += offset;
    }
    *CDDM_face_at(result, i) = mf;
  }
  // Edges are built afresh once the faces are in place, since no edges are copied from the input
  // above.
  CDDM_calc_edges(result);
  CDDM_calc_normals(result);
  QKE_particle_lattice_deform_end(psys);
  mod_free(sizes);
  return result;
}

static DerivedMesh *particleinstance_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return QKE_particleinstance_build(reinterpret_cast<ParticleInstanceModifierData *>(md), ob, dm);
}

static DerivedMesh *particleinstance_apply_edit(ModifierData *md, Object *ob, EditMesh *,
                                                DerivedMesh *dm)
{
  return particleinstance_apply(md, ob, dm, 0, 1);
}

const ModifierTypeRecord modifierType_ParticleInstance = {
    .name = "ParticleInstance",
    .structName = "ParticleInstanceModifierData",
    .structSize = int(sizeof(ParticleInstanceModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_MAPPING | MOD_TYPE_SUPPORTS_EDITMODE |
             MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = particleinstance_copy,
    .apply = particleinstance_apply,
    .applyEdit = particleinstance_apply_edit,
    .initSettings = particleinstance_init,
    .addDependencies = particleinstance_relations,
    .dependsOnTime = QKE_modifier_time_never,
    .forEachObject = QKE_modifier_walk_first_object,
};
