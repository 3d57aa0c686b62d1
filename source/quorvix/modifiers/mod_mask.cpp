/* "Mask": keeps the vertices of a vertex group, or of the groups named after an armature's
 * selected bones, with the edges and faces whose corners all stay; inverted, the others. */
#include "MOD_util.h"
#include "mod_intern.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_deform.h"
#include "QKE_mesh.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "bone_types.h"
#include "deform_types.h"
#include "meshdata_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <cstring>
#include <vector>

static void mask_copy(const ModifierData *md, ModifierData *target)
{
  const MaskModifierData *mmd = reinterpret_cast<const MaskModifierData *>(md);
  MaskModifierData *tmmd = reinterpret_cast<MaskModifierData *>(target);
  QVI_str_copy_bounded(tmmd->vgroup, mmd->vgroup, sizeof(tmmd->vgroup));
}

static void mask_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<MaskModifierData *>(md)->ob_arm,
                                    obNode, "Mask Modifier");
}

/* Per vertex: does it qualify (before inversion)? Empty: leave the mesh as it is. */
static std::vector<char> mask_qualifying(MaskModifierData *mmd, Object *ob, DerivedMesh *dm)
{
  const int numVerts = dm->vertCount(dm);
  std::vector<char> groups_used;
  const int numGroups = QVI_list_count(&ob->defbase);
  if (mmd->mode == 1) {
    Object *arm = mmd->ob_arm;
    if (!arm || !arm->pose) {
      return {};
    }
    groups_used.assign(size_t(numGroups), 0);
    bool any = false;
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(arm->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      if (!pchan->bone || !(pchan->bone->flag & 0x1)) {
        continue;
      }
      const int group = QKE_defgroup_index_of_name(ob, pchan->name);
      if (group >= 0 && group < numGroups) {
        groups_used[size_t(group)] = 1;
        any = true;
      }
    }
    if (!any) {
      return {};
    }
  } else {
    const int group = QKE_defgroup_index_of_name(ob, mmd->vgroup);
    if (group < 0 || group >= numGroups) {
      return {};
    }
    groups_used.assign(size_t(numGroups), 0);
    groups_used[size_t(group)] = 1;
  }
  const MDeformVert *dvert = static_cast<MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
  if (!dvert) {
    return {};
  }
  /* Membership decides, whatever the weight. */
  std::vector<char> keep(size_t(numVerts), 0);
  for (int i = 0; i < numVerts; i++) {
    for (int j = 0; j < dvert[i].totweight; j++) {
      const int nr = dvert[i].dw[j].def_nr;
      if (nr >= 0 && nr < numGroups && groups_used[size_t(nr)]) {
        keep[size_t(i)] = 1;
        break;
      }
    }
  }
  return keep;
}

DerivedMesh *QKE_mask_build(MaskModifierData *mmd, Object *ob, DerivedMesh *dm)
{
  if ((mmd->mode != 0 && mmd->mode != 1) || dm->vertCount(dm) == 0 || !ob ||
      !ob->defbase.first) {
    return dm;
  }
  std::vector<char> keep = mask_qualifying(mmd, ob, dm);
  if (keep.empty()) {
    return dm;
  }
  const bool invert = mmd->flag & 0x1;
  const int numVerts = dm->vertCount(dm);
  const int numEdges = dm->edgeCount(dm);
  const int numFaces = dm->faceCount(dm);
  std::vector<int> vert_new(size_t(numVerts), -1);
  int verts = 0;
  for (int i = 0; i < numVerts; i++) {
    if (bool(keep[size_t(i)]) != invert) {
      vert_new[size_t(i)] = verts++;
    }
  }
  auto kept = [&](unsigned int v) { return v < unsigned(numVerts) && vert_new[v] >= 0; };
  std::vector<int> edges_kept;
  for (int i = 0; i < numEdges; i++) {
    MEdge me;
    dm->copyEdge(dm, i, &me);
    if (kept(me.v1) && kept(me.v2)) {
      edges_kept.push_back(i);
    }
  }
  std::vector<int> faces_kept;
  for (int i = 0; i < numFaces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    if (kept(mf.v1) && kept(mf.v2) && kept(mf.v3) && (mf.v4 == 0 || kept(mf.v4))) {
      faces_kept.push_back(i);
    }
  }
  std::vector<int> vert_input;
  vert_input.reserve(size_t(verts));
  for (int i = 0; i < numVerts; i++) {
    if (vert_new[size_t(i)] >= 0) {
      vert_input.push_back(i);
    }
  }
  DerivedMesh *result = mod_result_subset(&mmd->modifier, dm, vert_input.data(), verts,
                                          vert_new.data(), edges_kept.data(),
                                          int(edges_kept.size()), faces_kept.data(),
                                          int(faces_kept.size()));
  return result ? result : dm;
}

static DerivedMesh *mask_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return QKE_mask_build(reinterpret_cast<MaskModifierData *>(md), ob, dm);
}

static DerivedMesh *mask_apply_edit(ModifierData *md, Object *ob, EditMesh *, DerivedMesh *dm)
{
  return mask_apply(md, ob, dm, 0, 0);
}

const ModifierTypeRecord modifierType_Mask = {
    .name = "Mask",
    .structName = "MaskModifierData",
    .structSize = int(sizeof(MaskModifierData)),
    .kind = MODIFIER_KIND_NONCONSTRUCTIVE,
    .flags = MOD_TYPE_ACCEPTS_MESH | MOD_TYPE_SUPPORTS_MAPPING | MOD_TYPE_SUPPORTS_EDITMODE,
    .copySettings = mask_copy,
    .apply = mask_apply,
    .applyEdit = mask_apply_edit,
    .requiredLayers = QKE_modifier_weights_always,
    .addDependencies = mask_relations,
    .forEachObject = QKE_modifier_walk_first_object,
};
