/*
 * Builds the cached paths of child particles from the paths of their parents. Setup fixes the step
 * count, the number of children and the number of threads; each child is then blended or offset
 * from its parents, bent by effectors, shaped by the child modifiers and cut to its length.
 * Virtual parents are the first children in the array, and later children read their finished
 * paths, so they have to be made first. A first key with steps of -1 marks a child without a path.
 */
#include "QKE_particle_child.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_material.h"
#include "QKE_particle.h"
#include "QKE_particle_birth.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_edit.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QVI_kdtree.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_rand.h"
#include "QVI_threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "material_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

/* Children are split over threads only from this many on. */
#define CHILD_PATHS_THREADED_MIN 10000

// Gives every ordinary child its nearest virtual parent, comparing the orco points that
// QKE_particle_on_emitter returns. The virtual parents themselves keep the parent value they had.
void QKE_particle_find_parents(ParticleSimContext *sim)
{
  ParticleSystem *psys = sim->psys;
  // The clamp keeps the loops below within psys->child should the virtual parent count exceed the
  // number of children.
  const int totparent = std::min(QKE_particle_virtual_parent_count(psys, psys->totchild),
                                 psys->totchild);
  if (totparent <= 0 || !psys->child) {
    return;
  }
  KDTree *tree = QVI_kdtree_create(totparent);
  if (!tree) {
    fprintf(stderr, "particle system %s: no memory to choose its virtual parents\n", psys->name);
    return;
  }
  for (int c = 0; c < totparent; c++) {
    const ChildParticle *cpa = &psys->child[c];
    float orco[3];
    QKE_particle_on_emitter(sim->psmd, PART_FROM_FACE, cpa->num, DMCACHE_ISCHILD, cpa->fuv,
                            cpa->foffset, nullptr, nullptr, nullptr, nullptr, orco, nullptr);
    // The point is stored under its child index, so the nearest lookup below directly yields an
    // index into psys->child, which later also serves as an index into childcache.
    QVI_kdtree_add_point(tree, c, orco, nullptr);
  }
  QVI_kdtree_build(tree);
  for (int c = totparent; c < psys->totchild; c++) {
    ChildParticle *cpa = &psys->child[c];
    float orco[3];
    QKE_particle_on_emitter(sim->psmd, PART_FROM_FACE, cpa->num, DMCACHE_ISCHILD, cpa->fuv,
                            cpa->foffset, nullptr, nullptr, nullptr, nullptr, orco, nullptr);
    cpa->parent = QVI_kdtree_nearest(tree, orco, nullptr, nullptr);
  }
  QVI_kdtree_delete(tree);
}

// A negative exponent gives a fraction that truncates to 0, which the steps test in
// QKE_particle_child_path_init turns away.
static int pow2(int e)
{
  return int(powf(2.0f, float(e)));
}

// Fills ctx and returns the number of threads to use, or 0 when there is nothing to build. The
// weight arrays are fetched only after that early return, so a caller that gets 0 has nothing to
// free; otherwise child_path_context_free has to follow.
int QKE_particle_child_path_init(ParticleThreadContext *ctx, ParticleSimContext *sim, float cfra,
                                 int edit_update)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  int totchild = psys->totchild, totparent = 0, between = 0;
  int steps = pow2(part->draw_step);
  const ToolSettings *ts = sim->scene ? sim->scene->toolsettings : nullptr;
  PTCacheEdit *edit = nullptr;
  if (QKE_particle_in_edit_mode(sim->scene, psys) && ts) {
    edit = psys->edit;
    steps = std::max(4, pow2(ts->particle.draw_step)); /* as the edit paths */
    // In edit mode, outside rendering and without bit 0x10 in the tool flag, the count drops to
    // zero and the function returns 0 further down.
    if (psys->edit && !psys->renderdata && !(ts->particle.flag & 0x10)) {
      totchild = 0;
    }
  }
  if (totchild && part->from != PART_FROM_PARTICLE && part->childtype == PART_CHILD_FACES) {
    totparent = QKE_particle_virtual_parent_count(psys, totchild);
    between = 1;
  }
  if (psys->renderdata) {
    steps = pow2(part->ren_step);
  }
  else {
    // Only the viewport thins the children out: 1000 children at disp 10 leave 100. If there were
    // 200 virtual parents, the next line lowers them to 100 as well, so that the parent pass stays
    // within the cache.
    totchild = int(float(totchild) * float(part->disp) / 100.0f);
    totparent = std::min(totparent, totchild);
  }
  if (totchild <= 0 || steps < 1) {
    return 0;
  }

  ctx->sim = *sim;
  ctx->scene = sim->scene;
  ctx->ob = sim->ob;
  ctx->psys = psys;
  ctx->dm = sim->psmd ? sim->psmd->dm : nullptr;
  ctx->ma = sim->ob ? QKE_object_material_get(sim->ob, part->omat) : nullptr;
  ctx->edit = edit;
  ctx->cfra = cfra;
  ctx->between = between;
  ctx->steps = steps;
  ctx->totchild = totchild;
  ctx->totparent = totparent;
  ctx->parent_pass = 0;
  ctx->editupdate = edit_update;
  if (part->from != PART_FROM_PARTICLE) {
    ctx->vg_length = QKE_particle_vgroup_weights(ctx->dm, psys, 2);
    ctx->vg_clump = QKE_particle_vgroup_weights(ctx->dm, psys, 3);
    ctx->vg_kink = QKE_particle_vgroup_weights(ctx->dm, psys, 4);
    ctx->vg_rough1 = QKE_particle_vgroup_weights(ctx->dm, psys, 5);
    ctx->vg_rough2 = QKE_particle_vgroup_weights(ctx->dm, psys, 6);
    ctx->vg_roughe = QKE_particle_vgroup_weights(ctx->dm, psys, 7);
    if (part->flag & PART_CHILD_EFFECT) {
      ctx->vg_effector = QKE_particle_vgroup_weights(ctx->dm, psys, 11);
    }
  }
  // Branching, edit updates and small counts stay on one thread, which the worker then treats as a
  // single run over all children.
  if ((part->flag & PART_BRANCHING) || edit_update || totchild < CHILD_PATHS_THREADED_MIN) {
    return 1;
  }
  return std::max(1, QKE_particle_thread_count(sim->scene));
}

// Relies on ctx having started zeroed: arrays that were not fetched, such as vg_effector without
// PART_CHILD_EFFECT, are null and skipped.
static void child_path_context_free(ParticleThreadContext *ctx)
{
  float **arrays[] = {&ctx->vg_length, &ctx->vg_clump,  &ctx->vg_kink,    &ctx->vg_rough1,
                      &ctx->vg_rough2, &ctx->vg_roughe, &ctx->vg_effector};
  for (float **a : arrays) {
    if (*a) {
      MEM_free_block(*a);
      *a = nullptr;
    }
  }
}

static void cache_key_to_key(const ParticleCacheKey *ck, ParticleKey *key)
{
  QVI_v3_copy(key->co, ck->co);
  QVI_v3_copy(key->vel, ck->vel);
  memcpy(key->rot, ck->rot, sizeof(key->rot));
  key->time = ck->time;
}

// Writes keys 0 to steps for child i, so keys needs steps + 1 entries, and reads the parent paths
// at the same indices, so those need as many. It may return early with steps -1 when the child has
// no usable parent or is thinned out.
void QKE_particle_child_path_make(ParticleThread *thread, ChildParticle *cpa,
                                  ParticleCacheKey *keys, int i)
{
  ParticleThreadContext *ctx = thread->ctx;
  ParticleSimContext *sim = &ctx->sim;
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  ParticleCacheKey **cache = ctx->edit ? ctx->edit->paths : psys->pathcache;
  const int steps = ctx->steps;
  if (!cache) {
    return;
  }
  if (ctx->editupdate && ctx->edit && !(part->flag & PART_BRANCHING)) {
    /* Only children of strands that changed are made again. */
    const PTCacheEdit *edit = ctx->edit;
    // The range test comes before the lookup because the parent index may be negative or beyond
    // the edit's points.
    auto changed = [edit](int p) {
      return p >= 0 && p < edit->point_count && (edit->points[p].flag & EDIT_POINT_RECALC);
    };
    bool any = false;
    if (ctx->between) {
      for (int w = 0; w < 4 && cpa->pa[w] >= 0; w++) {
        any = any || changed(cpa->pa[w]);
      }
    }
    else {
      any = changed(cpa->parent);
    }
    if (!any) {
      return;
    }
    // A strand that is made again starts from blank keys, so nothing stays from its previous shape
    // or cut length.
    memset(keys, 0, sizeof(ParticleCacheKey) * size_t(steps + 1));
  }
  if ((part->flag & PART_BRANCHING) && thread->rng_path) {
    for (int n = 0; n < 4; n++) {
      QVI_rng_float(thread->rng_path);
    }
  }

  const ParticleCacheKey *parents[4] = {nullptr, nullptr, nullptr, nullptr};
  int totparents = 0;
  float root[3] = {0.0f, 0.0f, 0.0f}, nor[3] = {0.0f, 0.0f, 1.0f}, orco[3];
  float hairmat[4][4];
  int from, index;
  const float *fw;
  if (ctx->between) {
    // The parent list ends at the first negative index, or at one beyond the particles, so between
    // one and four parents take part in the blend.
    for (int w = 0; w < 4 && cpa->pa[w] >= 0 && cpa->pa[w] < psys->totpart; w++) {
      parents[totparents++] = cache[cpa->pa[w]];
    }
    if (totparents == 0) {
      keys[0].steps = -1;
      return;
    }
    QKE_particle_on_emitter(sim->psmd, PART_FROM_FACE, cpa->num, DMCACHE_ISCHILD, cpa->fuv,
                            cpa->foffset, root, nor, nullptr, nullptr, orco, nullptr);
    // root is used only for the root offset below, which is applied under this same path_start
    // condition; the world transform is needed there because the offset is taken against the
    // cached path points.
    if (part->path_start == 0.0f && sim->ob) {
      QVI_m4_transform_point(sim->ob->obmat, root);
    }
    QKE_particle_hair_to_world_matrix(sim->ob, ctx->dm, part->from,
                                      &psys->particles[cpa->pa[0]], hairmat);
    from = PART_FROM_FACE;
    index = cpa->num;
    fw = cpa->fuv;
  }
  else {
    if (cpa->parent < 0 || cpa->parent >= psys->totpart) {
      keys[0].steps = -1;
      return;
    }
    const ParticleData *pa = &psys->particles[cpa->parent];
    parents[totparents++] = cache[cpa->parent];
    QKE_particle_on_emitter(sim->psmd, part->from, pa->num, pa->num_dmcache, pa->fuv,
                            pa->foffset, root, nor, nullptr, nullptr, orco, nullptr);
    QKE_particle_hair_to_world_matrix(sim->ob, ctx->dm, part->from, pa, hairmat);
    from = part->from;
    // The cached mesh index is preferred, and a negative one means there is none, so the
    // particle's own num is used.
    index = pa->num_dmcache >= 0 ? pa->num_dmcache : pa->num;
    fw = pa->fuv;
  }
  if (parents[0][0].steps < 0) {
    keys[0].steps = -1;
    return;
  }

  keys[0].steps = steps;
  ParticleTextureFactors ptex;
  QKE_particle_child_modifier_factors(part, ctx, cpa, from, index, fw, orco, &ptex);
  // Thins the children out by the exist factor. The random value is looked up by child index
  // rather than drawn from a stream, so the choice does not depend on which thread handles the
  // child.
  if (ptex.exist < QKE_particle_child_random(psys, i, 24)) {
    keys[0].steps = -1;
    return;
  }

  float root_offset[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k <= steps; k++) {
    ParticleCacheKey *key = &keys[k];
    if (ctx->between) {
      QVI_v3_zero(key->co);
      QVI_v3_zero(key->vel);
      for (int w = 0; w < totparents; w++) {
        QVI_v3_madd(key->co, key->co, parents[w][k].co, cpa->w[w]);
        QVI_v3_madd(key->vel, key->vel, parents[w][k].vel, cpa->w[w]);
      }
      memset(key->rot, 0, sizeof(key->rot));
      if (part->path_start == 0.0f) {
        if (k == 0) {
          // The blended parents rarely start exactly at the child's own root. The gap is measured
          // once at key 0 and added to every key: a blend starting at x 2.0 with a root at 2.5
          // shifts the whole strand by 0.5.
          QVI_v3_sub(root_offset, root, key->co);
        }
        QVI_v3_add(key->co, key->co, root_offset);
      }
    }
    else {
      ParticleKey parent, state;
      cache_key_to_key(&parents[0][k], &parent);
      QKE_particle_child_offset(cpa, &state, &parent, part->childflat, part->childrad);
      QVI_v3_copy(key->co, state.co);
      QVI_v3_copy(key->vel, state.vel);
      memcpy(key->rot, state.rot, sizeof(key->rot));
    }
    QVI_v3_copy(key->col, parents[0][k].col);
  }

  const int effector_parent = ctx->between ? cpa->pa[0] : cpa->parent;
  if (part->flag & PART_CHILD_EFFECT) {
    float dir[3];
    QVI_v3_sub(dir, keys[1].co, keys[0].co);
    float length = QVI_v3_normalize(dir);
    // Starts at key 1 so that the root stays attached. dir and length come from the first segment
    // before any key has been moved, and length is passed by address from one key to the next.
    for (int k = 1; k <= steps; k++) {
      QKE_particle_path_effectors(sim, effector_parent, &keys[k], k, steps, dir, ptex.effector,
                                  &length);
    }
  }

  const bool mat_colour = ctx->ma && (part->draw & PART_DRAW_MAT_COL);
  float running = 0.0f;
  for (int k = 0; k <= steps; k++) {
    ParticleCacheKey *key = &keys[k];
    const float t = float(k) / float(steps);
    const ParticleCacheKey *par = nullptr;
    if (ctx->totparent) {
      // With virtual parents, only children after them follow a path in childcache; the virtual
      // parents themselves get no parent key. The path read here has to be complete already, which
      // the pass order in QKE_particle_child_paths_cache ensures.
      if (i >= ctx->totparent && cpa->parent >= 0 && cpa->parent < psys->totchildcache &&
          psys->childcache) {
        par = &psys->childcache[cpa->parent][k];
      }
    }
    else if (cpa->parent >= 0 && cpa->parent < psys->totpart) {
      par = &cache[cpa->parent][k];
    }
    ParticleKey parent_key, state = {};
    if (par) {
      cache_key_to_key(par, &parent_key);
    }
    QVI_v3_copy(state.co, key->co);
    QVI_v3_copy(state.vel, key->vel);
    QKE_particle_child_modifiers(sim, &ptex, par ? &parent_key : nullptr,
                                 par && !ctx->totparent ? parent_key.rot : nullptr, cpa, orco,
                                 hairmat, &state, t);
    QVI_v3_copy(key->co, state.co);

    // The velocity of key k - 1 is half the step from k - 2 to k, so it can be set only once key k
    // has its final place. The last key has no successor and takes the plain difference from the
    // one before.
    if (k >= 2) {
      float d[3];
      QVI_v3_sub(d, key->co, keys[k - 2].co);
      QVI_v3_scale(keys[k - 1].vel, d, 0.5f);
    }
    if (k == steps && k >= 1) {
      QVI_v3_sub(key->vel, key->co, keys[k - 1].co);
    }
    if (k >= 1) {
      // steps is a power of two, so this sum is exact and ends at 1; a length factor of 1
      // therefore never cuts the strand.
      running += 1.0f / float(steps);
      if (ptex.length < running) {
        /* The child ends inside this segment: cut it where its length is reached. */
        const float keep = 1.0f - (running - ptex.length) * float(steps);
        float seg[3];
        QVI_v3_sub(seg, key->co, keys[k - 1].co);
        QVI_v3_madd(key->co, keys[k - 1].co, seg, std::max(keep, 0.0f));
        QVI_v3_sub(key->vel, key->co, keys[k - 1].co);
        keys[0].steps = k;
        break;
      }
    }
    if (mat_colour) {
      // Copies three floats starting at r, so the material's colour channels must stay next to
      // each other in that order.
      QVI_v3_copy(key->col, &ctx->ma->r);
      QKE_particle_strand_normal(ctx->ma, nor, running, key->vel);
    }
  }
}

// Each thread takes every tot-th child: with 3 threads, thread 1 starting from 0 handles 1, 4, 7
// and so on. A single thread ignores the passes and goes upward from 0, which puts the virtual
// parents first anyway.
void QKE_particle_child_path_worker(ParticleThread *thread)
{
  ParticleThreadContext *ctx = thread->ctx;
  ParticleSystem *psys = ctx->sim.psys;
  int start = 0, end = ctx->totchild;
  if (thread->tot > 1) {
    if (ctx->parent_pass) {
      end = ctx->totparent;
    }
    else {
      start = ctx->totparent;
    }
  }
  // totchildcache bounds the loop, so no child without a cache entry is touched.
  end = std::min(end, psys->totchildcache);
  for (int i = start + thread->num; i < end; i += thread->tot) {
    QKE_particle_child_path_make(thread, &psys->child[i], psys->childcache[i], i);
  }
}

static void *child_path_thread_job(void *data)
{
  QKE_particle_child_path_worker(static_cast<ParticleThread *>(data));
  return nullptr;
}

static void child_path_pass(ParticleThread *threads)
{
  ListBase list = {};
  const int tot = threads[0].tot;
  QVI_threads_init(&list, child_path_thread_job, tot);
  for (int i = 0; i < tot; i++) {
    if (!QVI_threads_insert(&list, threads + i)) {
      // A thread that cannot be started has its share done right here, as otherwise those children
      // would have no paths.
      QKE_particle_child_path_worker(threads + i);
    }
  }
  QVI_threads_end(&list);
}

// Rebuilds or updates psys->childcache for the frame cfra. Paths that end up in the cache belong
// to the system, while the context and threads live only for this call.
void QKE_particle_child_paths_cache(ParticleSimContext *sim, float cfra, int edit_update)
{
  ParticleSystem *psys = sim->psys;
  ParticleSettings *part = psys->part;
  if ((psys->flag & PSYS_GLOBAL_HAIR) || !psys->child) {
    return;
  }
  ParticleThreadContext ctx = {};
  const int tot = QKE_particle_child_path_init(&ctx, sim, cfra, edit_update);
  if (!tot) {
    return;
  }
  /* Unsigned: a seed near INT_MAX wraps instead of overflowing. */
  const int seed = int(unsigned(psys->seed) +
                       unsigned((part->flag & PART_ANIM_BRANCHING) ? int(cfra) : 0));
  ParticleThread *threads = QKE_particle_threads_create(&ctx, tot, seed);
  if (!threads) {
    fprintf(stderr, "particle system %s: no memory for its child paths\n", psys->name);
    child_path_context_free(&ctx);
    return;
  }
  for (int t = 0; t < tot; t++) {
    // Every thread starts its path generator from the same seed, so the streams are equal and not
    // split between threads.
    threads[t].rng_path = QVI_rng_create(unsigned(seed) + 31415926u);
  }
  const bool keep = edit_update && psys->childcache && psys->totchildcache == ctx.totchild &&
                    !(part->flag & PART_BRANCHING);
  if (!keep) {
    QKE_particle_free_child_path_cache(psys);
    psys->childcache = QKE_particle_path_buffers_alloc(&psys->childcachebufs, ctx.totchild,
                                                       ctx.steps + 1);
    // The count follows the allocation and is 0 when that failed, so it never promises paths that
    // are not there.
    psys->totchildcache = psys->childcache ? ctx.totchild : 0;
  }
  if (!psys->childcache) {
    fprintf(stderr, "particle system %s: no memory for %d child paths\n", psys->name,
            ctx.totchild);
  }
  else if (tot == 1) {
    QKE_particle_child_path_worker(threads);
  }
  else {
    if (ctx.totparent > 0) {
      // The flag is shared by all threads through ctx, so it may change only between passes. The
      // second pass starts at totparent, which covers all children when there are no virtual
      // parents.
      ctx.parent_pass = 1;
      child_path_pass(threads);
      ctx.parent_pass = 0;
    }
    child_path_pass(threads);
  }
  QKE_particle_threads_free(threads);
  child_path_context_free(&ctx);
}
