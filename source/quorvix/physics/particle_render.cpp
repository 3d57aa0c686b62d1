/*
 * Swaps a particle system between its viewport state and a render state, and thins out strand
 * children that appear small or off screen. QKE_particle_render_set parks the children, path
 * caches and mesh in renderdata together with the camera matrices, and QKE_particle_render_restore
 * puts them back. In between, the simplify distribution uses those matrices to decide how many
 * children each original face keeps, and the simplify parameters then give each kept child a scale
 * and an alpha. Both share the per-face elements, so the distribution has to run first. The two
 * dupli functions stand apart and supply texture coordinates and orientation for instances.
 */
#include "QKE_particle_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_global.h"
#include "QKE_mesh.h"
#include "QKE_particle.h"
#include "QKE_particle_distribute.h"
#include "QKE_particle_dynamics.h"
#include "QKE_particle_emitter.h"
#include "QKE_particle_path.h"
#include "QKE_particle_system.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "QVI_math_vector.h"

#include "customdata_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"

/* ParticleSystemModifierData.flag: the emitter mesh changed since the last update. */
static constexpr short PSMD_UPDATED = 0x20;

// Does nothing outside a render or when renderdata is already set, so a second call cannot
// overwrite the parked viewport state.
void QKE_particle_render_set(Object *ob, ParticleSystem *psys, const float viewmat[4][4],
                             const float winmat[4][4], int winx, int winy, int timeoffset)
{
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  if (!QKE_globals_rendering() || psys->renderdata) {
    return;
  }
  // On failure nothing has been moved yet, and the system renders with its current children and
  // paths.
  ParticleRenderData *data = MEM_calloc_struct<ParticleRenderData>("ParticleRenderData");
  if (!data) {
    fprintf(stderr, "particles: no memory to render \"%s\" with render settings\n", psys->name);
    return;
  }
  // The arrays are moved, not copied: from here until the restore, renderdata owns them.
  data->child = psys->child;
  data->totchild = psys->totchild;
  data->pathcache = psys->pathcache;
  data->pathcachebufs = psys->pathcachebufs;
  data->totcached = psys->totcached;
  data->childcache = psys->childcache;
  data->childcachebufs = psys->childcachebufs;
  data->totchildcache = psys->totchildcache;
  // Clearing the fields keeps the render from freeing or overwriting the parked arrays when it
  // builds its own.
  psys->child = nullptr;
  psys->pathcache = psys->childcache = nullptr;
  psys->pathcachebufs = psys->childcachebufs = ListBase{nullptr, nullptr};
  psys->totchild = psys->totcached = psys->totchildcache = 0;

  if (psmd && psmd->dm) {
    // A copy is kept because the restore releases whatever mesh the modifier holds by then.
    data->dm = CDDM_copy(psmd->dm);
  }
  if (psmd) {
    data->totdmvert = psmd->totdmvert;
    data->totdmedge = psmd->totdmedge;
    data->totdmface = psmd->totdmface;
  }
  memcpy(data->winmat, winmat, sizeof(data->winmat));
  // The stored viewmat already includes the object matrix, so it takes object space straight to
  // view space; mat goes on to clip space. Positions passed in later must therefore be in object
  // space.
  QVI_m4_mul(data->viewmat, ob->obmat, viewmat);
  QVI_m4_mul(data->mat, data->viewmat, winmat);
  data->winx = winx;
  data->winy = winy;
  data->timeoffset = timeoffset;
  psys->renderdata = data;
}

// Undoes QKE_particle_render_set; without renderdata it does nothing, so an unmatched call is
// harmless.
void QKE_particle_render_restore(Object *ob, ParticleSystem *psys)
{
  ParticleRenderData *data = psys->renderdata;
  if (!data) {
    return;
  }
  ParticleSystemModifierData *psmd = QKE_particlesystem_modifier(ob, psys);
  if (data->elems) {
    MEM_free_block(data->elems);
  }
  if (psmd && psmd->dm) {
    // With freeOnRelease set, the release frees the render mesh instead of keeping it for reuse.
    psmd->dm->freeOnRelease = 1;
    psmd->dm->release(psmd->dm);
    psmd->dm = nullptr;
  }
  // Must come before the fields are put back, since it frees whatever the system holds at this
  // moment: here the render paths and children, afterwards it would be the viewport's.
  QKE_particle_free_path_cache(psys, nullptr);
  QKE_particle_free_children(psys);

  psys->child = data->child;
  psys->totchild = data->totchild;
  psys->pathcache = data->pathcache;
  psys->pathcachebufs = data->pathcachebufs;
  psys->totcached = data->totcached;
  psys->childcache = data->childcache;
  psys->childcachebufs = data->childcachebufs;
  psys->totchildcache = data->totchildcache;
  if (psmd) {
    psmd->dm = data->dm;
    psmd->totdmvert = data->totdmvert;
    psmd->totdmedge = data->totdmedge;
    psmd->totdmface = data->totdmface;
    // The mesh put back is the one from before the render, so it must not pass for a changed
    // emitter.
    psmd->flag &= ~PSMD_UPDATED;
    if (psmd->dm) {
      // Cached element lookups depend on the mesh, so they are worked out again for the restored
      // one.
      QKE_particle_element_cache_calc(ob, psmd->dm, psys);
    }
  } else if (data->dm) {
    // The modifier has gone in the meantime, so nobody takes over the parked mesh and it is freed
    // here.
    data->dm->freeOnRelease = 1;
    data->dm->release(data->dm);
  }
  MEM_free_block(data);
  psys->renderdata = nullptr;
}

// Returns the face's area scaled to the screen and, in r_viewport, a factor that is 1 on screen
// and changes with distance outside it. Needs renderdata, and expects centre in object space.
float QKE_particle_render_projected_area(ParticleSystem *psys, const float centre[3], float area,
                                         double vprate, float *r_viewport)
{
  const ParticleRenderData *data = psys->renderdata;
  float co[4] = {centre[0], centre[1], centre[2], 1.0f};
  QVI_m4_transform_v4(data->viewmat, co);
  float view[3] = {co[0], co[1], co[2]};
  QVI_v3_normalize(view);
  float ortho1[3], ortho2[3];
  // The basis is perpendicular to the line of sight, so the area is measured as if the face looked
  // at the camera; its real tilt plays no part.
  QVI_v3_ortho_basis(ortho1, ortho2, view);
  const float dx = float(data->winx) * ortho2[0] * data->winmat[0][0];
  const float dy = float(data->winy) * ortho2[1] * data->winmat[1][1];
  // The divisor is the homogeneous w of the point. With a perspective matrix holding -1 and 0
  // there, a depth of -10 divides by 10; an orthographic one holding 0 and 1 divides by 1 at every
  // depth.
  const float w = std::sqrt(dx * dx + dy * dy) / (data->winmat[2][3] * co[2] + data->winmat[3][3]);

  area = area * w * w;
  // Overwrites co with clip coordinates, so it has to follow the use of the view depth co[2]
  // above.
  QVI_m4_transform_v4(data->winmat, co);
  if (co[3] != 0.0f) {
    // Maps -1..1 to 0..winx: with a width of 1920, a centred face lands at 960.
    co[0] = (co[0] / co[3] + 1.0f) * float(data->winx) * 0.5f;
    co[1] = (co[1] / co[3] + 1.0f) * float(data->winy) * 0.5f;
  }
  // The face is treated as a disc of equal area, so it counts as outside only when the whole disc
  // is past an edge.
  const float radius = float(std::sqrt(double(area) / M_PI));
  const double winx = data->winx, winy = data->winy;
  double viewport = 1.0;
  if (co[0] + radius < 0.0f) {
    // The exponent is the distance past the edge in screen widths. With vprate 0.25 and a width of
    // 1000, a disc ending 500 pixels to the left gives 0.25^0.5 = 0.5.
    viewport = std::pow(vprate, -(co[0] + radius) / winx);
  } else if (co[0] - radius > data->winx) {
    viewport = std::pow(vprate, (co[0] - radius - winx) / winx);
  }
  if (co[1] + radius < 0.0f) {
    // Multiplied, not assigned, so a face beyond a corner is reduced for both directions.
    viewport *= std::pow(vprate, -(co[1] + radius) / winy);
  } else if (co[1] - radius > data->winy) {
    viewport *= std::pow(vprate, (co[1] - radius - winy) / winy);
  }
  *r_viewport = float(viewport);
  return area;
}

/* Fraction kept, transition width and the scale range of one face's children. */
static void simplify_face_elem(const ParticleSettings *part, SimplifyFaceElem *elem,
                               float arearatio, float viewport, double powrate)
{
  double lambda;
  if ((arearatio < 1.0f || viewport < 1.0f) && elem->totchild) {
    lambda = arearatio < 1.0f ? std::pow(double(arearatio), powrate) : 1.0;
    lambda *= viewport;
    // At least one child stays on a face that has any: with 20 children lambda never falls below
    // 0.05.
    lambda = std::max(lambda, 1.0 / elem->totchild);
    const double t = part->simplify_transition;
    // Narrows the transition so that lambda - t and lambda + t stay within 0..1. With a setting of
    // 0.1, a lambda of 0.5 keeps 0.1, while 0.05 and 0.95 both get 0.05.
    elem->t = float(lambda - t < 0.0 ? lambda : lambda + t > 1.0 ? 1.0 - lambda : t);
    elem->reduce = 1;
    double scalemin, scalemax;
    /* Without a transition region the second form would divide zero by zero. */
    if (lambda + t < 1.0 || t <= 0.0) {
      // The children left are widened to make up for the missing ones. Keeping a quarter gives 4,
      // which the two square roots in this function turn into about 1.41.
      scalemax = 1.0 / lambda;
      scalemin = 0.0;
    } else {
      scalemax = 1.0 / (1.0 - double(elem->t) * elem->t / t);
      scalemin = scalemax * (1.0 - elem->t / t);
    }
    scalemin = std::sqrt(scalemin);
    scalemax = std::sqrt(scalemax);
    // Caps the scale at 10, or at the child count when that is smaller.
    const double limit = std::min(elem->totchild, 10);
    elem->scalemin = float(std::min(scalemin, limit));
    elem->scalemax = float(std::min(scalemax, limit));
    // The stored lambda includes the transition: 0.5 with a t of 0.1 makes the distribution keep
    // 0.6 of the children.
    lambda = std::min(lambda + elem->t, 1.0);
  } else {
    lambda = arearatio;
    elem->reduce = 0;
    elem->scalemin = elem->scalemax = 1.0f;
  }
  elem->lambda = float(lambda);
  elem->scalemin = std::sqrt(elem->scalemin);
  elem->scalemax = std::sqrt(elem->scalemax);
  elem->curchild = 0;
}

// Compacts ctx->index in place and returns the new child count. When simplification does not apply
// or memory runs out, the list is untouched and tot comes back. Needs ctx->index to hold evaluated
// mesh faces.
int QKE_particle_render_simplify_distribution(ParticleThreadContext *ctx, int tot)
{
  ParticleSystem *psys = ctx->psys;
  ParticleSettings *part = psys->part;
  ParticleRenderData *data = psys->renderdata;
  if (part->ren_as != PART_DRAW_PATH || !(part->draw & PART_DRAW_REN_STRAND) || !data) {
    return tot;
  }
  // For a shifted time the caller gets no children at all, whether or not simplification is
  // enabled.
  if (data->timeoffset) {
    return 0;
  }
  if (!(part->simplify_flag & PART_SIMPLIFY_ENABLE)) {
    return tot;
  }
  /* ln(rate / 2) of 0 or undefined would make every face keep all or none: no simplification. */
  const double lnrate = std::log(double(part->simplify_rate) * 0.5);
  if (!std::isfinite(lnrate) || lnrate == 0.0) {
    return tot;
  }
  // Makes a face with an area ratio of rate / 2 keep half its children. With a rate of 0.5,
  // powrate is 0.5 and a ratio of 0.25 gives 0.25^0.5 = 0.5.
  const double powrate = std::log(0.5) / lnrate;
  DerivedMesh *dm = ctx->dm;
  Mesh *me = static_cast<Mesh *>(ctx->ob->data);
  const MVert *mvert = dm->vertArray(dm);
  const MFace *mface = dm->faceArray(dm);
  int *origindex = static_cast<int *>(dm->faceLayerArray(dm, CDOrigIndex));
  const int totface = dm->faceCount(dm);
  const int totorigface = me ? me->totface : 0;
  if (totface == 0 || totorigface == 0) {
    return tot;
  }

  float *facearea = MEM_calloc_array<float>(size_t(totorigface), "SimplifyFaceArea");
  float(*facecenter)[3] = reinterpret_cast<float(*)[3]>(
      MEM_calloc_array<float>(size_t(totorigface) * 3, "SimplifyFaceCenter"));
  int *facetotvert = MEM_calloc_array<int>(size_t(totorigface), "SimplifyFaceArea");
  SimplifyFaceElem *elems = MEM_calloc_array<SimplifyFaceElem>(size_t(totorigface),
                                                                "SimplifyFaceElem");
  // At least one entry is asked for, so that an empty child list is not mistaken for a failed
  // allocation.
  int *skip = MEM_calloc_array<int>(size_t(std::max(tot, 1)), "SimplificationSkip");
  if (!facearea || !facecenter || !facetotvert || !elems || !skip) {
    for (void *block : {(void *)facearea, (void *)facecenter, (void *)facetotvert,
                        (void *)elems, (void *)skip}) {
      if (block) {
        MEM_free_block(block);
      }
    }
    fprintf(stderr, "particles: no memory to simplify the children of \"%s\"\n", psys->name);
    return tot;
  }
  // Elements left by an earlier distribution in the same render are replaced.
  if (data->elems) {
    MEM_free_block(data->elems);
  }
  data->dosimplify = 1;
  data->elems = elems;
  // Only the pointer is stored; the layer still belongs to the mesh, which is why the restore
  // frees elems but not this.
  data->origindex = origindex;

  // Children refer to faces of the evaluated mesh, while the totals are kept per original face, so
  // that all pieces of a subdivided face are thinned together.
  auto origface = [&](int a) { return origindex ? origindex[ctx->index[a]] : ctx->index[a]; };
  for (int a = 0; a < tot; a++) {
    const int b = origface(a);
    if (b >= 0 && b < totorigface) {
      elems[b].totchild++;
    }
  }
  for (int a = 0; a < totface; a++) {
    const int b = origindex ? origindex[a] : a;
    // Faces made by modifiers may have no original; they add no area.
    if (b < 0 || b >= totorigface) {
      continue;
    }
    const MFace &mf = mface[a];
    const float *v1 = mvert[mf.v1].co, *v2 = mvert[mf.v2].co, *v3 = mvert[mf.v3].co;
    QVI_v3_add(facecenter[b], facecenter[b], v1);
    QVI_v3_add(facecenter[b], facecenter[b], v2);
    QVI_v3_add(facecenter[b], facecenter[b], v3);
    // A zero v4 marks a triangle in MFace.
    if (mf.v4) {
      const float *v4 = mvert[mf.v4].co;
      QVI_v3_add(facecenter[b], facecenter[b], v4);
      facearea[b] += QVI_v3_quad_area(v1, v2, v3, v4);
      facetotvert[b] += 4;
    } else {
      facearea[b] += QVI_v3_tri_area(v1, v2, v3);
      facetotvert[b] += 3;
    }
  }
  for (int a = 0; a < totorigface; a++) {
    if (facetotvert[a] > 0) {
      QVI_v3_scale(facecenter[a], facecenter[a], 1.0f / float(facetotvert[a]));
    }
  }

  float loc[3], rot[3], size[3];
  QKE_mesh_texture_space(me, loc, rot, size);
  // A reference size of 0 counts as 1 to avoid dividing by zero. The factor is squared below
  // because it is applied to areas.
  const float refsize = part->simplify_refsize ? float(part->simplify_refsize) : 1.0f;
  float fac = (size[0] + size[1] + size[2]) / 3.0f / refsize;
  fac *= fac;
  // The fifth power makes the setting act steeply: 0.5 gives 0.03125, the factor for a face one
  // full screen width outside. A rate of 1 leaves off-screen faces alone.
  const double vprate = (part->simplify_flag & PART_SIMPLIFY_VIEWPORT) ?
                            std::pow(1.0 - double(part->simplify_viewport), 5.0) :
                            1.0;
  for (int a = 0; a < totorigface; a++) {
    float viewport;
    const float area = QKE_particle_render_projected_area(psys, facecenter[a], facearea[a],
                                                          vprate, &viewport);
    // Screen area set against the face's own area. With fac 0.0001, a screen area of 50 and a face
    // area of 0.01, the ratio is 0.5. Faces without area get 1, so size does not reduce them.
    const float arearatio = facearea[a] > 0.0f ? fac * area / facearea[a] : 1.0f;
    simplify_face_elem(part, &elems[a], arearatio, viewport, powrate);
  }
  MEM_free_block(facearea);
  MEM_free_block(facecenter);
  MEM_free_block(facetotvert);

  if (ctx->skip) {
    MEM_free_block(ctx->skip);
  }
  ctx->skip = skip;
  int newtot = 0, skipped = 0;
  for (int a = 0; a < tot; a++) {
    const int b = origface(a);
    // Each face keeps its first ceil(lambda * totchild) children: 0.25 of 10 keeps 3. Children on
    // a face without an original are dropped.
    if (b >= 0 && b < totorigface &&
        elems[b].curchild++ < int(std::ceil(elems[b].lambda * float(elems[b].totchild)))) {
      ctx->index[newtot] = ctx->index[a];
      // Holds how many children were dropped just before this one: keep, drop, drop, keep gives 0
      // and 2. Drops after the last kept child are not recorded.
      skip[newtot] = skipped;
      skipped = 0;
      newtot++;
    } else {
      skipped++;
    }
  }
  for (int a = 0; a < totorigface; a++) {
    // The counter is used again by QKE_particle_render_simplify_params, which has to start from
    // zero.
    elems[a].curchild = 0;
  }
  return newtot;
}

// Hands out values by order of calls, not by child: each call advances the face's counter. Call it
// exactly once per kept child. On a return of 0, params is left untouched.
int QKE_particle_render_simplify_params(ParticleSystem *psys, const ChildParticle *cpa,
                                        float params[2])
{
  const ParticleRenderData *data = psys->renderdata;
  if (!data || !psys->part || !(psys->part->simplify_flag & PART_SIMPLIFY_ENABLE) || !data->dosimplify ||
      !data->elems) {
    return 0;
  }
  const int b = data->origindex ? data->origindex[cpa->num] : cpa->num;
  if (b < 0) {
    return 0;
  }
  SimplifyFaceElem *elem = &data->elems[b];
  float scale, alpha;
  if (!elem->reduce) {
    scale = elem->scalemin;
    alpha = 1.0f;
  } else {
    // Middle of the child's slot in 0..1, so the first of 4 children sits at 0.125.
    const float x = (float(elem->curchild) + 0.5f) / float(elem->totchild);
    if (x < elem->lambda - elem->t) {
      scale = elem->scalemax;
      alpha = 1.0f;
    } else if (x >= elem->lambda + elem->t) {
      scale = elem->scalemin;
      alpha = 0.0f;
    } else {
      // With lambda 0.6, t 0.1 and 10 children, the sixth child has x 0.55 and alpha 0.15 / 0.2 =
      // 0.75. A t of 0 never reaches this division, as one of the tests above then matches.
      alpha = (elem->lambda + elem->t - x) / (2.0f * elem->t);
      scale = elem->scalemin + (elem->scalemax - elem->scalemin) * alpha;
    }
  }
  elem->curchild++;
  params[0] = scale;
  params[1] = alpha;
  return 1;
}

// A null pa means the instance sits on a child, and cpa must then be valid. The texture
// coordinates stay 0 when there is no usable face or texture layer.
void QKE_particle_dupli_texture(ParticleSystem *psys, ParticleSettings *part,
                                ParticleSystemModifierData *psmd, const ParticleData *pa,
                                const ChildParticle *cpa, float uv[2], float orco[3])
{
  (void)psys;
  DerivedMesh *dm = psmd->dm;
  const MTFace *mtface =
      dm ? static_cast<const MTFace *>(CustomData_active_layer_data(&dm->faceData, CDMTFace))
         : nullptr;
  const MFace *mface = dm ? dm->faceArray(dm) : nullptr;
  const int totface = dm ? dm->faceCount(dm) : 0;
  float co[3], nor[3], utan[3], vtan[3], ornor[3];
  uv[0] = uv[1] = 0.0f;
  if (!pa) {
    const bool faces = part->childtype == PART_CHILD_FACES;
    if (faces && mtface && mface && cpa->num >= 0 && cpa->num < totface) {
      QKE_particle_interpolate_uv(&mtface[cpa->num], mface[cpa->num].v4, cpa->fuv, uv);
    }
    QKE_particle_on_emitter(psmd, faces ? PART_FROM_FACE : PART_FROM_PARTICLE, cpa->num,
                            DMCACHE_ISCHILD, cpa->fuv, cpa->foffset, co, nor, utan, vtan, orco,
                            ornor);
    return;
  }
  if (part->from == PART_FROM_FACE && mtface && mface) {
    // The cached face index is preferred; the particle's own number serves only if it is a valid
    // face of this mesh.
    const int num = pa->num_dmcache >= 0 ? pa->num_dmcache : pa->num < totface ? pa->num : -1;
    if (num >= 0 && num < totface) {
      QKE_particle_interpolate_uv(&mtface[num], mface[num].v4, pa->fuv, uv);
    }
  }
  QKE_particle_on_emitter(psmd, part->from, pa->num, pa->num_dmcache, pa->fuv, pa->foffset, co,
                          nor, utan, vtan, orco, ornor);
}

// Builds a rotation without translation, so the caller has to place the instance. The scale is the
// straight distance from first to last key, not the length along the path.
void QKE_particle_dupli_path_transform(ParticleSimContext *sim, const ParticleData *pa,
                                       const ChildParticle *cpa, const ParticleCacheKey *keys,
                                       float mat[4][4], float *scale)
{
  ParticleSystem *psys = sim->psys;
  const ParticleSettings *part = psys->part;
  const int steps = keys[0].steps;
  float vec[3];
  // The max keeps the index at 0 for a path without steps, which gives a zero vector and a scale
  // of 0.
  QVI_v3_sub(vec, keys[std::max(steps - 1, 0)].co, keys[0].co);
  const float len = QVI_v3_normalize(vec);

  if (part->rotmode) {
    const ParticleData *rot_pa = pa;
    if (!rot_pa && cpa && cpa->pa[0] >= 0 && cpa->pa[0] < psys->totpart) {
      // A child has no rotation of its own and borrows that of its first parent.
      rot_pa = &psys->particles[cpa->pa[0]];
    }
    const float xvec[3] = {-1.0f, 0.0f, 0.0f};
    float q[4], qmat[4][4], rotmat[4][4];
    QVI_quat_from_direction(q, xvec, sim->ob->trackflag, sim->ob->upflag);
    QVI_quat_to_m4(qmat, q);
    if (rot_pa) {
      QVI_quat_to_m4(rotmat, rot_pa->state.rot);
    }
    else {
      QVI_m4_identity(rotmat);
    }
    QVI_m4_mul(mat, qmat, rotmat);
  }
  else {
    float loc[3], nor[3];
    if (cpa) {
      const int from = part->childtype == PART_CHILD_FACES ? PART_FROM_FACE : PART_FROM_PARTICLE;
      QKE_particle_on_emitter(sim->psmd, from, cpa->num, DMCACHE_ISCHILD, cpa->fuv, cpa->foffset,
                              loc, nor, nullptr, nullptr, nullptr, nullptr);
    }
    else if (pa) {
      QKE_particle_on_emitter(sim->psmd, part->from, pa->num, pa->num_dmcache, pa->fuv,
                              pa->foffset, loc, nor, nullptr, nullptr, nullptr, nullptr);
    }
    else {
      QVI_v3_zero(nor);
      nor[2] = 1.0f;
    }
    float nmat[3][3];
    // Normals need the transposed inverse of the object matrix to stay perpendicular under uneven
    // scaling.
    QVI_m3_from_m4(nmat, sim->ob->imat);
    QVI_m3_transpose(nmat);
    QVI_m3_transform_v3(nmat, nor);
    const float xvec[3] = {-1.0f, 0.0f, 0.0f};
    if (fabsf(QVI_v3_dot(nor, vec)) > 0.999999f) {
      /* Along the normal the side is undefined: take another axis. */
      const bool along_x = fabsf(QVI_v3_dot(nor, xvec)) > 0.999999f;
      nor[0] = along_x ? 0.0f : 1.0f;
      nor[1] = along_x ? 1.0f : 0.0f;
      nor[2] = 0.0f;
    }
    float side[3];
    QVI_v3_cross(side, nor, vec);
    QVI_v3_normalize(side);
    // The emitter normal is rarely at right angles to the path, so it is rebuilt from the path and
    // the side; the three rows then form an orthogonal frame.
    QVI_v3_cross(nor, vec, side);
    QVI_m4_identity(mat);
    QVI_v3_copy(mat[0], vec);
    QVI_v3_copy(mat[1], side);
    QVI_v3_copy(mat[2], nor);
  }
  *scale = len;
}
