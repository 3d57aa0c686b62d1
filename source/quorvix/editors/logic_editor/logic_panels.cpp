/* Helpers of the kind panels: the panel rectangle, row placement, text and data-block fields,
 * the armature name check and the searches of the data-access panels. */
#include "logic_panels.h"

#include "QKE_action.h"
#include "QKE_context.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "RNA_access.h"
#include "UI_icons.h"
#include "UI_interface.h"
#include "UI_layout.h"
#include "UI_resources.h"

#include "constraint_types.h"
#include "id_types.h"
#include "object_types.h"
#include "pose_types.h"

#include <GL/gl.h>

#include <cstring>

namespace
{

constexpr int TH_PANEL = 10;

// A linear search in which the first match wins. The first two characters of each stored name are
// skipped, so text is compared with the name without that prefix. A null main, a missing list and
// an unknown name all give null.
ID *find_block(Main *main, short idcode, const char *name)
{
  ListBase *list = main ? QKE_main_list_of_idcode(main, idcode) : nullptr;
  for (auto *id = list ? static_cast<ID *>(list->first) : nullptr; id;
       id = static_cast<ID *>(id->next)) {
    if (std::strcmp(id->name + 2, name) == 0) {
      return id;
    }
  }
  return nullptr;
}

/* Objects and text blocks are only pointed at; other blocks gain a user. */
template <short idcode, bool users> void id_field_apply(bContext *C, const char *text, ID **slot)
{
  // Empty text and a name that matches no block both end as null, so either one clears the slot.
  ID *found = text && text[0] ? find_block(CTX_get_main(C), idcode, text) : nullptr;
  // Entering the name of the block already held leaves its user count untouched.
  if (found == *slot) {
    return;
  }
  // The old block must give up its user before the slot is overwritten, since the slot is the only
  // pointer to it here.
  if (users && *slot) {
    QKE_id_user_decrement(*slot);
  }
  *slot = found;
  if (users && found) {
    QKE_id_user_increment(found);
  }
}

// The field takes a plain function pointer that can carry no extra data, so the block code and the
// user rule are fixed as template arguments. Another code gets null, and the field is then defined
// without an apply function.
uiIDPointerFunc apply_for(short idcode)
{
  switch (idcode) {
    case ID_OB:
      return id_field_apply<ID_OB, false>;
    case ID_TX:
      return id_field_apply<ID_TX, false>;
    case ID_ME:
      return id_field_apply<ID_ME, true>;
    case ID_MA:
      return id_field_apply<ID_MA, true>;
    case ID_AC:
      return id_field_apply<ID_AC, true>;
    case ID_SC:
      return id_field_apply<ID_SC, true>;
    default:
      return nullptr;
  }
}

} // namespace

// The y given is the top edge and the panel grows downwards: y 100 with height 72 fills 28 to 100.
void logic_panel_rect(int x, int y, int width, int height)
{
  UI_theme_color_apply(TH_PANEL);
  glRecti(x, y - height, x + width, y);
  /* embossed: light upper and left edges, dark lower and right ones */
  glColor3ub(255, 255, 255);
  glBegin(GL_LINE_STRIP);
  glVertex2i(x, y - height);
  glVertex2i(x, y);
  glVertex2i(x + width, y);
  glEnd();
  glColor3ub(0, 0, 0);
  glBegin(GL_LINE_STRIP);
  glVertex2i(x + width, y);
  glVertex2i(x + width, y - height);
  glVertex2i(x, y - height);
  glEnd();
}

// A margin of 10 is kept on both sides, hence the 20 taken off the width. For width 220 and
// fraction 0.5 the result is x + 10 + 100.
int logic_panel_x(int x, int width, float from)
{
  return x + 10 + int(float(width - 20) * from);
}

short logic_panel_w(int width, float from, float to)
{
  return short(float(width - 20) * (to - from));
}

uiBut *logic_text_field(uiBlock *block, const char *label, int x, int y, int w, char *text,
                        int maxlen, const char *tip)
{
  /* the toolkit's limit counts the terminator */
  return uiButDefine(block, BTYPE_TEXT, 1, label, x, y, short(w), 19, text, 0,
                     float(maxlen + 1), 0, 0, tip);
}

uiBut *logic_id_field(uiBlock *block, short idcode, const char *label, int x, int y, int w,
                      ID **slot, const char *tip)
{
  return uiButDefineIDPointer(block, apply_for(idcode), idcode, 1, label, x, y, short(w), 19,
                              slot, tip);
}

void logic_armature_names_check(bContext *C, char *posechannel, char *constraint)
{
  Object *ob = CTX_get_active_object(C);
  bPoseChannel *pchan = ob && ob->type == OB_ARMATURE && ob->pose
                            ? QKE_pose_channel_lookup(ob->pose, posechannel)
                            : nullptr;
  // A missing object, another object type, a missing pose and an unknown bone all end here. The
  // constraint is looked up through the bone, so its name cannot outlive the bone's.
  if (!pchan) {
    posechannel[0] = constraint[0] = '\0';
    return;
  }
  for (auto *con = static_cast<bConstraint *>(pchan->constraints.first); con; con = con->next) {
    if (std::strcmp(con->name, constraint) == 0) {
      return;
    }
  }
  constraint[0] = '\0';
}

void logic_item_property_search(uiLayout *layout, PointerRNA *ptr, const char *prop, Object *ob,
                                const char *name)
{
  PointerRNA game;
  RNA_pointer_make(&ob->id, RNA_struct_find("GameObjectSettings"), ob, &game);
  uiItemPointerR(layout, ptr, prop, &game, "properties", name, 0);
}

void logic_item_bone_constraint(uiLayout *layout, PointerRNA *ptr, Object *ob,
                                const char *bone_name)
{
  if (!ob->pose) {
    return;
  }
  PointerRNA pose;
  RNA_pointer_make(&ob->id, RNA_struct_find("Pose"), ob->pose, &pose);
  uiItemPointerR(layout, ptr, "bone", &pose, "bones", nullptr, ICON_BONE_DATA);
  // Constraints belong to a single pose channel, so their search appears only once the bone name
  // resolves to one.
  if (bPoseChannel *pchan = QKE_pose_channel_lookup(ob->pose, bone_name)) {
    PointerRNA bone;
    RNA_pointer_make(&ob->id, RNA_struct_find("PoseBone"), pchan, &bone);
    uiItemPointerR(layout, ptr, "constraint", &bone, "constraints", nullptr,
                   ICON_CONSTRAINT_BONE);
  }
}
