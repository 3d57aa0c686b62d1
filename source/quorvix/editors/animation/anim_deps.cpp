/* After keys moved: the owners' animation re-evaluates, through the property's own update when
 * a curve names one, else by tagging the owner for everything. */
#include "ED_anim_api.h"
#include "ED_anim_channels.h"
#include "ED_anim_install.h"
#include "anim_filter_intern.h"

#include "QKE_action.h"
#include "QKE_depsgraph.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QKE_global.h"
#include "RNA_access.h"

#include "anim_types.h"
#include "fcurve_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "id_types.h"
#include "node_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "sequence_types.h"

#include <cstring>

// Carries changes between animation data and what it animates, in both directions. The two tagging
// functions set ADT_RECALC_ANIM on the owner's AnimData, if it has one, then run a property update
// or tag the ID with OB_RECALC_ALL. ANIM_sync_channels_to_data goes the other way: it builds a
// temporary channel list and copies the selection of bones, strips and nodes into the groups and
// F-curves that name them. The lookup helpers return whether the named item was found, and a
// channel without a match keeps its flag.
void ANIM_id_tag_anim_update(Scene * /*scene*/, ID *id)
{
  if (AnimData *adt = anim_filter_id_animdata(id)) {
    adt->recalc |= ADT_RECALC_ANIM;
  }
  DAG_tag_id_and_flush(id, OB_RECALC_ALL);
}

// A null id is ignored. A null fcu is accepted and leads to the whole-ID tag at the end.
void ANIM_channel_tag_update(Scene *scene, ID *id, FCurve *fcu)
{
  if (!id) {
    return;
  }
  if (AnimData *adt = anim_filter_id_animdata(id)) {
    adt->recalc |= ADT_RECALC_ANIM;
  }
  // A curve with a path ends here whether or not the path resolves. If it does not, the recalc
  // flag set above is the one mark left on the owner.
  if (fcu && fcu->rna_path) {
    PointerRNA id_ptr, ptr;
    PropertyRNA *prop = nullptr;
    RNA_pointer_make_for_id(id, &id_ptr);
    if (RNA_path_resolve_to_property(&id_ptr, fcu->rna_path, &ptr, &prop) && prop) {
      RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
    }
    return;
  }
  DAG_tag_id_and_flush(id, OB_RECALC_ALL);
}

namespace
{
void select_bit_copy(bool selected, int &flag, int bit)
{
  // Touches no other bit: flag 0x5 with bit 0x4 and selected false becomes 0x1.
  flag = selected ? (flag | bit) : (flag & ~bit);
}

void select_bit_copy(bool selected, short &flag, int bit)
{
  // A short cannot bind to the int reference of the overload above, and the int result has to be
  // narrowed back.
  flag = short(selected ? (flag | bit) : (flag & ~bit));
}

// *r_selected is written only when the result is true. The selection bit is read from the bone,
// not from the pose channel.
bool bone_selected(Object *ob, const char *name, bool *r_selected)
{
  bPoseChannel *pchan = ob && ob->pose ? QKE_pose_channel_lookup(ob->pose, name) : nullptr;
  if (!pchan || !pchan->bone) {
    return false;
  }
  *r_selected = pchan->bone->flag & 0x1;
  return true;
}

/* The selection of the item the curve's path names, when there is one. */
bool curve_owner_selected(ID *owner, const char *path, bool *r_selected)
{
  char name[128];
  switch (QKE_id_code(owner)) {
  case ID_OB:
    return std::strstr(path, "pose.bones") &&
           anim_path_quoted_name(path, "pose.bones[", name, sizeof(name)) &&
           bone_selected(reinterpret_cast<Object *>(owner), name, r_selected);
  case ID_SC: {
    Editing *ed = reinterpret_cast<Scene *>(owner)->ed;
    if (!ed || !std::strstr(path, "sequences_all") ||
        !anim_path_quoted_name(path, "sequences_all[", name, sizeof(name))) {
      return false;
    }
    /* the strips shown, not those inside meta strips */
    Sequence *seq = ed->seqbasep ? static_cast<Sequence *>(ed->seqbasep->first) : nullptr;
    // The first two bytes of a strip's stored name are not part of the name in the path: "SQIntro"
    // matches sequences_all["Intro"].
    while (seq && std::strcmp(seq->name + 2, name) != 0) {
      seq = seq->next;
    }
    if (!seq) {
      return false;
    }
    *r_selected = seq->flag & 0x1;
    return true;
  }
  case ID_NT: {
    if (!std::strstr(path, "nodes") || !anim_path_quoted_name(path, "nodes[", name, sizeof(name))) {
      return false;
    }
    auto *ntree = reinterpret_cast<bNodeTree *>(owner);
    for (auto *node = static_cast<bNode *>(ntree->nodes.first); node; node = node->next) {
      if (std::strcmp(node->name, name) == 0) {
        *r_selected = node->flag & 0x1;
        return true;
      }
    }
    return false;
  }
  default: return false;
  }
}
} // namespace

void ANIM_sync_channels_to_data(const bContext *C)
{
  AnimFilterContext ac;
  if (!ANIM_filter_context_get(const_cast<bContext *>(C), &ac)) {
    return;
  }
  ListBase channels = {};
  // No selection or visibility bit is passed, so for an action the unselected groups and the
  // curves of collapsed groups are synced as well.
  ANIM_animdata_filter(&ac, &channels, ANIMFILTER_LIST_CHANNELS, ac.data, ac.datatype);
  for (auto *ale = static_cast<bAnimListElem *>(channels.first); ale; ale = ale->next) {
    bool selected = false;
    if (ale->type == ANIMCHAN_GROUP) {
      auto *agrp = static_cast<bActionGroup *>(ale->data);
      // A group is tied to a bone by name alone. A group whose name matches no bone keeps its
      // selection.
      if (ale->id && QKE_id_code(ale->id) == ID_OB &&
          bone_selected(reinterpret_cast<Object *>(ale->id), agrp->name, &selected)) {
        select_bit_copy(selected, agrp->flag, AGRP_SELECTED);
      }
    } else if (ale->type == ANIMCHAN_FCURVE) {
      auto *fcu = static_cast<FCurve *>(ale->data);
      if (ale->id && fcu->rna_path && curve_owner_selected(ale->id, fcu->rna_path, &selected)) {
        select_bit_copy(selected, fcu->flag, FCURVE_SELECTED);
      }
    }
  }
  // The elements were made for this call. The groups and curves they point to stay with their
  // action.
  QVI_list_free_links(&channels);
}
