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

// The copy is bounded by the size of the target's own vgroup array, not by the source's length.
static void mask_copy(const ModifierData *md, ModifierData *target)
{
  const MaskModifierData *mmd = reinterpret_cast<const MaskModifierData *>(md);
  MaskModifierData *tmmd = reinterpret_cast<MaskModifierData *>(target);
  QVI_str_copy_bounded(tmmd->vgroup, mmd->vgroup, sizeof(tmmd->vgroup));
}

// Ties this object to the armature ob_arm, whose pose mask_groups reads in mode 1.
static void mask_relations(ModifierData *md, DagForest *forest, Scene *, Object *, DagNode *obNode)
{
  QKE_modifier_relation_from_object(forest, reinterpret_cast<MaskModifierData *>(md)->ob_arm,
                                    obNode, "Mask Modifier");
}

namespace
{
/* A guarded working array freed on every way out. */
template<typename T> struct MaskArray {
  T *data;
  // A count of zero still asks for one element, so a null data pointer means a failed allocation
  // and not an empty mesh part. QKE_mask_build relies on this for meshes without edges or faces.
  explicit MaskArray(size_t n, const char *tag) : data(MEM_calloc_array<T>(n > 0 ? n : 1, tag)) {}
  ~MaskArray() { mod_free(data); }
  // The destructor frees data, so a copied wrapper would free the same block twice.
  MaskArray(const MaskArray &) = delete;
  MaskArray &operator=(const MaskArray &) = delete;
  T &operator[](size_t i) { return data[i]; }
};
} // namespace

/* Marks in used the groups whose vertices qualify; false: leave the mesh as it is. */
static bool mask_groups(MaskModifierData *mmd, Object *ob, int numGroups, char *used)
{
  // Mode 1 collects one group per flagged bone that has a group of the same name; mode 0 looks up
  // the single group in vgroup.
  if (mmd->mode == 1) {
    Object *arm = mmd->ob_arm;
    if (!arm || !arm->pose) {
      return false;
    }
    bool any = false;
    for (bPoseChannel *pchan = static_cast<bPoseChannel *>(arm->pose->chanbase.first); pchan;
         pchan = pchan->next) {
      // A channel without a bone is passed over before its flag is read.
      if (!pchan->bone || !(pchan->bone->flag & 0x1)) {
        continue;
      }
      const int group = QKE_defgroup_index_of_name(ob, pchan->name);
      if (group >= 0 && group < numGroups) {
        used[group] = 1;
        any = true;
      }
    }
    // False when no bone matched a group, so the whole mesh stays, even with the invert flag set.
    return any;
  }
  const int group = QKE_defgroup_index_of_name(ob, mmd->vgroup);
  if (group < 0 || group >= numGroups) {
    return false;
  }
  used[group] = 1;
  return true;
}

// Returns dm itself when there is nothing to mask or memory runs out, and otherwise a new mesh.
// Vertices are decided first, because the edge and face tests read the vertex map.
DerivedMesh *QKE_mask_build(MaskModifierData *mmd, Object *ob, DerivedMesh *dm)
{
  if ((mmd->mode != 0 && mmd->mode != 1) || dm->vertCount(dm) == 0 || !ob ||
      !ob->defbase.first) {
    return dm;
  }
  const int numGroups = QVI_list_count(&ob->defbase);
  MaskArray<char> used(size_t(numGroups), mmd->mode == 1 ? "mask bone gh" : "mask vgroup gh");
  // This must succeed before the membership loop runs: used has numGroups entries, and that loop
  // indexes it only below numGroups.
  if (!used.data || !mask_groups(mmd, ob, numGroups, used.data)) {
    return dm;
  }
  const MDeformVert *dvert = static_cast<MDeformVert *>(dm->vertLayerArray(dm, CDMDeformVert));
  if (!dvert) {
    return dm;
  }
  const bool invert = mmd->flag & 0x1;
  const int numVerts = dm->vertCount(dm);
  const int numEdges = dm->edgeCount(dm);
  const int numFaces = dm->faceCount(dm);
  // The two vertex maps run in opposite directions. If vertices 1 and 3 of four are kept, vert_new
  // is {-1, 0, -1, 1} and vert_input begins {1, 3}.
  MaskArray<int> vert_new(size_t(numVerts), mmd->mode == 1 ? "mask vert gh" : "mask vert2 bh");
  MaskArray<int> vert_input(size_t(numVerts), "mask vert input");
  MaskArray<int> edges_kept(size_t(numEdges), "mask ed2 gh");
  MaskArray<int> faces_kept(size_t(numFaces), "mask fa2 gh");
  if (!vert_new.data || !vert_input.data || !edges_kept.data || !faces_kept.data) {
    QKE_modifier_set_error(&mmd->modifier, "Out of memory for the result, input kept");
    return dm;
  }
  int verts = 0;
  for (int i = 0; i < numVerts; i++) {
    /* Membership decides, whatever the weight. */
    bool member = false;
    // Stops at the first marked group. A vertex without weights stays a non-member, so it is kept
    // only when inverted.
    for (int j = 0; j < dvert[i].totweight && !member; j++) {
      const int nr = dvert[i].dw[j].def_nr;
      member = nr >= 0 && nr < numGroups && used[size_t(nr)];
    }
    vert_new[size_t(i)] = -1;
    // Keeps members when invert is false and non-members when it is true.
    if (member != invert) {
      vert_input[size_t(verts)] = i;
      vert_new[size_t(i)] = verts++;
    }
  }
  // The unsigned comparison comes first, so an index outside the mesh counts as not kept and never
  // reaches vert_new.
  auto kept = [&](unsigned int v) { return v < unsigned(numVerts) && vert_new[v] >= 0; };
  int edges = 0;
  for (int i = 0; i < numEdges; i++) {
    MEdge me;
    dm->copyEdge(dm, i, &me);
    if (kept(me.v1) && kept(me.v2)) {
      edges_kept[size_t(edges++)] = i;
    }
  }
  int faces = 0;
  for (int i = 0; i < numFaces; i++) {
    MFace mf;
    dm->copyFace(dm, i, &mf);
    // A v4 of 0 marks a triangle. Without that test every triangle would vanish as soon as vertex
    // 0 was masked out.
    if (kept(mf.v1) && kept(mf.v2) && kept(mf.v3) && (mf.v4 == 0 || kept(mf.v4))) {
      faces_kept[size_t(faces++)] = i;
    }
  }
  // Passes the kept input indices together with the old-to-new map, from which edge and face
  // corners can be renumbered. A null result falls back to the input mesh.
  DerivedMesh *result = mod_result_subset(&mmd->modifier, dm, vert_input.data, verts,
                                          vert_new.data, edges_kept.data, edges, faces_kept.data,
                                          faces);
  return result ? result : dm;
}

static DerivedMesh *mask_apply(ModifierData *md, Object *ob, DerivedMesh *dm, int, int)
{
  return QKE_mask_build(reinterpret_cast<MaskModifierData *>(md), ob, dm);
}

// The edit mesh is not used; the mask works on the derived mesh as in object mode.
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
