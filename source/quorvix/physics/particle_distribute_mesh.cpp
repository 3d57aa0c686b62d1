/* Setting a distribution up on the emitter: the modifier entry, the distribution mesh and its
 * trees, weights and density, hair order, the grid, and the map from the undeformed elements
 * the particles sit on to the elements of the modifier's mesh. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "HOOK_registry.h"
#include "QKE_particle_simulation.h"
#include "QKE_particle_render.h"
#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_particle.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_emitter.h"
#include "QVI_kdtree.h"
#include "QVI_linklist.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"
#include "QVI_rand.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"


// Places particles or children on an emitter and leaves each with an element, the weights inside
// it and an offset, or with num -1 when nothing can be placed. Control enters with the modifier's
// mesh, which must exist, and splits by kind: parents go onto a temporary undeformed mesh, by grid
// or by weighted choice, while children go onto the modifier's mesh or into a ball round their
// parent. The weighted path gathers its arrays in one ParticleThreadContext, hands them to the
// workers and frees them at a single exit. Parents have to be distributed before face children,
// whose search tree is built from them.
static void particles_mark_invalid(ParticleSystem *psys, bool children)
{
  if (children) {
    for (int p = 0; psys->child && p < psys->totchild; p++) {
      ChildParticle *cpa = psys->child + p;
      *cpa = ChildParticle{};
      cpa->num = -1;
    }
    return;
  }
  for (int p = 0; psys->particles && p < psys->totpart; p++) {
    ParticleData *pa = psys->particles + p;
    pa->num = -1;
    pa->fuv[0] = pa->fuv[1] = pa->fuv[2] = pa->fuv[3] = 0.0f;
    pa->foffset = 0.0f;
  }
}

// Returns one weight per vertex for the group chosen for purpose, or null when no group is set or
// the mesh has no group data. The caller owns the array and frees it with MEM_free_block.
float *QKE_particle_vgroup_weights(DerivedMesh *dm, const ParticleSystem *psys, int purpose)
{
  if (!dm || !psys || purpose < 0 || purpose >= 12 || psys->vgroup[purpose] == 0) {
    return nullptr;
  }
  const MDeformVert *dvert =
      static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
  if (!dvert || dm->numVerts <= 0) {
    return nullptr;
  }
  float *weights = MEM_calloc_array<float>(size_t(dm->numVerts), "vg_cache");
  if (!weights) {
    fprintf(stderr, "particle system %s: no memory for its vertex-group weights\n", psys->name);
    return nullptr;
  }
  // The stored group number is 1-based, 0 meaning none, whereas def_nr counts from 0.
  const int group = psys->vgroup[purpose] - 1;
  const bool negate = psys->vg_neg & (1 << purpose);
  for (int v = 0; v < dm->numVerts; v++) {
    float w = 0.0f;
    for (int j = 0; j < dvert[v].totweight; j++) {
      if (dvert[v].dw[j].def_nr == group) {
        w = dvert[v].dw[j].weight;
        break;
      }
    }
    // A vertex outside the group has weight 0, so negation turns it into 1 and not into a missing
    // value.
    weights[v] = negate ? 1.0f - w : w;
  }
  return weights;
}

/* The index-th system (1-based) of ob, or null. */
static ParticleSystem *particle_target_system(Object *ob, int index)
{
  return ob ? static_cast<ParticleSystem *>(QVI_list_link_at(&ob->particlesystem, index - 1)) :
              nullptr;
}

// Without a target object the source is looked up on the emitter itself, so the result can be
// psys; the distribution rejects that case.
ParticleSystem *QKE_particle_emission_source(Object *ob, ParticleSystem *psys)
{
  return particle_target_system(psys->target_ob ? psys->target_ob : ob, psys->target_psys);
}

static void orco_into_object_space(Object *ob, float co[3])
{
  if (ob && ob->type == OB_MESH && ob->data) {
    QKE_mesh_orco_transform(static_cast<Mesh *>(ob->data), reinterpret_cast<float(*)[3]>(co), 1,
                            1);
  }
}

/* The parents' undeformed places on the emitter, for face children to find their four. */
static KDTree *particle_parent_tree(Object *ob, ParticleSystem *psys, DerivedMesh *dm)
{
  KDTree *tree = QVI_kdtree_create(psys->totpart);
  if (!tree) {
    return nullptr;
  }
  for (int p = 0; p < psys->totpart; p++) {
    // The parent's place is rebuilt from its stored element and weights, so num, num_dmcache and
    // fuv must be filled in before children are distributed. The tree index p lets a hit lead
    // straight back to the parent.
    const ParticleData *pa = psys->particles + p;
    float co[3], nor[3], orco[3];
    QKE_particle_on_derived_mesh(dm, psys->part->from, pa->num, pa->num_dmcache, pa->fuv,
                                 pa->foffset, co, nor, nullptr, nullptr, orco, nullptr);
    orco_into_object_space(ob, orco);
    QVI_kdtree_add_point(tree, p, orco, nullptr);
  }
  QVI_kdtree_build(tree);
  return tree;
}

static KDTree *particle_vertex_tree(Object *ob, DerivedMesh *dm)
{
  KDTree *tree = QVI_kdtree_create(dm->numVerts);
  if (!tree) {
    return nullptr;
  }
  const float(*orco)[3] = static_cast<const float(*)[3]>(dm->vertLayerArray(dm, CDOrco));
  const MVert *mvert = dm->vertArray(dm);
  for (int v = 0; v < dm->numVerts; v++) {
    float co[3] = {mvert[v].co[0], mvert[v].co[1], mvert[v].co[2]};
    if (orco) {
      memcpy(co, orco[v], sizeof(co));
      orco_into_object_space(ob, co);
    }
    QVI_kdtree_add_point(tree, v, co, nullptr);
  }
  QVI_kdtree_build(tree);
  return tree;
}

/* Hair keeps the order of the elements it grows from, so combing survives a redistribution. */
static void particle_hair_sort(DerivedMesh *dm, int from, int *index, int64_t totpart)
{
  const int *orig = static_cast<const int *>(from == PART_FROM_VERT ?
                                                 dm->vertLayerArray(dm, CDOrigIndex) :
                                                 dm->faceLayerArray(dm, CDOrigIndex));
  if (!orig) {
    return;
  }
  // The index array holds one element per particle, and sorting it changes which particle sits
  // where but not how many each element gets. Being stable, the sort keeps the assigned order of
  // derived elements that share an original.
  std::stable_sort(index, index + totpart, [orig](int a, int b) { return orig[a] < orig[b]; });
}

// Returns 0 once the workers have run and -1 on any failure. Density may be null, and the caller
// keeps ownership of it and of dm.
int QKE_particles_distribute_on_dm(Scene *scene, Object *ob, ParticleSystem *psys,
                                   DerivedMesh *dm, int from, const float *density)
{
  const bool children = from == PART_FROM_CHILD;
  if (!psys || !psys->part || !dm || from < 0 || from > PART_FROM_CHILD) {
    return -1;
  }
  ParticleSettings *part = psys->part;
  int64_t totpart = children ? int64_t(psys->totchild) : int64_t(psys->totpart);
  if (totpart <= 0 || (children ? !psys->child : !psys->particles)) {
    return -1;
  }
  // Children are spread over faces whatever their parents were emitted from, so efrom and not from
  // drives the element choices below.
  const int efrom = children ? PART_FROM_FACE : from;
  ParticleSystem *source = nullptr;
  int totelem = 0;
  if (efrom == PART_FROM_PARTICLE) {
    source = ob ? QKE_particle_emission_source(ob, psys) : nullptr;
    // A system that names itself as its source counts as having no elements, since it would be
    // read while being written.
    totelem = source && source != psys && source->particles ? source->totpart : 0;
  }
  else {
    totelem = efrom == PART_FROM_VERT ? dm->numVerts : dm->numFaces;
  }
  if (totelem <= 0) {
    fprintf(stderr, children ? "Particle child distribution error: Nothing to emit from!\n" :
                               "Particle distribution error: Nothing to emit from!\n");
    particles_mark_invalid(psys, children);
    return -1;
  }
  // Seeding from psys->seed makes a repeated distribution draw the same random numbers.
  QVI_rand_global_seed(31415926u + unsigned(psys->seed));

  // The zeroed context keeps every pointer null until it is allocated, so the shared exit can tell
  // what there is to free.
  ParticleThreadContext ctx = {};
  ctx.scene = scene;
  ctx.ob = ob;
  ctx.psys = psys;
  ctx.dm = dm;
  ctx.from = from;
  ctx.cfrom = efrom;
  ctx.distr = children ? PART_DISTR_RAND : part->distr;
  ctx.tpars = source ? source->particles : nullptr;
  ctx.totpart = totpart;
  ctx.weight = MEM_calloc_array<float>(size_t(totelem), "particle_distribution_weights");
  ctx.index = MEM_calloc_array<int>(size_t(totpart), "particle_distribution_indexes");
  float *sum = MEM_calloc_array<float>(size_t(totelem) + 1, "particle_distribution_sum");
  ctx.jitoff = MEM_calloc_array<float>(size_t(totelem), "particle_distribution_jitoff");
  int ret = -1;
  ParticleThread *threads = nullptr;
  if (!ctx.weight || !ctx.index || !sum || !ctx.jitoff) {
    fprintf(stderr, "Particle distribution error: out of memory for %lld particles\n",
            (long long)totpart);
    particles_mark_invalid(psys, children);
    goto finish;
  }
  if (efrom == PART_FROM_PARTICLE) {
    ctx.maxweight = float(totelem) / float(totpart);
    for (int i = 0; i < totelem; i++) {
      ctx.weight[i] = ctx.maxweight;
    }
  }
  else {
    const bool area = children || (part->flag & PART_EDISTR);
    const float(*orco)[3] = static_cast<const float(*)[3]>(dm->vertLayerArray(dm, CDOrco));
    ctx.maxweight = QKE_particle_distribution_weights(
        dm, efrom, area && efrom != PART_FROM_VERT, orco, density, ctx.weight);
    if (!(area && efrom != PART_FROM_VERT)) {
      /* Unweighted elements each weigh one share of the smaller of the two counts. */
      const float unit = 1.0f / float(std::min<int64_t>(totelem, totpart));
      const float rescale = unit * float(totelem);
      for (int i = 0; i < totelem; i++) {
        ctx.weight[i] *= rescale;
      }
      ctx.maxweight = unit;
    }
  }
  {
    // The braces round this step are needed: C++ forbids the gotos above from jumping past an
    // initialised variable that is still in scope at the label.
    const bool random = children || (part->flag & PART_TRAND) ||
                        (part->simplify_flag & PART_SIMPLIFY_ENABLE);
    QKE_particle_distribution_assign(ctx.weight, totelem, totpart, random, sum, ctx.index,
                                     ctx.jitoff);
  }
  if (!children && part->type == PART_HAIR && efrom != PART_FROM_PARTICLE &&
      !(part->childtype == PART_CHILD_FACES && part->parents != 0.0f)) {
    particle_hair_sort(dm, efrom, ctx.index, totpart);
  }
  if (efrom == PART_FROM_PARTICLE) {
    /* From here on the weights count the emissions of each source particle. */
    for (int i = 0; i < totelem; i++) {
      // Clearing has to wait until here because the assignment above still reads these values as
      // weights.
      ctx.weight[i] = 0.0f;
    }
  }
  if (ctx.distr == PART_DISTR_JIT && (efrom == PART_FROM_FACE || efrom == PART_FROM_VOLUME)) {
    int64_t jitlevel = part->userjit;
    if (jitlevel == 0) {
      // 1000 particles on 50 faces give a level of 20, or 40 with PART_EDISTR, which takes the
      // low-discrepancy branch below.
      jitlevel = totpart / totelem;
      if (part->flag & PART_EDISTR) {
        jitlevel *= 2;
      }
      jitlevel = jitlevel < 3 ? 3 : jitlevel;
    }
    // The cap leaves room for the table size: 2 + 2 * level is at most 2147483644, which still
    // fits an int.
    ctx.jitlevel = int(std::min<int64_t>(jitlevel, INT32_MAX / 2 - 2));
    ctx.jit = MEM_calloc_array<float>(size_t(2 + 2 * int64_t(ctx.jitlevel)), "jit");
    if (!ctx.jit) {
      fprintf(stderr, "Particle distribution error: out of memory for the jitter table\n");
      particles_mark_invalid(psys, children);
      goto finish;
    }
    /* Relaxing costs n^2 per round: past 24 points the low-discrepancy table serves. */
    if (ctx.jitlevel > 24) {
      // The table is allocated with one point more than the level, and this branch fills that one
      // too.
      QKE_jitter_hammersley(psys->seed, ctx.jit, ctx.jitlevel + 1, part->jitfac);
    }
    else if (!QKE_jitter_init(ctx.jit, ctx.jitlevel, psys->seed, part->jitfac)) {
      fprintf(stderr, "Particle distribution error: out of memory for the jitter table\n");
      particles_mark_invalid(psys, children);
      goto finish;
    }
    // One item is a pair of floats, so the shuffle moves whole points and never mixes their
    // coordinates. Only the first jitlevel points take part.
    QVI_array_shuffle_seeded(ctx.jit, 2 * sizeof(float), ctx.jitlevel, unsigned(psys->seed));
  }
  else {
    ctx.jitlevel = 1;
  }
  if (children) {
    if (ob && part->childtype == PART_CHILD_FACES && psys->totpart > 0 && psys->particles) {
      ctx.tree = particle_parent_tree(ob, psys, dm);
    }
    {
      // Simplification may change the number of children, so it has to come before the array is
      // cleared and the workers are created.
      const int64_t simplified = QKE_particle_render_simplify_distribution(&ctx, int(totpart));
      if (simplified != totpart) {
        // The new array is obtained before the old one is freed, so a failure leaves psys->child
        // and totchild still matching each other.
        ChildParticle *child = MEM_calloc_array<ChildParticle>(size_t(simplified), "child");
        if (!child) {
          fprintf(stderr, "Particle distribution error: out of memory for %lld children\n",
                  (long long)simplified);
          goto finish;
        }
        MEM_free_block(psys->child);
        psys->child = child;
        psys->totchild = int(simplified);
        // Both counts must change together: totpart sizes the clearing and picks the thread count,
        // while the context carries its own to the workers.
        totpart = ctx.totpart = simplified;
      }
    }
    memset(static_cast<void *>(psys->child), 0, sizeof(ChildParticle) * size_t(totpart));
  }
  threads = QKE_particle_threads_create(
      &ctx, children && totpart > 9999 ? QKE_particle_thread_count(scene) : 1, psys->seed);
  if (!threads) {
    fprintf(stderr, "Particle distribution error: out of memory for the worker records\n");
    particles_mark_invalid(psys, children);
    goto finish;
  }
  QKE_particles_distribution_run(threads);
  ret = 0;

// Success and failure both leave through here. The arrays belong to the context, so they can go
// only after the run has ended, while the particles and children stay with psys.
finish:
  QKE_particle_threads_free(threads);
  for (void *block : {(void *)ctx.weight, (void *)ctx.index, (void *)sum, (void *)ctx.jitoff,
                      (void *)ctx.jit, (void *)ctx.skip}) {
    if (block) {
      MEM_free_block(block);
    }
  }
  QVI_kdtree_delete(ctx.tree);
  return ret;
}

/* Children without faces of their own sit around their parent: a point in the unit ball. */
static void particle_children_simple(ParticleSystem *psys)
{
  const int per_parent = psys->totpart > 0 ? psys->totchild / psys->totpart : 0;
  memset(static_cast<void *>(psys->child), 0, sizeof(ChildParticle) * size_t(psys->totchild));
  for (int c = 0; c < per_parent; c++) {
    for (int p = 0; p < psys->totpart; p++) {
      // Children are laid out in rounds of one per parent: with 100 parents, the child of parent 5
      // in round 2 is entry 205.
      ChildParticle *cpa = psys->child + c * psys->totpart + p;
      cpa->parent = p;
      float len;
      // Points are drawn in the cube from -1 to 1 until one falls inside the ball, which spreads
      // them evenly. Here len is the squared length, and comparing it with 1 needs no root.
      do {
        for (int k = 0; k < 3; k++) {
          cpa->fuv[k] = 2.0f * QVI_rand_global_float() - 1.0f;
        }
        len = cpa->fuv[0] * cpa->fuv[0] + cpa->fuv[1] * cpa->fuv[1] + cpa->fuv[2] * cpa->fuv[2];
      } while (len >= 1.0f);
      // The -1 records that the child sits on no face, so only parent and fuv place it.
      cpa->num = -1;
    }
  }
}

/* The caller's children, or as many as the child count asks for (a new zeroed array). */
static bool particle_children_alloc(ParticleSystem *psys)
{
  const int total = QKE_particle_child_total(psys, nullptr);
  // An array of the right length is kept with its old contents, and both child paths clear it
  // before filling it. After a failed allocation totchild is 0, so the count never exceeds what
  // the pointer holds.
  if (total != psys->totchild || !psys->child) {
    if (psys->child) {
      MEM_free_block(psys->child);
    }
    psys->child = total > 0 ? MEM_calloc_array<ChildParticle>(size_t(total), "child") : nullptr;
    psys->totchild = psys->child ? total : 0;
    if (total > 0 && !psys->child) {
      fprintf(stderr, "Particle distribution error: out of memory for %d children\n", total);
    }
  }
  return psys->child != nullptr;
}

static bool dm_is_deform_only(DerivedMesh *dm) { return dm->topologyUnchanged != 0; }

void QKE_particles_distribute_on_mesh(Scene *scene, Object *ob, ParticleSystem *psys,
                                      ParticleSystemModifierData *psmd, int from)
{
  ParticleSettings *part = psys->part;
  DerivedMesh *finaldm = psmd->dm;
  // Once the topology has changed, only the original indices can link the undeformed faces to the
  // modifier's mesh, so without them the distribution stops.
  if (!dm_is_deform_only(finaldm) && !finaldm->faceLayerArray(finaldm, CDOrigIndex)) {
    printf("Can't create particles with the current modifier stack, disable destructive "
           "modifiers\n");
    return;
  }
  if (from == PART_FROM_CHILD) {
    if (!particle_children_alloc(psys)) {
      return;
    }
    // Face children need parents that sit on the mesh; those of particle-emitted parents, and any
    // other child type, get a random offset from the parent instead.
    if (part->from == PART_FROM_PARTICLE || part->childtype != PART_CHILD_FACES) {
      QVI_rand_global_seed(31415926u + unsigned(psys->seed));
      particle_children_simple(psys);
    }
    else {
      QKE_particles_distribute_on_dm(scene, ob, psys, finaldm, PART_FROM_CHILD, nullptr);
    }
    QKE_particle_element_cache_calc(ob, finaldm, psys);
    return;
  }
  if (!psys->particles || psys->totpart <= 0) {
    return;
  }
  Mesh *me = ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
  // Parents are placed on the undeformed mesh, so their element numbers do not depend on what the
  // modifiers produce.
  DerivedMesh *dm = me ? CDDM_from_mesh(me, ob) : nullptr;
  if (!dm) {
    fprintf(stderr, "Particle distribution error: %s has no mesh to emit from\n", ob->id.name + 2);
    particles_mark_invalid(psys, false);
    return;
  }
  if (part->distr == PART_DISTR_GRID && from != PART_FROM_VERT) {
    QKE_particles_distribute_grid(dm, psys);
  }
  else {
    // The layer has to be added first, because the distribution reads CDOrco when it works out the
    // weights.
    QKE_orco_layer_add(nullptr, dm, ob, nullptr, CDOrco);
    KDTree *tree = from == PART_FROM_VERT ? particle_vertex_tree(ob, dm) : nullptr;
    float *density = from != PART_FROM_PARTICLE ? QKE_particle_vgroup_weights(dm, psys, 0) :
                                                  nullptr;
    QKE_particles_distribute_on_dm(scene, ob, psys, dm, from, density);
    if (density) {
      MEM_free_block(density);
    }
    QVI_kdtree_delete(tree);
  }
  dm->release(dm);
  // The particles now hold undeformed element numbers. This last step maps them to finaldm, so the
  // temporary mesh can already be released.
  QKE_particle_element_cache_calc(ob, finaldm, psys);
}

void QKE_particles_distribute(Scene *scene, Object *ob, ParticleSystem *psys, int from)
{
  if (!ob || !psys || !psys->part) {
    return;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  if (!psmd) {
    fprintf(stderr, "Shape emission not yet possible!\n");
    // Marking the elements as -1 keeps an earlier distribution from being taken for a current one.
    // Only the kind that was asked for is reset, children or particles.
    particles_mark_invalid(psys, from == PART_FROM_CHILD);
    return;
  }
  if (!psmd->dm) {
    fprintf(stderr, "Particle distribution error!\n");
    particles_mark_invalid(psys, from == PART_FROM_CHILD);
    return;
  }
  QKE_particles_distribute_on_mesh(scene, ob, psys, psmd, from);
}
