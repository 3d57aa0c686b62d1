/* "UVProject": writes texture coordinates by projecting the vertices from up to ten projector
 * objects (cameras or any object's XY plane); each face takes the projector it faces most. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QVI_math_geom.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"
#include "QVI_uvproject.h"
#include "camera_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"

#include <algorithm>

// Turns the stored settings into a list of projectors, brings the vertices into world space and
// writes a UV for each corner of the faces it accepts. Both apply callbacks end in
// uvprojectModifier_do, which gathers the filled slots, has projector_setup build a matrix and a
// direction for each, and then walks the faces. A lone projector needs no choice by face normal;
// with several, world-space normals decide. The mesh passed in is also the one returned, and
// camera infos made on the way are freed before the return.
static void uvproject_init(ModifierData *md)
{
  UVProjectModifierData *umd = reinterpret_cast<UVProjectModifierData *>(md);
  for (Object *&projector : umd->projectors) {
    projector = nullptr;
  }
  umd->image = nullptr;
  umd->flags = 0;
  umd->num_projectors = 1;
  umd->aspectx = umd->aspecty = 1.0f;
  umd->scalex = umd->scaley = 1.0f;
}

static void uvproject_copy(const ModifierData *md, ModifierData *target)
{
  const UVProjectModifierData *umd = reinterpret_cast<const UVProjectModifierData *>(md);
  UVProjectModifierData *tumd = reinterpret_cast<UVProjectModifierData *>(target);
  for (int i = 0; i < MOD_UVPROJECT_MAXPROJECTORS; i++) {
    tumd->projectors[i] = umd->projectors[i];
  }
  tumd->image = umd->image;
  tumd->flags = umd->flags;
  tumd->num_projectors = umd->num_projectors;
  tumd->aspectx = umd->aspectx;
  tumd->aspecty = umd->aspecty;
  tumd->scalex = umd->scalex;
  tumd->scaley = umd->scaley;
}

// uvprojectModifier_do leaves the mesh as it is when it has no texture face layer, so the layer is
// requested here.
static CustomDataMask uvproject_layers(Object *, ModifierData *)
{
  return CD_MASK_OF(CDMTFace);
}

/* The slots in use: a stored count outside 1..10 is clamped. */
static int uvproject_slots(const UVProjectModifierData *umd)
{
  return std::clamp(umd->num_projectors, 1, MOD_UVPROJECT_MAXPROJECTORS);
}

static void uvproject_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                                DagNode *obNode)
{
  UVProjectModifierData *umd = reinterpret_cast<UVProjectModifierData *>(md);
  for (int i = 0; i < uvproject_slots(umd); i++) {
    QKE_modifier_relation_from_object(forest, umd->projectors[i], obNode, "UV Project Modifier");
  }
}

// Walks all ten slots, not just those in use as uvproject_relations does, so pointers stored
// beyond the current count are reported too. The callback gets the address of each pointer,
// including those of empty slots.
static void uvproject_objects(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user_data)
{
  UVProjectModifierData *umd = reinterpret_cast<UVProjectModifierData *>(md);
  for (Object *&projector : umd->projectors) {
    walk(user_data, ob, &projector);
  }
}

static void uvproject_ids(ModifierData *md, Object *ob, QKE_IDLinkFn walk, void *user_data)
{
  UVProjectModifierData *umd = reinterpret_cast<UVProjectModifierData *>(md);
  walk(user_data, ob, reinterpret_cast<ID **>(&umd->image));
  for (Object *&projector : umd->projectors) {
    walk(user_data, ob, reinterpret_cast<ID **>(&projector));
  }
}

namespace
{
struct Projector {
  Object *ob;
  float projmat[4][4];
  float normal[3];
  // Set only for panoramic cameras. While it is null, projmat does the projection instead.
  UvCameraInfo *uci;
};
} // namespace

// Multiplies the world-space point as a row vector with w = 1, then divides by the resulting w. A
// w of exactly 0 is replaced by 1 so that the division stays defined.
static void project_point(float uv[2], const float m[4][4], const float co[3])
{
  const float v[4] = {co[0], co[1], co[2], 1.0f};
  float out[4];
  QVI_m4_transform_v4_to(out, m, v);
  const float w = out[3] != 0.0f ? out[3] : 1.0f;
  uv[0] = out[0] / w;
  uv[1] = out[1] / w;
}

static void projector_setup(Projector &p, float aspx, float aspy)
{
  float P[4][4];
  QVI_m4_invert(P, p.ob->obmat);
  const Camera *cam =
      p.ob->type == OB_CAMERA ? static_cast<const Camera *>(p.ob->data) : nullptr;
  const float aspect = aspx / aspy;
  float T[4][4];
  // The matrix below is still built for a panoramic camera, but the face loop prefers uci whenever
  // it is set.
  if (cam && (cam->flag & CAM_PANORAMA)) {
    p.uci = QVI_uvproject_camera_info(p.ob, nullptr, aspx, aspy);
  }
  if (cam && (cam->type == CAM_PERSP || cam->type == CAM_ORTHO)) {
    // Half the longer side of the view, measured at the near clip distance for a perspective
    // camera. The aspect reduces the other side: an ortho_scale of 6 gives h = 3, so an aspect of
    // 2 yields xmax 3 and ymax 1.5, and an aspect of 0.5 yields xmax 1.5 and ymax 3.
    const float h = cam->type == CAM_PERSP ? 0.5f * (cam->clipsta * 32.0f / cam->lens) :
                                             0.5f * cam->ortho_scale;
    float xmax, ymax;
    if (aspect > 1.0f) {
      xmax = h;
      ymax = h / aspect;
    } else {
      ymax = h;
      xmax = h * aspect;
    }
    float proj[4][4];
    QVI_m4_identity(proj);
    if (cam->type == CAM_PERSP) {
      QVI_m4_frustum_projection(proj, -xmax, xmax, -ymax, ymax, cam->clipsta, cam->clipend);
    } else {
      QVI_m4_ortho_projection(proj, -xmax, xmax, -ymax, ymax, cam->clipsta, cam->clipend);
    }
    QVI_m4_mul(T, P, proj);
  } else {
    /* Any other object, and a camera of a type this code does not know, projects from its own
     * XY plane. */
    QVI_m4_copy(T, P);
  }
  // Maps the projected range -1..1 to the texture range 0..1. The translation row is multiplied by
  // w, so after the divide it is a plain +0.5.
  float offset[4][4];
  QVI_m4_identity(offset);
  for (int k = 0; k < 3; k++) {
    offset[k][k] = 0.5f;
    offset[3][k] = 0.5f;
  }
  if (cam) {
    // The shift is measured in units of the longer side, so along the shorter one it grows by the
    // aspect: with aspects 2 and 1, a shifty of 0.1 moves v by 0.2.
    if (aspx == aspy) {
      offset[3][0] -= cam->shiftx;
      offset[3][1] -= cam->shifty;
    } else if (aspx < aspy) {
      offset[3][0] -= cam->shiftx * aspy / aspx;
      offset[3][1] -= cam->shifty;
    } else {
      offset[3][0] -= cam->shiftx;
      offset[3][1] -= cam->shifty * aspx / aspy;
    }
  }
  QVI_m4_mul(p.projmat, T, offset);
  /* (0, 0, 1) turned by the world matrix: its third row, not normalised. */
  QVI_v3_copy(p.normal, p.ob->obmat[2]);
}

DerivedMesh *uvprojectModifier_do(UVProjectModifierData *umd, Object *ob, DerivedMesh *dm)
{
  // A stored 0 counts as 1, because projector_setup divides by the aspects.
  const float aspx = umd->aspectx != 0.0f ? umd->aspectx : 1.0f;
  const float aspy = umd->aspecty != 0.0f ? umd->aspecty : 1.0f;
  const float scax = umd->scalex != 0.0f ? umd->scalex : 1.0f;
  const float scay = umd->scaley != 0.0f ? umd->scaley : 1.0f;
  // Zeroed so that uci starts null in every entry; the face loop tests it and the clean-up passes
  // it on.
  Projector projectors[MOD_UVPROJECT_MAXPROJECTORS] = {};
  int count = 0;
  // Empty slots are closed up: with slots 0 and 2 filled, they become entries 0 and 1 and count is
  // 2.
  for (int i = 0; i < uvproject_slots(umd); i++) {
    if (umd->projectors[i]) {
      projectors[count++].ob = umd->projectors[i];
    }
  }
  // Leaves before any camera info or buffer exists, so there is nothing to free here.
  if (count == 0 || !CustomData_has_layer_type(&dm->faceData, CDMTFace)) {
    return dm;
  }
  char name[32];
  QKE_modifier_uv_layer_name(&dm->faceData, umd->uvlayer_name, name);
  for (int i = 0; i < count; i++) {
    projector_setup(projectors[i], aspx, aspy);
  }
  MTFace *tface =
      static_cast<MTFace *>(CustomData_own_named_layer(&dm->faceData, CDMTFace, name));
  const int numVerts = dm->vertCount(dm);
  const int numFaces = dm->faceCount(dm);
  // At least one element is requested, so a mesh without vertices does not ask for an empty block.
  float(*coords)[3] = static_cast<float(*)[3]>(MEM_alloc_block(
      sizeof(float[3]) * size_t(numVerts > 0 ? numVerts : 1), "uvprojectModifier_do coords"));
  if (tface && coords) {
    for (int i = 0; i < numVerts; i++) {
      MVert mv;
      dm->copyVert(dm, i, &mv);
      QVI_m4_transform_point_to(coords[i], ob->obmat, mv.co);
    }
    // With one matrix projector each vertex is projected once here instead of once per face
    // corner. This overwrites the world x and y in coords, which is allowed only because the
    // single-projector path computes no face normals.
    const bool single = count == 1 && !projectors[0].uci;
    if (single) {
      for (int i = 0; i < numVerts; i++) {
        float uv[2];
        project_point(uv, projectors[0].projmat, coords[i]);
        coords[i][0] = uv[0];
        coords[i][1] = uv[1];
      }
    }
    for (int f = 0; f < numFaces; f++) {
      MTFace &tf = tface[f];
      // Without the override flag, a set image limits the work to faces that already use it.
      if (!((umd->flags & MOD_UVPROJECT_OVERRIDEIMAGE) || !umd->image || tf.tpage == umd->image)) {
        continue;
      }
      MFace mf;
      dm->copyFace(dm, f, &mf);
      const int corners[4] = {mf.v1, mf.v2, mf.v3, mf.v4};
      // A fourth corner index of 0 marks a triangle.
      const int n = mf.v4 ? 4 : 3;
      bool valid = true;
      for (int c = 0; c < n; c++) {
        // A corner outside the vertex range would read past coords, so the whole face is skipped
        // and keeps its UVs.
        valid &= corners[c] >= 0 && corners[c] < numVerts;
      }
      if (!valid) {
        continue;
      }
      if (count == 1) {
        for (int c = 0; c < n; c++) {
          if (projectors[0].uci) {
            QVI_uvproject_from_camera(tf.uv[c], coords[corners[c]], projectors[0].uci);
            if (scax != 1.0f) {
              // Scales about the middle of the image: with a scale of 2, 0.75 becomes 1.0 and 0.5
              // stays.
              tf.uv[c][0] = (tf.uv[c][0] - 0.5f) * scax + 0.5f;
            }
            if (scay != 1.0f) {
              tf.uv[c][1] = (tf.uv[c][1] - 0.5f) * scay + 0.5f;
            }
          } else {
            tf.uv[c][0] = coords[corners[c]][0];
            tf.uv[c][1] = coords[corners[c]][1];
          }
        }
      } else {
        float no[3];
        if (mf.v4) {
          QVI_v3_quad_normal(no, coords[corners[0]], coords[corners[1]], coords[corners[2]],
                             coords[corners[3]]);
        } else {
          QVI_v3_tri_normal(no, coords[corners[0]], coords[corners[1]], coords[corners[2]]);
        }
        // The largest dot product wins, and on a tie the earlier slot. The directions keep the
        // length of the matrix row, so an object's scale weighs in the comparison.
        const Projector *best = &projectors[0];
        float best_dot = QVI_v3_dot(no, projectors[0].normal);
        for (int i = 1; i < count; i++) {
          const float d = QVI_v3_dot(no, projectors[i].normal);
          if (d > best_dot) {
            best_dot = d;
            best = &projectors[i];
          }
        }
        for (int c = 0; c < n; c++) {
          if (best->uci) {
            QVI_uvproject_from_camera(tf.uv[c], coords[corners[c]], best->uci);
          } else {
            project_point(tf.uv[c], best->projmat, coords[corners[c]]);
          }
        }
      }
      // Reached only by faces that received UVs. With no image set, the override clears the face's
      // image.
      if (umd->flags & MOD_UVPROJECT_OVERRIDEIMAGE) {
        tf.mode = 4;
        tf.tpage = umd->image;
      }
    }
  }
  // Runs also when the layer or the buffer could not be had, since the camera infos exist by then.
  mod_free(coords);
  for (int i = 0; i < count; i++) {
    QVI_uvproject_camera_info_free(projectors[i].uci);
  }
  return dm;
}

static DerivedMesh *uvproject_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return uvprojectModifier_do(reinterpret_cast<UVProjectModifierData *>(md), ob, dm);
}

static DerivedMesh *uvproject_apply_edit(ModifierData *md, Object *ob, EditMesh *,
                                         DerivedMesh *dm)
{
  return uvproject_apply(md, ob, dm, 0, 0);
}

const ModifierTypeRecord modifierType_UVProject = {
    .name = "UVProject",
    .structName = "UVProjectModifierData",
    .structSize = int(sizeof(UVProjectModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_MAPPING | MOD_TYPE_SUPPORTS_EDITMODE |
             MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = uvproject_copy,
    .apply = uvproject_apply,
    .applyEdit = uvproject_apply_edit,
    .initSettings = uvproject_init,
    .requiredLayers = uvproject_layers,
    .addDependencies = uvproject_relations,
    .forEachObject = uvproject_objects,
    .forEachDataBlock = uvproject_ids,
};
