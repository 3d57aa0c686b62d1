/* The physics kernel's fills of the slots that the renderer and the editors keep for it: those
 * tables sit in modules above the physics kernel, so the program that links both fills them. */
#include "creator_intern.h"

#include <cstring>

#include "HOOK_registry.h"
#include "QKE_DerivedMesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object_transform.h"
#include "QKE_lattice.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle.h"
#include "QKE_particle_billboard.h"
#include "QKE_particle_child.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_keyed.h"
#include "QKE_particle_path.h"
#include "QKE_particle_render.h"
#include "QKE_particle_state.h"
#include "QKE_particle_system.h"
#include "QKE_ptcache.h"
#include "QKE_softbody.h"
#include "QVI_listbase.h"
#include "RE_particles.h"
#include "RE_render_types.h"
#include "RE_texture_caches.h"
#include "ED_object.h"
#include "ED_particle.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"
#include "transform_services.h"

/* The particles of ob's system number psys (1-based) as points of a point-density texture, with
 * the system in its render state for the session. */
static int physics_particle_points(RenderSession *re, Object *ob, int psys_number,
                                   void (*add)(void *user, int index,
                                               const RE_ParticlePoint *point),
                                   void *user)
{
  // Number 1 becomes link index 0, number 3 becomes index 2; 0 or a negative number gives null,
  // which ends in the early return below.
  ParticleSystem *psys =
      psys_number > 0 ? static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem,
                                                                  psys_number - 1)) :
                        nullptr;
  // Leaves before the system enters its render state, so this path has nothing to restore; re is
  // read only after this check.
  if (!psys || !psys->part || !re) {
    return 0;
  }
  Scene *scene = re->scene;
  // Paired with QKE_particle_render_restore at the end. Every path from here on must reach that
  // call, which is why a disabled system skips a block instead of returning.
  QKE_particle_render_set(ob, psys, re->view_mat, re->win_mat, re->win_width, re->win_height,
                          0);
  // Nothing here reads the mesh: it is only held while the particles are evaluated and released
  // after the loop. It stays null without a scene or for an object that is not a mesh, hence the
  // check before the release.
  DerivedMesh *dm =
      scene && ob->type == OB_MESH ? QKE_mesh_render_derived(scene, ob, 0) : nullptr;
  int total = 0;
  // A disabled system leaves total at 0 but still passes through the release and the restore.
  if (QKE_particlesystem_enabled_check(ob, psys)) {
    total = psys->totpart + psys->totchild;
    ParticleSimContext sim = {scene, ob, psys, QKE_particlesystem_modifier(ob, psys), nullptr};
    // Kept in the system for the length of the loop, then finished and set to null below, so that
    // no pointer to a finished lattice stays behind.
    psys->lattice = QKE_particle_lattice_object(scene, ob, psys);
    const float time =
        scene ? QKE_scene_frame_to_time(scene, nullptr, float(scene->r.cfra), 0.0f) : 0.0f;
    // Parents come first, then children: with 100 parents and 300 children, total is 400 and index
    // 100 is child 0. A null add skips the loop but still returns the count.
    for (int i = 0; add && i < total; i++) {
      ParticleKey state = {};
      // The key carries the time in and brings position and velocity out, so the time must be set
      // before the call.
      state.time = time;
      if (!QKE_particle_state_at(&sim, i, &state, 0)) {
        // A skipped particle keeps its number and still counts in total, so add may see gaps in
        // the indices and run fewer times than the returned count.
        continue;
      }
      RE_ParticlePoint point = {};
      memcpy(point.co, state.co, sizeof(point.co));
      memcpy(point.velocity, state.vel, sizeof(point.velocity));
      if (i < psys->totpart) {
        const ParticleData &pa = psys->particles[i];
        // Age is a fraction of the lifetime: born at 10 with a lifetime of 50, a particle at time
        // 35 has age 0.5. The value is not clamped, and a zero lifetime gives 0 instead of a
        // division by zero.
        point.age = pa.lifetime != 0.0f ? (time - pa.time) / pa.lifetime : 0.0f;
      }
      else {
        point.age = QKE_particle_child_lifetime(psys, &psys->child[i - psys->totpart], time,
                                                nullptr, nullptr);
      }
      add(user, i, &point);
    }
    if (psys->lattice) {
      QKE_lattice_deform_finish(psys->lattice);
      psys->lattice = nullptr;
    }
  }
  if (dm) {
    dm->release(dm);
  }
  QKE_particle_render_restore(ob, psys);
  return total;
}

void creator_physics_install(void)
{
  // The lambdas below adapt signatures. Where the kernel wants a ParticleSimContext, one is built
  // on the stack from the renderer's ParticleSimulationData with its last member null, and it
  // lives only for that call.
  HOOK_SET(RE_physics_texture_hooks, particle_points, physics_particle_points);
  HOOK_SET(RE_particle_hooks, lattice_object, [](ParticleSimulationData *sim) {
    return QKE_particle_lattice_object(sim->scene, sim->ob, sim->psys);
  });
  HOOK_SET(RE_particle_hooks, billboard_make,
           [](const ParticleBillboardInput *in, float centre[3], float xvec[3], float yvec[3],
              float zvec[3]) {
             // Zeroed first, so members not copied from the input reach the kernel as 0. The slot
             // takes centre as its first output, the kernel function as its last.
             ParticleBillboard bb = {};
             bb.ob = in->facing_object;
             memcpy(bb.vec, in->position, sizeof(bb.vec));
             memcpy(bb.vel, in->velocity, sizeof(bb.vel));
             memcpy(bb.offset, in->offset, sizeof(bb.offset));
             bb.size = in->size;
             bb.tilt = in->tilt;
             bb.lock = in->lock;
             bb.align = in->align;
             QKE_particle_billboard_make(&bb, xvec, yvec, zvec, centre);
           });
  HOOK_SET(RE_particle_hooks, render_simplify,
           [](ParticleSystem *psys, ChildParticle *cpa, float factors[2]) {
             return QKE_particle_render_simplify_params(psys, cpa, factors);
           });
  HOOK_SET(RE_particle_hooks, particlesystem_render_begin,
           [](Object *ob, ParticleSystem *psys, float viewmat[4][4], float winmat[4][4], int winx,
              int winy, int timeoffset) {
             QKE_particle_render_set(ob, psys, viewmat, winmat, winx, winy, timeoffset);
           });
  HOOK_SET(RE_particle_hooks, keyed_targets_count, [](ParticleSimulationData *rsim) {
    ParticleSimContext sim = {rsim->scene, rsim->ob, rsim->psys, rsim->psmd, nullptr};
    QKE_particle_keyed_targets_count(&sim);
  });
  HOOK_SET(RE_particle_hooks, state_at,
           [](ParticleSimulationData *rsim, int index, ParticleKey *state, int always) {
             ParticleSimContext sim = {rsim->scene, rsim->ob, rsim->psys, rsim->psmd, nullptr};
             // A caller may leave the modifier null; it is then looked up from the object and the
             // system, into the local context only, so rsim is not changed.
             if (!sim.psmd && sim.ob) {
               sim.psmd = QKE_particlesystem_modifier(sim.ob, sim.psys);
             }
             return QKE_particle_state_at(&sim, index, state, always);
           });
  HOOK_SET(RE_particle_hooks, path_state_at,
           [](ParticleSimulationData *rsim, int index, ParticleKey *state, int vel) {
             ParticleSimContext sim = {rsim->scene, rsim->ob, rsim->psys, rsim->psmd, nullptr};
             QKE_particle_on_path(&sim, index, state, vel);
           });
  HOOK_SET(RE_particle_hooks, child_lifetime,
           [](ParticleSimulationData *rsim, ChildParticle *cpa, float time, float *birth,
              float *death) {
             return QKE_particle_child_lifetime(rsim->psys, cpa, time, birth, death);
           });
  HOOK_SET(RE_particle_hooks, child_size_of,
           [](ParticleSystem *psys, ChildParticle *cpa, float, float *random_size) {
             // The index comes from pointer subtraction, so cpa must point into the psys->child
             // array: &psys->child[5] gives 5. The slot's unnamed float is ignored, and
             // random_size may be null.
             if (random_size) {
               *random_size = QKE_particle_child_random(psys, int(cpa - psys->child), 26);
             }
             return QKE_particle_child_size_of(psys, cpa);
           });
  HOOK_SET(TRANS_service_hooks, particle_hair_to_global_matrix,
           [](Scene *, Object *ob, ParticleSystem *psys, int point, float r_mat[4][4]) {
             QKE_particle_hair_to_global_matrix(ob, psys, point, r_mat);
           });
}
