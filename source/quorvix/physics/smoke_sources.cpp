/* Smoke sources, forces and obstacles, and the collider surface samples. */
#include "QKE_smoke_sources.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_effectors.h"
#include "QKE_modifier.h"
#include "QVI_math_matrix.h"
#include "smoke_API.h"

#include "group_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "scene_types.h"

// Floor, not truncation, keeps points just below p0 out of cell 0: with dx 0.1 and p0 0, a point
// at 0.25 gives cell 2 and one at -0.05 gives -1. Without clamp the result may lie outside the
// grid, so test it with cell_inside before indexing. dx must not be zero.
void smokeModifier_cell_of_point(const float point[3], const float p0[3], const int res[3],
                                 float dx, int clamp, int r_cell[3])
{
  const float f = 1.0f / dx;
  for (int a = 0; a < 3; a++) {
    const float scaled = f * (point[a] - p0[a]);
    int c = int(std::floor(scaled));
    if (clamp) {
      c = c < 0 ? 0 : (c > res[a] - 1 ? res[a] - 1 : c);
    }
    r_cell[a] = c;
  }
}

static bool cell_inside(const int cell[3], const int res[3])
{
  for (int a = 0; a < 3; a++) {
    if (cell[a] < 0 || cell[a] >= res[a]) {
      return false;
    }
  }
  return true;
}

/* The smoke modifier of ob enabled for the viewport or rendering in the given role. */
static SmokeModifierData *smoke_of_role(Object *ob, int role)
{
  // A null object is accepted, so the candidate loops can pass on empty group or scene entries
  // untested.
  ModifierData *md = ob ? QKE_modifier_find_of_type(ob, MODIFIER_TYPE_SMOKE) : nullptr;
  if (!md || !(md->mode & (MOD_MODE_REALTIME | MOD_MODE_RENDER))) {
    return nullptr;
  }
  // The cast relies on the smoke modifier data starting with the generic modifier header.
  SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
  return (smd->type & role) ? smd : nullptr;
}

/* Calls fn for each candidate object: the group's when given, else the scene's bases'. */
template <typename F> static void for_candidates(Scene *scene, Group *group, F fn)
{
  if (group) {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      fn(go->ob);
    }
    return;
  }
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    fn(base->object);
  }
}

// Writes one flow's particles into the grid cells they lie in. The flow must have a particle
// system with settings; smokeModifier_fill_sources tests for both before calling.
static void emit_flow(SmokeDomainSettings *sds, SmokeFlowSettings *sfs)
{
  ParticleSystem *psys = sfs->psys;
  ParticleSettings *part = psys->part;
  FLUID_3D *fluid = sds->fluid;
  float *density = smoke_solver_density(fluid), *heat = smoke_solver_heat(fluid);
  float *vel[3] = {smoke_solver_velocity_x(fluid), smoke_solver_velocity_y(fluid),
                   smoke_solver_velocity_z(fluid)};
  const unsigned char *obstacles = smoke_solver_obstacles(fluid);
  float *big = smoke_upres_density(sds->wt);
  int bigres[3] = {0, 0, 0};
  smoke_upres_resolution(sds->wt, bigres);
  // Each coarse cell covers b fine cells per axis. With amplify 1, b is 2, and cell (3,0,1) fills
  // x 6 to 7, y 0 to 1 and z 2 to 3: eight fine cells. Without a fine grid fill_block does
  // nothing.
  const int b = sds->amplify + 1;
  auto fill_block = [&](const int cell[3], float value) {
    if (!big) {
      return;
    }
    for (int k = 0; k < b; k++) {
      for (int j = 0; j < b; j++) {
        for (int i = 0; i < b; i++) {
          big[smoke_cell_index(b * cell[0] + i, bigres[0], b * cell[1] + j, bigres[1],
                               b * cell[2] + k)] = value;
        }
      }
    }
  };
  for (int p = 0; p < psys->totpart; p++) {
    ParticleData *pa = &psys->particles[p];
    // Unborn and dead particles emit when the particle settings ask to show them; ones that do not
    // exist or are hidden are skipped in any case.
    if ((pa->alive == PARS_UNBORN && !(part->flag & PART_UNBORN)) ||
        (pa->alive == PARS_DEAD && !(part->flag & PART_DIED)) ||
        (pa->flag & (PARS_UNEXIST | PARS_NO_DISP))) {
      continue;
    }
    int cell[3];
    smokeModifier_cell_of_point(pa->state.co, sds->p0, sds->res, sds->dx, 0, cell);
    if (!cell_inside(cell, sds->res)) {
      continue;
    }
    const int i = smoke_cell_index(cell[0], sds->res[0], cell[1], sds->res[1], cell[2]);
    // Outflow is handled before the obstacle test, so it empties obstacle cells as well.
    if (sfs->type & MOD_SMOKE_FLOW_OUTFLOW) {
      density[i] = heat[i] = 0.0f;
      vel[0][i] = vel[1][i] = vel[2][i] = 0.0f;
      fill_block(cell, 0.0f);
      continue;
    }
    if (obstacles[i] & 0x2) {
      continue;
    }
    // Values are set, not added: ten particles in one cell give the same density as one, and where
    // two flows share a cell the later one wins.
    heat[i] = sfs->temp;
    density[i] = sfs->density;
    if (sds->flags & MOD_SMOKE_INITVELOCITY) {
      for (int a = 0; a < 3; a++) {
        vel[a][i] = pa->state.vel[a];
      }
    }
    fill_block(cell, sfs->density);
  }
}

// Turns the scene's effectors into a force per cell, sampled at the cell centre with the smoke's
// own velocity there. When there are no effectors the force grids are left untouched.
static void apply_forces(SmokeDomainSettings *sds, Scene *scene, Object *ob)
{
  ListBase *effectors = QKE_effectors_begin(scene, ob, nullptr, sds->effector_weights);
  if (!effectors) {
    return;
  }
  FLUID_3D *fluid = sds->fluid;
  const float *density = smoke_solver_density(fluid);
  const float *vel[3] = {smoke_solver_velocity_x(fluid), smoke_solver_velocity_y(fluid),
                         smoke_solver_velocity_z(fluid)};
  float *force[3] = {smoke_solver_force_x(fluid), smoke_solver_force_y(fluid),
                     smoke_solver_force_z(fluid)};
  const int *res = sds->res;
  for (int x = 0; x < res[0]; x++) {
    for (int y = 0; y < res[1]; y++) {
      for (int z = 0; z < res[2]; z++) {
        const int i = smoke_cell_index(x, res[0], y, res[1], z);
        // Cells without smoke are passed over to save the effector query, so their force keeps
        // whatever value it had.
        if (density[i] < FLT_EPSILON) {
          continue;
        }
        float velocity[3] = {vel[0][i], vel[1][i], vel[2][i]};
        const int c[3] = {x, y, z};
        float centre[3];
        for (int a = 0; a < 3; a++) {
          centre[a] = sds->p0[a] + sds->dx * float(c[a]) + sds->dx * 0.5f;
        }
        EffectorQueryPoint point;
        QKE_effector_point_from_location(scene, centre, velocity, i, &point);
        float f[3] = {0.0f, 0.0f, 0.0f};
        QKE_effectors_apply(effectors, nullptr, sds->effector_weights, &point, f, nullptr);
        for (int a = 0; a < 3; a++) {
          // Scaled to a fifth and limited to the range -1 to 1 per axis: a force of 3 becomes 0.6,
          // and one of 10 becomes 1.
          const float v = f[a] * 0.2f;
          force[a][i] = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        }
      }
    }
  }
  QKE_effectors_end(&effectors);
}

// Prepares the solver grids for a step. The order counts: flows come first, so forces act on smoke
// emitted in this same call, and collider cells are marked last, so emission sees the obstacle
// grid as it stood on entry. The domain must already have its solver, since the grids are fetched
// from it untested.
void smokeModifier_fill_sources(SmokeModifierData *smd, Scene *scene, Object *ob)
{
  SmokeDomainSettings *sds = smd->domain;
  for_candidates(scene, sds->fluid_group, [&](Object *candidate) {
    SmokeModifierData *flow = smoke_of_role(candidate, MOD_SMOKE_TYPE_FLOW);
    // These tests are what lets emit_flow use the particle system and its settings unchecked; hair
    // and other non-emitter systems are left out.
    if (flow && flow->flow && flow->flow->psys && flow->flow->psys->part &&
        flow->flow->psys->part->type == PART_EMITTER) {
      emit_flow(sds, flow->flow);
    }
  });
  apply_forces(sds, scene, ob);
  unsigned char *obstacles = smoke_solver_obstacles(sds->fluid);
  for_candidates(scene, sds->coll_group, [&](Object *candidate) {
    SmokeModifierData *coll = smoke_of_role(candidate, MOD_SMOKE_TYPE_COLL);
    if (!coll || !coll->coll || !coll->coll->points) {
      return;
    }
    for (int p = 0; p < coll->coll->numpoints; p++) {
      int cell[3];
      // Collider points are stored in world space by smokeModifier_sample_collider, so they are
      // compared with p0 directly, without the collider's matrix.
      smokeModifier_cell_of_point(&coll->coll->points[3 * p], sds->p0, sds->res, sds->dx, 0,
                                  cell);
      // A collider may reach past the domain; its points out there have no cell and are dropped.
      if (cell_inside(cell, sds->res)) {
        obstacles[smoke_cell_index(cell[0], sds->res[0], cell[1], sds->res[1], cell[2])] = 1;
      }
    }
  });
}

static float side_length(const float a[3], const float b[3])
{
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  return len2 > 1e-35f ? std::sqrt(len2) : 0.0f;
}

// Number of half-cell steps along a side. For half 0.01 a side of 0.035 gives 4, while one of
// 0.008 is no longer than half and gives 0, which makes the sampling skip the triangle's inside.
static int side_divisions(const float a[3], const float b[3], float half)
{
  const float len = side_length(a, b);
  if (!(len * len > half * half)) {
    return 0;
  }
  /* A count beyond an int stands at INT_MAX: the sampling refuses such a triangle. */
  const double count = std::ceil(double(len) / double(half));
  return count < double(INT_MAX) ? int(count) : INT_MAX;
}

// Fills one entry per triangle, a quad taking two in a row. The sampler walks the faces in the
// same order and matches entries by position alone, so both loops must change together. numtris
// must count quads twice, or the writes run past the array. An old array in *divisions is freed
// and replaced; on failed memory it becomes null.
void smokeModifier_triangle_divisions(Object *ob, const MVert *verts, int /*numverts*/,
                                      const MFace *faces, int numfaces, int numtris,
                                      SmokeTriangleDivisions **divisions, float cell_len)
{
  const float half = cell_len * 0.5f;
  if (*divisions) {
    MEM_free_block(*divisions);
  }
  *divisions = MEM_calloc_array<SmokeTriangleDivisions>(size_t(numtris > 0 ? numtris : 1),
                                                          "Smoke_Tridivs");
  if (!*divisions || numfaces == 0) {
    return;
  }
  int t = 0;
  auto divide = [&](int i0, int i1, int i2) {
    float P[3][3];
    const int idx[3] = {i0, i1, i2};
    for (int k = 0; k < 3; k++) {
      // Sides are measured after the object matrix, so a collider scaled up gets more samples and
      // the world spacing stays the same.
      QVI_m4_transform_point_to(P[k], ob->obmat, verts[idx[k]].co);
    }
    (*divisions)[t].side1 = side_divisions(P[0], P[1], half);
    (*divisions)[t].side2 = side_divisions(P[0], P[2], half);
    (*divisions)[t].pad = 0;
    t++;
  };
  for (int f = 0; f < numfaces; f++) {
    const MFace &mf = faces[f];
    divide(mf.v1, mf.v2, mf.v3);
    // A v4 of 0 marks a triangle in this face format.
    if (mf.v4) {
      /* Measured from v3 here while sampling starts from v1: kept, the counts only size the
       * sampling. */
      divide(mf.v3, mf.v4, mf.v1);
    }
  }
}

// Replaces the collider's points with all mesh vertices followed by pairs of samples just above
// and below each triangle, in world space. The old points are kept until the new ones are
// complete, so a failure leaves the collider as it was.
void smokeModifier_sample_collider(Object *ob, DerivedMesh *dm, SmokeCollSettings *coll)
{
  const MVert *verts = dm->vertArray(dm);
  const MFace *faces = dm->faceArray(dm);
  const int numverts = dm->vertCount(dm), numfaces = dm->faceCount(dm);
  int quads = 0;
  for (int f = 0; f < numfaces; f++) {
    quads += faces[f].v4 ? 1 : 0;
  }
  const int numtris = numfaces + quads;
  SmokeTriangleDivisions *divs = nullptr;
  smokeModifier_triangle_divisions(ob, verts, numverts, faces, numfaces, numtris, &divs, 0.02f);
  // Summed in double, as the product of two large counts would overflow an int. The grid is an
  // upper bound: sides of 4 and 4 reserve 25 points, while 10 grid positions pass the u + v test
  // and make 20.
  double total = double(numverts);
  for (int t = 0; divs && t < numtris; t++) {
    total += (double(divs[t].side1) + 1.0) * (double(divs[t].side2) + 1.0) *
             (double(divs[t].pad) + 1.0);
  }
  /* The points are counted by an int; a collider of more (a huge one at this spacing) is left
   * without points, and said so, rather than sampled into a wrapped size. */
  const bool countable = total <= double(INT_MAX);
  const size_t reserve = countable ? size_t(total) - size_t(numverts) : 0;
  float *points = countable && divs ? MEM_calloc_array<float>(
                                          (size_t(numverts) + reserve) * 3, "SmokeCollPoints") :
                                      nullptr;
  if (!points) {
    std::fprintf(stderr, "smoke: collider \"%s\" not sampled: %.0f points %s\n",
                 ob->id.name + 2, total,
                 countable ? "do not fit in memory" : "are more than can be counted");
    if (divs) {
      MEM_free_block(divs);
    }
    return;
  }
  for (int v = 0; v < numverts; v++) {
    QVI_m4_transform_point_to(&points[3 * v], ob->obmat, verts[v].co);
  }
  size_t n = size_t(numverts);
  int t = 0;
  // Samples one triangle in local space and applies the object matrix at the end. The counter t
  // advances once per call, even for a triangle that yields no samples, to keep step with divs.
  auto sample = [&](int ia, int ib, int ic) {
    const int d1 = divs[t].side1, d2 = divs[t].side2;
    t++;
    const float *Pa = verts[ia].co, *Pb = verts[ib].co, *Pc = verts[ic].co;
    const float s1[3] = {Pb[0] - Pa[0], Pb[1] - Pa[1], Pb[2] - Pa[2]};
    const float s2[3] = {Pc[0] - Pa[0], Pc[1] - Pa[1], Pc[2] - Pa[2]};
    float nrm[3] = {s1[1] * s2[2] - s1[2] * s2[1], s1[2] * s2[0] - s1[0] * s2[2],
                    s1[0] * s2[1] - s1[1] * s2[0]};
    const float len2 = nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2];
    // A triangle without area has no normal; a zero here puts both samples on the surface instead
    // of dividing by zero.
    const float inv = len2 > 1e-35f ? 1.0f / std::sqrt(len2) : 0.0f;
    float offset[3];
    for (int a = 0; a < 3; a++) {
      // The offset is added before the object matrix, so the object's scale stretches it too.
      offset[a] = 0.005f * nrm[a] * inv;
    }
    for (int j = 0; j <= d1; j++) {
      for (int k = 0; k <= d2; k++) {
        /* A count of 0 divides by zero on purpose: the infinite value passes no sample. */
        const float u = d1 ? (float(j) + 0.25f) / float(d1) : INFINITY;
        const float v = d2 ? (float(k) + 0.25f) / float(d2) : INFINITY;
        // The grid spans a parallelogram; this keeps the half inside the triangle. With 4
        // divisions each way, j 1 and k 2 give 0.3125 + 0.5625 = 0.875 and pass, while j 2 and k 2
        // give 1.125 and do not.
        if (!(u + v <= 1.0f)) {
          continue;
        }
        float p[3];
        for (int a = 0; a < 3; a++) {
          p[a] = (1.0f - u - v) * Pa[a] + u * Pb[a] + v * Pc[a];
        }
        for (float sign : {1.0f, -1.0f}) {
          // Guards the end of the array should the estimate ever fall short; the samples so far
          // are kept.
          if (n >= size_t(numverts) + reserve) {
            return;
          }
          const float q[3] = {p[0] + sign * offset[0], p[1] + sign * offset[1],
                              p[2] + sign * offset[2]};
          QVI_m4_transform_point_to(&points[3 * n], ob->obmat, q);
          n++;
        }
      }
    }
  };
  for (int f = 0; f < numfaces; f++) {
    sample(faces[f].v1, faces[f].v2, faces[f].v3);
    if (faces[f].v4) {
      sample(faces[f].v1, faces[f].v3, faces[f].v4);
    }
  }
  if (coll->points) {
    MEM_free_block(coll->points);
  }
  coll->points = points;
  // The count of points written, which is normally below the number reserved. It fits an int
  // because the total was checked first.
  coll->numpoints = int(n);
  MEM_free_block(divs);
}
