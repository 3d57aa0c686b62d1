/* Proxies, layers, linking into scenes, linking data, single users and local data. */

#include "object_relations_fixture.h"

#include "QKE_group.h"
#include "QKE_main.h"
#include "QKE_material.h"
#include "QVI_listbase.h"
#include "WM_event_types.h"

#include "id_types.h"

namespace
{

using ObjectLinks = ObjectRelationsFixture;
using Names = std::vector<std::string>;

TEST_F(ObjectLinks, AProxyReplacesTheLinkedBaseOnItsLayers)
{
  // A non-null id.lib is what makes an object count as linked. The library is static, so the
  // pointer stays valid until it is reset at the end.
  static Library library{};
  Object *linked = add(OB_EMPTY, "AVeryLongLinkedName12", true, (1 << 0) | (1 << 3));
  scene->lay = 0xFFFFF;
  linked->id.lib = &library;
  EXPECT_EQ(exec(op("OBJECT_OT_proxy_make")), OPERATOR_FINISHED);
  EXPECT_EQ(base_of(linked), nullptr) << "the linked object's base is gone";
  ASSERT_NE(scene->basact, nullptr);
  Object *proxy = scene->basact->object;
  // The linked name has 21 characters. It is cut to 15 and the 6 of "_proxy" are added, which
  // gives 21 again.
  EXPECT_STREQ(proxy->id.name + 2, "AVeryLongLinked_proxy") << "shortened so the suffix fits";
  EXPECT_EQ(proxy->type, OB_EMPTY);
  EXPECT_EQ(proxy->lay, (1 << 0) | (1 << 3));
  EXPECT_EQ(scene->basact->lay, (1 << 0) | (1 << 3));
  EXPECT_EQ(proxy->proxy, linked);
  QKE_id_user_increment(&linked->id); /* the fixture's teardown frees it with the scene */
  // The pointers to the library and between the two objects are cut before the teardown, so
  // freeing one object does not lead to the other.
  linked->id.lib = nullptr;
  linked->proxy_from = nullptr;
  proxy->proxy = nullptr;
}

TEST_F(ObjectLinks, ProxyAndLocalViewQuestions)
{
  use_view3d();
  add(OB_EMPTY, "Local", true);
  wmEvent event{};
  wmOperator *proxy = op("OBJECT_OT_proxy_make");
  // The handler is called directly because the question, and this early refusal, belong to
  // invoking and not to executing.
  EXPECT_EQ(proxy->type->on_invoke(C, proxy, &event), OPERATOR_CANCELLED);
  EXPECT_EQ(report_texts(), Names{"Can only make proxy for a referenced object or group"});

  View3D before{};
  v3d.localvd = &before;
  wmOperator *move = op("OBJECT_OT_move_to_layer");
  EXPECT_EQ(move->type->on_invoke(C, move, &event), OPERATOR_CANCELLED);
  EXPECT_EQ(take_popup_labels(), (Names{" OK?", "Move from localview"}))
      << "with the question icon";
  // The fixture's view would otherwise keep a pointer to a local variable of this test.
  v3d.localvd = nullptr;
}

/* Run without the question, as a script does: a local target keeps its base and gets no empty. */
TEST_F(ObjectLinks, AProxyOfALocalObjectIsRefusedAndChangesNothing)
{
  struct Case {
    const char *what;
    bool instance;
  };
  const Case cases[] = {
      {"a local active object", false},
      {"a group instance of a local object", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QKE_report_list_clear(&reports);
    Object *active = add(OB_MESH, "Local", true);
    if (c.instance) {
      Group *group = QKE_group_add("G");
      QKE_group_add_object(group, active, scene, base_of(active));
      active = add(OB_EMPTY, "Instance", true);
      active->dup_group = group;
      // Assigning dup_group does not count a user, so the instance's hold on the group is added by
      // hand.
      QKE_id_user_increment(&group->id);
    }
    // Objects of the earlier case are still in the scene, so the counts are taken afresh after the
    // setup and just before the operator runs.
    const int objects = QVI_list_count(&QKE_globals.main->objects);
    const int bases = QVI_list_count(&scene->base);
    EXPECT_EQ(exec(op("OBJECT_OT_proxy_make")), OPERATOR_CANCELLED);
    EXPECT_EQ(report_texts(), Names{"Can only make proxy for a referenced object or group"});
    EXPECT_EQ(QVI_list_count(&QKE_globals.main->objects), objects) << "no empty was added";
    EXPECT_EQ(QVI_list_count(&scene->base), bases);
    EXPECT_EQ(scene->basact, base_of(active)) << "the active object keeps its base";
  }
}

TEST_F(ObjectLinks, MovingToLayersKeepsLocalViewBitsOrLeavesTheLocalView)
{
  use_view3d();
  Object *ob = add(OB_MESH, "M", true);
  // Bit 24 lies above the twenty layer bits (0 to 19), so it can share one integer with them.
  constexpr int LOCAL = 1 << 24;
  base_of(ob)->lay = 1 | LOCAL;
  v3d.lay = 1 | LOCAL;
  wmOperator *o = op("OBJECT_OT_move_to_layer");
  int layers[20] = {};
  layers[2] = 1;
  RNA_boolean_set_array(o->ptr, "layer", layers);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  // The layer part goes from bit 0 to bit 2 while the local view bit is carried over: 1 | LOCAL
  // becomes 4 | LOCAL. The object itself stores just the layer part, 4.
  EXPECT_EQ(base_of(ob)->lay, (1 << 2) | LOCAL);
  EXPECT_EQ(ob->lay, 1 << 2);

  View3D before{};
  // A non-null localvd puts the view in local view, where the operator clears the local bit and
  // leaves the layers: 1 | LOCAL becomes 1. No layer array is set for this run.
  v3d.localvd = &before;
  v3d.lay = LOCAL;
  scene->lay = 0xFFFFF;
  base_of(ob)->lay = 1 | LOCAL;
  wmOperator *local = op("OBJECT_OT_move_to_layer");
  EXPECT_EQ(exec(local), OPERATOR_FINISHED);
  EXPECT_EQ(base_of(ob)->lay, 1) << "taken out of the local view";
  EXPECT_FALSE(selected(ob));
  v3d.localvd = nullptr;

  // Back in a normal view, an array without any layer is refused, since the object would end up on
  // no layer at all.
  wmOperator *none = op("OBJECT_OT_move_to_layer");
  int empty[20] = {};
  RNA_boolean_set_array(none->ptr, "layer", empty);
  EXPECT_EQ(exec(none), OPERATOR_CANCELLED);
}

TEST_F(ObjectLinks, LinkingIntoASceneAddsOnlyMissingBases)
{
  Object *a = add(OB_MESH, "A", true);
  Object *b = add(OB_MESH, "B", true);
  Scene *other = QKE_scene_add("Other");
  QKE_scene_add_base(other, a);
  // Adding a base does not count a user, so the second scene's hold on the object is added by
  // hand. The counts below are read after this.
  QKE_id_user_increment(&a->id);
  const int users_a = a->id.us, users_b = b->id.us;
  wmOperator *o = op("OBJECT_OT_make_links_scene");
  ListBase *scenes = &QKE_globals.main->scenes;
  // The enum value is the scene's position in the main list.
  RNA_enum_set(o->ptr, "scene", QVI_list_index_of(scenes, other));
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(QVI_list_count(&other->base), 2);
  EXPECT_NE(QKE_scene_find_base(b, other), nullptr);
  // The scene already had a base for a, so its count stays; b gains one user for its new base.
  EXPECT_EQ(a->id.us, users_a);
  EXPECT_EQ(b->id.us, users_b + 1);

  struct Case {
    int index;
    const char *message;
  };
  const int current = QVI_list_index_of(scenes, scene);
  // The first index names the scene being linked from, the second matches no scene; the two are
  // told apart by their messages.
  for (const Case &c :
       {Case{current, "Can't link objects into the same scene"}, Case{7, "Scene not found"}}) {
    QKE_report_list_clear(&reports);
    wmOperator *refused = op("OBJECT_OT_make_links_scene");
    RNA_enum_set(refused->ptr, "scene", c.index);
    EXPECT_EQ(exec(refused), OPERATOR_CANCELLED);
    EXPECT_EQ(report_texts(), Names{c.message});
  }
}

TEST_F(ObjectLinks, LinkDataGivesObjectDataOnlyToTheSameKind)
{
  Object *mesh = add(OB_MESH, "Mesh", true);
  Object *lamp = add(OB_LAMP, "Lamp", true);
  Object *act = add(OB_MESH, "Active", true);
  void *lamp_data = lamp->data;
  wmOperator *o = op("OBJECT_OT_make_links_data");
  RNA_enum_set(o->ptr, "type", 1 /* OBDATA */);
  EXPECT_EQ(exec(o), OPERATOR_FINISHED);
  EXPECT_EQ(mesh->data, act->data);
  EXPECT_EQ(lamp->data, lamp_data) << "a lamp never points at a mesh";
  // The two users are the active object and the other mesh, so the lamp was not counted either.
  EXPECT_EQ(static_cast<ID *>(act->data)->us, 2);
  EXPECT_TRUE(sent(NOTIFY_SPACE | NDATA_SPACE_VIEW3D));

  Material *ma = QKE_material_add("Red");
  // Material slots are counted from 1, so this is the first slot.
  QKE_object_material_assign(act, ma, 1);
  wmOperator *mat = op("OBJECT_OT_make_links_data");
  RNA_enum_set(mat->ptr, "type", 2 /* MATERIAL */);
  // The lamp is still selected, so this run has to pass over it.
  exec(mat);
  EXPECT_EQ(QKE_object_material_get(lamp, 1), nullptr) << "lamps have no material slots";
}

TEST_F(ObjectLinks, SingleUsersOfAllObjectsCopyUnselectedOnesToo)
{
  Object *shared = add(OB_EMPTY, "Shared", false);
  Scene *other = QKE_scene_add("Other");
  QKE_scene_add_base(other, shared);
  // One user for each scene that has a base for the object: two in all, which is what makes it
  // shared.
  QKE_id_user_increment(&shared->id);
  Object *selected_shared = add(OB_EMPTY, "Picked", true);
  QKE_scene_add_base(other, selected_shared);
  QKE_id_user_increment(&selected_shared->id);
  struct Case {
    int type;
    bool copies_unselected;
  };
  // The order matters: the run over the selection must leave the unselected object shared, so that
  // the run over all objects still has something to copy.
  for (const Case &c : {Case{1 /* SELECTED_OBJECTS */, false}, Case{0 /* ALL */, true}}) {
    wmOperator *o = op("OBJECT_OT_make_single_user");
    RNA_enum_set(o->ptr, "type", c.type);
    RNA_boolean_set(o->ptr, "object", 1);
    EXPECT_EQ(exec(o), OPERATOR_FINISHED);
    // No base for the original means that this scene's base now points at a copy.
    EXPECT_EQ(QKE_scene_find_base(shared, scene) == nullptr, c.copies_unselected) << c.type;
  }
  EXPECT_EQ(QKE_scene_find_base(selected_shared, scene), nullptr);
  // The other scene keeps the original, so its count falls from 2 to 1.
  EXPECT_EQ(shared->id.us, 1);
  EXPECT_EQ(selected_shared->id.us, 1);
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    // During the copying newid leads from an original to its copy. Left set, it would send a later
    // remapping to an old copy.
    EXPECT_EQ(base->object->id.newid, nullptr) << "the bookkeeping is cleared";
  }
}

TEST_F(ObjectLinks, AFullSceneCopyGivesObjectsAndDataTheirOwnCopies)
{
  Object *ob = add(OB_MESH, "Shared", false);
  Scene *copy = QKE_scene_add("Copy");
  QKE_scene_add_base(copy, ob);
  QKE_id_user_increment(&ob->id);
  Material *ma = QKE_material_add("Red");
  QKE_object_material_assign(ob, ma, 1);
  void *mesh = ob->data;
  // The second argument asks for copies of the object data too, not just of the objects.
  ED_object_single_users_make(copy, true);
  Base *base = static_cast<Base *>(copy->base.first);
  ASSERT_NE(base, nullptr);
  EXPECT_NE(base->object, ob) << "the copied scene's object is its own";
  EXPECT_NE(base->object->data, mesh) << "and so is its mesh";
  EXPECT_EQ(QKE_scene_find_base(ob, scene), scene->basact) << "the first scene keeps the original";
  EXPECT_EQ(ob->id.us, 1);
  // The copy has a mesh of its own, so the original mesh still has one user, the first scene's
  // object.
  EXPECT_EQ(static_cast<ID *>(mesh)->us, 1);
  EXPECT_EQ(base->object->id.newid, nullptr);
}

} // namespace
