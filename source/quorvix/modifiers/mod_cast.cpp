/* "Cast": moves vertices toward a sphere, a cylinder or a cuboid around the object's origin or a
 * control object. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "QKE_DerivedMesh.h"
#include "QKE_deform.h"
#include "QKE_depsgraph.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_string.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cmath>

// Pulls vertex positions toward a simple shape, in place. cast_run keeps a copy of the positions,
// picks the cuboid or the sphere and cylinder code, and passes old and new positions to
// QKE_modifier_finite_deform. Both shape functions build a CastFrame, which supplies the mix
// factors per vertex and the conversion into and out of the shape's space. A vertex is converted,
// mixed with its target along the enabled axes and converted back.
enum { CAST_X = 2, CAST_Y = 4, CAST_Z = 8, CAST_USE_OB = 16, CAST_SIZE_FROM_RADIUS = 32 };
enum { CAST_SPHERE = 0, CAST_CYLINDER = 1, CAST_CUBOID = 2 };

static void cast_init(ModifierData *md)
{
  CastModifierData *cmd = reinterpret_cast<CastModifierData *>(md);
  cmd->fac = 0.5f;
  cmd->radius = 0.0f;
  cmd->size = 0.0f;
  cmd->flag = CAST_X | CAST_Y | CAST_Z | CAST_SIZE_FROM_RADIUS;
  cmd->type = CAST_SPHERE;
  cmd->defgrp_name[0] = '\0';
}

static void cast_copy(const ModifierData *md, ModifierData *target)
{
  const CastModifierData *cmd = reinterpret_cast<const CastModifierData *>(md);
  CastModifierData *tcmd = reinterpret_cast<CastModifierData *>(target);
  tcmd->fac = cmd->fac;
  tcmd->radius = cmd->radius;
  tcmd->size = cmd->size;
  tcmd->flag = cmd->flag;
  tcmd->type = cmd->type;
  tcmd->object = cmd->object;
  QVI_str_copy_bounded(tcmd->defgrp_name, cmd->defgrp_name, sizeof(tcmd->defgrp_name));
}

static int cast_disabled(ModifierData *md, int)
{
  const CastModifierData *cmd = reinterpret_cast<const CastModifierData *>(md);
  // A zero factor or no enabled axis would leave each vertex where it is, so evaluation can be
  // skipped.
  return cmd->fac == 0.0f || !(cmd->flag & (CAST_X | CAST_Y | CAST_Z));
}

static CustomDataMask cast_layers(Object *, ModifierData *md)
{
  return reinterpret_cast<CastModifierData *>(md)->defgrp_name[0] ? CD_MASK_OF(CDMDeformVert) : 0;
}

static void cast_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  CastModifierData *cmd = reinterpret_cast<CastModifierData *>(md);
  if (cmd->object) {
    // The control object's matrix sets the centre or the whole frame of the shape, so this object
    // has to be updated after it.
    dag_add_relation(forest, dag_get_node(forest, cmd->object), obNode, 0x8, "Cast Modifier");
  }
}

namespace
{

/* What both shapes share: the frame of the shape, the weights and the way into and out of it. */
struct CastFrame {
  const CastModifierData *cmd;
  float fac, facm;
  // A working copy of the settings' flags, which the constructor may narrow, so axis tests must
  // use this one and not cmd->flag.
  int flag;
  bool has_radius;
  Object *ctrl;
  bool use_ob;
  float mat[4][4], imat[4][4];
  float centre[3] = {0.0f, 0.0f, 0.0f};
  const MDeformVert *dvert = nullptr;
  int group = -1;
  int dvert_count = 0;

  CastFrame(CastModifierData *c, Object *ob, DerivedMesh *dm)
      : cmd(c), fac(c->fac), facm(1.0f - c->fac), flag(c->flag),
        has_radius(c->radius > 1.1920929e-07f), ctrl(c->object),
        use_ob(c->object && (c->flag & CAST_USE_OB))
  {
    // A cylinder leaves the height alone, so Z is dropped even when the user enabled it.
    if (c->type == CAST_CYLINDER) {
      flag &= ~CAST_Z;
    }
    if (ctrl) {
      if (use_ob) {
        // The inverses are stored in the imat of the control object, and further down of the
        // modified object, so building a frame writes to both objects. The product mat leads from
        // the object's space through world space into the control object's space.
        QVI_m4_invert(ctrl->imat, ctrl->obmat);
        QVI_m4_mul(mat, ob->obmat, ctrl->imat);
        QVI_m4_invert(imat, mat);
      }
      QVI_m4_invert(ob->imat, ob->obmat);
      // The control object's origin, expressed in the modified object's space. Without a control
      // object the centre stays at zero.
      QVI_m4_transform_point_to(centre, ob->imat, ctrl->obmat[3]);
    }
    if (ob->type == OB_MESH && dm) {
      // If the group or its layer is missing, dvert stays null and all vertices use the full
      // factor.
      group = QKE_defgroup_index_of_name(ob, c->defgrp_name);
      if (group >= 0) {
        dvert = static_cast<const MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
        dvert_count = dm->vertCount(dm);
      }
    }
  }

  /* The mix factors of vertex i; false: the vertex stays. */
  bool factors(int i, float &f, float &fm) const
  {
    f = fac;
    fm = facm;
    if (!dvert) {
      return true;
    }
    if (i >= dvert_count) {
      return false;
    }
    for (int j = 0; j < dvert[i].totweight; j++) {
      if (dvert[i].dw[j].def_nr == group) {
        // The weight scales the factor: weight 0.5 with a factor of 0.5 mixes in a quarter of the
        // target and keeps three quarters of the old position.
        f = dvert[i].dw[j].weight * cmd->fac;
        fm = 1.0f - f;
        return true;
      }
    }
    // A vertex outside the group stays put, unlike the case without a group, where it gets the
    // full factor.
    return false;
  }

  void to_local(const float co[3], float p[3]) const
  {
    // There are three cases: the control object's full transform, just an offset to its origin, or
    // the object's own space. from_local must mirror them exactly, or vertices would shift even
    // with a factor of 0.
    if (use_ob) {
      QVI_m4_transform_point_to(p, mat, co);
    } else if (ctrl) {
      QVI_v3_sub(p, co, centre);
    } else {
      QVI_v3_copy(p, co);
    }
  }

  void from_local(const float p[3], float co[3]) const
  {
    if (use_ob) {
      QVI_m4_transform_point_to(co, imat, p);
    } else if (ctrl) {
      QVI_v3_add(co, p, centre);
    } else {
      QVI_v3_copy(co, p);
    }
  }

  // The axis flags are consecutive bits, so shifting CAST_X by 0, 1 or 2 gives 2, 4 or 8.
  bool axis(int k) const { return flag & (CAST_X << k); }
};

} // namespace

void castModifier_sphere(CastModifierData *cmd, Object *ob, DerivedMesh *dm,
                         float (*positions)[3], int count)
{
  // Without vertices the average distance below would divide by zero.
  if (count <= 0) {
    return;
  }
  const CastFrame frame(cmd, ob, dm);
  float len = (cmd->flag & CAST_SIZE_FROM_RADIUS) ? cmd->radius : cmd->size;
  if (len <= 0.0f) {
    /* Summed in double: a float sum of far vertices' distances overflows to infinity. */
    double sum = 0.0;
    for (int i = 0; i < count; i++) {
      sum += QVI_v3_dist(frame.centre, positions[i]);
    }
    len = float(sum / count);
    if (len == 0.0f) {
      // If all vertices sit on the centre the average is 0, so a fixed size stands in for it.
      len = 10.0f;
    }
  }
  for (int i = 0; i < count; i++) {
    float f, fm;
    if (!frame.factors(i, f, fm)) {
      continue;
    }
    float p[3], v[3];
    frame.to_local(positions[i], p);
    QVI_v3_copy(v, p);
    // Flattening the direction makes both the radius test and the target measure the distance from
    // the Z axis instead of from the centre.
    if (cmd->type == CAST_CYLINDER) {
      v[2] = 0.0f;
    }
    // A set radius also limits the reach: vertices farther out are left untouched.
    if (frame.has_radius && QVI_v3_length(v) > cmd->radius) {
      continue;
    }
    QVI_v3_normalize(v);
    for (int k = 0; k < 3; k++) {
      if (frame.axis(k)) {
        // For p = (3, 0, 0), a size of 1 and a factor of 0.5, x becomes 0.5 * 1 * 1 + 0.5 * 3 = 2,
        // halfway between the vertex and the sphere.
        p[k] = f * v[k] * len + fm * p[k];
      }
    }
    frame.from_local(p, positions[i]);
  }
}

void castModifier_cuboid(CastModifierData *cmd, Object *ob, DerivedMesh *dm,
                         float (*positions)[3], int count)
{
  const CastFrame frame(cmd, ob, dm);
  float min[3], max[3];
  if ((cmd->flag & CAST_SIZE_FROM_RADIUS) && frame.has_radius) {
    for (int k = 0; k < 3; k++) {
      min[k] = -cmd->radius;
      max[k] = cmd->radius;
    }
  } else if (!(cmd->flag & CAST_SIZE_FROM_RADIUS) && cmd->size > 0.0f) {
    for (int k = 0; k < 3; k++) {
      min[k] = -cmd->size;
      max[k] = cmd->size;
    }
  } else {
    // With no usable size the box is fitted to the vertices. The bounds start inverted so that the
    // first point replaces them.
    for (int k = 0; k < 3; k++) {
      min[k] = 3.4028235e38f;
      max[k] = -3.4028235e38f;
    }
    if (frame.ctrl) {
      QVI_v3_minmax(min, max, frame.centre);
    }
    for (int i = 0; i < count; i++) {
      float v[3];
      QVI_v3_sub(v, positions[i], frame.centre);
      QVI_v3_minmax(min, max, frame.ctrl ? v : positions[i]);
    }
    for (int k = 0; k < 3; k++) {
      // Makes the box symmetric around the centre by taking the larger side: a range of -3 to 2
      // becomes -3 to 3.
      if (std::fabs(max[k]) < std::fabs(min[k])) {
        max[k] = std::fabs(min[k]);
      }
      min[k] = -max[k];
    }
  }
  for (int i = 0; i < count; i++) {
    float f, fm;
    if (!frame.factors(i, f, fm)) {
      continue;
    }
    float p[3];
    frame.to_local(positions[i], p);
    if (frame.has_radius && (std::fabs(p[0]) > cmd->radius || std::fabs(p[1]) > cmd->radius ||
                             std::fabs(p[2]) > cmd->radius)) {
      continue;
    }
    /* The corner of the octant the vertex lies in (zero counts as negative). */
    float d[3];
    for (int k = 0; k < 3; k++) {
      d[k] = p[k] > 0.0f ? max[k] : min[k];
    }
    int j = 0;
    // Finds the box face that the ray from the centre through the vertex hits first. Since d has
    // the sign of p, each quotient is the share of the half size already reached, and the largest
    // share wins.
    float best = p[0] / d[0];
    for (int k = 1; k < 3; k++) {
      const float q = p[k] / d[k];
      if (q > best) {
        best = q;
        j = k;
      }
    }
    // The leading coordinate is the divisor below, so a vertex practically at the centre has no
    // usable direction and is skipped.
    if (std::fabs(p[j]) < 1.1920929e-07f) {
      continue;
    }
    // In a box of half size 1 the vertex (0.5, 0.2, 0.1) gives r = 2, so its target is (1, 0.4,
    // 0.2) on the X face. Using one ratio for all axes keeps the target on the same ray.
    const float r = d[j] / p[j];
    for (int k = 0; k < 3; k++) {
      if (frame.axis(k)) {
        p[k] = f * p[k] * r + fm * p[k];
      }
    }
    frame.from_local(p, positions[i]);
  }
}

static void cast_run(CastModifierData *cmd, Object *ob, DerivedMesh *dm, float (*positions)[3],
                     int count)
{
  // Must be taken before the shape code runs, which overwrites the positions in place.
  float(*kept)[3] = QKE_modifier_positions_keep(positions, count);
  if (cmd->type == CAST_CUBOID) {
    castModifier_cuboid(cmd, ob, dm, positions, count);
  } else {
    castModifier_sphere(cmd, ob, dm, positions, count);
  }
  QKE_modifier_finite_deform(&cmd->modifier, positions, kept, count);
}

static void cast_deform(ModifierData *md, Object *ob, DerivedMesh *dm, float (*positions)[3],
                        int count, int, int)
{
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, nullptr, dm, nullptr, 0);
  cast_run(reinterpret_cast<CastModifierData *>(md), ob, work, positions, count);
  // The helper may hand back dm itself, which belongs to the caller, so only a different mesh is
  // released.
  if (work && work != dm) {
    work->release(work);
  }
}

static void cast_deform_edit(ModifierData *md, Object *ob, EditMesh *em, DerivedMesh *dm,
                             float (*positions)[3], int count)
{
  DerivedMesh *work = QKE_modifier_derived_for(md->scene, ob, em, dm, nullptr, 0);
  cast_run(reinterpret_cast<CastModifierData *>(md), ob, work, positions, count);
  if (work && work != dm) {
    work->release(work);
  }
}

const ModifierTypeRecord modifierType_Cast = {
    .name = "Cast",
    .structName = "CastModifierData",
    .structSize = int(sizeof(CastModifierData)),
    .kind = MODIFIER_KIND_DEFORM_ONLY,
    .flags = MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = cast_copy,
    .deformVerts = cast_deform,
    .deformVertsEdit = cast_deform_edit,
    .initSettings = cast_init,
    .requiredLayers = cast_layers,
    .isDisabled = cast_disabled,
    .addDependencies = cast_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
