/* The screen's answers to context members, from the screen's scene: objects and bases by
 * visibility and selection, edit bones and pose bones, the active and edit objects and the
 * objects of the paint and sculpt modes. */

#include "ED_screen.h"
#include "ED_screen_hooks.h"

#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_editbone.h"

#include "RNA_access.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"

#include <cstring>

// Context member names are answered here from the scene of the current screen.
// ED_screen_context_lookup compares the requested name with the known ones and hands lists of
// bases, edit bones and pose bones to helpers, which filter and append to the result. A return of
// 1 means the member was handled, even if the result stays empty; -1 means the name is known but
// its data is not available; 0 means the name is not handled or there is no scene. This
// null-terminated list is what a listing request receives, so a new member needs an entry here as
// well as a branch in the lookup.
const char *const ED_screen_context_members[] = {"scene",
                                                 "visible_objects",
                                                 "visible_bases",
                                                 "selected_objects",
                                                 "selected_bases",
                                                 "selected_editable_objects",
                                                 "selected_editable_bases",
                                                 "visible_bones",
                                                 "editable_bones",
                                                 "selected_bones",
                                                 "selected_editable_bones",
                                                 "visible_pose_bones",
                                                 "selected_pose_bones",
                                                 "active_bone",
                                                 "active_pose_bone",
                                                 "active_base",
                                                 "active_object",
                                                 "object",
                                                 "edit_object",
                                                 "sculpt_object",
                                                 "vertex_paint_object",
                                                 "weight_paint_object",
                                                 "texture_paint_object",
                                                 "particle_edit_object",
                                                 nullptr};

namespace {

// Tested against Object::restrictflag; the two constants below are bits of EditBone::flag.
constexpr int OB_HIDDEN_IN_VIEW = 0x1;
constexpr int EDIT_BONE_HIDDEN = 0x400, EDIT_BONE_LOCKED = 0x80000;

// Linked objects count as library data unless they have a proxy, so a proxy stays in the editable
// lists.
bool object_is_library_data(const Object *ob)
{
  return ob->id.lib && !ob->proxy;
}

StructRNA *rna_type(const char *name)
{
  return RNA_struct_find(name);
}

// Returns the armature being edited, or null if there is no edit object, it is of another type, or
// its edit bone list does not exist.
bArmature *edit_armature(Scene *scene)
{
  Object *obedit = scene->obedit;
  if (!obedit || obedit->type != OB_ARMATURE || !obedit->data) {
    return nullptr;
  }
  auto *arm = static_cast<bArmature *>(obedit->data);
  return arm->edbo ? arm : nullptr;
}

// One shared layer bit is enough: armature layers 0x3 and bone layer 0x2 overlap, while 0x1 and
// 0x2 do not.
bool edit_bone_visible(const bArmature *arm, const EditBone *bone)
{
  return (arm->layer & bone->layer) && !(bone->flag & EDIT_BONE_HIDDEN);
}

// Gives the opposite bone only while mirror editing is on and the hook has been installed. The
// hook's result may be null, which callers test.
EditBone *mirrored(bArmature *arm, EditBone *bone)
{
  if (!(arm->flag & ARM_MIRROR_EDIT) || !ED_screen_hooks.edit_bone_mirror) {
    return nullptr;
  }
  return ED_screen_hooks.edit_bone_mirror(arm, bone);
}

// Serves the four edit bone members through its three switches. Without an edited armature it
// returns -1; with one it returns 1, even if no bone passes the filters.
int edit_bones_answer(Scene *scene, bool editable, bool selected_only, bool visible_only,
                      ContextDataResult *result)
{
  bArmature *arm = edit_armature(scene);
  if (!arm) {
    return -1;
  }
  Object *obedit = scene->obedit;
  StructRNA *type = rna_type("EditBone");
  for (auto *bone = static_cast<EditBone *>(arm->edbo->first); bone; bone = bone->next) {
    if (!edit_bone_visible(arm, bone)) {
      continue;
    }
    // Combining editable with visible_only also demands selection, so editable_bones yields
    // selected, unlocked bones and not every unlocked one.
    if ((selected_only || (editable && visible_only)) && !(bone->flag & BONE_SELECTED)) {
      continue;
    }
    if (editable && (bone->flag & EDIT_BONE_LOCKED)) {
      continue;
    }
    CTX_data_list_add(result, &obedit->id, type, bone);
    if (EditBone *mirror = mirrored(arm, bone)) {
      // A mirror bone is added only if the loop will not list it on its own account, which avoids
      // duplicates. In the visible list that means a mirror that is not visible; in the others,
      // one that is not selected. With left selected and right not, left brings right along; with
      // both selected, each is left to its own turn.
      const bool add = visible_only && !editable ? !edit_bone_visible(arm, mirror)
                                                 : !(mirror->flag & BONE_SELECTED);
      if (add) {
        CTX_data_list_add(result, &obedit->id, type, mirror);
      }
    }
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  return 1;
}

// Needs an armature object with a pose and returns -1 otherwise. It reads the active object's pose
// and does not depend on edit mode.
int pose_bones_answer(Object *ob, bool selected, ContextDataResult *result)
{
  if (!ob || !ob->pose || !ob->data || ob->type != OB_ARMATURE) {
    return -1;
  }
  auto *arm = static_cast<bArmature *>(ob->data);
  StructRNA *type = rna_type("PoseBone");
  for (auto *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    Bone *bone = pchan->bone;
    if (!bone || !(bone->layer & arm->layer) || (bone->flag & BONE_HIDDEN_P)) {
      continue;
    }
    // The armature's active bone passes as selected even when its selection flag is off.
    if (selected && !(bone->flag & BONE_SELECTED) && bone != arm->act_bone) {
      continue;
    }
    CTX_data_list_add(result, &ob->id, type, pchan);
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
  return 1;
}

/* Bases in a visible layer, filtered; objects or bases. */
void bases_answer(Scene *scene, bool want_bases, bool selected, bool visible, bool editable,
                  ContextDataResult *result)
{
  StructRNA *type = rna_type("ObjectBase");
  for (auto *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || !(base->lay & scene->lay)) {
      continue;
    }
    if (selected && !(base->flag & BA_SELECT)) {
      continue;
    }
    // Hidden objects are dropped only for visible or editable requests. A selected but hidden
    // object therefore appears in selected_objects and is absent from selected_editable_objects.
    if ((visible || editable) && (ob->restrictflag & OB_HIDDEN_IN_VIEW)) {
      continue;
    }
    if (editable && object_is_library_data(ob)) {
      continue;
    }
    // Bases are sub-data of the scene and are passed with the scene as their owner, whereas
    // objects are IDs of their own.
    if (want_bases) {
      CTX_data_list_add(result, &scene->id, type, base);
    } else {
      CTX_data_id_list_add(result, &ob->id);
    }
  }
  CTX_result_set_type(result, CTX_RESULT_COLLECTION);
}

} // namespace

int ED_screen_context_lookup(const bContext *C, const char *member, ContextDataResult *result)
{
  bScreen *screen = CTX_get_screen(C);
  Scene *scene = screen ? screen->scene : nullptr;
  // Comes before the scene check, so the member names can be listed even when no scene is
  // available.
  if (CTX_member_is_listing_request(member)) {
    result->dir = ED_screen_context_members;
    return 1;
  }
  if (!scene) {
    return 0;
  }
  // The active object may be null from here on, and each branch that uses it has to allow for
  // that.
  Object *active = scene->basact ? scene->basact->object : nullptr;
  Object *obedit = scene->obedit;
  auto is = [member](const char *name) { return std::strcmp(member, name) == 0; };

  if (is("scene")) {
    CTX_result_set_id_pointer(result, &scene->id);
    return 1;
  }
  // Maps each name to the filter switches of bases_answer. The layer test there applies to all
  // six, whichever switches are set.
  static const struct {
    const char *name;
    bool bases, selected, visible, editable;
  } base_members[] = {
      {"visible_objects", false, false, true, false},
      {"visible_bases", true, false, true, false},
      {"selected_objects", false, true, false, false},
      {"selected_bases", true, true, false, false},
      {"selected_editable_objects", false, true, false, true},
      {"selected_editable_bases", true, true, false, true},
  };
  for (const auto &m : base_members) {
    if (is(m.name)) {
      bases_answer(scene, m.bases, m.selected, m.visible, m.editable, result);
      return 1;
    }
  }
  if (is("visible_bones")) {
    return edit_bones_answer(scene, false, false, true, result);
  }
  if (is("editable_bones")) {
    return edit_bones_answer(scene, true, false, true, result);
  }
  if (is("selected_bones")) {
    return edit_bones_answer(scene, false, true, false, result);
  }
  if (is("selected_editable_bones")) {
    return edit_bones_answer(scene, true, true, false, result);
  }
  if (is("visible_pose_bones")) {
    return pose_bones_answer(active, false, result);
  }
  if (is("selected_pose_bones")) {
    return pose_bones_answer(active, true, result);
  }
  if (is("active_bone")) {
    if (!active || active->type != OB_ARMATURE || !active->data) {
      return -1;
    }
    auto *arm = static_cast<bArmature *>(active->data);
    // The presence of edit bones decides the type of the answer: an EditBone while the armature is
    // in edit mode, otherwise a Bone. There is no fallback from one to the other.
    if (arm->edbo) {
      if (!arm->act_edbone) {
        return -1;
      }
      CTX_result_set_pointer(result, &active->id, rna_type("EditBone"), arm->act_edbone);
      return 1;
    }
    if (!arm->act_bone) {
      return -1;
    }
    CTX_result_set_pointer(result, &active->id, rna_type("Bone"), arm->act_bone);
    return 1;
  }
  if (is("active_pose_bone")) {
    bPoseChannel *pchan = active ? QKE_pose_channel_of_active_bone(active) : nullptr;
    if (!pchan) {
      return -1;
    }
    CTX_result_set_pointer(result, &active->id, rna_type("PoseBone"), pchan);
    return 1;
  }
  if (is("active_base")) {
    // Without an active base the result is left as it came in, yet the member still counts as
    // handled. The object members below follow the same rule.
    if (scene->basact) {
      CTX_result_set_pointer(result, &scene->id, rna_type("ObjectBase"), scene->basact);
    }
    return 1;
  }
  if (is("active_object") || is("object")) {
    if (active) {
      CTX_result_set_id_pointer(result, &active->id);
    }
    return 1;
  }
  if (is("edit_object")) {
    if (obedit) {
      CTX_result_set_id_pointer(result, &obedit->id);
    }
    return 1;
  }
  // Pairs each member with the bit of Object::mode that must be set on the active object. If the
  // bit is off, the name is still answered with 1 but no object is given.
  static const struct {
    const char *name;
    int mode;
  } mode_members[] = {{"sculpt_object", 0x2},
                      {"vertex_paint_object", 0x4},
                      {"weight_paint_object", 0x8},
                      {"texture_paint_object", 0x10},
                      {"particle_edit_object", 0x20}};
  for (const auto &m : mode_members) {
    if (is(m.name)) {
      if (active && (active->mode & m.mode)) {
        CTX_result_set_id_pointer(result, &active->id);
      }
      return 1;
    }
  }
  return 0;
}
