/* The "Scene" type with its bases, objects and markers, the render settings and the tool, unit,
 * render-layer and game settings a scene points at. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include "RE_engine.h"
#include "ED_keyframing.h"
#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_animsys.h"
#include "QKE_depsgraph.h"
#include "QKE_effect.h"
#include "QKE_image_format.h"
#include "QKE_node.h"
#include "QKE_node_type.h"
#include "QKE_object.h"
#include "QKE_render_engine.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "QVI_editmesh_types.h"

#include "anim_types.h"
#include "mesh_types.h"
#include "node_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Builds a scene for each test and drives its properties, methods and nested settings, then checks
// the C fields, the reports and the recorded notifications. ptr addresses the scene itself, and
// view() follows one of its pointer properties to the render, tool, unit or game settings. Methods
// run through call_with or the base fixture's call, and result() then fetches a return value,
// which has to happen before the parameter list is released. Some tests change global data such as
// the user preferences, the update hooks or the engine list, and these have to be put back
// afterwards. Setting a property and running its update are separate steps here, so either can be
// tested alone.
class RNASceneTest : public RNADataTest {
 protected:
  Scene *scene = nullptr;
  PointerRNA ptr = {};
  int saved_user_flag = 0;

  void SetUp() override
  {
    RNADataTest::SetUp();
    // The preferences are global, and the frame tests overwrite the flag, so TearDown restores it.
    saved_user_flag = QKE_userdef.flag;
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ptr = id_pointer(&scene->id);
    // Creating the scene may leave entries of its own; from here on the record holds what the test
    // causes.
    RNA_notifier_record_clear();
  }

  void TearDown() override
  {
    QKE_userdef.flag = saved_user_flag;
    RNADataTest::TearDown();
  }

  PointerRNA view(const char *name)
  {
    return RNA_pointer_get(&ptr, name);
  }

  /* Runs a method of target taking one pointer (or no) argument. */
  void call_with(PointerRNA *target, const char *method, const char *parm, void *value,
                 MethodParameterList *list)
  {
    call(target, method, list, [&](MethodParameterList *parms) {
      if (parm) {
        // The parameter is itself a pointer, so the address of the pointer is passed on, not the
        // pointer.
        RNA_parameter_store_by_name(parms, parm, &value);
      }
    });
  }

  // Copies sizeof(T) bytes out of the slot, so T has to match the stored type of the parameter
  // exactly. A returned string has to be used while the list still exists.
  template <typename T> static T result(MethodParameterList *list, const char *name)
  {
    void *slot = nullptr;
    RNA_parameter_locate_by_name(list, name, &slot);
    T value;
    memcpy(&value, slot, sizeof(T));
    return value;
  }

  bool notified(unsigned int type) const
  {
    for (int i = 0; i < RNA_notifier_record_count(); i++) {
      // The whole code has to match; a notification that shares only some of its bits does not
      // count.
      if (RNA_notifier_record_at(i)->type == type) {
        return true;
      }
    }
    return false;
  }
};

/* ---- Scene ---- */

TEST_F(RNASceneTest, FrameLimits)
{
  const struct {
    bool negative_allowed;
    const char *property;
    // A negative current frame is raised to 0 unless the preference allows it, and 300000 is the
    // upper cap. The two ends limit each other: a start of 300 stops at the end 250, and an end of
    // 5 stops at the start 10.
    int start, end, written, expected;
  } cases[] = {
      {false, "frame_current", 1, 250, -5, 0},
      {true, "frame_current", 1, 250, -5, -5},
      {false, "frame_current", 1, 250, 400000, 300000},
      {false, "frame_start", 1, 250, 300, 250},
      {false, "frame_start", 1, 250, -3, 0},
      {false, "frame_end", 10, 250, 5, 10},
      {false, "frame_end", 10, 250, 400000, 300000},
  };
  for (const auto &c : cases) {
    /* The preference is stored negated in bit 24. */
    QKE_userdef.flag = c.negative_allowed ? 0 : 0x1000000;
    // Set again for each case, because the write of an earlier one may have moved them.
    scene->r.sfra = c.start;
    scene->r.efra = c.end;
    RNA_int_set(&ptr, c.property, c.written);
    EXPECT_EQ(RNA_int_get(&ptr, c.property), c.expected) << c.property << " " << c.written;
  }
}

TEST_F(RNASceneTest, SetFrameClampsAndNotifies)
{
  MethodParameterList list;
  call(&ptr, "set_frame", &list, [](MethodParameterList *parms) {
    // Past the cap of 300000, so the method is seen to clamp just as the property does.
    const int frame = 400000;
    RNA_parameter_store_by_name(parms, "frame", &frame);
  });
  RNA_parameter_list_release(&list);
  EXPECT_EQ(scene->r.cfra, 300000);
  EXPECT_TRUE(notified(0x04030000));
}

TEST_F(RNASceneTest, BackgroundSetNeverFormsACycle)
{
  Scene *b = QKE_scene_add("B");
  Scene *c = QKE_scene_add("C");
  PointerRNA b_ptr = id_pointer(&b->id);
  PointerRNA c_ptr = id_pointer(&c->id);
  // One handle serves all three scenes, as it belongs to the type and not to an instance.
  PropertyRNA *set = RNA_struct_lookup_property(&ptr, "set");

  RNA_property_pointer_write(&ptr, set, ptr);
  EXPECT_EQ(scene->set, nullptr) << "its own set";

  RNA_property_pointer_write(&b_ptr, set, c_ptr); /* B -> C */
  RNA_property_pointer_write(&c_ptr, set, ptr);   /* C -> Scene */
  ASSERT_EQ(c->set, scene);
  // Going along the sets from B leads through C back to this scene, so the write is refused and
  // the set stays null.
  RNA_property_pointer_write(&ptr, set, b_ptr); /* Scene -> B -> C -> Scene */
  EXPECT_EQ(scene->set, nullptr) << "a scene of its own chain";

  // With B no longer pointing to C the chain from B ends at once, and the same write is now
  // accepted, although C still has this scene as its set.
  RNA_property_pointer_write(&b_ptr, set, PointerRNA{});
  RNA_property_pointer_write(&ptr, set, b_ptr);
  EXPECT_EQ(scene->set, b);
  RNA_property_pointer_write(&ptr, set, PointerRNA{});
  EXPECT_EQ(scene->set, nullptr);
}

TEST_F(RNASceneTest, LayersKeepOneAndTheHighBits)
{
  // Layers 0 and 1 plus bit 25, which lies outside the twenty layers and has to outlive both
  // writes.
  scene->lay = 0x3 | (1 << 25);
  int values[20] = {};
  RNA_boolean_set_array(&ptr, "layers", values);
  EXPECT_EQ(scene->lay, 0x3 | (1 << 25));
  // The two old layers give way to layer 4 alone, and bit 25 stays: 1 << 4 | 1 << 25.
  values[4] = 1;
  RNA_boolean_set_array(&ptr, "layers", values);
  EXPECT_EQ(scene->lay, (1 << 4) | (1 << 25));
  RNA_boolean_get_array(&ptr, "layers", values);
  EXPECT_TRUE(values[4]);
  EXPECT_FALSE(values[0]);
}

TEST_F(RNASceneTest, KeyingSetsAndTheActiveIndex)
{
  // The stored index is 0 when there is no active set, and the property shows it less one.
  EXPECT_EQ(RNA_int_get(&ptr, "active_keying_set_index"), -1);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_keying_set").data, nullptr);

  MethodParameterList list;
  KeyingSet *made[2] = {};
  // The loop variable is a reference, so each new set is written into made.
  for (KeyingSet *&ks : made) {
    call(&ptr, "add_keying_set", &list, [](MethodParameterList *parms) {
      const int yes = 1;
      RNA_parameter_store_by_name(parms, "insertkey_visual", &yes);
    });
    ks = result<KeyingSet *>(&list, "keyingset");
    RNA_parameter_list_release(&list);
    ASSERT_NE(ks, nullptr);
  }
  EXPECT_STREQ(made[0]->name, "KeyingSet");
  EXPECT_STRNE(made[1]->name, made[0]->name);
  EXPECT_EQ(made[1]->flag & 0x2, 0x2);
  // Only insertkey_visual was asked for, so of these two option bits just 0x4 is on.
  EXPECT_EQ(made[1]->keyingflag & 0x6, 0x4);
  // A new set becomes the active one: the second is stored as 2 and read as 1.
  EXPECT_EQ(RNA_int_get(&ptr, "active_keying_set_index"), 1);

  PointerRNA first = {};
  first.data = made[0];
  first.type = rna_struct("KeyingSet");
  first.owner_id = &scene->id;
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "active_keying_set"), first);
  EXPECT_EQ(scene->active_keyingset, 1);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_keying_set").data, made[0]);

  /* A keying set of neither list, then one of the animation editors' built-in ones at position
   * 1. */
  ListBase *builtin = ANIM_builtin_keyingsets();
  ASSERT_NE(builtin, nullptr);
  // The positions tested below hold only if nothing is in the built-in list yet.
  ASSERT_EQ(QVI_list_count(builtin), 0);
  KeyingSet outside[2] = {};
  // In neither list so far, so the write finds no position and stores 0, meaning no active set.
  first.data = &outside[1];
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "active_keying_set"), first);
  EXPECT_EQ(scene->active_keyingset, 0);
  // These sets live on the stack but the list does not, so it is emptied again at the end of the
  // test.
  QVI_list_push_back(builtin, &outside[0]);
  QVI_list_push_back(builtin, &outside[1]);
  RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "active_keying_set"), first);
  // Positive numbers count the scene's own sets, negative ones the built-in sets, and 0 is none.
  // Position 1 in the built-in list becomes -(1 + 1) = -2.
  EXPECT_EQ(scene->active_keyingset, -2);
  EXPECT_EQ(RNA_pointer_get(&ptr, "active_keying_set").data, &outside[1]);
  // Two sets of the scene and two built-in ones.
  EXPECT_EQ(RNA_property_collection_count(&ptr, RNA_struct_lookup_property(&ptr, "all_keying_sets")),
            4);
  *builtin = {};
}

TEST_F(RNASceneTest, LinkAndUnlinkObjects)
{
  Object *ob = QKE_object_create_bare(OB_EMPTY, "Empty");
  ASSERT_NE(ob, nullptr);
  // Counts are compared with this starting value, as a new object may already have users.
  const int users = ob->id.us;
  scene->lay = 0x5;
  MethodParameterList list;
  PropertyRNA *objects_prop = RNA_struct_lookup_property(&ptr, "objects");
  PointerRNA api = {};
  // The type that offers link and unlink works on the scene itself, so the pointer's data is the
  // scene.
  api.owner_id = &scene->id;
  api.data = scene;
  api.type = RNA_struct_find("SceneObjects");

  call_with(&api, "link", "object", ob, &list);
  Base *base = result<Base *>(&list, "base");
  RNA_parameter_list_release(&list);
  ASSERT_NE(base, nullptr);
  // The new base takes over the layers of the scene, and the object gains a user and is tagged for
  // a full recalculation.
  EXPECT_EQ(base->lay, 0x5);
  EXPECT_EQ(ob->id.us, users + 1);
  EXPECT_EQ(ob->recalc & OB_RECALC_ALL, OB_RECALC_ALL);

  // Linking twice returns no base, leaves a report and adds nothing to either count.
  call_with(&api, "link", "object", ob, &list);
  EXPECT_EQ(result<Base *>(&list, "base"), nullptr);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "Object \"Empty\" is already in scene \"Scene\".");
  EXPECT_EQ(QVI_list_count(&scene->base), 1);
  EXPECT_EQ(RNA_property_collection_count(&ptr, objects_prop), 1);

  /* The active object in edit mode stays. */
  scene->basact = base;
  EXPECT_EQ(RNA_pointer_get(&api, "active").data, ob);
  // The active object in edit mode cannot be unlinked; a report says so and the base stays.
  ob->mode = OB_MODE_EDIT;
  call_with(&api, "unlink", "object", ob, &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "Object must be in 'Object Mode' to unlink.");
  EXPECT_EQ(QVI_list_count(&scene->base), 1);

  ob->mode = 0;
  // Linking sends notifications too, so the record is emptied to see those of the unlink alone.
  RNA_notifier_record_clear();
  call_with(&api, "unlink", "object", ob, &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(QVI_list_count(&scene->base), 0);
  // The active base must not outlive its place in the list, so it is reset together with the
  // removal.
  EXPECT_EQ(scene->basact, nullptr);
  EXPECT_EQ(ob->id.us, users);
  EXPECT_TRUE(notified(0x04070000));

  call_with(&api, "unlink", "object", ob, &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "Object is not in this scene.");
}

/* Unlinking from a scene of lone objects, parents and children and a force field: the bases left
 * keep the order a full sort gives them, each object's users and tags as they were. */
TEST_F(RNASceneTest, UnlinkingLeavesTheOtherBasesInTheirOrder)
{
  constexpr int force_field = 1;
  struct Row {
    const char *name;
    const char *parents; /* child letter, parent letter pairs */
    const char *field;   /* letters of force fields */
    const char *unlink;  /* letters in the order they are unlinked */
    std::vector<std::string> after; /* the bases after each unlink, "letter users recalc" each */
  };
  // A pair in parents is child, then parent, so "BA" hangs B on A. Linking puts the newest base in
  // front, which is why E comes first. Each entry of the result is a letter, its user count and
  // its recalc value, which must stay at 1 and 7 for all remaining objects.
  const Row rows[] = {
      {"lone objects", "", "", "ECA",
       {"D1,7 C1,7 B1,7 A1,7 ", "D1,7 B1,7 A1,7 ", "D1,7 B1,7 "}},
      {"a parent and its child", "BA", "", "ABD",
       {"E1,7 D1,7 C1,7 B1,7 ", "E1,7 D1,7 C1,7 ", "E1,7 C1,7 "}},
      {"a child first", "DB", "", "DCB",
       {"E1,7 C1,7 B1,7 A1,7 ", "E1,7 B1,7 A1,7 ", "E1,7 A1,7 "}},
      {"a force field", "", "C", "CA",
       {"E1,7 D1,7 B1,7 A1,7 ", "E1,7 D1,7 B1,7 "}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Scene *sc = QKE_scene_add("Unlinking");
    PointerRNA api = {};
    api.owner_id = &sc->id;
    api.data = sc;
    api.type = RNA_struct_find("SceneObjects");
    std::vector<Object *> obs;
    for (char letter = 'A'; letter <= 'E'; letter++) {
      const char name[2] = {letter, 0};
      obs.push_back(QKE_object_create_bare(OB_EMPTY, name));
      // From zero users, linking makes exactly one and unlinking leads back to zero, so the
      // expected text holds fixed numbers.
      obs.back()->id.us = 0;
    }
    auto of = [&obs](char letter) { return obs[size_t(letter - 'A')]; };
    // Reads two letters at a time and stops at the end of the string, so a row without pairs does
    // nothing.
    for (const char *p = row.parents; p[0] && p[1]; p += 2) {
      of(p[0])->parent = of(p[1]);
    }
    for (const char *f = row.field; *f; f++) {
      of(*f)->pd = QKE_partdeflect_create(force_field);
    }
    MethodParameterList list;
    // Parents and force fields are already in place here, so linking meets the finished relations.
    for (Object *ob : obs) {
      call_with(&api, "link", "object", ob, &list);
      RNA_parameter_list_release(&list);
    }
    std::vector<std::string> after;
    for (const char *u = row.unlink; *u; u++) {
      call_with(&api, "unlink", "object", of(*u), &list);
      RNA_parameter_list_release(&list);
      std::string bases;
      for (const Base *base = static_cast<const Base *>(sc->base.first); base; base = base->next) {
        // The first two characters of an ID name are its type code; the letter follows them.
        bases.push_back(base->object->id.name[2]);
        bases += std::to_string(base->object->id.us) + "," +
                 std::to_string(base->object->recalc) + " ";
      }
      after.push_back(bases);
      EXPECT_EQ(of(*u)->id.us, 0);
    }
    EXPECT_EQ(after, row.after);
    // No unlink in the table is refused, so none may leave a report.
    EXPECT_EQ(report_count(), 0) << last_report();
    for (Object *ob : obs) {
      // The test created these force fields and frees them itself; the nulled pointer keeps the
      // teardown from reaching them again.
      QKE_partdeflect_free(ob->pd);
      ob->pd = nullptr;
    }
  }
}

TEST_F(RNASceneTest, ActiveObjectFollowsTheBasesOfThisScene)
{
  Object *inside = QKE_object_create_bare(OB_EMPTY, "In");
  Object *outside = QKE_object_create_bare(OB_EMPTY, "Out");
  Base *base = QKE_scene_add_base(scene, inside);
  PointerRNA api = {};
  api.owner_id = &scene->id;
  api.data = scene;
  api.type = RNA_struct_find("SceneObjects");
  PropertyRNA *active = RNA_struct_lookup_property(&api, "active");
  // The property takes an object, but the scene stores its base, so the setter has to search this
  // scene's list for it.
  RNA_property_pointer_write(&api, active, id_pointer(&inside->id));
  EXPECT_EQ(scene->basact, base);
  // This object has no base here. The active one is cleared then, not left on the previous object.
  RNA_property_pointer_write(&api, active, id_pointer(&outside->id));
  EXPECT_EQ(scene->basact, nullptr);
}

TEST_F(RNASceneTest, TimelineMarkers)
{
  PointerRNA api = {};
  api.owner_id = &scene->id;
  api.data = scene;
  api.type = RNA_struct_find("TimelineMarkers");
  MethodParameterList list;
  // Only the name is passed, so the frame 1 and the selected state checked below are the defaults
  // of the method.
  call(&api, "add", &list, [](MethodParameterList *parms) {
    const char *name = "F_01";
    RNA_parameter_store_by_name(parms, "name", &name);
  });
  TimeMarker *marker = result<TimeMarker *>(&list, "marker");
  RNA_parameter_list_release(&list);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->frame, 1);
  EXPECT_EQ(marker->flag, MARKER_SELECT);
  EXPECT_STREQ(marker->name, "F_01");

  // A marker that is in no list. The removal must report it by name and leave the scene's own
  // marker where it is.
  TimeMarker stray = {};
  QVI_str_copy_bounded(stray.name, "Stray", sizeof(stray.name));
  call_with(&api, "remove", "marker", &stray, &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "TimelineMarker 'Stray' not found in action 'Scene'");

  // The marker belongs to the list and must not be used after its removal, so the check looks only
  // at the list.
  call_with(&api, "remove", "marker", marker, &list);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(scene->markers.first, nullptr);
}

TEST_F(RNASceneTest, SyncModeAndPreviewRange)
{
  const struct {
    const char *identifier;
    short audio_flag;
    short scene_flag;
  } cases[] = {
      {"AUDIO_SYNC", AUDIO_SYNC, 0x8}, /* the frame-drop bit stays as it was */
      {"FRAME_DROP", 0, 0x8},
      {"NONE", 0, 0},
  };
  scene->flag = 0x8;
  for (const auto &c : cases) {
    RNA_enum_set_identifier(&ptr, "sync_mode", c.identifier);
    EXPECT_EQ(scene->audio.flag & AUDIO_SYNC, c.audio_flag) << c.identifier;
    EXPECT_EQ(scene->flag & 0x8, c.scene_flag) << c.identifier;
  }

  scene->r.sfra = 10;
  scene->r.efra = 90;
  // An empty preview range, so switching it on has to copy 10 and 90 from the scene's own range.
  scene->r.psfra = scene->r.pefra = 0;
  RNA_boolean_set(&ptr, "use_preview_range", 1);
  EXPECT_EQ(scene->r.psfra, 10);
  EXPECT_EQ(scene->r.pefra, 90);
  RNA_boolean_set(&ptr, "use_preview_range", 0);
  // With the preview switched off, a start of 500 first brings the end to 90 and is then cut down
  // to it.
  RNA_int_set(&ptr, "preview_range_frame_start", 500);
  EXPECT_EQ(scene->r.pefra, 90) << "the end becomes frame_end first";
  EXPECT_EQ(scene->r.psfra, 90);
  // 3 lies before the scene's start. The preview start goes to 10 first, and the end is then
  // raised to it.
  RNA_int_set(&ptr, "preview_range_frame_end", 3);
  EXPECT_EQ(scene->r.psfra, 10) << "the start becomes frame_start first";
  EXPECT_EQ(scene->r.pefra, 10);
}

// At file level because the hook set below is a lambda that captures nothing.
static int reset_calls = 0;

TEST_F(RNASceneTest, GravityResetsTheCachesOfEveryBase)
{
  QKE_scene_add_base(scene, QKE_object_create_bare(OB_EMPTY, "A"));
  QKE_scene_add_base(scene, QKE_object_create_bare(OB_EMPTY, "B"));
  // The hook table is global, so the old entry is kept here and put back before the checks.
  auto saved = QKE_dag_hooks.ptcache_reset_all_of_object;
  reset_calls = 0;
  QKE_dag_hooks.ptcache_reset_all_of_object = [](Scene *, Object *, int) {
    reset_calls++;
    return 1;
  };
  const float gravity[3] = {0, 0, -300};
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "gravity");
  RNA_property_float_write_array(&ptr, prop, gravity);
  // Writing only stores the clamped vector; the caches are reset by the update.
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  RNA_boolean_set(&ptr, "use_gravity", 0);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, RNA_struct_lookup_property(&ptr, "use_gravity"));
  QKE_dag_hooks.ptcache_reset_all_of_object = saved;
  EXPECT_EQ(scene->physics_settings.gravity[2], -200.0f);
  // Two bases times two updates, one for gravity and one for use_gravity.
  EXPECT_EQ(reset_calls, 4);
}

TEST_F(RNASceneTest, UseNodesGivesTheDefaultTreeOnlyWithoutOne)
{
  // The default tree is made of real nodes, so the node types have to be registered first. They
  // are released last, after the tree that uses them.
  QKE_node_system_init();
  PropertyRNA *prop = RNA_struct_lookup_property(&ptr, "use_nodes");
  RNA_property_boolean_write(&ptr, prop, 1);
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  bNodeTree *tree = scene->nodetree;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->type, NTREE_COMPOSIT);
  // A second update finds a tree and must keep it, still with its two nodes, and not add a further
  // default set.
  RNA_property_update_with_main(QKE_globals.main, scene, &ptr, prop);
  EXPECT_EQ(scene->nodetree, tree);
  EXPECT_EQ(QVI_list_count(&tree->nodes), 2);
  QKE_node_tree_free(tree);
  MEM_free_block(tree);
  // The tree has been freed by hand, so the scene must not keep pointing to it.
  scene->nodetree = nullptr;
  QKE_node_system_free();
}

/* ---- Render settings ---- */

TEST_F(RNASceneTest, RenderSettingsSharedAndNegatedBits)
{
  PointerRNA render = view("render");
  ASSERT_EQ(render.data, &scene->r);
  char *path = RNA_path_from_id_to_struct_build(&render);
  EXPECT_STREQ(path, "render");
  MEM_free_block(path);

  // Both names lead to the same bit 0x100, so setting one is visible through the other.
  scene->r.scemode &= ~0x100;
  RNA_boolean_set(&render, "free_unused_nodes", 1);
  EXPECT_TRUE(RNA_boolean_get(&render, "free_image_textures"));
  RNA_boolean_set(&render, "free_image_textures", 0);
  EXPECT_FALSE(RNA_boolean_get(&render, "free_unused_nodes"));

  // The codec shares this field and uses its lowest three bits. Choosing RLE keeps the upper part:
  // 88 | 4 = 92.
  RNA_int_set(&render, "file_quality", 90); /* 90 = 0b1011010: low bits 2 */
  EXPECT_EQ(RNA_enum_get(&render, "exr_codec"), 2);
  RNA_enum_set_identifier(&render, "exr_codec", "RLE");
  EXPECT_EQ(scene->r.quality, (90 & ~7) | 4);

  // These two options are stored negated: a cleared bit reads as true, and switching use_overwrite
  // off sets the bit.
  scene->r.mode &= ~0x400000;
  scene->r.scemode &= ~0x2000;
  EXPECT_TRUE(RNA_boolean_get(&render, "use_overwrite"));
  EXPECT_TRUE(RNA_boolean_get(&render, "use_textures"));
  RNA_boolean_set(&render, "use_overwrite", 0);
  EXPECT_EQ(scene->r.mode & 0x400000, 0x400000);

  scene->r.scemode = (scene->r.scemode & ~(R_EXR_TILE_FILE | R_FULL_SAMPLE)) | R_FULL_SAMPLE;
  scene->r.mode &= ~R_BORDER;
  EXPECT_TRUE(RNA_boolean_get(&render, "full_sample"));
  EXPECT_TRUE(RNA_boolean_get(&render, "save_buffers")) << "full sample alone saves buffers";
  // The full-sample bit itself is still set, but with a border the getters report both options as
  // off.
  scene->r.mode |= R_BORDER;
  EXPECT_FALSE(RNA_boolean_get(&render, "full_sample"));
  EXPECT_FALSE(RNA_boolean_get(&render, "save_buffers"));
}

TEST_F(RNASceneTest, RenderThreads)
{
  PointerRNA render = view("render");
  RNA_enum_set_identifier(&render, "threads_mode", "FIXED");
  EXPECT_EQ(scene->r.mode & R_FIXED_THREADS, R_FIXED_THREADS);
  const struct {
    // Fixed counts are kept within 1 and 64.
    int written, stored;
  } cases[] = {{0, 1}, {100, 64}, {8, 8}};
  for (const auto &c : cases) {
    RNA_int_set(&render, "threads", c.written);
    EXPECT_EQ(scene->r.threads, c.stored) << c.written;
    EXPECT_EQ(RNA_int_get(&render, "threads"), c.stored);
  }
  RNA_enum_set_identifier(&render, "threads_mode", "AUTO");
  // In automatic mode the property shows the number of processors, while the fixed count stays
  // stored for a return to FIXED.
  EXPECT_EQ(RNA_int_get(&render, "threads"), QVI_threads_cpu_count());
  EXPECT_EQ(scene->r.threads, 8);
}

TEST_F(RNASceneTest, FramePath)
{
  PointerRNA render = view("render");
  // A leading // in an output path stands for the folder of this document.
  QVI_str_copy_bounded(QKE_globals.document_path, "/work/docs/shot.quorv",
                       sizeof(QKE_globals.document_path));
  const struct {
    const char *output;
    int imtype, extension, frame;
    const char *expected;
  } cases[] = {
      {"//render/r_", QKE_IMTYPE_PNG, 1, INT_MIN, "/work/docs/render/r_0042.png"},
      {"//render/r_", QKE_IMTYPE_PNG, 1, 7, "/work/docs/render/r_0007.png"},
      {"//render/r_##", QKE_IMTYPE_PNG, 0, 3, "/work/docs/render/r_03"},
      {"/out/f_", QKE_IMTYPE_TARGA, 1, 12345, "/out/f_12345.tga"},
      /* An empty output path stays beside the document, never in the filesystem root. */
      {"", QKE_IMTYPE_TARGA, 1, 1, "/work/docs/0001.tga"},
  };
  scene->r.cfra = 42;
  for (const auto &c : cases) {
    QVI_str_copy_bounded(scene->r.pic, c.output, sizeof(scene->r.pic));
    scene->r.imtype = short(c.imtype);
    scene->r.scemode = c.extension ? (scene->r.scemode | R_EXTENSION)
                                   : (scene->r.scemode & ~R_EXTENSION);
    MethodParameterList list;
    call(&render, "frame_path", &list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "frame", &c.frame);
    });
    // Compared before the release, as the returned text is only good while the list exists.
    EXPECT_STREQ(result<const char *>(&list, "name"), c.expected) << c.output;
    RNA_parameter_list_release(&list);
  }

  /* A movie format names the movie, whatever the frame. */
  scene->r.imtype = QKE_IMTYPE_AVIJPEG;
  QVI_str_copy_bounded(scene->r.pic, "//movie_", sizeof(scene->r.pic));
  std::string names[2];
  // Two frames far apart, because a movie file must get the same name for both.
  const int frames[2] = {3, 90};
  for (int i = 0; i < 2; i++) {
    MethodParameterList list;
    call(&render, "frame_path", &list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "frame", &frames[i]);
    });
    names[i] = result<const char *>(&list, "name");
    RNA_parameter_list_release(&list);
  }
  EXPECT_EQ(names[0], names[1]);
  EXPECT_NE(names[0].find("/work/docs/movie_"), std::string::npos) << names[0];
  EXPECT_TRUE(RNA_boolean_get(&render, "is_movie_format"));
}

TEST_F(RNASceneTest, EngineChoice)
{
  PointerRNA render = view("render");
  /* The renderer's list holds its two built-in kinds; a script kind joins them for the test. */
  ListBase *engines = RE_engine_infos();
  RenderEngineInfo script = {};
  QVI_str_copy_bounded(script.qv_idname, "SCRIPT_ENGINE", sizeof(script.qv_idname));
  // The third entry, so its enum value is 2. It is on the stack and is taken out of the renderer's
  // list at the end.
  QVI_list_push_back(engines, &script);
  EXPECT_TRUE(RNA_boolean_get(&render, "multiple_engines"));
  // A name that no engine has is read as the first entry, and it does not count as the game
  // engine.
  QVI_str_copy_bounded(scene->r.engine, "UNKNOWN", sizeof(scene->r.engine));
  EXPECT_EQ(RNA_enum_get(&render, "engine"), 0);
  EXPECT_FALSE(RNA_boolean_get(&render, "use_game_engine"));

  RNA_enum_set(&render, "engine", 2);
  EXPECT_STREQ(scene->r.engine, "SCRIPT_ENGINE");
  RNA_enum_set(&render, "engine", 3);
  EXPECT_STREQ(scene->r.engine, "SCRIPT_ENGINE") << "a position past the list keeps the engine";
  RNA_enum_set_identifier(&render, "engine", "QUORVIX_GAME");
  EXPECT_STREQ(scene->r.engine, "QUORVIX_GAME");
  EXPECT_TRUE(RNA_boolean_get(&render, "use_game_engine"));
  QVI_list_unlink(engines, &script);
}

TEST_F(RNASceneTest, ActiveRenderLayerIndexStaysInTheList)
{
  PointerRNA render = view("render");
  const int layers = QVI_list_count(&scene->r.layers);
  ASSERT_GE(layers, 1);
  // Past the end, so the index stops at the last layer.
  RNA_int_set(&render, "active_layer_index", 9);
  EXPECT_EQ(scene->r.actlay, layers - 1);
  while (scene->r.layers.first) {
    QVI_list_unlink_free(&scene->r.layers, scene->r.layers.first);
  }
  // With no layer left the clamp ends at 0 and not at -1.
  RNA_int_set(&render, "active_layer_index", 3);
  EXPECT_EQ(scene->r.actlay, 0);
}

/* ---- Tool, unit, render-layer and game settings ---- */

TEST_F(RNASceneTest, ToolSettings)
{
  PointerRNA tools = view("tool_settings");
  ASSERT_EQ(tools.data, scene->toolsettings);
  scene->toolsettings->selectmode = SCE_SELECT_EDGE;
  // No mode at all is refused and edge mode stays. The next write has vertex and face on, which
  // gives both bits together.
  const int none[3] = {0, 0, 0};
  RNA_boolean_set_array(&tools, "mesh_selection_mode", none);
  EXPECT_EQ(scene->toolsettings->selectmode, SCE_SELECT_EDGE);
  const int vert_face[3] = {1, 0, 1};
  RNA_boolean_set_array(&tools, "mesh_selection_mode", vert_face);
  EXPECT_EQ(scene->toolsettings->selectmode, SCE_SELECT_VERTEX | SCE_SELECT_FACE);

  Object *mesh = QKE_object_create_bare(OB_MESH, "Mesh");
  Object *armature = QKE_object_create_bare(OB_ARMATURE, "Rig");
  PropertyRNA *etch = RNA_struct_lookup_property(&tools, "etch_template");
  RNA_property_pointer_write(&tools, etch, id_pointer(&armature->id));
  EXPECT_EQ(scene->toolsettings->skgen_template, armature);
  // Only an armature may be the template. A mesh clears the field and does not leave the old
  // armature in place.
  RNA_property_pointer_write(&tools, etch, id_pointer(&mesh->id));
  EXPECT_EQ(scene->toolsettings->skgen_template, nullptr);

  RNA_string_set(&tools, "etch_side", "L");
  char text[16];
  RNA_string_get(&tools, "etch_number", text);
  EXPECT_STREQ(text, "L");
}

TEST_F(RNASceneTest, SelectionModeReachesTheEditMesh)
{
  // Adding through the scene also makes the object active, and the update further down works on
  // that object.
  Object *ob = QKE_object_add_of_type(scene, OB_MESH);
  ASSERT_NE(ob, nullptr);
  ASSERT_EQ(scene->basact->object, ob);
  // A stack edit mesh is enough for the mode to be copied into. It is taken off the mesh again
  // right after the update.
  EditMesh em = {};
  static_cast<Mesh *>(ob->data)->edit_mesh = &em;
  ob->mode = OB_MODE_EDIT;
  PointerRNA tools = view("tool_settings");
  PropertyRNA *prop = RNA_struct_lookup_property(&tools, "mesh_selection_mode");
  const int face[3] = {0, 0, 1};
  // Stores the mode in the tool settings; passing it on to the edit mesh and notifying is the work
  // of the update.
  RNA_property_boolean_write_array(&tools, prop, face);
  RNA_property_update_with_main(QKE_globals.main, scene, &tools, prop);
  static_cast<Mesh *>(ob->data)->edit_mesh = nullptr;
  ob->mode = 0;
  EXPECT_EQ(em.selectmode, SCE_SELECT_FACE);
  EXPECT_TRUE(notified(0x105a0000));
  EXPECT_TRUE(notified(0x040d0000));
}

TEST_F(RNASceneTest, UnitAndGameSettings)
{
  PointerRNA units = view("unit_settings");
  RNA_enum_set_identifier(&units, "rotation_units", "RADIANS");
  EXPECT_EQ(scene->unit.flag & 0x2, 0x2);
  // Held in the same flag field, so the rotation unit, value 2, has to survive this write.
  RNA_boolean_set(&units, "use_separate", 1);
  EXPECT_EQ(RNA_enum_get(&units, "rotation_units"), 2);

  PointerRNA game = view("game_data");
  // The field is an integer, so 200.7 loses its fraction. Larger values are capped at 1024.
  RNA_float_set(&game, "occlusion_culling_resolution", 200.7f);
  EXPECT_EQ(RNA_float_get(&game, "occlusion_culling_resolution"), 200.0f);
  RNA_float_set(&game, "occlusion_culling_resolution", 5000.0f);
  EXPECT_EQ(scene->gm.occlusionRes, 1024);

  Scene *other = QKE_scene_add("Other");
  PointerRNA other_ptr = id_pointer(&other->id);
  PointerRNA other_game = RNA_pointer_get(&other_ptr, "game_data");
  // The option is not kept per scene: a write through one is read through the other. Both values
  // are tried, ending at 0.
  for (int value : {1, 0}) {
    RNA_boolean_set(&game, "auto_start", value);
    EXPECT_EQ(RNA_boolean_get(&other_game, "auto_start"), value);
  }
  // With no flag set both options read as on, so their bits are stored negated.
  scene->gm.flag = 0;
  EXPECT_TRUE(RNA_boolean_get(&game, "glsl_lights"));
  EXPECT_TRUE(RNA_boolean_get(&game, "use_frame_rate"));
}

TEST_F(RNASceneTest, RenderLayerSwitches)
{
  SceneRenderLayer *srl = static_cast<SceneRenderLayer *>(scene->r.layers.first);
  ASSERT_NE(srl, nullptr);
  PointerRNA render = view("render");
  PointerRNA layer = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &render, RNA_struct_lookup_property(&render, "layers"), 0, &layer));
  ASSERT_EQ(layer.data, srl);

  // enabled is stored negated as well: bit 0x20000 switches the layer off.
  srl->layflag = 0;
  EXPECT_TRUE(RNA_boolean_get(&layer, "enabled"));
  srl->layflag = 0x20000;
  EXPECT_FALSE(RNA_boolean_get(&layer, "enabled"));

  srl->passflag = 0;
  srl->pass_xor = 0;
  // Excluding a pass sets its bit in pass_xor only; the pass itself stays off. Switching a pass
  // on, as with pass_emit, goes to passflag.
  RNA_boolean_set(&layer, "pass_ao_exclude", 1);
  EXPECT_EQ(srl->pass_xor, 0x40);
  EXPECT_FALSE(RNA_boolean_get(&layer, "pass_ao"));
  RNA_boolean_set(&layer, "pass_emit", 1);
  EXPECT_EQ(srl->passflag, 0x10000);

  srl->lay = 0x3;
  int values[20] = {};
  // The same empty array is refused for the visible layers, which need at least one, but accepted
  // for the mask layers.
  RNA_boolean_set_array(&layer, "visible_layers", values);
  EXPECT_EQ(srl->lay, 0x3);
  RNA_boolean_set_array(&layer, "zmask_layers", values);
  EXPECT_EQ(srl->lay_zmask, 0);
}

TEST_F(RNASceneTest, RenamingARenderLayerRenamesOnlyTheNodesShowingIt)
{
  SceneRenderLayer *second = QKE_scene_add_render_layer(scene);
  ASSERT_NE(second, nullptr);
  Scene *other = QKE_scene_add("Other");
  bNodeTree tree = {};
  bNode nodes[5] = {};
  const struct {
    short type, layer;
    ID *id;
  } fixture[] = {
      {221, 1, nullptr},    /* this scene's second layer */
      {221, 0, nullptr},    /* this scene's first layer */
      {221, 1, &other->id}, /* the other scene's layer of the same position */
      {201, 1, nullptr},    /* not a Render Layers node */
      {221, 1, &scene->id}, /* this scene's second layer, named explicitly */
  };
  for (int i = 0; i < 5; i++) {
    nodes[i].type = fixture[i].type;
    nodes[i].custom1 = fixture[i].layer;
    // A null id means the scene that holds the tree, and custom1 is the position of the layer in
    // that scene.
    nodes[i].id = fixture[i].id;
    QVI_str_copy_bounded(nodes[i].name, "Old", sizeof(nodes[i].name));
    QVI_list_push_back(&tree.nodes, &nodes[i]);
  }
  // The tree and its nodes are locals, so the scene holds them only for the time of the rename.
  scene->nodetree = &tree;

  PointerRNA render = view("render");
  PointerRNA layer = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &render, RNA_struct_lookup_property(&render, "layers"), 1, &layer));
  // Longer than the name field takes, so it is cut to 31 characters. The nodes must get the
  // shortened name, not the text as passed.
  RNA_string_set(&layer, "name", "Foreground layer with a long name beyond 31");
  scene->nodetree = nullptr;

  EXPECT_EQ(strlen(second->name), 31u);
  EXPECT_STREQ(nodes[0].name, second->name);
  EXPECT_STREQ(nodes[1].name, "Old");
  EXPECT_STREQ(nodes[2].name, "Old");
  EXPECT_STREQ(nodes[3].name, "Old");
  EXPECT_STREQ(nodes[4].name, second->name);
}

TEST_F(RNASceneTest, PassSwitchesSyncTheCompositingOutputs)
{
  /* A Render Layers node of the scene's first layer; its output 2 is the Z pass. */
  bNodeTree tree = {};
  bNode layers_node = {};
  bNodeSocket outputs[3] = {};
  layers_node.type = 221;
  // Starting with all outputs unavailable shows that the update clears the flag where it should,
  // including on outputs 0 and 1, which do not depend on pass_z.
  for (bNodeSocket &sock : outputs) {
    sock.flag = SOCK_UNAVAIL;
    QVI_list_push_back(&layers_node.outputs, &sock);
  }
  QVI_list_push_back(&tree.nodes, &layers_node);
  scene->nodetree = &tree;
  PointerRNA render = view("render");
  PointerRNA layer = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &render, RNA_struct_lookup_property(&render, "layers"), 0, &layer));
  PropertyRNA *prop = RNA_struct_lookup_property(&layer, "pass_z");
  RNA_property_boolean_write(&layer, prop, 1);
  RNA_property_update_with_main(QKE_globals.main, scene, &layer, prop);
  scene->nodetree = nullptr;
  for (const bNodeSocket &sock : outputs) {
    EXPECT_EQ(sock.flag & SOCK_UNAVAIL, 0) << "output " << (&sock - outputs);
  }
  // Written while the scene has no tree; the sockets follow only in the update below, once the
  // tree is attached again.
  RNA_property_boolean_write(&layer, prop, 0);
  scene->nodetree = &tree;
  RNA_property_update_with_main(QKE_globals.main, scene, &layer, prop);
  scene->nodetree = nullptr;
  // Switching Z off must hide its own output alone.
  EXPECT_EQ(outputs[1].flag & SOCK_UNAVAIL, 0) << "Alpha stays";
  EXPECT_EQ(outputs[2].flag & SOCK_UNAVAIL, SOCK_UNAVAIL);
}
