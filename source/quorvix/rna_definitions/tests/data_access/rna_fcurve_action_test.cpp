/* Curves, keys, drivers and actions through the data-access layer: key insertion, ranges, the
 * group setter (also for a driver curve the action does not hold), driver target kinds, and the
 * action's curve and group collections. */
#include "rna_data_fixture.h"
#include "rna_struct_lookup.h"

#include <climits>

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_editbone.h"
#include "QKE_fcurve.h"
#include "QKE_nla_strips.h"
#include "QKE_global.h"
#include "QKE_material.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_string.h"
#include "MEM_guardedalloc.h"

#include "action_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "anim_types.h"
#include "curve_types.h"
#include "fcurve_types.h"
#include "material_types.h"
#include "motionpath_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "userdef_types.h"

#include <cstring>
#include <string>

// Exercises animation curves and what surrounds them: keys, modifiers, drivers, groups, NLA
// strips, keying sets, armatures and motion path settings. The base fixture gives one object an
// action through its animation data, and its helpers run the property layer's methods and copy out
// the results. Tests then compare those results with the raw records. The derived fixtures build
// on that setup: one adds a curve for modifiers, another two NLA tracks. The armature fixture
// stands apart, with an armature as its only block.
class RNAFCurveTest : public RNADataTest
{
protected:
  // ob owns adt, and adt uses act. Most pointers made by the helpers name ob as their owner.
  Object *ob = nullptr;
  bAction *act = nullptr;
  AnimData *adt = nullptr;
  // The user preferences as they were before the test; SetUp stores them and TearDown puts them
  // back.
  short saved_handles = 0, saved_ipo = 0;

  void SetUp() override
  {
    RNADataTest::SetUp();
    // QKE_userdef is global, so its values are saved before they are changed. Fixed values make
    // new keys the same on every run, whatever the preferences held.
    saved_handles = QKE_userdef.keyhandles_new;
    saved_ipo = QKE_userdef.ipo_new;
    QKE_userdef.keyhandles_new = 1;
    QKE_userdef.ipo_new = 2;
    ob = QKE_object_create_bare(OB_EMPTY, "Owner");
    act = QKE_action_create("Act");
    adt = QKE_animdata_ensure(&ob->id);
    ASSERT_NE(adt, nullptr);
    adt->action = act;
    // The action is assigned directly, so its user is counted by hand.
    act->id.us++;
  }
  void TearDown() override
  {
    QKE_userdef.keyhandles_new = saved_handles;
    QKE_userdef.ipo_new = saved_ipo;
    RNADataTest::TearDown();
  }

  // Copies a named result out of the parameter list. It must run before the list is released,
  // because the slot lies in the list's storage. The bytes are copied as they are, so T has to be
  // a plain value or a pointer of the size of the stored parameter.
  template <typename T> static T result(MethodParameterList *list, const char *name)
  {
    void *slot = nullptr;
    RNA_parameter_locate_by_name(list, name, &slot);
    T value;
    memcpy(&value, slot, sizeof(T));
    return value;
  }

  /* Pointers as the owner's animation data hands them out: owned by the object. */
  PointerRNA child(StructRNA *type, void *data)
  {
    PointerRNA owner = id_pointer(&ob->id);
    return rna_pointer_derive_child(&owner, type, data);
  }
  // Here the action owns its own pointer, unlike the pointers from child(), which are owned by the
  // object.
  PointerRNA action_ptr()
  {
    return id_pointer(&act->id);
  }
  // Pointer to a collection's type, on which "new", "add" and "remove" are called. data is the
  // record that holds the collection: act for "ActionFCurves", a curve for "FCurveKeyframePoints".
  PointerRNA collection_ptr(const char *type, void *data)
  {
    return child(RNA_struct_find(type), data);
  }

  // Adds a curve to the action through the "new" method. The result is null when the path is empty
  // or the same path and index exist already, and a report then says why. A group name puts the
  // curve in that group, which is made if there is none.
  FCurve *new_curve(const char *path, int index, const char *group = "")
  {
    PointerRNA fcurves = collection_ptr("ActionFCurves", act);
    MethodParameterList list;
    FCurve *fcu = nullptr;
    call(&fcurves, "new", &list, [&](MethodParameterList *parms) {
      // Parameters are stored by address, so for a text it is the address of the pointer that is
      // passed.
      RNA_parameter_store_by_name(parms, "data_path", &path);
      RNA_parameter_store_by_name(parms, "array_index", &index);
      RNA_parameter_store_by_name(parms, "action_group", &group);
    });
    fcu = result<FCurve *>(&list, "fcurve");
    RNA_parameter_list_release(&list);
    return fcu;
  }

  // Adds a key, or changes the one at that frame. With replace set a free frame gives null. The
  // result points into fcu->bezt, so take the key from the array again after adding more.
  BezTriple *add_key(FCurve *fcu, float frame, float value, bool replace = false)
  {
    PointerRNA points = collection_ptr("FCurveKeyframePoints", fcu);
    MethodParameterList list;
    // The flag is passed as an int, the size the boolean parameter is stored in, so a bool's
    // address would not do.
    const int replace_flag = replace ? 1 : 0;
    call(&points, "add", &list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "frame", &frame);
      RNA_parameter_store_by_name(parms, "value", &value);
      RNA_parameter_store_by_name(parms, "replace", &replace_flag);
    });
    BezTriple *key = result<BezTriple *>(&list, "keyframe");
    RNA_parameter_list_release(&list);
    return key;
  }

  // The result is an array, which a function cannot return by value, so both floats are copied
  // into out instead of going through result().
  void range(FCurve *fcu, float out[2])
  {
    PointerRNA ptr = child(rna_struct("FCurve"), fcu);
    MethodParameterList list;
    call(&ptr, "range", &list, [](MethodParameterList *) {});
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&list, "range", &slot);
    memcpy(out, slot, sizeof(float[2]));
    RNA_parameter_list_release(&list);
  }

  // Works like range(), but is called on the action and gives whole frames.
  void frame_range(int out[2])
  {
    PointerRNA ptr = action_ptr();
    MethodParameterList list;
    call(&ptr, "get_frame_range", &list, [](MethodParameterList *) {});
    void *slot = nullptr;
    RNA_parameter_locate_by_name(&list, "frame_range", &slot);
    memcpy(out, slot, sizeof(int[2]));
    RNA_parameter_list_release(&list);
  }

  // An empty name is allowed: the group is then called "Group", with a number added if that is
  // taken.
  bActionGroup *add_group(const char *name)
  {
    PointerRNA groups = collection_ptr("ActionGroups", act);
    MethodParameterList list;
    call(&groups, "add", &list,
         [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "name", &name); });
    bActionGroup *agrp = result<bActionGroup *>(&list, "action_group");
    RNA_parameter_list_release(&list);
    return agrp;
  }

  void set_group(FCurve *fcu, bActionGroup *agrp)
  {
    PointerRNA ptr = child(rna_struct("FCurve"), fcu);
    // A null group becomes the null pointer value, which takes the curve out of its group.
    PointerRNA value = agrp ? child(rna_struct("ActionGroup"), agrp) : PointerRNA_NULL;
    RNA_property_pointer_write(&ptr, RNA_struct_lookup_property(&ptr, "group"), value);
  }

  // Lists the action's curves in their stored order, with a star after those in a group and a
  // space after each. Two grouped curves and a loose one give "a* b* c ".
  std::string curve_paths()
  {
    std::string out;
    for (FCurve *fcu = static_cast<FCurve *>(act->curves.first); fcu; fcu = fcu->next) {
      out += std::string(fcu->rna_path) + (fcu->grp ? "*" : "") + " ";
    }
    return out;
  }
};

// The range is never empty: without keys it is 0 to 1, and a single key at 5 gives 5 to 6.
TEST_F(RNAFCurveTest, RangeWithoutKeysAndWithOne)
{
  FCurve *fcu = new_curve("location", 0);
  ASSERT_NE(fcu, nullptr);
  float r[2];
  range(fcu, r);
  EXPECT_FLOAT_EQ(r[0], 0.0f);
  EXPECT_FLOAT_EQ(r[1], 1.0f);
  ASSERT_NE(add_key(fcu, 5.0f, 2.0f), nullptr);
  range(fcu, r);
  EXPECT_FLOAT_EQ(r[0], 5.0f);
  EXPECT_FLOAT_EQ(r[1], 6.0f);
}

TEST_F(RNAFCurveTest, KeyAtTakenFrameMovesItAndReplaceOnlyAddsNothing)
{
  FCurve *fcu = new_curve("location", 0);
  add_key(fcu, 1.0f, 0.0f);
  add_key(fcu, 10.0f, 4.0f);
  // Frame 10 already has a key with value 4. That key is changed to 7, so the count stays at 2.
  BezTriple *moved = add_key(fcu, 10.0f, 7.0f);
  ASSERT_EQ(fcu->totvert, 2);
  ASSERT_EQ(moved, &fcu->bezt[1]);
  EXPECT_FLOAT_EQ(moved->vec[1][0], 10.0f);
  // Row 1 is the key itself, rows 0 and 2 are its handles. All three must move to the new value,
  // or the curve's shape would change around the key.
  for (int row = 0; row < 3; row++) {
    EXPECT_NEAR(moved->vec[row][1], 7.0f, 1e-5f) << row;
  }
  // Frame 5 has no key to replace, so nothing is added. Frame 1 has one, so the last call
  // succeeds.
  EXPECT_EQ(add_key(fcu, 5.0f, 1.0f, true), nullptr);
  EXPECT_EQ(fcu->totvert, 2);
  EXPECT_NE(add_key(fcu, 1.0f, 3.0f, true), nullptr);
}

/* The program's own use: keys 0, 10, 0 give a level automatic peak. */
TEST_F(RNAFCurveTest, PeakKeyGetsLevelAutomaticHandles)
{
  FCurve *fcu = new_curve("location", 2);
  add_key(fcu, 1.0f, 0.0f);
  add_key(fcu, 10.0f, 10.0f);
  add_key(fcu, 20.0f, 0.0f);
  ASSERT_EQ(fcu->totvert, 3);
  // The middle key is the peak, between two lower neighbours.
  PointerRNA key = child(rna_struct("Keyframe"), &fcu->bezt[1]);
  float h1[2], h2[2], co[2];
  RNA_float_get_array(&key, "handle1", h1);
  RNA_float_get_array(&key, "handle2", h2);
  RNA_float_get_array(&key, "co", co);
  EXPECT_FLOAT_EQ(co[1], 10.0f);
  // Level means that both handles have the key's own value of 10, one before frame 10 and one
  // after it.
  EXPECT_FLOAT_EQ(h1[1], 10.0f);
  EXPECT_FLOAT_EQ(h2[1], 10.0f);
  EXPECT_LT(h1[0], 10.0f);
  EXPECT_GT(h2[0], 10.0f);
  // This is the ipo_new value that SetUp put in the preferences.
  EXPECT_EQ(RNA_enum_get(&key, "interpolation"), 2);
}

TEST_F(RNAFCurveTest, RemovingAForeignKeyIsReported)
{
  FCurve *a = new_curve("location", 0);
  FCurve *b = new_curve("location", 1);
  add_key(a, 1.0f, 0.0f);
  add_key(b, 1.0f, 0.0f);
  PointerRNA points = collection_ptr("FCurveKeyframePoints", a);
  MethodParameterList list;
  // Both curves hold an equal key at frame 1, so the refusal has to rest on where the key is
  // stored, not on its contents.
  BezTriple *foreign = &b->bezt[0];
  call(&points, "remove", &list, [&](MethodParameterList *parms) {
    RNA_parameter_store_by_name(parms, "keyframe", &foreign);
  });
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "bezier not in fcurve.");
  EXPECT_EQ(a->totvert, 1);
  EXPECT_EQ(b->totvert, 1);

  BezTriple *own = &a->bezt[0];
  // The earlier report is cleared, so that a count of 0 speaks for the second call alone.
  QKE_report_list_clear(&reports);
  call(&points, "remove", &list, [&](MethodParameterList *parms) {
    RNA_parameter_store_by_name(parms, "keyframe", &own);
  });
  RNA_parameter_list_release(&list);
  EXPECT_EQ(report_count(), 0);
  EXPECT_EQ(a->totvert, 0);
  // Removing the last key also gives up the array; the curve does not keep an empty one.
  EXPECT_EQ(a->bezt, nullptr);
}

TEST_F(RNAFCurveTest, ModifierTypesWithoutInformationGiveNone)
{
  FCurve *fcu = new_curve("location", 0);
  PointerRNA mods = collection_ptr("FCurveModifiers", fcu);
  // The order counts. Type 4 can be added to a curve without modifiers, but here type 1 has been
  // added just before, so it is refused.
  const struct {
    int type;
    bool made;
  } cases[] = {{6, false}, {0, false}, {1, true}, {4, false}};
  for (const auto &c : cases) {
    MethodParameterList list;
    call(&mods, "new", &list,
         [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "type", &c.type); });
    EXPECT_EQ(result<FModifier *>(&list, "fmodifier") != nullptr, c.made) << c.type;
    RNA_parameter_list_release(&list);
  }
  // The curve has one modifier, so index 5 is past the end and the call gives 0.
  const int past = 5;
  MethodParameterList list;
  call(&mods, "remove", &list,
       [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "index", &past); });
  EXPECT_EQ(result<int>(&list, "success"), 0);
  RNA_parameter_list_release(&list);
}

TEST_F(RNAFCurveTest, GroupSetterRefusesTheCurrentGroupAndKeepsDriverCurves)
{
  FCurve *a = new_curve("location", 0);
  FCurve *b = new_curve("location", 1);
  bActionGroup *agrp = add_group("Moves");
  set_group(b, agrp);
  EXPECT_EQ(b->grp, agrp);
  // Both curves have the same path. The star in first place shows that b moved ahead of the loose
  // curve a.
  EXPECT_EQ(curve_paths(), "location* location ");

  // This refusal is printed to stdout and not put in the report list, so the output has to be
  // captured.
  testing::internal::CaptureStdout();
  set_group(b, agrp);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: F-Curve already belongs to the group\n");
  EXPECT_EQ(b->grp, agrp);

  set_group(b, nullptr);
  EXPECT_EQ(b->grp, nullptr);
  // A curve that leaves its group goes to the end of the action's list, so the grouped curves stay
  // together at the front.
  EXPECT_EQ(act->curves.last, b);
  EXPECT_EQ(act->curves.first, a);

  /* A driver curve lives in the animation data's drivers, not in the action. */
  FCurve *driver = MEM_calloc_struct<FCurve>("FCurve");
  driver->rna_path = QVI_str_dup("hide");
  QVI_list_push_back(&adt->drivers, driver);
  // Setting a group moves a curve within the action's list. For a driver curve that would break
  // both lists, so it must stay where it is, without a group.
  set_group(driver, agrp);
  EXPECT_EQ(driver->grp, nullptr);
  EXPECT_EQ(adt->drivers.first, driver);
  EXPECT_EQ(QVI_list_count(&act->curves), 2);
  EXPECT_EQ(agrp->channels.first, nullptr);
}

TEST_F(RNAFCurveTest, TargetKindsFollowTheVariableType)
{
  FCurve *fcu = MEM_calloc_struct<FCurve>("FCurve");
  fcu->driver = MEM_calloc_struct<ChannelDriver>("ChannelDriver");
  QVI_list_push_back(&adt->drivers, fcu);
  PointerRNA vars = collection_ptr("ChannelDriverVariables", fcu->driver);
  MethodParameterList list;
  call(&vars, "new", &list, [](MethodParameterList *) {});
  DriverVar *dvar = result<DriverVar *>(&list, "var");
  RNA_parameter_list_release(&list);
  ASSERT_NE(dvar, nullptr);

  PointerRNA var = child(rna_struct("DriverVariable"), dvar);
  // A rotation difference compares two objects, so the variable grows to two targets.
  RNA_enum_set_identifier(&var, "type", "ROTATION_DIFF");
  EXPECT_EQ(dvar->num_targets, 2);
  PointerRNA target = child(rna_struct("DriverTarget"), &dvar->targets[0]);
  EXPECT_FALSE(RNA_property_is_editable(&target, RNA_struct_lookup_property(&target, "id_type")));
  // The write bypasses the editable check made above, yet the setter itself keeps the type at
  // object.
  RNA_enum_set_identifier(&target, "id_type", "MATERIAL");
  EXPECT_EQ(dvar->targets[0].idtype, ID_CODE('O', 'B'));

  RNA_enum_set_identifier(&var, "type", "SINGLE_PROP");
  // The target is given an object first, so the change to material has something to drop. A
  // pointer to a block of another type must not remain.
  dvar->targets[0].id = &ob->id;
  RNA_enum_set_identifier(&target, "id_type", "MATERIAL");
  EXPECT_EQ(dvar->targets[0].idtype, ID_CODE('M', 'A'));
  EXPECT_EQ(dvar->targets[0].id, nullptr);
}

TEST_F(RNAFCurveTest, DataPathsReadAndWriteTheirOwnedTexts)
{
  /* The paths are allocated texts: scripts read what the curve animates, not an empty text. */
  FCurve *fcu = new_curve("location", 0);
  ASSERT_NE(fcu, nullptr);
  PointerRNA curve = child(rna_struct("FCurve"), fcu);
  char text[64];
  RNA_string_get(&curve, "data_path", text);
  EXPECT_STREQ(text, "location");
  RNA_string_set(&curve, "data_path", "scale");
  EXPECT_STREQ(fcu->rna_path, "scale");

  // An unset path is a null pointer and must read as an empty text.
  DriverTarget target = {};
  PointerRNA tptr = child(rna_struct("DriverTarget"), &target);
  RNA_string_get(&tptr, "data_path", text);
  EXPECT_STREQ(text, "") << "unset";
  RNA_string_set(&tptr, "data_path", "rotation_euler");
  ASSERT_NE(target.rna_path, nullptr);
  RNA_string_get(&tptr, "data_path", text);
  EXPECT_STREQ(text, "rotation_euler");
  // Writing an empty text returns the path to null. The local target then holds no allocated text
  // when it goes out of scope.
  RNA_string_set(&tptr, "data_path", "");
  EXPECT_EQ(target.rna_path, nullptr) << "an empty path unsets it";
}

TEST_F(RNAFCurveTest, ActionFrameRangeTruncatesAndIsUnitWithoutKeys)
{
  int r[2];
  frame_range(r);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 1);
  FCurve *fcu = new_curve("location", 0);
  // The frame 10.6 is cut to 10. With a single key the end lies one frame later, so it reads 11.
  add_key(fcu, 10.6f, 1.0f);
  frame_range(r);
  EXPECT_EQ(r[0], 10);
  EXPECT_EQ(r[1], 11);
  /* Keys beyond the frames an int holds give its ends, not what a cast out of range makes. */
  add_key(fcu, -1e30f, 1.0f);
  add_key(fcu, 1e30f, 1.0f);
  frame_range(r);
  EXPECT_EQ(r[0], INT_MIN);
  EXPECT_EQ(r[1], INT_MAX);
}

TEST_F(RNAFCurveTest, NewCurvesAreFlaggedAndDuplicatesRefused)
{
  FCurve *first = new_curve("location", 0);
  FCurve *second = new_curve("location", 1, "Moves");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The flags 0x27 and 0x23 differ in bit 0x4, which the action's first curve gets and the second
  // does not.
  EXPECT_EQ(first->flag, 0x27);
  EXPECT_EQ(second->flag, 0x23);
  ASSERT_NE(second->grp, nullptr);
  EXPECT_STREQ(second->grp->name, "Moves");
  // Path and index together identify a curve: "location" with index 0 and 1 may coexist, but a
  // second index 1 is refused.
  EXPECT_EQ(new_curve("location", 1), nullptr);
  EXPECT_EQ(last_report(), "FCurve 'location[1]' alredy exists in action 'Act'");
  EXPECT_EQ(new_curve("", 0), nullptr);
  EXPECT_EQ(last_report(), "FCurve data path empty, invalid argument");
}

TEST_F(RNAFCurveTest, GroupNamesAndRemovalKeepTheCurves)
{
  bActionGroup *g1 = add_group("");
  bActionGroup *g2 = add_group("");
  EXPECT_STREQ(g1->name, "Group");
  EXPECT_STREQ(g2->name, "Group.001");

  // The name matches the existing g1, so the curves join it and no third group is made.
  new_curve("a", 0, "Group");
  new_curve("b", 0, "Group");
  new_curve("c", 0);
  EXPECT_EQ(curve_paths(), "a* b* c ");

  PointerRNA groups = collection_ptr("ActionGroups", act);
  MethodParameterList list;
  call(&groups, "remove", &list,
       [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "action_group", &g1); });
  RNA_parameter_list_release(&list);
  EXPECT_EQ(report_count(), 0);
  // Removing the group keeps its curves. They leave the front of the list and follow the loose
  // curve c in their old order, which turns "a* b* c" into "c a b".
  EXPECT_EQ(curve_paths(), "c a b ");
  EXPECT_EQ(QVI_list_count(&act->groups), 1);

  // A group the action does not hold is reported by name and must be left alone; this one is a
  // local variable that cannot be freed.
  bActionGroup stray = {};
  strcpy(stray.name, "Stray");
  bActionGroup *stray_ptr = &stray;
  call(&groups, "remove", &list, [&](MethodParameterList *parms) {
    RNA_parameter_store_by_name(parms, "action_group", &stray_ptr);
  });
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "ActionGroup 'Stray' not found in action 'Act'");
}

// Adds one curve, fcu, to the base setup, and a helper that puts modifiers on it.
class RNAFModifierTest : public RNAFCurveTest
{
protected:
  FCurve *fcu = nullptr;
  void SetUp() override
  {
    // The base setup has to run first, because new_curve needs the object and its action.
    RNAFCurveTest::SetUp();
    fcu = new_curve("location", 0);
  }
  // Adds a modifier and returns a pointer refined to its kind. For a type that cannot be added the
  // pointer's data is null, so check it before use.
  PointerRNA add(int type)
  {
    PointerRNA mods = collection_ptr("FCurveModifiers", fcu);
    MethodParameterList list;
    call(&mods, "new", &list,
         [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "type", &type); });
    FModifier *fcm = result<FModifier *>(&list, "fmodifier");
    RNA_parameter_list_release(&list);
    return child(rna_struct("FModifier"), fcm);
  }
};

TEST_F(RNAFModifierTest, KindsRefineByType)
{
  const struct {
    int type;
    const char *identifier;
  } cases[] = {{1, "FModifierGenerator"}, {2, "FModifierFunctionGenerator"},
               {3, "FModifierEnvelope"},  {5, "FModifierNoise"},
               {8, "FModifierLimits"},    {9, "FModifierStepped"}};
  for (const auto &c : cases) {
    PointerRNA ptr = add(c.type);
    ASSERT_NE(ptr.data, nullptr) << c.type;
    EXPECT_STREQ(RNA_struct_identifier_get(ptr.type), c.identifier);
  }
  // Type 6 cannot be added through "new", so a local record stands for it. It must refine to
  // "UnknownType".
  FModifier filter = {};
  filter.type = 6;
  PointerRNA unknown = child(rna_struct("FModifier"), &filter);
  EXPECT_STREQ(RNA_struct_identifier_get(unknown.type), "UnknownType");
}

TEST_F(RNAFModifierTest, ActiveIsExclusiveWhateverTheValue)
{
  PointerRNA a = add(1), b = add(5), c = add(8);
  PropertyRNA *active = RNA_struct_lookup_property(&a, "active");
  RNA_boolean_set(&a, "active", 1);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &a, active);
  // Writing 0 still makes c the active one: the update picks the modifier it is called for,
  // whatever value was written, and clears the others.
  RNA_boolean_set(&c, "active", 0);
  RNA_property_update_with_main(QKE_globals.main, nullptr, &c, active);
  EXPECT_FALSE(RNA_boolean_get(&a, "active"));
  EXPECT_FALSE(RNA_boolean_get(&b, "active"));
  EXPECT_TRUE(RNA_boolean_get(&c, "active"));
  PointerRNA mods = collection_ptr("FCurveModifiers", fcu);
  EXPECT_EQ(RNA_pointer_get(&mods, "active").data, c.data);
}

TEST_F(RNAFModifierTest, StoredWidthsAndOfferedRanges)
{
  // The cycles modifier is added first, as it is refused once the curve has another modifier.
  PointerRNA cycles = add(4);
  // The property is a float but whole numbers are stored, cut toward zero: 2.9 becomes 2 and -3.7
  // becomes -3.
  RNA_float_set(&cycles, "after_cycles", 2.9f);
  EXPECT_FLOAT_EQ(RNA_float_get(&cycles, "after_cycles"), 2.0f);
  RNA_float_set(&cycles, "before_cycles", -3.7f);
  EXPECT_FLOAT_EQ(RNA_float_get(&cycles, "before_cycles"), -3.0f);

  PointerRNA noise = add(5);
  // The field is a short. 40000 has to stop at 32767, because without the clamp it would wrap to a
  // negative depth.
  RNA_int_set(&noise, "depth", 40000);
  EXPECT_EQ(static_cast<FMod_Noise *>(static_cast<FModifier *>(noise.data)->data)->depth, 32767);
  RNA_int_set(&noise, "depth", -4);
  EXPECT_EQ(RNA_int_get(&noise, "depth"), 0);

  PointerRNA limits = add(8);
  // The maximum of 5 does not bound the minimum until use_maximum_x is switched on. Before that
  // the full 300000 is offered.
  RNA_float_set(&limits, "maximum_x", 5.0f);
  PropertyRNA *min_x = RNA_struct_lookup_property(&limits, "minimum_x");
  float lo = 0, hi = 0;
  RNA_property_float_hard_range(&limits, min_x, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, -300000.0f);
  EXPECT_FLOAT_EQ(hi, 300000.0f);
  RNA_boolean_set(&limits, "use_maximum_x", 1);
  RNA_property_float_hard_range(&limits, min_x, &lo, &hi);
  EXPECT_FLOAT_EQ(hi, 5.0f);

  PointerRNA generator = add(1);
  FMod_Generator *gen = static_cast<FMod_Generator *>(static_cast<FModifier *>(generator.data)->data);
  PropertyRNA *coefficients = RNA_struct_lookup_property(&generator, "coefficients");
  // The length comes from the record and is not fixed in the property's definition.
  EXPECT_EQ(RNA_property_array_count(&generator, coefficients), gen->arraysize);
}

// Adds two NLA tracks, "Base" and "Top", to the animation data of the base fixture.
class RNANlaTest : public RNAFCurveTest
{
protected:
  NlaTrack *first = nullptr, *second = nullptr;

  /* A clip of the action with the given extents, alone at the end of track. */
  NlaStrip *clip(NlaTrack *track, float start, float end, float actstart, float actend)
  {
    // The extents are written straight into the fields, so the setters under test do not run while
    // the strip is prepared.
    NlaStrip *strip = QKE_nlastrip_create(act);
    strip->start = start;
    strip->end = end;
    strip->actstart = actstart;
    strip->actend = actend;
    QVI_list_push_back(&track->strips, strip);
    return strip;
  }
  void SetUp() override
  {
    RNAFCurveTest::SetUp();
    first = QKE_nlatrack_create(adt, nullptr);
    second = QKE_nlatrack_create(adt, nullptr);
    strcpy(first->name, "Base");
    strcpy(second->name, "Top");
  }
};

TEST_F(RNANlaTest, TimingSettersClampAndRescale)
{
  NlaStrip *strip = clip(first, 0.0f, 10.0f, 0.0f, 10.0f);
  PointerRNA ptr = child(rna_struct("NlaStrip"), strip);
  RNA_float_set(&ptr, "frame_start", -400000.0f);
  EXPECT_FLOAT_EQ(strip->start, -300000.0f);
  // The start goes back to 0, since the length worked out below depends on it.
  RNA_float_set(&ptr, "frame_start", 0.0f);

  // The action covers 10 frames and the strip now 20, so the scale becomes 20 / 10 = 2.
  RNA_float_set(&ptr, "frame_end", 20.0f);
  EXPECT_FLOAT_EQ(strip->end, 20.0f);
  EXPECT_FLOAT_EQ(strip->scale, 2.0f);

  RNA_float_set(&ptr, "blend_out", 5.0f);
  // The strip is 20 frames long and 5 belong to the blend out, which leaves 15 for the blend in.
  RNA_float_set(&ptr, "blend_in", 50.0f);
  EXPECT_FLOAT_EQ(strip->blendin, 15.0f);
  RNA_float_set(&ptr, "blend_in", -3.0f);
  EXPECT_FLOAT_EQ(strip->blendin, 0.0f);

  // 10 action frames times scale 2 times repeat 2 gives an end at frame 40.
  RNA_float_set(&ptr, "repeat", 2.0f);
  EXPECT_FLOAT_EQ(strip->end, 40.0f);
  // A scale of 0 is raised to 0.0001, which keeps the strip from shrinking to no length.
  RNA_float_set(&ptr, "scale", 0.0f);
  EXPECT_FLOAT_EQ(strip->scale, 0.0001f);
}

TEST_F(RNANlaTest, NamesAreUniqueAcrossTracksAndDefaultToTheAction)
{
  NlaStrip *walk = clip(first, 0.0f, 10.0f, 0.0f, 10.0f);
  NlaStrip *other = clip(second, 0.0f, 10.0f, 0.0f, 10.0f);
  PointerRNA a = child(rna_struct("NlaStrip"), walk), b = child(rna_struct("NlaStrip"), other);
  RNA_string_set(&a, "name", "Walk");
  // The strips are in different tracks, yet the second still gets a number, because names are
  // unique over the whole animation data.
  RNA_string_set(&b, "name", "Walk");
  EXPECT_STREQ(walk->name, "Walk");
  EXPECT_STREQ(other->name, "Walk.001");

  // An empty name is replaced by one made from the action, here called "Act". Without an action
  // the text is "Act: <None>".
  RNA_string_set(&b, "name", "");
  EXPECT_STREQ(other->name, "Act: Act");
  PointerRNA none = PointerRNA_NULL;
  RNA_property_pointer_write(&b, RNA_struct_lookup_property(&b, "action"), none);
  RNA_string_set(&b, "name", "");
  EXPECT_STREQ(other->name, "Act: <None>");

  char *path = RNA_path_from_id_to_struct_build(&a);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "animation_data.nla_tracks[\"Base\"].strips[\"Walk\"]");
  MEM_free_block(path);
}

TEST_F(RNANlaTest, ActionIsFixedWhileAStripIsTweaked)
{
  PointerRNA owner = id_pointer(&ob->id);
  PointerRNA adt_ptr = RNA_pointer_get(&owner, "animation_data");
  ASSERT_EQ(adt_ptr.data, adt);
  PropertyRNA *action = RNA_struct_lookup_property(&adt_ptr, "action");
  EXPECT_TRUE(RNA_property_is_editable(&adt_ptr, action));
  // While this bit is set the action must not be changed. It is cleared again before the remaining
  // checks.
  adt->flag |= 0x4;
  EXPECT_FALSE(RNA_property_is_editable(&adt_ptr, action));
  adt->flag &= ~0x4;
  EXPECT_TRUE(RNA_boolean_get(&adt_ptr, "nla_enabled"));
  EXPECT_EQ(RNA_enum_get(&adt_ptr, "action_extrapolation"), adt->act_extendmode);
}

TEST_F(RNAFCurveTest, KeyingSetPathsAndTheActivePath)
{
  // The sets are in a local list that no block owns, so the test has to release them itself at the
  // end.
  ListBase sets = {};
  KeyingSet *ks = QKE_keyingset_create(&sets, "Set", 0x2, 0);
  PointerRNA set = child(rna_struct("KeyingSet"), ks);
  PropertyRNA *index_prop = RNA_struct_lookup_property(&set, "active_path_index");
  int lo = -1, hi = -1;
  RNA_property_int_hard_range(&set, index_prop, &lo, &hi);
  // An empty set reads index 0 with a range of 0 to 0, not -1.
  EXPECT_EQ(RNA_int_get(&set, "active_path_index"), 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(RNA_pointer_get(&set, "type_info").data, nullptr);

  PointerRNA paths = collection_ptr("KeyingSetPaths", ks);
  auto add = [&](const char *path, int index) {
    MethodParameterList list;
    ID *target = &ob->id;
    call(&paths, "add", &list, [&](MethodParameterList *parms) {
      RNA_parameter_store_by_name(parms, "target_id", &target);
      RNA_parameter_store_by_name(parms, "data_path", &path);
      RNA_parameter_store_by_name(parms, "index", &index);
    });
    KS_Path *ksp = result<KS_Path *>(&list, "ksp");
    RNA_parameter_list_release(&list);
    return ksp;
  };
  // Index -1 stands for the whole array: entire_array then reads true and array_index reads 0,
  // never the -1.
  KS_Path *whole = add("location", -1);
  ASSERT_NE(whole, nullptr);
  PointerRNA whole_ptr = child(rna_struct("KeyingSetPath"), whole);
  EXPECT_TRUE(RNA_boolean_get(&whole_ptr, "entire_array"));
  EXPECT_EQ(RNA_int_get(&whole_ptr, "array_index"), 0);
  ASSERT_NE(add("scale", 1), nullptr);
  // The record counts paths from 1 and the property from 0. The refused add below still moves the
  // active path from 1 to the last one, 2, which the property reads as 1.
  ks->active_path = 1;
  EXPECT_EQ(add("location", -1), nullptr);
  EXPECT_EQ(ks->active_path, 2);
  EXPECT_EQ(RNA_int_get(&set, "active_path_index"), 1);

  // The path points to an object, so changing the type to material has to drop the block.
  RNA_enum_set_identifier(&whole_ptr, "id_type", "MATERIAL");
  EXPECT_EQ(whole->id, nullptr);
  QKE_keyingsets_release(&sets);
}

// Sets up an armature named "Rig", without an object and outside edit mode, and builds bone
// hierarchies by hand.
class RNAArmatureTest : public RNADataTest
{
protected:
  bArmature *arm = nullptr;
  void SetUp() override
  {
    RNADataTest::SetUp();
    arm = QKE_armature_create("Rig");
    ASSERT_NE(arm, nullptr);
  }
  // Links a bone both ways: it names its parent and goes at the end of the parent's children, or
  // of the armature's root list when parent is null. Bones therefore keep the order in which they
  // are made.
  Bone *bone(const char *name, Bone *parent)
  {
    Bone *b = MEM_calloc_struct<Bone>("Bone");
    strcpy(b->name, name);
    b->parent = parent;
    QVI_list_push_back(parent ? &parent->childbase : &arm->bonebase, b);
    return b;
  }
  // Copies a named result out of the list, so call it before the list is released.
  template <typename T> static T result(MethodParameterList *list, const char *name)
  {
    void *slot = nullptr;
    RNA_parameter_locate_by_name(list, name, &slot);
    T value;
    memcpy(&value, slot, sizeof(T));
    return value;
  }
};

TEST_F(RNAArmatureTest, BonesAreListedDepthFirst)
{
  Bone *a = bone("A", nullptr);
  bone("A1", a);
  bone("A2", a);
  bone("B", nullptr);
  PointerRNA ptr = id_pointer(&arm->id);
  std::string names;
  CollectionIterator iter;
  for (RNA_collection_begin(&ptr, "bones", &iter); iter.valid; RNA_property_collection_advance(&iter)) {
    names += static_cast<Bone *>(iter.ptr.data)->name;
    names += " ";
  }
  // The iterator has to be finished after the walk, even though it has run to its end.
  RNA_property_collection_finish(&iter);
  // The children of A come before its sibling B, although the root list itself holds just A and B.
  EXPECT_EQ(names, "A A1 A2 B ");
}

TEST_F(RNAArmatureTest, LayersGhostRangeAndEditBonesOutsideEditMode)
{
  PointerRNA ptr = id_pointer(&arm->id);
  arm->layer = 0x5;
  int none[32] = {};
  // An armature must show at least one layer, so clearing them all is ignored and 0x5 stays. The
  // protection mask has no such rule and becomes 0.
  RNA_boolean_set_array(&ptr, "layer", none);
  EXPECT_EQ(arm->layer, 0x5);
  RNA_boolean_set_array(&ptr, "layer_protection", none);
  EXPECT_EQ(arm->layer_protected, 0);

  arm->ghostsf = 5;
  arm->ghostef = 50;
  // The start is held between 1 and the current end: 0 becomes 1, and 70 becomes 50.
  RNA_int_set(&ptr, "ghost_frame_start", 0);
  EXPECT_EQ(arm->ghostsf, 1);
  RNA_int_set(&ptr, "ghost_frame_start", 70);
  EXPECT_EQ(arm->ghostsf, 50);

  PointerRNA edit = rna_pointer_derive_child(&ptr, RNA_struct_find("ArmatureEditBones"), arm);
  MethodParameterList list;
  const char *name = "Arm.L";
  call(&edit, "new", &list,
       [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "name", &name); });
  EXPECT_EQ(result<EditBone *>(&list, "bone"), nullptr);
  RNA_parameter_list_release(&list);
  EXPECT_EQ(last_report(), "Armature 'Rig' not in editmode, cant add an editbone.");

  // A list in edbo is what marks edit mode; an empty one is enough here.
  ListBase edbo = {};
  arm->edbo = &edbo;
  EditBone *stray = nullptr;
  call(&edit, "remove", &list,
       [&](MethodParameterList *parms) { RNA_parameter_store_by_name(parms, "bone", &stray); });
  RNA_parameter_list_release(&list);
  // First and last are the same when the list holds one report, the one from the call outside edit
  // mode.
  EXPECT_EQ(reports.list.first, reports.list.last) << "no second report inside edit mode";
  // edbo points to a local variable, so it is cleared before that goes out of scope and the
  // teardown runs.
  arm->edbo = nullptr;
}

TEST_F(RNAFCurveTest, AnimVizRangesAndSharedViews)
{
  bAnimVizSettings avs = {};
  avs.path_sf = 5;
  avs.path_ef = 50;
  avs.ghost_sf = 5;
  avs.ghost_ef = 50;
  PointerRNA viz = child(rna_struct("AnimViz"), &avs);
  // Both views lead to the same settings record, one to its path fields and the other to its ghost
  // fields.
  PointerRNA paths = RNA_pointer_get(&viz, "motion_paths");
  PointerRNA onion = RNA_pointer_get(&viz, "onion_skinning");
  RNA_int_set(&paths, "frame_start", 0);
  EXPECT_EQ(avs.path_sf, 1);
  // A start past the end stops at the end, 50, and does not push it along. In the same way an end
  // of 2 stops at the start, 5.
  RNA_int_set(&paths, "frame_start", 80);
  EXPECT_EQ(avs.path_sf, 50);
  RNA_int_set(&onion, "frame_end", 2);
  EXPECT_EQ(avs.ghost_ef, 5);
  RNA_int_set(&onion, "frame_end", 200000);
  EXPECT_EQ(avs.ghost_ef, 150000);
  RNA_int_set(&onion, "frame_step", 7);
  EXPECT_EQ(RNA_int_get(&onion, "frame_step"), 7);
  EXPECT_EQ(avs.ghost_step, 7);

  bMotionPath mpath = {};
  // The length says 12, but no points are allocated. The count must be 0, or a walk would read
  // through a null array.
  mpath.length = 12;
  PointerRNA path = child(rna_struct("MotionPath"), &mpath);
  EXPECT_EQ(RNA_property_collection_count(&path, RNA_struct_lookup_property(&path, "points")), 0);
}
