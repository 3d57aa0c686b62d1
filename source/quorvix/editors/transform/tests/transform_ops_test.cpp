/* The transform operator types: their properties by property set, the keys each editor gets,
 * the modal keymap built once per key configuration, the orientation operators' availability,
 * and a start that finds nothing to transform. */

#include "transform.h"
#include "transform_test_view.h"

#include "ED_view3d.h"
#include "QKE_context.h"
#include "QKE_global.h"
#include "QVI_listbase.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "RNA_types.h"
#include "WM_event_types.h"
#include "WM_keymap_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_types.h"

#include "scene_types.h"
#include "space_types.h"
#include "view3d_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

struct TransformOps : testing::Test {
  void SetUp() override
  {
    RNA_init();
    ED_transform_operatortypes();
  }
  void TearDown() override
  {
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
  static bool has(const char *idname, const char *prop)
  {
    wmOperatorType *ot = WM_operatortype_lookup_silent(idname);
    EXPECT_NE(ot, nullptr) << idname;
    if (!ot) {
      return false;
    }
    PointerRNA ptr;
    WM_op_properties_pointer_from_type(&ptr, ot);
    const bool found = RNA_struct_lookup_property(&ptr, prop) != nullptr;
    return found;
  }
};

TEST_F(TransformOps, PropertiesFollowEachTypesPropertySet)
{
  struct Case {
    const char *idname;
    const char *prop;
    bool present;
  };
  const Case cases[] = {
      {"TRANSFORM_OT_mirror", "proportional", true},
      {"TRANSFORM_OT_mirror", "value", false},
      {"TRANSFORM_OT_mirror", "constraint_axis", true},
      {"TRANSFORM_OT_mirror", "constraint_orientation", true},
      {"TRANSFORM_OT_mirror", "snap", false},
      {"TRANSFORM_OT_mirror", "mirror", false},
      {"TRANSFORM_OT_translate", "value", true},
      {"TRANSFORM_OT_translate", "snap_target", true},
      {"TRANSFORM_OT_translate", "snap_normal", true},
      {"TRANSFORM_OT_translate", "axis", false},
      {"TRANSFORM_OT_resize", "snap_point", true},
      {"TRANSFORM_OT_resize", "snap_align", false},
      {"TRANSFORM_OT_rotate", "axis", true},
      {"TRANSFORM_OT_rotate", "snap_target", true},
      {"TRANSFORM_OT_trackball", "constraint_axis", false},
      {"TRANSFORM_OT_edge_crease", "snap", true},
      {"TRANSFORM_OT_edge_crease", "proportional", false},
      {"TRANSFORM_OT_edge_slide", "mirror", true},
      {"TRANSFORM_OT_seq_slide", "release_confirm", true},
      {"TRANSFORM_OT_transform", "mode", true},
      {"TRANSFORM_OT_translate", "mode", false},
      {"TRANSFORM_OT_create_orientation", "name", true},
      {"TRANSFORM_OT_select_orientation", "orientation", true},
      {"TRANSFORM_OT_snap_type", "type", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(has(c.idname, c.prop), c.present) << c.idname << " " << c.prop;
  }
  wmOperatorType *ot = WM_operatortype_lookup_silent("TRANSFORM_OT_translate");
  EXPECT_EQ(ot->flag, OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING);
  EXPECT_NE(WM_operatortype_lookup_silent("TRANSFORM_OT_delete_orientation"), nullptr);
}

struct KeyConfig : TransformOps {
  wmWindowManager wm = {};
  wmKeyConfig *keyconf = nullptr;
  void SetUp() override
  {
    TransformOps::SetUp();
    keyconf = WM_keyconfig_create(&wm, "test");
  }
  void TearDown() override
  {
    WM_keyconfig_delete(&wm, keyconf);
    TransformOps::TearDown();
  }
  std::vector<std::string> items(int spacetype)
  {
    wmKeyMap *km = WM_keymap_ensure(keyconf, ("space " + std::to_string(spacetype)).c_str(),
                                    spacetype, 0);
    ED_transform_keymap_items_for_space(keyconf, km, spacetype);
    std::vector<std::string> out;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      std::string s = std::string(kmi->idname) + " " + std::to_string(kmi->type);
      if (kmi->ptr && std::string(kmi->idname) == "TRANSFORM_OT_transform") {
        s += " mode " + std::to_string(RNA_enum_get(kmi->ptr, "mode"));
      }
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(KeyConfig, EachEditorGetsItsTransformKeys)
{
  const auto view3d = items(1);
  ASSERT_EQ(view3d.size(), 12u);
  EXPECT_EQ(view3d[0], "TRANSFORM_OT_translate " + std::to_string(G));
  EXPECT_EQ(view3d[9], "TRANSFORM_OT_mirror " + std::to_string(M));
  EXPECT_EQ(view3d[10], "WM_OT_context_toggle " + std::to_string(TAB));

  const auto dopesheet = items(12);
  ASSERT_EQ(dopesheet.size(), 5u);
  EXPECT_EQ(dopesheet[0], "TRANSFORM_OT_transform " + std::to_string(G) + " mode 17");
  const auto nla = items(13);
  ASSERT_EQ(nla.size(), 4u);
  EXPECT_EQ(nla[0], "TRANSFORM_OT_transform " + std::to_string(G) + " mode 1");
  EXPECT_TRUE(items(4).empty()); /* a space without transform keys */
}

TEST_F(KeyConfig, ModalKeymapIsBuiltAndAssignedOnce)
{
  items(1);
  wmKeyMap *modal = WM_modal_keymap_find_by_name(keyconf, "Transform Modal Map");
  ASSERT_NE(modal, nullptr);
  for (const char *id : {"TRANSFORM_OT_translate", "TRANSFORM_OT_seq_slide",
                         "TRANSFORM_OT_transform"})
  {
    EXPECT_EQ(WM_operatortype_lookup_silent(id)->modal_keymap, modal) << id;
  }
  const int count = QVI_list_count(&modal->items);
  items(6);
  EXPECT_EQ(QVI_list_count(&modal->items), count);
  EXPECT_EQ(QVI_list_count(&keyconf->keymaps), 3); /* the modal map and two editors' maps */
}

struct OpsInView : TransformOps, TestViewContext {
  void SetUp() override
  {
    TransformOps::SetUp();
    view_setup();
  }
  void TearDown() override
  {
    view_teardown();
    TransformOps::TearDown();
  }
};

TEST_F(OpsInView, DeleteOrientationOnlyForACustomOne)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("TRANSFORM_OT_delete_orientation");
  for (short mode = 0; mode <= 5; mode++) {
    v3d.twmode = mode;
    EXPECT_EQ(ot->on_poll(C), mode == 5) << mode;
  }
}

TEST_F(OpsInView, StartWithNothingToTransformCancels)
{
  QKE_globals.moving = 0;
  wmOperatorType *ot = WM_operatortype_lookup_silent("TRANSFORM_OT_translate");
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  const float value[3] = {2, 0, 0};
  RNA_float_set_array(op->ptr, "value", value);
  EXPECT_EQ(ot->on_exec(C, op), 2);
  EXPECT_EQ(op->customdata, nullptr);
  EXPECT_EQ(QKE_globals.moving, 0);
  WM_operator_release(op);
}

TEST_F(OpsInView, SnapTypeStoresTheElement)
{
  wmOperatorType *ot = WM_operatortype_lookup_silent("TRANSFORM_OT_snap_type");
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  RNA_enum_set(op->ptr, "type", 3);
  EXPECT_EQ(ot->on_exec(C, op), 4);
  EXPECT_EQ(settings.snap_mode, 3);
  WM_operator_release(op);
  wm_notifier_queue_free(&wm);
}

} // namespace
