/* The transform operator types: their properties by property set, the keys each editor gets,
 * the modal keymap built once per key configuration, the orientation operators' availability,
 * and a start that finds nothing to transform. */

#include "transform.h"
#include "transform_test_editmesh.h"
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

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Registers the transform operator types for each test and checks them from the outside: their
// properties, the key items an editor gets, poll answers and exec results. The fixtures stack:
// TransformOps brings up RNA and the types, KeyConfig adds a key configuration, OpsInView a 3D
// view context, and OpsOnEditMesh a context callback serving the mesh under edit. Each derived
// SetUp runs its base first and each TearDown ends with it, so the operator types are still
// registered while the derived state is released.
struct TransformOps : testing::Test {
  void SetUp() override
  {
    RNA_init();
    ED_transform_operatortypes();
  }
  void TearDown() override
  {
    // The reverse of SetUp: the types are freed while RNA, through which their properties are
    // looked up, is still running.
    WM_operatortypes_free_all();
    RNA_shutdown();
  }
  // Looks the property up on a pointer made from the type alone, so no operator instance or
  // context is needed. An unknown idname has to fail here by itself: the false it returns would
  // otherwise satisfy a row that expects the property to be absent.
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
  // Several properties appear with both outcomes, so that a type given the wrong set is noticed:
  // "axis" is expected on rotate but not on translate, "mode" on transform but not on translate.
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
  // Compared as a whole, so an extra flag fails the test just as a missing one does.
  EXPECT_EQ(ot->flag, OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING);
  EXPECT_NE(WM_operatortype_lookup_silent("TRANSFORM_OT_delete_orientation"), nullptr);
}

// The window manager is a plain zeroed member; the key configuration is created in it anew for
// each test, which lets the modal map test count the maps exactly.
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
  // Fills a map for the space type and flattens its items to text, "idname type", with " mode N"
  // added for the generic transform operator. The first call on a configuration also builds the
  // modal map.
  std::vector<std::string> items(int spacetype)
  {
    // The name carries the number, as in "space 12", so two space types get two separate maps in
    // one configuration.
    wmKeyMap *km = WM_keymap_ensure(keyconf, ("space " + std::to_string(spacetype)).c_str(),
                                    spacetype, 0);
    ED_transform_keymap_items_for_space(keyconf, km, spacetype);
    std::vector<std::string> out;
    for (auto *kmi = static_cast<wmKeyMapItem *>(km->items.first); kmi; kmi = kmi->next) {
      std::string s = std::string(kmi->idname) + " " + std::to_string(kmi->type);
      // The mode is read just for the operator that has it; translate, for one, has no such
      // property. An item may also come without a property pointer.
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
  // An ASSERT, because the lines below index up to item 10.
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
  // Taken before another editor asks for its keys: filling the modal map a second time would raise
  // this count.
  const int count = QVI_list_count(&modal->items);
  // Space 6 is new to this configuration, so it adds a map of its own but has to find the existing
  // modal one; a second modal map would make the total four.
  items(6);
  EXPECT_EQ(QVI_list_count(&modal->items), count);
  EXPECT_EQ(QVI_list_count(&keyconf->keymaps), 3); /* the modal map and two editors' maps */
}

// TestViewContext supplies the records the tests set and read directly, such as v3d, settings,
// scene and wm.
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
  // The test adds no orientation record itself; it steps through the selected value. 0 to 4 are
  // the built-in orientations, and 5 stands for the first custom one.
  for (short mode = 0; mode <= 5; mode++) {
    v3d.twmode = mode;
    EXPECT_EQ(ot->on_poll(C), mode == 5) << mode;
  }
}

TEST_F(OpsInView, StartWithNothingToTransformCancels)
{
  // Cleared first, so that the zero checked at the end shows the failed start left the flag alone.
  QKE_globals.moving = 0;
  wmOperatorType *ot = WM_operatortype_lookup_silent("TRANSFORM_OT_translate");
  wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
  // A real move of 2 along X, so the cancel comes from having nothing to move and not from a zero
  // value.
  const float value[3] = {2, 0, 0};
  RNA_float_set_array(op->ptr, "value", value);
  // 2 is the cancelled result, where a finished operator gives 4. The null customdata checked next
  // means that no half-started run stays attached to the operator.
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

/* Every transform type run by exec on edit meshes without extent or without anything visible,
 * plain, proportional (connected) and mirrored: each ends, and every vertex stays finite. */
struct OpsOnEditMesh : OpsInView {
  // Static because the callback below is a plain function that gets no fixture pointer.
  static inline Object *edit_object = nullptr;
  // Answers for the edit object and the active object alike, as the mesh under test is both.
  // Returning 1 means the result was filled, 0 that the member is not known here.
  static int provide(const bContext *, const char *member, ContextDataResult *result)
  {
    if (std::strcmp(member, "edit_object") == 0 || std::strcmp(member, "active_object") == 0) {
      result->ptr.data = edit_object;
      return 1;
    }
    return 0;
  }
  void SetUp() override
  {
    OpsInView::SetUp();
    win.screen = &screen;
    screen.context = reinterpret_cast<void *>(&provide);
  }
  void TearDown() override
  {
    edit_object = nullptr;
    OpsInView::TearDown();
  }
};

TEST_F(OpsOnEditMesh, EveryTypeEndsWithFiniteVertices)
{
  struct Mesh_ {
    const char *name;
    void (*build)(TestEditMesh &m);
  };
  const Mesh_ meshes[] = {
      {"one vertex", [](TestEditMesh &m) { m.vert(0, 0, 0, true); }},
      {"zero-length edge",
       [](TestEditMesh &m) {
         // Both ends lie on the origin, so the edge has no direction to normalise.
         EditMeshVert *a = m.vert(0, 0, 0, true), *b = m.vert(0, 0, 0, true);
         EM_edge_create(m.em, a, b, nullptr)->select |= EM_SELECT;
       }},
      {"collapsed grid",
       [](TestEditMesh &m) {
         for (EditMeshVert *eve : m.grid(2, 2, 0.0f, 0.0f)) {
           eve->select |= EM_SELECT;
         }
         // The vertex flags were set by hand; the flush brings edges and faces into line with
         // them.
         EM_selectmode_flush(m.em);
       }},
      {"hidden selection",
       [](TestEditMesh &m) {
         for (EditMeshVert *eve : m.grid(1, 1)) {
           eve->select |= EM_SELECT;
           // Selected and hidden at once, so a type that looked at the selection alone would still
           // pick these vertices up.
           eve->hide = 1;
         }
       }},
  };
  std::vector<std::string> idnames;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    PointerRNA ptr;
    WM_op_properties_pointer_from_type(&ptr, ot);
    // 13 is the length of the prefix. Types without an exec or without "value", such as mirror,
    // are left out, because the loop below sets that property on each one.
    if (std::strncmp(ot->idname, "TRANSFORM_OT_", 13) == 0 && ot->on_exec &&
        RNA_struct_lookup_property(&ptr, "value")) {
      idnames.push_back(ot->idname);
    }
  }
  // With an empty list the loops below would pass without running anything.
  ASSERT_FALSE(idnames.empty());
  for (const Mesh_ &mesh : meshes) {
    for (const std::string &idname : idnames) {
      for (int variant = 0; variant < 3; variant++) {
        SCOPED_TRACE(std::string(mesh.name) + ": " + idname + " variant " +
                     std::to_string(variant));
        TestEditMesh m;
        mesh.build(m);
        settings.selectmode = SCE_SELECT_VERTEX;
        // The mesh is offered both through the scene and through the context callback.
        scene->obedit = m.ob;
        edit_object = m.ob;
        wmOperatorType *ot = WM_operatortype_lookup_silent(idname.c_str());
        wmOperator *op = wm_operator_instance_create(&wm, ot, nullptr, nullptr);
        PropertyRNA *value = RNA_struct_lookup_property(op->ptr, "value");
        const float values[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // The count is above zero for an array value and zero for a single float, and the setter
        // has to match. Four floats are enough for arrays of up to four elements.
        if (RNA_property_array_count(op->ptr, value) > 0) {
          RNA_float_set_array(op->ptr, "value", values);
        }
        else {
          RNA_float_set(op->ptr, "value", 0.5f);
        }
        // A type without the property runs this variant as a plain one; the same goes for mirror
        // below.
        if (variant == 1 && RNA_struct_lookup_property(op->ptr, "proportional")) {
          RNA_enum_set(op->ptr, "proportional", 2);
        }
        if (variant == 2 && RNA_struct_lookup_property(op->ptr, "mirror")) {
          RNA_boolean_set(op->ptr, "mirror", 1);
        }
        const int result = ot->on_exec(C, op);
        WM_operator_release(op);
        wm_notifier_queue_free(&wm);
        for (auto *eve = static_cast<EditMeshVert *>(m.em->verts.first); eve; eve = eve->next) {
          for (float c : eve->co) {
            EXPECT_TRUE(std::isfinite(c));
          }
        }
        /* The run is real: a lone selected vertex moves by the value, and with mirror editing
         * stays on the mirror plane it lies on. */
        if (&mesh == &meshes[0] && idname == "TRANSFORM_OT_translate") {
          EXPECT_EQ(result, 4);
          EXPECT_FLOAT_EQ(static_cast<EditMeshVert *>(m.em->verts.first)->co[0],
                          variant == 2 ? 0.0f : 0.5f);
        }
        // The mesh is destroyed at the end of this iteration, so neither pointer may outlast it.
        scene->obedit = nullptr;
        edit_object = nullptr;
      }
    }
  }
}

} // namespace
