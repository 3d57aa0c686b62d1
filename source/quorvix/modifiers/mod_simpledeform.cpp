/* "SimpleDeform": twists, bends, tapers or stretches along one axis of the object's space or of
 * an origin object's, within limits given as fractions of the extent along that axis. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "lattice_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>
#include <cmath>

// Each point is taken through three steps: into the space of the shape, through one of four shape
// functions, and back again. The two deform callbacks differ only in where they get a mesh for
// vertex group weights; both hand over to QKE_simpledeform_apply, which first measures the extent
// of all points and then moves them one by one. What lies outside the limits is split off as "cut"
// before the shape runs and added back by the shape function itself. Positions are rewritten in
// place, and the measuring pass must be complete before the first write.
static void simpledeform_init(ModifierData *md)
{
  SimpleDeformModifierData *smd = reinterpret_cast<SimpleDeformModifierData *>(md);
  smd->mode = 1;
  smd->axis = 0;
  smd->origin = nullptr;
  smd->factor = 0.35f;
  smd->limit[0] = 0.0f;
  smd->limit[1] = 1.0f;
}

// Settings are copied one by one, so a new setting has to be added here or it is lost on copying.
// The origin is shared with the source, not duplicated.
static void simpledeform_copy(const ModifierData *md, ModifierData *target)
{
  const SimpleDeformModifierData *smd = reinterpret_cast<const SimpleDeformModifierData *>(md);
  SimpleDeformModifierData *tsmd = reinterpret_cast<SimpleDeformModifierData *>(target);
  tsmd->mode = smd->mode;
  tsmd->axis = smd->axis;
  tsmd->origin = smd->origin;
  tsmd->originOpts = smd->originOpts;
  tsmd->factor = smd->factor;
  tsmd->limit[0] = smd->limit[0];
  tsmd->limit[1] = smd->limit[1];
  QVI_str_copy_bounded(tsmd->vgroup_name, smd->vgroup_name, sizeof(tsmd->vgroup_name));
}

static void simpledeform_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                                   DagNode *obNode)
{
  SimpleDeformModifierData *smd = reinterpret_cast<SimpleDeformModifierData *>(md);
  // The apply step reads the origin's matrix, so the object has to be tied to the origin in the
  // graph. Without an origin there is nothing to tie.
  if (smd->origin) {
    dag_add_relation(forest, dag_get_node(forest, smd->origin), obNode, 0x8,
                     "SimpleDeform Modifier");
  }
}

static void add_cut(const float *cut, float co[3])
{
  if (cut) {
    QVI_v3_add(co, co, cut);
  }
}

// Rotates about z by an angle that grows with z: with factor pi/2, the point (1, 0, 1) goes to (0,
// 1, 1). The cut is added after the rotation, so points past a limit keep the angle of that limit.
void QKE_simpledeform_twist(float factor, const float *cut, float co[3])
{
  const float x = co[0], y = co[1], z = co[2];
  const float theta = z * factor;
  const float c = std::cos(theta), s = std::sin(theta);
  co[0] = x * c - y * s;
  co[1] = y * c + x * s;
  add_cut(cut, co);
}

// Wraps the x axis onto a circle of radius 1/factor centred at (0, 1/factor). With factor pi/2 the
// point (1, 0, 0) turns by 90 degrees and lands near (0.637, 0.637).
void QKE_simpledeform_bend(float factor, const float *cut, float co[3])
{
  const float x = co[0], y = co[1], z = co[2];
  const float theta = x * factor;
  const float c = std::cos(theta), s = std::sin(theta);
  // A factor near zero would make the radius blow up, so x and y stay as they are.
  if (std::fabs(factor) > 1e-7f) {
    const float r = 1.0f / factor;
    co[0] = -(y - r) * s;
    co[1] = (y - r) * c + r;
  }
  // The part past the limit goes on straight along the tangent (c, s) at the end of the arc, so
  // add_cut would not do here. cut[1] is not read; in this mode the caller leaves it zero.
  if (cut) {
    co[0] += c * cut[0];
    co[1] += s * cut[0];
    co[2] = z + cut[2];
  }
}

// Scales x and y by 1 + z * factor: with factor 0.5 they grow to 1.5 times at z = 1 and shrink to
// half at z = -1.
void QKE_simpledeform_taper(float factor, const float *cut, float co[3])
{
  const float s = co[2] * factor;
  co[0] += co[0] * s;
  co[1] += co[1] * s;
  add_cut(cut, co);
}

// The scale across the axis is 1 at z = 1 and z = -1 and 1 - factor at z = 0. With factor 0.5 the
// waist halves while z = 1 moves to 1.5.
void QKE_simpledeform_stretch(float factor, const float *cut, float co[3])
{
  const float z = co[2];
  const float s = z * z * factor - factor + 1.0f;
  co[0] *= s;
  co[1] *= s;
  co[2] = z * (1.0f + factor);
  add_cut(cut, co);
}

void QKE_simpledeform_apply(SimpleDeformModifierData *smd, Object *ob, DerivedMesh *dm,
                            float (*positions)[3], int count)
{
  const int group = ob ? QKE_defgroup_index_of_name(ob, smd->vgroup_name) : -1;
  // An object cannot serve as its own origin. This and the limit below are written back to the
  // settings, not just used for this call.
  if (smd->origin == ob) {
    smd->origin = nullptr;
  }
  // Keeps the lower limit from passing the upper one, as the std::clamp further down needs its
  // bounds in order.
  smd->limit[0] = std::min(std::clamp(smd->limit[0], 0.0f, 1.0f), smd->limit[1]);

  void (*shape)(float, const float *, float *) = nullptr;
  switch (smd->mode) {
  case 1: shape = QKE_simpledeform_twist; break;
  case 2: shape = QKE_simpledeform_bend; break;
  case 3: shape = QKE_simpledeform_taper; break;
  case 4: shape = QKE_simpledeform_stretch; break;
  default: return;
  }

  float to_space[4][4], from_space[4][4];
  const bool transform = smd->origin != nullptr;
  if (transform) {
    if (smd->originOpts & 0x1) {
      float origin_inv[4][4];
      QVI_m4_invert(origin_inv, smd->origin->obmat);
      QVI_m4_mul(to_space, ob->obmat, origin_inv);
    } else {
      // Without the option bit the origin's matrix is used as it stands and the object's own
      // matrix plays no part.
      QVI_m4_copy(to_space, smd->origin->obmat);
    }
    QVI_m4_invert(from_space, to_space);
  }

  // Bend runs along x, the other shapes along z, both in the space of the shape.
  const int limit_axis = smd->mode == 2 ? 0 : 2;
  float lowest = 3.4028235e38f, highest = -3.4028235e38f;
  for (int i = 0; i < count; i++) {
    float p[3];
    QVI_v3_copy(p, positions[i]);
    if (transform) {
      QVI_m4_transform_point(to_space, p);
    }
    // Points with no weight count towards the extent too, so editing the group does not shift the
    // limits.
    lowest = std::min(lowest, p[limit_axis]);
    highest = std::max(highest, p[limit_axis]);
  }
  const float lower = lowest + (highest - lowest) * smd->limit[0];
  const float upper = lowest + (highest - lowest) * smd->limit[1];
  // Spreads the factor over the limited range. With points from -1 to 3 and limits 0.25 and 0.75,
  // the range is 0 to 2, and a factor of 1 gives a rate of 0.5. The floor avoids dividing by zero
  // on a flat object.
  const float rate = smd->factor / std::max(upper - lower, 1.1920929e-07f);

  const MDeformVert *dvert = nullptr;
  if (group >= 0) {
    if (dm) {
      dvert = static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
    } else if (ob->type == OB_LATTICE && ob->data) {
      dvert = static_cast<const Lattice *>(ob->data)->dvert;
    }
  }
  for (int i = 0; i < count; i++) {
    float weight = 1.0f;
    if (dvert) {
      // With weights present, a vertex outside the group gets 0 and is skipped; without them every
      // vertex moves fully.
      weight = 0.0f;
      for (int j = 0; j < dvert[i].totweight; j++) {
        if (dvert[i].dw[j].def_nr == group) {
          weight = dvert[i].dw[j].weight;
          break;
        }
      }
    }
    if (weight == 0.0f) {
      continue;
    }
    float co[3], cut[3] = {0.0f, 0.0f, 0.0f};
    QVI_v3_copy(co, positions[i]);
    if (transform) {
      QVI_m4_transform_point(to_space, co);
    }
    float deformed[3];
    QVI_v3_copy(deformed, co);
    if (smd->mode != 2) {
      // A locked coordinate is zeroed for the shape and returned through cut. Taper and stretch
      // only scale it, so it comes back unchanged; twist still adds the other coordinate's share.
      if (smd->axis & 0x1) {
        cut[0] = deformed[0];
        deformed[0] = 0.0f;
      }
      if (smd->axis & 0x2) {
        cut[1] = deformed[1];
        deformed[1] = 0.0f;
      }
    }
    // In the range 0 to 2, a point at 3 is shaped as if at 2 and its cut is 1.
    const float clamped = std::clamp(deformed[limit_axis], lower, upper);
    cut[limit_axis] = deformed[limit_axis] - clamped;
    deformed[limit_axis] = clamped;
    shape(rate, cut, deformed);
    for (int k = 0; k < 3; k++) {
      // The blend happens in the space of the shape, before the way back: weight 0.5 goes half the
      // distance.
      co[k] += (deformed[k] - co[k]) * weight;
    }
    if (transform) {
      QVI_m4_transform_point(from_space, co);
    }
    QVI_v3_copy(positions[i], co);
  }
}

static void simpledeform_deform(ModifierData *md, Object *ob, DerivedMesh *dm,
                                float (*positions)[3], int count, int, int)
{
  SimpleDeformModifierData *smd = reinterpret_cast<SimpleDeformModifierData *>(md);
  DerivedMesh *work = dm;
  // The mesh serves only to supply weights, so none is built when no group is named.
  if (smd->vgroup_name[0]) {
    work = QKE_modifier_derived_for(md->scene, ob, nullptr, dm, nullptr, 0);
  }
  QKE_simpledeform_apply(smd, ob, work, positions, count);
  // A mesh made for this call is released here; the one passed in belongs to the caller.
  if (work && work != dm) {
    work->release(work);
  }
}

static void simpledeform_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                                     float (*positions)[3], int count)
{
  SimpleDeformModifierData *smd = reinterpret_cast<SimpleDeformModifierData *>(md);
  DerivedMesh *work = dm;
  if (smd->vgroup_name[0]) {
    work = QKE_modifier_derived_for(md->scene, ob, em, dm, nullptr, 0);
  }
  QKE_simpledeform_apply(smd, ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

const ModifierTypeRecord modifierType_SimpleDeform = {
    .name = "SimpleDeform",
    .structName = "SimpleDeformModifierData",
    .structSize = int(sizeof(SimpleDeformModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE |
             MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = simpledeform_copy,
    .deformVerts = simpledeform_deform,
    .deformVertsEdit = simpledeform_deform_edit,
    .initSettings = simpledeform_init,
    .requiredLayers = QKE_modifier_group_mask,
    .addDependencies = simpledeform_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
