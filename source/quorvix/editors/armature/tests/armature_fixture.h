/* A context without windows for the armature tests: one scene on layer 1 whose screen context
 * is the real one (so the bone members are what the tools see at run time), and armature objects
 * built from edit bones. */
#pragma once

#include "ED_armature.h"
#include "edit_context_fixture.h"
#include "ED_screen.h"

#include "MEM_guardedalloc.h"
#include "QKE_action.h"
#include "QKE_anim.h"
#include "QKE_armature.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_object.h"
#include "QKE_object_transform.h"
#include "QKE_report.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "UI_interface.h"
#include "UI_popup.h"
#include "WM_event_types.h"
#include "WM_handler_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "armature_types.h"
#include "bone_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct BoneDef {
  const char *name;
  float head[3], tail[3];
  int parent; /* index into the table, -1 none */
  bool connected;
  int flag;
};

class ArmatureFixture : public EditContextFixture
{
protected:
  void SetUp() override
  {
    EditContextFixture::SetUp();
    QKE_anim_hooks_install();
    screen.scene = scene;
    screen.context = reinterpret_cast<void *>(&ED_screen_context_lookup);
    ED_armature_operatortypes_register();
  }
  void TearDown() override
  {
    ED_pose_copy_buffer_free();
    if (scene->obedit) {
      ED_armature_editbones_free_object(scene->obedit);
    }
    EditContextFixture::TearDown();
  }
  /* A new armature object, the active base, with the bones of the table (made through edit
   * bones and loaded, so the bone matrices are the kernel's) and its pose channels. */
  Object *armature(const std::vector<BoneDef> &bones, bool make_active = true)
  {
    Object *ob = QKE_object_add_of_type(scene, OB_ARMATURE);
    EXPECT_NE(ob, nullptr);
    Base *base = QKE_scene_find_base(ob, scene);
    base->lay = ob->lay = 1;
    if (make_active) {
      scene->basact = base;
    }
    bArmature *arm = static_cast<bArmature *>(ob->data);
    ED_armature_editbones_make(ob);
    std::vector<EditBone *> made;
    for (const BoneDef &b : bones) {
      EditBone *eb = ED_armature_editbone_add(arm, b.name);
      std::memcpy(eb->head, b.head, sizeof(b.head));
      std::memcpy(eb->tail, b.tail, sizeof(b.tail));
      eb->parent = b.parent >= 0 ? made[size_t(b.parent)] : nullptr;
      eb->flag = b.flag | (b.connected ? BONE_CONNECTED : 0);
      made.push_back(eb);
    }
    ED_armature_editbones_load(ob);
    ED_armature_editbones_free(arm);
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(ob, arm);
    return ob;
  }
  bArmature *arm_of(Object *ob)
  {
    return static_cast<bArmature *>(ob->data);
  }
  /* Enters edit mode the way the object editor does. */
  void edit(Object *ob)
  {
    scene->obedit = ob;
    ob->mode |= OB_MODE_EDIT;
    ED_armature_editbones_make(ob);
  }
  EditBone *ebone(Object *ob, const char *name)
  {
    return ED_armature_editbone_find_named(arm_of(ob)->edbo, name);
  }
  EditBone *ebone_at(Object *ob, int index)
  {
    return static_cast<EditBone *>(QVI_list_link_at(arm_of(ob)->edbo, index));
  }
  /* Runs the operator's invoke with an empty event. */
  int invoke(wmOperator *o)
  {
    wmEvent event = {};
    return o ? o->type->on_invoke(C, o, &event) : 0;
  }
  /* The newest popup menu as text, then closed: its title, then one "label=type" per operator
   * item ("-" for a separator); empty when none is open. */
  std::vector<std::string> take_popup_menu()
  {
    std::vector<std::string> items;
    auto *region = static_cast<ARegion *>(screen.regionbase.last);
    if (!region) {
      return items;
    }
    auto *block = static_cast<uiBlock *>(region->uiblocks.first);
    for (auto *but = block ? static_cast<uiBut *>(block->buttons.first) : nullptr; but;
         but = but->next) {
      if (but->type == BTYPE_SEPARATOR) {
        items.push_back("-");
      }
      else if (but->op_type && but->op_props) {
        items.push_back(std::string(but->label) + "=" +
                        std::to_string(RNA_int_get(but->op_props, "type")));
      }
      else if (but->type == BTYPE_LABEL) {
        items.push_back(but->label);
      }
    }
    /* Releasing the menu's handler closes it unanswered, as when its window goes. */
    WM_handlers_release(C, &win.modalhandlers);
    return items;
  }
  /* The message of the last report, "" without one. */
};
