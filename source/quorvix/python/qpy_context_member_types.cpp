/* The struct types the program's own context gives for its members. The program casts what a
 * member holds to that type without looking, so a script's override of another type (an object
 * given as the scene) would be read as the wrong record. */
#include "qpy_intern.h"

#include "RNA_access.h"

#include <cstring>

namespace
{

struct MemberType {
  const char *member;
  const char *types[2];
};

constexpr MemberType member_types[] = {
    {"main", {"Main"}},
    {"manager", {"WindowManager"}},
    {"window", {"Window"}},
    {"screen", {"Screen"}},
    {"area", {"Area"}},
    {"region", {"Region"}},
    {"space_data", {"Space"}},
    {"scene", {"Scene"}},
    {"tool_settings", {"ToolSettings"}},
    {"user_preferences", {"UserPreferences"}},
    {"active_object", {"Object"}},
    {"object", {"Object"}},
    {"edit_object", {"Object"}},
    {"sculpt_object", {"Object"}},
    {"vertex_paint_object", {"Object"}},
    {"weight_paint_object", {"Object"}},
    {"texture_paint_object", {"Object"}},
    {"particle_edit_object", {"Object"}},
    {"visible_objects", {"Object"}},
    {"selected_objects", {"Object"}},
    {"selected_editable_objects", {"Object"}},
    {"active_base", {"ObjectBase"}},
    {"visible_bases", {"ObjectBase"}},
    {"selected_bases", {"ObjectBase"}},
    {"selected_editable_bases", {"ObjectBase"}},
    {"selectable_bases", {"ObjectBase"}},
    {"active_bone", {"EditBone", "Bone"}},
    {"visible_bones", {"EditBone"}},
    {"editable_bones", {"EditBone"}},
    {"selected_bones", {"EditBone"}},
    {"selected_editable_bones", {"EditBone"}},
    {"active_pose_bone", {"PoseBone"}},
    {"visible_pose_bones", {"PoseBone"}},
    {"selected_pose_bones", {"PoseBone"}},
    {"selected_nodes", {"Node"}},
    {"edit_image", {"Image"}},
    {"edit_text", {"Text"}},
    {"modifier", {"Modifier"}},
    {"constraint", {"Constraint"}},
    {"group", {"Group"}},
    {"texture_slot", {"TextureSlot"}},
};

}  // namespace

bool qpy_context_member_type_fits(const char *member, const StructRNA *type)
{
  for (const MemberType &entry : member_types) {
    if (std::strcmp(entry.member, member) != 0) {
      continue;
    }
    for (const char *name : entry.types) {
      const StructRNA *wanted = name ? RNA_struct_find(name) : nullptr;
      if (wanted && type && RNA_struct_derives_from(type, wanted)) {
        return true;
      }
    }
    return false;
  }
  return true;
}
