/* The simulation-host types: "ParticleSystem" hands its emitter mesh to the particle driver,
 * "Collision" and "Surface" keep the world-space state colliders and surface fields read, and
 * "Softbody" hands its coordinates to the soft-body step. */
#include "MOD_simulation_hooks.h"
#include "mod_intern.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "HOOK_registry.h"
#include "MEM_guardedalloc.h"
#include "MOD_util.h"
#include "QKE_DerivedMesh.h"
#include "QKE_bvhutils.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_material.h"
#include "QKE_object_transform.h"
#include "QVI_kdopbvh.h"
#include "QVI_math_matrix.h"

#include "material_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"
#include "texture_types.h"

// Connects the modifier stack to simulation code that is reached only through this table of
// function pointers. A slot may be empty, so each call below tests its slot first and the host
// does without that step if it is null. The particle, collision and surface hosts keep meshes or
// vertex arrays in their modifier data from one evaluation to the next and compare counts, time or
// frame to decide whether that state can be continued or must start again. Their init functions
// therefore have to run before the first deform or free. The soft-body host keeps nothing here and
// passes the coordinates straight on.
MOD_SimulationHooks MOD_simulation_hooks = {};
HOOK_TABLE_BEGIN(MOD_SimulationHooks, MOD_simulation_hooks)
  HOOK_SLOT(particlesystem_enabled)
  HOOK_SLOT(particlesystem_update)
  HOOK_SLOT(collision_bvh_build)
  HOOK_SLOT(collision_bvh_update)
  HOOK_SLOT(ptcache_continue_physics)
  HOOK_SLOT(softbody_object_step)
  HOOK_SLOT(ptcache_duplicate_list)
  HOOK_SLOT(cloth_settings_defaults)
  HOOK_SLOT(cloth_modifier_step)
  HOOK_SLOT(cloth_free)
  HOOK_SLOT(smoke_copy_settings)
  HOOK_SLOT(smoke_release)
  HOOK_SLOT(smoke_step_frame)
HOOK_TABLE_END(MOD_simulation_hooks)

/* ParticleSystemModifierData.flag */
static constexpr short PSMD_COUNTS_CHANGED = 0x8;
static constexpr short PSMD_UPDATED = 0x20;

// Stands for "no state yet" in the collision time. It must lie below any scene time in use, so
// that the first evaluation counts as a step forward.
static constexpr float COLLISION_UNSET = -1000.0f;

// For meshes kept in modifier data. The flag has to be set before the release; meshes built for a
// single call are released without it.
static void dm_free_owned(DerivedMesh *dm)
{
  if (dm) {
    dm->freeOnRelease = 1;
    dm->release(dm);
  }
}

/* Runtime arrays exist only once the modifier has evaluated; the guarded allocator reports a
 * null free as a fault. */
static void block_free_if_set(void *block)
{
  if (block) {
    MEM_free_block(block);
  }
}

static float scene_time(Scene *scene, Object *ob)
{
  // With no scene the time is 0, which is still above COLLISION_UNSET, so a collider gets its
  // first state even then.
  return scene ? QKE_scene_frame_to_time(scene, ob, float(scene->r.cfra), 0.0f) : 0.0f;
}

/* ------------------------------------------------------------------ */
/* "ParticleSystem" */

void mod_particle_host_init(ModifierData *md)
{
  ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
  psmd->psys = nullptr;
  psmd->dm = nullptr;
  psmd->totdmvert = psmd->totdmedge = psmd->totdmface = 0;
}

void mod_particle_host_copy(const ModifierData *source, ModifierData *target)
{
  const auto *from = reinterpret_cast<const ParticleSystemModifierData *>(source);
  auto *to = reinterpret_cast<ParticleSystemModifierData *>(target);
  to->psys = from->psys;
  to->flag = from->flag;
  // The mesh stays with the source, since two owners would both free it. With the counts at zero,
  // the first non-empty mesh the copy sees differs from them and asks for a particle reset.
  to->dm = nullptr;
  to->totdmvert = to->totdmedge = to->totdmface = 0;
}

void mod_particle_host_free(ModifierData *md)
{
  ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
  dm_free_owned(psmd->dm);
  psmd->dm = nullptr;
  /* A system whose modifier is gone is not evaluated any more and goes at the next object
   * update. */
  if (psmd->psys) {
    psmd->psys->flag |= PSYS_DELETE;
  }
}

// Builds the set of mesh layers the particles need. Without a system or its settings, only the two
// base layers are requested.
CustomDataMask mod_particle_host_layers(Object *ob, ModifierData *md)
{
  ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
  CustomDataMask mask = CD_MASK_OF(CDOrigSpace) | CD_MASK_OF(CDOrco);
  ParticleSystem *psys = psmd->psys;
  if (!psys || !psys->part) {
    return mask;
  }
  for (short vgroup : psys->vgroup) {
    // Zero means no group is assigned to that slot; a single assigned one is enough to need the
    // weights.
    if (vgroup) {
      mask |= CD_MASK_OF(CDMDeformVert);
      break;
    }
  }
  // A nonzero tangent factor asks for UVs by itself, and the texture loop is then skipped.
  bool uv = psys->part->tanfac != 0.0f;
  if (Material *ma = QKE_object_material_get(ob, psys->part->omat)) {
    for (int a = 0; a < MAX_MTEX && !uv; a++) {
      const MTex *mtex = ma->mtex[a];
      // A texture slot counts if it is present, not switched off in septex, affects particles and
      // uses UV coordinates. A septex of 5 has bits 0 and 2 set, so slots 0 and 2 are passed over.
      uv = mtex && !(ma->septex & (1 << a)) && mtex->pmapto && (mtex->texco & TEXCO_UV);
    }
  }
  if (uv) {
    mask |= CD_MASK_OF(CDMTFace);
  }
  return mask;
}

void mod_particle_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                                 float (*positions)[3], int /*count*/, int /*render*/,
                                 int /*final*/)
{
  ParticleSystemModifierData *psmd = reinterpret_cast<ParticleSystemModifierData *>(md);
  const MOD_SimulationHooks &h = MOD_simulation_hooks;
  ParticleSystem *psys = psmd->psys;
  // Leaves before any mesh is built or copied if there is no system to run or the hook says it is
  // off. The mesh from the last run is then kept.
  if (!ob->particlesystem.first || !psys || !h.particlesystem_enabled ||
      !h.particlesystem_enabled(ob, psys)) {
    return;
  }
  DerivedMesh *built = nullptr;
  if (!dm) {
    built = QKE_modifier_derived_for(md->scene, ob, nullptr, nullptr, positions, 0);
    if (!built) {
      return;
    }
  }
  DerivedMesh *source = dm ? dm : built;
  // The mesh outlives this call in psmd->dm, so it has to be a copy: dm belongs to the caller and
  // a built one is released just below.
  DerivedMesh *copy = CDDM_copy(source);
  if (built) {
    built->release(built);
  }
  if (!copy) {
    return;
  }
  CDDM_apply_vert_coords(copy, positions);
  CDDM_calc_normals(copy);
  // The old mesh is freed only now that a new one exists, so a failed copy leaves the last good
  // mesh in place.
  dm_free_owned(psmd->dm);
  psmd->dm = copy;

  // Any change in the three counts, say from 8 to 9 vertices, requests a reset. The new counts are
  // stored at once, so the same change is not reported again next time.
  if (copy->numVerts != psmd->totdmvert || copy->numEdges != psmd->totdmedge ||
      copy->numFaces != psmd->totdmface) {
    psys->recalc |= PSYS_RECALC_RESET;
    psmd->flag |= PSMD_COUNTS_CHANGED;
    psmd->totdmvert = copy->numVerts;
    psmd->totdmedge = copy->numEdges;
    psmd->totdmface = copy->numFaces;
  }
  // While the driver runs, the updated flag is off and the counts flag tells it whether the mesh
  // changed size. Afterwards both are turned round, so the order around the call matters.
  psmd->flag &= ~PSMD_UPDATED;
  if (h.particlesystem_update && md->scene) {
    h.particlesystem_update(md->scene, ob, psys);
  }
  psmd->flag &= ~PSMD_COUNTS_CHANGED;
  psmd->flag |= PSMD_UPDATED;
}

/* ------------------------------------------------------------------ */
/* "Collision" */

void mod_collision_host_init(ModifierData *md)
{
  CollisionModifierData *collmd = reinterpret_cast<CollisionModifierData *>(md);
  collmd->x = collmd->xnew = collmd->xold = nullptr;
  collmd->current_x = collmd->current_xnew = collmd->current_v = nullptr;
  collmd->mfaces = nullptr;
  collmd->numverts = collmd->numfaces = 0;
  collmd->bvhtree = nullptr;
  collmd->time = COLLISION_UNSET;
}

// Serves as a reset as well as the final free: deform and first use call it when their state no
// longer fits. Every pointer is cleared and the time goes back to unset, so the next evaluation
// can start from nothing.
void mod_collision_host_free(ModifierData *md)
{
  CollisionModifierData *collmd = reinterpret_cast<CollisionModifierData *>(md);
  QVI_bvhtree_delete(collmd->bvhtree);
  for (MVert **array : {&collmd->x, &collmd->xnew, &collmd->xold, &collmd->current_x,
                        &collmd->current_xnew, &collmd->current_v}) {
    block_free_if_set(*array);
    *array = nullptr;
  }
  block_free_if_set(collmd->mfaces);
  collmd->mfaces = nullptr;
  collmd->bvhtree = nullptr;
  collmd->time = COLLISION_UNSET;
  collmd->numverts = 0;
  collmd->numfaces = 0;
}

// Copies whole vertices, then moves only their coordinates to world space. The output needs room
// for dm->numVerts elements.
static void world_positions(const Object *ob, DerivedMesh *dm, MVert *out)
{
  const MVert *verts = dm->vertArray(dm);
  for (int i = 0; i < dm->numVerts; i++) {
    out[i] = verts[i];
    QVI_m4_transform_point(ob->obmat, out[i].co);
  }
}

// Sets up the state for a collider seen for the first time. All position arrays start out equal,
// so there is no movement between start and end on this frame.
static void collision_first_use(CollisionModifierData *collmd, Object *ob, DerivedMesh *dm,
                                float time)
{
  const MOD_SimulationHooks &h = MOD_simulation_hooks;
  const int n = dm->numVerts;
  collmd->x = MEM_calloc_array<MVert>(size_t(n), "collision x");
  collmd->mfaces = dm->dupFaceArray(dm);
  // A mesh without faces may have no face array, so a null one is an error only if faces were
  // expected. On failure the partial state is freed and the time stays unset, so a later
  // evaluation tries again.
  if (!collmd->x || (dm->numFaces && !collmd->mfaces)) {
    mod_collision_host_free(&collmd->modifier);
    return;
  }
  world_positions(ob, dm, collmd->x);
  collmd->xnew = static_cast<MVert *>(MEM_duplicate_block(collmd->x));
  collmd->current_x = static_cast<MVert *>(MEM_duplicate_block(collmd->x));
  collmd->current_xnew = static_cast<MVert *>(MEM_duplicate_block(collmd->x));
  collmd->current_v = static_cast<MVert *>(MEM_duplicate_block(collmd->x));
  if (!collmd->xnew || !collmd->current_x || !collmd->current_xnew || !collmd->current_v) {
    mod_collision_host_free(&collmd->modifier);
    return;
  }
  collmd->numverts = n;
  collmd->numfaces = dm->numFaces;
  if (h.collision_bvh_build) {
    collmd->bvhtree = h.collision_bvh_build(collmd->mfaces, collmd->numfaces, collmd->x, n,
                                            ob->pd->pdef_sboft);
  }
  // Set last, because a time other than unset tells deform that the arrays are ready.
  collmd->time = time;
}

void mod_collision_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                                  float (*positions)[3], int /*count*/, int /*render*/,
                                  int /*final*/)
{
  CollisionModifierData *collmd = reinterpret_cast<CollisionModifierData *>(md);
  const MOD_SimulationHooks &h = MOD_simulation_hooks;
  DerivedMesh *mesh = nullptr;
  // Either way the result is held by this call and released on the way out. Objects other than
  // meshes take part only if a mesh is passed in.
  if (dm) {
    mesh = CDDM_copy(dm);
  } else if (ob->type == OB_MESH) {
    mesh = QKE_modifier_derived_for(md->scene, ob, nullptr, nullptr, nullptr, 0);
  }
  if (!ob->pd) {
    printf("CollisionModifier deformVerts: Should not happen!\n");
    if (mesh) {
      mesh->release(mesh);
    }
    return;
  }
  if (!mesh) {
    return;
  }
  CDDM_apply_vert_coords(mesh, positions);
  CDDM_calc_normals(mesh);
  const float time = scene_time(md->scene, ob);
  if (QKE_globals.debug_value > 0) {
    printf("current_time %f, collmd->time %f\n", time, collmd->time);
  }
  const int n = mesh->numVerts;
  const bool continuous = h.ptcache_continue_physics && h.ptcache_continue_physics();
  // Going from time 5 to 6 takes a step, and staying at 6 with the same vertex count changes
  // nothing. Going back to 3 drops the state, and the next evaluation starts afresh there. The
  // continuous mode steps whatever the time.
  if (time > collmd->time || continuous) {
    // Freeing resets the time to unset, so the test below goes on to rebuild the state for the new
    // vertex count in this same call.
    if (collmd->x && n != collmd->numverts) {
      mod_collision_host_free(md);
    }
    if (collmd->time == COLLISION_UNSET) {
      collision_first_use(collmd, ob, mesh, time);
    } else if (n == collmd->numverts) {
      // The end of the last step becomes the start of this one. Swapping the buffers saves a copy,
      // as the old start positions are overwritten next.
      MVert *swap = collmd->x;
      collmd->x = collmd->xnew;
      collmd->xnew = swap;
      world_positions(ob, mesh, collmd->xnew);
      // Both working arrays begin at the start of the step, not at its end in xnew.
      memcpy(collmd->current_xnew, collmd->x, sizeof(MVert) * size_t(n));
      memcpy(collmd->current_x, collmd->x, sizeof(MVert) * size_t(n));
      // The tree keeps the epsilon it was built with, so a changed softness setting needs a new
      // tree.
      if (collmd->bvhtree && QVI_bvhtree_get_epsilon(collmd->bvhtree) != ob->pd->pdef_sboft &&
          h.collision_bvh_build) {
        QVI_bvhtree_delete(collmd->bvhtree);
        collmd->bvhtree = h.collision_bvh_build(collmd->mfaces, collmd->numfaces,
                                                collmd->current_x, n, ob->pd->pdef_sboft);
      }
      // Covers a tree that was not built earlier, for instance because the hook was still empty at
      // first use.
      if (!collmd->bvhtree && h.collision_bvh_build) {
        collmd->bvhtree = h.collision_bvh_build(collmd->mfaces, collmd->numfaces,
                                                collmd->current_x, n, ob->pd->pdef_sboft);
      } else if (h.collision_bvh_update) {
        h.collision_bvh_update(collmd->bvhtree, collmd->mfaces, collmd->numfaces,
                               collmd->current_x, collmd->current_xnew, n, 1);
      }
      collmd->time = time;
    } else {
      mod_collision_host_free(md);
    }
  } else if (time < collmd->time || n != collmd->numverts) {
    mod_collision_host_free(md);
  }
  mesh->release(mesh);
}

/* ------------------------------------------------------------------ */
/* "Surface" */

void mod_surface_host_init(ModifierData *md)
{
  reinterpret_cast<SurfaceModifierData *>(md)->bvhtree = nullptr;
}

// The tree's contents go first, then the struct that holds them.
static void surface_tree_free(SurfaceModifierData *surmd)
{
  if (surmd->bvhtree) {
    QKE_bvh_mesh_data_free(surmd->bvhtree);
    MEM_free_block(surmd->bvhtree);
    surmd->bvhtree = nullptr;
  }
}

void mod_surface_host_free(ModifierData *md)
{
  SurfaceModifierData *surmd = reinterpret_cast<SurfaceModifierData *>(md);
  surface_tree_free(surmd);
  dm_free_owned(surmd->dm);
  surmd->dm = nullptr;
  block_free_if_set(surmd->x);
  block_free_if_set(surmd->v);
  // The null arrays make the next deform start over with zero velocities, even though the stored
  // vertex count and frame are left alone.
  surmd->x = surmd->v = nullptr;
}

void mod_surface_host_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                                float (*positions)[3], int /*count*/, int /*render*/,
                                int /*final*/)
{
  SurfaceModifierData *surmd = reinterpret_cast<SurfaceModifierData *>(md);
  Scene *scene = md->scene;
  dm_free_owned(surmd->dm);
  surmd->dm = nullptr;
  if (dm) {
    // Both branches end in a copy, since the mesh stays in the modifier data after the call.
    surmd->dm = CDDM_copy(dm);
  } else if (DerivedMesh *built = QKE_modifier_derived_for(scene, ob, nullptr, nullptr,
                                                           nullptr, 0)) {
    surmd->dm = CDDM_copy(built);
    built->release(built);
  }
  if (!ob->pd) {
    printf("SurfaceModifier deformVerts: Should not happen!\n");
    return;
  }
  DerivedMesh *mesh = surmd->dm;
  if (!mesh) {
    return;
  }
  CDDM_apply_vert_coords(mesh, positions);
  CDDM_calc_normals(mesh);
  const int n = mesh->numVerts;
  const int frame = scene ? scene->r.cfra : 0;
  bool fresh = false;
  // A velocity is the difference between two successive frames, so it needs the same vertex count
  // and a frame exactly one later. After frame 10, frame 11 continues, while 10 again or 13 starts
  // over.
  if (n != surmd->numverts || !surmd->x || !surmd->v || frame != surmd->cfra + 1) {
    MEM_free_block(surmd->x);
    MEM_free_block(surmd->v);
    surmd->x = MEM_calloc_array<MVert>(size_t(n), "MVert");
    surmd->v = MEM_calloc_array<MVert>(size_t(n), "MVert");
    surmd->numverts = (surmd->x && surmd->v) ? n : 0;
    fresh = true;
  }
  if (!surmd->x || !surmd->v) {
    return;
  }
  MVert *verts = mesh->vertArray(mesh);
  for (int i = 0; i < n; i++) {
    float *co = verts[i].co;
    // The vertices of the kept mesh are themselves moved to world space, so the tree built from it
    // below is in world space too.
    QVI_m4_transform_point(ob->obmat, co);
    for (int k = 0; k < 3; k++) {
      // Has to come before x is overwritten: a coordinate going from 2.0 to 2.5 gives a velocity
      // of 0.5 per frame. A fresh start has no earlier position and gets 0.
      surmd->v[i].co[k] = fresh ? 0.0f : co[k] - surmd->x[i].co[k];
      surmd->x[i].co[k] = co[k];
    }
  }
  surmd->cfra = frame;

  surface_tree_free(surmd);
  surmd->bvhtree = MEM_calloc_struct<BVHTreeFromMesh>("BVHTreeFromMesh");
  if (!surmd->bvhtree) {
    return;
  }
  // A mesh made only of edges still gets a tree, built over the edges instead.
  if (mesh->numFaces) {
    QKE_bvh_build_from_dm_faces(surmd->bvhtree, mesh, 0.0f, 2, 6);
  } else {
    QKE_bvh_build_from_dm_edges(surmd->bvhtree, mesh, 0.0f, 2, 6);
  }
}

/* ------------------------------------------------------------------ */
/* "Softbody" */

void mod_softbody_host_deform(ModifierData *md, Object *ob, DerivedMesh * /*dm*/,
                                 float (*positions)[3], int count, int /*render*/,
                                 int /*final*/)
{
  // Without a scene or a filled slot the coordinates stay as they are. The step gets the plain
  // frame number, not the converted time used for collisions.
  if (MOD_simulation_hooks.softbody_object_step && md->scene) {
    MOD_simulation_hooks.softbody_object_step(md->scene, ob, float(md->scene->r.cfra), positions,
                                              count);
  }
}

