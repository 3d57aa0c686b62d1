/* Hiding and revealing, shading, game properties and logic bricks between objects. */

#include "object_relations_fixture.h"

#include "QKE_property.h"
#include "QKE_sca.h"
#include "QVI_listbase.h"
#include "WM_event_types.h"

#include "property_types.h"
#include "logic_types.h"
#include "curve_types.h"
#include "MEM_guardedalloc.h"

namespace
{

using ObjectProperties = ObjectRelationsFixture;
using Names = std::vector<std::string>;

// Exercises operators that change object settings or copy them from the active object to the rest
// of the selection, and compares the flags and lists before and after. Property lists are compared
// as names in list order, so a wrong position fails as well as a missing entry. Two tests make one
// object share the source's data block, because the copy operators treat such an object
// differently. The steps within a test build on each other, so their order is part of the setup.
Names property_names(Object *ob)
{
  Names names;
  for (auto *p = static_cast<bProperty *>(ob->prop.first); p; p = p->next) {
    names.emplace_back(p->name);
  }
  return names;
}

TEST_F(ObjectProperties, HidingTheActiveObjectClearsTheActiveBase)
{
  use_view3d();
  Object *other = add(OB_MESH, "Other");
  Object *ob = add(OB_MESH, "Active", true);
  EXPECT_EQ(exec(op("OBJECT_OT_restrictview_set")), OPERATOR_FINISHED);
  EXPECT_TRUE(ob->restrictflag & OB_RESTRICT_VIEW);
  EXPECT_FALSE(selected(ob));
  EXPECT_EQ(scene->basact, nullptr);
  EXPECT_FALSE(other->restrictflag & OB_RESTRICT_VIEW);

  // Placed on layer bit 5 and hidden by hand, so that revealing has an object it must pass over.
  Object *elsewhere = add(OB_MESH, "Elsewhere", false, 1 << 5);
  elsewhere->restrictflag |= OB_RESTRICT_VIEW;
  EXPECT_EQ(exec(op("OBJECT_OT_restrictview_clear")), OPERATOR_FINISHED);
  EXPECT_FALSE(ob->restrictflag & OB_RESTRICT_VIEW);
  EXPECT_TRUE(selected(ob)) << "revealed objects come back selected";
  EXPECT_TRUE(elsewhere->restrictflag & OB_RESTRICT_VIEW) << "not on the view's layers";

  // Revealing left ob selected and other was never selected, so hiding the unselected objects
  // affects other and spares ob.
  wmOperator *others = op("OBJECT_OT_restrictview_set");
  RNA_boolean_set(others->ptr, "unselected", 1);
  exec(others);
  EXPECT_TRUE(other->restrictflag & OB_RESTRICT_VIEW);
  EXPECT_FALSE(ob->restrictflag & OB_RESTRICT_VIEW);
}

TEST_F(ObjectProperties, ShadingMeshesAndCurvesButNotLamps)
{
  add(OB_LAMP, "Lamp", true);
  EXPECT_EQ(exec(op("OBJECT_OT_shade_flat")), OPERATOR_CANCELLED);
  Object *curve = add(OB_CURVE, "Curve", true);
  // Smooth shading of a curve is a flag on its splines, so the curve gets one by hand to make the
  // change visible.
  auto *nu = static_cast<Nurb *>(MEM_alloc_block_zeroed(sizeof(Nurb), "test nurb"));
  QVI_list_push_back(&static_cast<Curve *>(curve->data)->nurb, nu);
  EXPECT_EQ(exec(op("OBJECT_OT_shade_smooth")), OPERATOR_FINISHED);
  EXPECT_TRUE(nu->flag & CU_SMOOTH);
  EXPECT_EQ(exec(op("OBJECT_OT_shade_flat")), OPERATOR_FINISHED);
  EXPECT_FALSE(nu->flag & CU_SMOOTH);
}

TEST_F(ObjectProperties, GamePropertiesAreNamedAndRemoved)
{
  Object *ob = add(OB_EMPTY, "Player", true);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(exec(op("OBJECT_OT_game_property_new")), OPERATOR_FINISHED);
  }
  // The first name is used plain and later clashes get a number counted from 0.
  EXPECT_EQ(property_names(ob), (Names{"prop", "prop0", "prop1"}));
  EXPECT_EQ(static_cast<bProperty *>(ob->prop.first)->type, GPROP_FLOAT);
  wmOperator *past = op("OBJECT_OT_game_property_remove");
  // Indices start at 0, so with three properties 3 is one past the end and is refused. Index 1
  // below removes prop0, and the others keep their names.
  RNA_int_set(past->ptr, "index", 3);
  EXPECT_EQ(exec(past), OPERATOR_CANCELLED);
  wmOperator *second = op("OBJECT_OT_game_property_remove");
  RNA_int_set(second->ptr, "index", 1);
  EXPECT_EQ(exec(second), OPERATOR_FINISHED);
  EXPECT_EQ(property_names(ob), (Names{"prop", "prop1"}));
}

TEST_F(ObjectProperties, CopyingGamePropertiesSkipsObjectsSharingTheData)
{
  Object *own = add(OB_MESH, "Own", true);
  Object *sharing = add(OB_MESH, "Sharing", true);
  Object *src = add(OB_MESH, "Source", true);
  // The user counts are moved before the pointer changes: the old mesh loses a user while sharing
  // still points to it, and the source's mesh gains one.
  QKE_id_user_decrement(static_cast<ID *>(sharing->data));
  QKE_id_user_increment(static_cast<ID *>(src->data));
  sharing->data = src->data;
  exec(op("OBJECT_OT_game_property_new"));
  exec(op("OBJECT_OT_game_property_new"));
  struct Case {
    int type;
    const char *property;
    Names expect;
  };
  // The cases run on the same target and build on each other. COPY leaves prop0. MERGE then
  // appends prop and moves a fresh prop0 behind it, giving prop, prop0. REPLACE ends with the
  // source's list in its own order.
  const Case cases[] = {{4 /* COPY */, "prop0", {"prop0"}},
                        {2 /* MERGE: each replaced at the end */, "", {"prop", "prop0"}},
                        {1 /* REPLACE */, "", {"prop", "prop0"}}};
  for (const Case &c : cases) {
    wmOperator *o = op("OBJECT_OT_game_property_copy");
    RNA_enum_set(o->ptr, "type", c.type);
    RNA_string_set(o->ptr, "property", c.property);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    EXPECT_EQ(property_names(own), c.expect) << c.type;
    EXPECT_TRUE(sharing->prop.first == nullptr) << c.type;
  }
}

TEST_F(ObjectProperties, TheCopyMenuListsTheActiveObjectsProperties)
{
  add(OB_EMPTY, "Player", true);
  wmEvent event{};
  wmOperator *empty = op("OBJECT_OT_game_property_copy");
  empty->type->on_invoke(C, empty, &event);
  // Without properties on the active object the menu offers nothing but clearing. Once there are
  // some, the replace and merge entries appear, followed by one entry per property name.
  EXPECT_EQ(take_popup_labels(), (Names{"Copy Game Property", "Clear All"}));
  exec(op("OBJECT_OT_game_property_new"));
  exec(op("OBJECT_OT_game_property_new"));
  wmOperator *o = op("OBJECT_OT_game_property_copy");
  EXPECT_EQ(o->type->on_invoke(C, o, &event), OPERATOR_CANCELLED);
  EXPECT_EQ(take_popup_labels(), (Names{"Copy Game Property", "Replace Properties",
                                        "Merge Properties", "Copy a Property", "prop", "prop0"}));
}

TEST_F(ObjectProperties, LogicBricksStayWithSharedDataButTheActiveSlotFollows)
{
  Object *own = add(OB_MESH, "Own", true);
  Object *sharing = add(OB_MESH, "Sharing", true);
  Object *src = add(OB_MESH, "Source", true);
  QKE_id_user_decrement(static_cast<ID *>(sharing->data));
  QKE_id_user_increment(static_cast<ID *>(src->data));
  sharing->data = src->data;
  QVI_list_push_back(&src->sensors, QKE_sensor_new(SENS_ALWAYS));
  // An arbitrary value that can be recognised on the targets. The slot counts are set equal below
  // because the active slot is expected to follow when they match.
  src->actcol = 3;
  src->totcol = own->totcol = sharing->totcol = 0;
  EXPECT_EQ(exec(op("OBJECT_OT_logic_bricks_copy")), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&own->sensors), 1);
  // Sharing the source's data keeps the bricks from being copied here, yet the active slot is
  // still carried over.
  EXPECT_EQ(QVI_list_count(&sharing->sensors), 0);
  EXPECT_EQ(sharing->actcol, 3) << "slot counts match";
  EXPECT_TRUE(sent(NOTIFY_LOGIC));
}

} // namespace
