/* The smoke modifier kernel. A domain is idle until the first evaluation at its cache's start
 * frame creates the solver; each later frame not found in the caches fills the sources,
 * advances the solver and the turbulence one step, recomputes the shadow and writes both
 * caches. Flows and colliders only keep the frame (and a collider its surface samples). */
#include "QKE_smoke.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_ptcache.h"
#include "QKE_smoke_shadow.h"
#include "QKE_smoke_sources.h"
#include "QVI_math_matrix.h"
#include "smoke_API.h"

#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Frees what a running simulation owns but leaves the settings and the point caches alone. Nulling
// the pointers matters: a null fluid is how smokeModifier_init and domain_step tell that the
// domain has no solver yet, and a null shadow makes domain_init allocate a new one.
void smokeModifier_domain_release(SmokeDomainSettings *sds)
{
  smoke_upres_delete(sds->wt);
  sds->wt = nullptr;
  smoke_solver_delete(sds->fluid);
  sds->fluid = nullptr;
  if (sds->shadow) {
    MEM_free_block(sds->shadow);
    sds->shadow = nullptr;
  }
}

void smokeModifier_make_settings(SmokeModifierData *smd)
{
  QKE_smoke_modifier_create_settings(smd);
}

// Gives the target fresh settings of the source's type, then copies the user-set values. Solver,
// turbulence, shadow, grid size and collider samples are not copied, so a copied domain has to
// build its own simulation. The groups and the particle system are copied as plain pointers and
// stay shared with the source.
void smokeModifier_copy_settings(SmokeModifierData *source, SmokeModifierData *target)
{
  target->type = source->type;
  target->time = source->time;
  smokeModifier_make_settings(target);
  if (target->domain && source->domain) {
    SmokeDomainSettings *s = source->domain, *t = target->domain;
    t->maxres = s->maxres;
    t->amplify = s->amplify;
    t->omega = s->omega;
    t->alpha = s->alpha;
    t->beta = s->beta;
    t->flags = s->flags;
    t->strength = s->strength;
    t->noise = s->noise;
    t->diss_speed = s->diss_speed;
    t->viewsettings = s->viewsettings;
    t->fluid_group = s->fluid_group;
    t->coll_group = s->coll_group;
    // The target's own weights must go before the pointer is overwritten, or the block would leak.
    // Duplicating keeps the two modifiers from sharing one block.
    if (t->effector_weights) {
      MEM_free_block(t->effector_weights);
    }
    t->effector_weights = static_cast<EffectorWeights *>(MEM_duplicate_block(s->effector_weights));
  }
  else if (target->flow && source->flow) {
    target->flow->density = source->flow->density;
    target->flow->temp = source->flow->temp;
    target->flow->psys = source->flow->psys;
    target->flow->type = source->flow->type;
  }
}

void smokeModifier_release(SmokeModifierData *smd)
{
  QKE_smoke_modifier_free_settings(smd);
}

// Returns a modifier to its state before simulation. A domain loses its solver and has its caches
// flagged outdated; a collider loses its samples and mesh, so the next smokeModifier_init samples
// it again. A flow has nothing to drop.
void smokeModifier_clear_simulation(SmokeModifierData *smd)
{
  if (!smd) {
    return;
  }
  if (SmokeDomainSettings *sds = smd->domain) {
    smokeModifier_domain_release(sds);
    for (PointCache *cache : sds->point_cache) {
      if (cache) {
        cache->flag |= PTCACHE_OUTDATED;
      }
    }
    smd->time = -1.0f;
  }
  else if (!smd->flow && smd->coll) {
    SmokeCollSettings *coll = smd->coll;
    if (coll->points) {
      MEM_free_block(coll->points);
      coll->points = nullptr;
    }
    coll->numpoints = 0;
    if (coll->dm) {
      coll->dm->release(coll->dm);
      coll->dm = nullptr;
    }
  }
}

// The base solver keeps running without turbulence, because domain_step tests wt. In this file
// only domain_init creates wt again, and it runs only when the domain has no solver.
void smokeModifier_drop_turbulence(SmokeModifierData *smd)
{
  if (smd && smd->domain) {
    smoke_upres_delete(smd->domain->wt);
    smd->domain->wt = nullptr;
  }
}

/* The grid of a new domain: the longest side (ties to the later axis) gets maxres cells. */
static int domain_init(SmokeModifierData *smd, Object *ob, Scene *scene, DerivedMesh *dm)
{
  SmokeDomainSettings *sds = smd->domain;
  // The bounds start inverted so that the first vertex sets both corners. With no mesh or no
  // vertices they stay inverted, the sizes come out negative and the check below refuses the
  // domain.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  const MVert *verts = dm ? dm->vertArray(dm) : nullptr;
  const int numverts = dm ? dm->vertCount(dm) : 0;
  for (int v = 0; v < numverts; v++) {
    float co[3];
    // The bounds are taken in world space, so the grid is aligned to the world axes even for a
    // rotated object.
    QVI_m4_transform_point_to(co, ob->obmat, verts[v].co);
    for (int a = 0; a < 3; a++) {
      lo[a] = co[a] < lo[a] ? co[a] : lo[a];
      hi[a] = co[a] > hi[a] ? co[a] : hi[a];
    }
  }
  std::memcpy(sds->p0, lo, sizeof(lo));
  std::memcpy(sds->p1, hi, sizeof(hi));
  float size[3];
  for (int a = 0; a < 3; a++) {
    size[a] = hi[a] - lo[a];
    // Written as a negated comparison so that a NaN size is refused too, along with flat and empty
    // boxes.
    if (!(size[a] >= FLT_EPSILON)) {
      return 0;
    }
  }
  int ref;
  if (size[0] > size[1]) {
    ref = size[0] > size[2] ? 0 : 2;
  }
  else {
    ref = size[1] > size[2] ? 1 : 2;
  }
  const float r = float(sds->maxres);
  // For sides 4, 2 and 1 with maxres 32, the first axis is the reference: dx is 0.125, scale is 8
  // and the grid becomes 32 x 16 x 8. Other sides round to the nearest whole cell.
  sds->dx = size[ref] / r;
  const float scale = r / size[ref];
  for (int a = 0; a < 3; a++) {
    sds->res[a] = a == ref ? sds->maxres : int(size[a] * scale + 0.5f);
  }
  sds->fluid = smoke_solver_new(sds->res, sds->p0, 0.1f);
  if (!sds->fluid) {
    return 0; /* the solver said why */
  }
  smd->time = float(scene->r.cfra);
  if (sds->flags & MOD_SMOKE_HIGHRES) {
    // An amplify of 0 still gives a factor of 1. With amplify 1, a 32 x 16 x 8 grid gets a 64 x 32
    // x 16 turbulence grid with cells half as wide.
    const int amp = sds->amplify + 1;
    sds->wt = smoke_upres_new(sds->res, amp, sds->noise);
    // Failing to create the turbulence does not fail the domain; it runs on with the base solver
    // alone.
    if (sds->wt) {
      for (int a = 0; a < 3; a++) {
        sds->res_wt[a] = amp * sds->res[a];
      }
      sds->dx_wt = sds->dx / float(amp);
    }
  }
  if (!sds->shadow) {
    // Each factor is widened first so that the product is not computed in int, where a large grid
    // could overflow.
    const size_t cells = size_t(sds->res[0]) * size_t(sds->res[1]) * size_t(sds->res[2]);
    sds->shadow = MEM_calloc_array<float>(cells, "SmokeDomainShadow");
    if (!sds->shadow) {
      std::fprintf(stderr, "smoke: not enough memory for the shadow of %d x %d x %d cells\n",
                   sds->res[0], sds->res[1], sds->res[2]);
      // Undoes the solver and turbulence made above, so that a later start frame finds no solver
      // and tries again.
      smokeModifier_domain_release(sds);
      return 0;
    }
  }
  smoke_solver_bind_buoyancy(sds->fluid, &sds->alpha, &sds->beta);
  if (sds->wt) {
    smoke_upres_bind_strength(sds->wt, &sds->strength);
  }
  return 1;
}

// Returns 0 only when a domain without a solver fails to get one. An existing solver is kept as it
// is, so a changed mesh or resolution has no effect until the solver is released.
int smokeModifier_init(SmokeModifierData *smd, Object *ob, Scene *scene, DerivedMesh *dm)
{
  if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
    return smd->domain->fluid ? 1 : domain_init(smd, ob, scene, dm);
  }
  if ((smd->type & MOD_SMOKE_TYPE_FLOW) && smd->flow) {
    smd->time = float(scene->r.cfra);
    return 1;
  }
  if (smd->type & MOD_SMOKE_TYPE_COLL) {
    smd->time = float(scene->r.cfra);
    if (!smd->coll) {
      smokeModifier_make_settings(smd);
    }
    // Sampling happens only while there are no points. Both matrices start at the current
    // transform, so no motion lies between them at first.
    if (smd->coll && !smd->coll->points && dm) {
      QVI_m4_copy(smd->coll->mat, ob->obmat);
      QVI_m4_copy(smd->coll->mat_old, ob->obmat);
      smokeModifier_sample_collider(ob, dm, smd->coll);
    }
  }
  return 1;
}

static double now_ms()
{
  // The monotonic clock keeps the printed duration right when the system time is changed during a
  // step.
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
}

static void domain_step(SmokeModifierData *smd, Scene *scene, Object *ob, DerivedMesh *dm,
                        int frame)
{
  SmokeDomainSettings *sds = smd->domain;
  std::printf("time: %d\n", frame);
  PTCacheID pid, pid_wt;
  QKE_ptcache_id_for_smoke(&pid, ob, smd);
  QKE_ptcache_id_for_smoke_turbulence(&pid_wt, ob, smd);
  int start = 0, end = 0;
  QKE_ptcache_frame_range(&pid, scene, float(frame), &start, &end, nullptr);
  // This precedes the range check, so a domain without a solver resets its outdated caches even on
  // a frame outside the range.
  if (!sds->fluid) {
    QKE_ptcache_reset(scene, &pid, PTCACHE_RESET_OUTDATED);
    QKE_ptcache_reset(scene, &pid_wt, PTCACHE_RESET_OUTDATED);
  }
  if (frame < start || frame > end) {
    return;
  }
  if (!sds->fluid && frame != start) {
    return; /* a simulation begins only at the cache's start frame */
  }
  if (!smokeModifier_init(smd, ob, scene, dm)) {
    std::printf("bad smokeModifier_init\n");
    return;
  }
  if (QKE_ptcache_read_frame(&pid, float(frame), float(scene->r.frs_sec)) == PTCACHE_READ_EXACT) {
    QKE_ptcache_mark_valid(pid.cache, frame);
    // With turbulence, a hit in the base cache alone is not enough: unless the second cache also
    // has this exact frame, control goes on to the simulation below.
    if (!sds->wt) {
      return;
    }
    if (QKE_ptcache_read_frame(&pid_wt, float(frame), float(scene->r.frs_sec)) ==
        PTCACHE_READ_EXACT) {
      QKE_ptcache_mark_valid(pid_wt.cache, frame);
      return;
    }
  }
  // domain_init sets the time to the current frame, so the evaluation that creates the solver also
  // ends here unless the caches supplied the frame.
  if (smd->time == float(frame)) {
    return; /* the solver already holds this frame */
  }
  const double started = now_ms();
  smokeModifier_fill_sources(smd, scene, ob);
  smd->time = float(frame);
  const bool dissolve = sds->flags & MOD_SMOKE_DISSOLVE;
  const int logarithmic = (sds->flags & MOD_SMOKE_DISSOLVE_LOG) ? 1 : 0;
  // The start frame only receives sources. It gets this far when the solver exists already and the
  // scene has returned to the start from another frame.
  if (frame != start) {
    if (dissolve) {
      smoke_solver_dissolve(sds->fluid, sds->diss_speed, logarithmic);
    }
    smoke_solver_step(sds->fluid);
  }
  float lamp[3];
  // Without a point lamp the shadow keeps its previous values, which are zeros after allocation.
  if (smokeModifier_find_point_lamp(scene, lamp)) {
    smokeModifier_compute_shadow(sds->res, sds->shadow, smoke_solver_density(sds->fluid), sds->p0,
                                 sds->p1, sds->dx, lamp, smokeModifier_attenuate_cell,
                                 -7.0f * sds->dx);
  }
  QKE_ptcache_mark_valid(pid.cache, frame);
  QKE_ptcache_write_frame(&pid, frame);
  if (sds->wt) {
    if (frame != start) {
      if (dissolve) {
        smoke_upres_dissolve(sds->wt, sds->diss_speed, logarithmic);
      }
      // Runs after the base solver's step, so the turbulence is driven by the flow of the current
      // frame.
      smoke_upres_step(sds->wt, sds->fluid);
    }
    QKE_ptcache_mark_valid(pid_wt.cache, frame);
    QKE_ptcache_write_frame(&pid_wt, frame);
  }
  std::printf("Frame: %d, Time: %f\n", int(smd->time), now_ms() - started);
}

void smokeModifier_step_frame(SmokeModifierData *smd, Scene *scene, Object *ob, DerivedMesh *dm)
{
  const int frame = scene->r.cfra;
  if ((smd->type & MOD_SMOKE_TYPE_FLOW) || (smd->type & MOD_SMOKE_TYPE_COLL)) {
    // Standing still or moving forward initialises as needed; going back in time clears instead,
    // and a collider is then sampled again at the next evaluation.
    if (smd->time <= float(frame)) {
      smokeModifier_init(smd, ob, scene, dm);
    }
    else {
      smd->time = float(frame);
      smokeModifier_clear_simulation(smd);
    }
    return;
  }
  if ((smd->type & MOD_SMOKE_TYPE_DOMAIN) && smd->domain) {
    domain_step(smd, scene, ob, dm, frame);
  }
}
