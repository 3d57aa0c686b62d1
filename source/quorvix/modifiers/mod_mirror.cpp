/* "Mirror": adds a copy mirrored across the chosen axial planes of the object's frame or of
 * another object's; vertices within the tolerance of a plane are shared by both halves. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_deform.h"
#include "QKE_mesh.h"
#include "QVI_math_matrix.h"
#include "modifier_types.h"
#include "object_types.h"

#include <cmath>
#include <cstring>

/* MVert.flag: the vertex lies on a mirror plane, shared by both halves. */
constexpr char MIRROR_VERT_MERGED = 0x40;

// The flags are added to whatever is set already, while tolerance and mirror_ob are overwritten.
static void mirror_init(ModifierData *md)
{
  MirrorModifierData *mmd = reinterpret_cast<MirrorModifierData *>(md);
  mmd->flag |= MOD_MIR_AXIS_X | MOD_MIR_VGROUP;
  mmd->tolerance = 0.001f;
  mmd->mirror_ob = nullptr;
}

static void mirror_copy(const ModifierData *md, ModifierData *target)
{
  const MirrorModifierData *mmd = reinterpret_cast<const MirrorModifierData *>(md);
  MirrorModifierData *tmmd = reinterpret_cast<MirrorModifierData *>(target);
  tmmd->axis = mmd->axis;
  tmmd->flag = mmd->flag;
  tmmd->tolerance = mmd->tolerance;
  tmmd->mirror_ob = mmd->mirror_ob;
}

static void mirror_relations(ModifierData *md, DagForest *forest, Scene *, Object *,
                             DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<MirrorModifierData *>(md)->mirror_ob,
                                    obNode, "Mirror Modifier");
}

/* Per input vertex: its first copy's index and 1 when it was doubled. */
struct MirrorIndex {
  // The mirrored copy, if there is one, sits at first + 1, so first + doubled names the right
  // vertex in both cases.
  int first;
  int doubled;
};

// Mirrors across one axis and returns a new mesh, or null on failure. The input is not released
// here; mirrorModifier_doAllAxes does that for intermediate results. Vertices go first, because
// edges and faces are renumbered through index_map.
static DerivedMesh *mirror_do_axis(MirrorModifierData *mmd, Object *ob, DerivedMesh *dm, int axis)
{
  const int numVerts = dm->vertCount(dm);
  const int numEdges = dm->edgeCount(dm);
  const int numFaces = dm->faceCount(dm);
  // Room for the worst case, in which nothing is shared; the surplus is cut off at the end. The
  // 64-bit products keep the doubling from overflowing an int.
  DerivedMesh *result = mod_result_new(&mmd->modifier, dm, 2 * int64_t(numVerts),
                                       2 * int64_t(numEdges), 2 * int64_t(numFaces));
  if (!result) {
    return nullptr;
  }
  MirrorIndex *index_map = static_cast<MirrorIndex *>(
      MEM_alloc_block_zeroed(sizeof(MirrorIndex) * size_t(numVerts > 0 ? numVerts : 1), "indexmap"));
  if (!index_map) {
    result->release(result);
    QKE_modifier_set_error(&mmd->modifier, "Out of memory for the result, input kept");
    return nullptr;
  }
  int *flip_map = nullptr;
  if ((mmd->flag & MOD_MIR_VGROUP) && ob) {
    // Stays null without the flag or the object, and the mirrored weights then keep their groups.
    flip_map = get_defgroup_flip_map(ob, 0);
  }

  float mtx[4][4], imtx[4][4];
  const bool use_ob = mmd->mirror_ob && ob;
  if (use_ob) {
    float inv_mirror[4][4];
    QVI_m4_invert(inv_mirror, mmd->mirror_ob->obmat);
    // mtx leads from the object's space into the mirror object's, where the plane test is made;
    // imtx leads back.
    QVI_m4_mul(mtx, ob->obmat, inv_mirror);
    QVI_m4_invert(imtx, mtx);
  }

  int nv = 0, ne = 0, nf = 0;
  for (int i = 0; i < numVerts; i++) {
    MVert in;
    dm->copyVert(dm, i, &in);
    float co[3] = {in.co[0], in.co[1], in.co[2]};
    if (use_ob) {
      QVI_m4_transform_point(mtx, co);
    }
    // The limit itself counts as shared, and the distance is measured in the mirror frame. With a
    // tolerance of 0.001 a coordinate of 0.0008 is shared and 0.002 is doubled.
    const bool shared = std::fabs(co[axis]) <= mmd->tolerance;

    DM_vert_data_copy(dm, result, i, nv, 1);
    *CDDM_vert_at(result, nv) = in;
    // For three vertices of which only the second is shared, the map becomes {0, 1}, {2, 0}, {3,
    // 1} and the result has five vertices.
    index_map[i] = {nv, shared ? 0 : 1};
    nv++;
    if (shared) {
      // Snaps the shared vertex exactly onto the plane, so both halves meet without a gap.
      co[axis] = 0.0f;
      if (use_ob) {
        QVI_m4_transform_point(imtx, co);
      }
      // nv has already moved on, so the vertex just written is at nv - 1.
      MVert *mv = CDDM_vert_at(result, nv - 1);
      std::memcpy(mv->co, co, sizeof(co));
      mv->flag |= MIRROR_VERT_MERGED;
      continue;
    }
    DM_vert_data_copy(dm, result, i, nv, 1);
    MVert *mv2 = CDDM_vert_at(result, nv);
    *mv2 = in;
    // co is still in the mirror frame here, so the sign change has to come before the transform
    // back.
    co[axis] = -co[axis];
    if (use_ob) {
      QVI_m4_transform_point(imtx, co);
    }
    std::memcpy(mv2->co, co, sizeof(co));
    if (flip_map) {
      // Only the mirrored copy has its groups flipped; the first copy keeps the input's weights.
      if (MDeformVert *dvert = static_cast<MDeformVert *>(DM_vert_element(result, nv, CDMDeformVert))) {
        QKE_defvert_flip(dvert, flip_map);
      }
    }
    nv++;
  }

  for (int i = 0; i < numEdges; i++) {
    MEdge in;
    dm->copyEdge(dm, i, &in);
    const MirrorIndex &a = index_map[in.v1];
    const MirrorIndex &b = index_map[in.v2];
    DM_edge_data_copy(dm, result, i, ne, 1);
    MEdge *me = CDDM_edge_at(result, ne);
    *me = in;
    me->v1 = a.first;
    me->v2 = b.first;
    ne++;
    // An edge with both ends on the plane would be its own mirror image, so it is written once.
    if (a.doubled || b.doubled) {
      DM_edge_data_copy(dm, result, i, ne, 1);
      MEdge *me2 = CDDM_edge_at(result, ne);
      *me2 = in;
      me2->v1 = a.first + a.doubled;
      me2->v2 = b.first + b.doubled;
      ne++;
    }
  }

  MTFace *has_uv = static_cast<MTFace *>(DM_face_layer_array(result, CDMTFace));
  for (int i = 0; i < numFaces; i++) {
    MFace in;
    dm->copyFace(dm, i, &in);
    DM_face_data_copy(dm, result, i, nf, 1);
    MFace *mf = CDDM_face_at(result, nf);
    *mf = in;
    mf->v1 = index_map[in.v1].first;
    mf->v2 = index_map[in.v2].first;
    mf->v3 = index_map[in.v3].first;
    // For a triangle v4 is 0, and vertex 0 always has its first copy at index 0, so the marker
    // survives the renumbering.
    mf->v4 = index_map[in.v4].first;
    nf++;
    // v4 is looked at only for quads; for a triangle it would read the entry of vertex 0, which is
    // no corner of it.
    const bool doubled = index_map[in.v1].doubled || index_map[in.v2].doubled ||
                         index_map[in.v3].doubled || (in.v4 && index_map[in.v4].doubled);
    if (!doubled) {
      continue;
    }
    DM_face_data_copy(dm, result, i, nf, 1);
    MFace *mf2 = CDDM_face_at(result, nf);
    *mf2 = *CDDM_face_at(result, nf - 1);
    mf2->v1 += index_map[in.v1].doubled;
    mf2->v2 += index_map[in.v2].doubled;
    mf2->v3 += index_map[in.v3].doubled;
    // Adding to a triangle's v4 would turn it into a quad whenever vertex 0 was doubled.
    if (in.v4) {
      mf2->v4 += index_map[in.v4].doubled;
    }
    if (has_uv && (mmd->flag & (MOD_MIR_MIRROR_U | MOD_MIR_MIRROR_V))) {
      MTFace *tf = static_cast<MTFace *>(DM_face_element(result, nf, CDMTFace));
      for (int c = 0; c < 4; c++) {
        if (mmd->flag & MOD_MIR_MIRROR_U) {
          // Reflects the coordinate within the unit square, so 0.2 becomes 0.8, on the mirrored
          // face only.
          tf->uv[c][0] = 1.0f - tf->uv[c][0];
        }
        if (mmd->flag & MOD_MIR_MIRROR_V) {
          tf->uv[c][1] = 1.0f - tf->uv[c][1];
        }
      }
    }
    // Mirroring turns a face inside out. Swapping the first and third corners reverses the order,
    // from a, b, c, d to c, b, a, d, which restores the facing.
    const int v1 = mf2->v1;
    mf2->v1 = mf2->v3;
    mf2->v3 = v1;
    static const int corner_order[4] = {2, 1, 0, 3};
    // Applies the same swap to the per-corner layers, so they stay with their vertices.
    DM_face_corners_swap(result, nf, corner_order);
    QKE_mesh_reorder_face_indices(mf2, &result->faceData, nf, in.v4 ? 4 : 3);
    nf++;
  }

  if (flip_map) {
    MEM_free_block(flip_map);
  }
  MEM_free_block(index_map);
  CDDM_truncate_verts(result, nv);
  CDDM_truncate_edges(result, ne);
  CDDM_truncate_faces(result, nf);
  return result;
}

// Runs the chosen axes in turn, each on the result of the one before, so X and Y together give up
// to four copies of a vertex. Returns dm itself when no axis is set or a step fails.
DerivedMesh *mirrorModifier_doAllAxes(MirrorModifierData *mmd, DerivedMesh *dm, Object *ob)
{
  static const int axis_bits[3] = {MOD_MIR_AXIS_X, MOD_MIR_AXIS_Y, MOD_MIR_AXIS_Z};
  DerivedMesh *result = dm;
  for (int axis = 0; axis < 3; axis++) {
    if (!(mmd->flag & axis_bits[axis])) {
      continue;
    }
    DerivedMesh *next = mirror_do_axis(mmd, ob, result, axis);
    // Intermediate meshes are made here and released once used; dm stays the caller's.
    if (result != dm) {
      result->release(result);
    }
    if (!next) {
      /* The error text is set: the modifier's input goes on unchanged. */
      return dm;
    }
    result = next;
  }
  return result;
}

static DerivedMesh *mirror_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  DerivedMesh *result = mirrorModifier_doAllAxes(reinterpret_cast<MirrorModifierData *>(md), dm, ob);
  // Normals are computed once, after the last axis, and not at all when the input comes back
  // unchanged.
  if (result != dm) {
    CDDM_calc_normals(result);
  }
  return result;
}

static DerivedMesh *mirror_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  return mirror_apply(md, ob, dm, 0, 0);
}

const ModifierTypeRecord modifierType_Mirror = {
    .name = "Mirror",
    .structName = "MirrorModifierData",
    .structSize = int(sizeof(MirrorModifierData)),
    .kind = MODIFIER_KIND_CONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_ACCEPTS_POINTS | MOD_TYPE_SUPPORTS_MAPPING |
             MOD_TYPE_SUPPORTS_EDITMODE | MOD_TYPE_ENABLE_IN_EDITMODE,
    .copySettings = mirror_copy,
    .apply = mirror_apply,
    .applyEdit = mirror_apply_edit,
    .initSettings = mirror_init,
    .addDependencies = mirror_relations,
    .forEachObject = QKE_modifier_walk_third_object,
};
