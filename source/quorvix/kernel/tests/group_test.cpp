/*
 * Tests groups of objects: creating, copying and freeing them, membership and the marks it leaves
 * on objects and bases, evaluation for an instancing parent, and unlinking. A group lists its
 * objects through records of its own, each with saved recalculation tags, so many checks compare
 * the records with the state of the objects. The evaluation tests replace the animation hook with
 * functions that log or nest the update. Hooks and several logs are static, so a test sets or
 * clears what it uses before it runs the code.
 */
#include "QKE_group.h"

#include "transform_fixture.h"

#include "QKE_idprop.h"

#include "action_types.h"
#include "material_types.h"
#include "object_legacy_types.h"

/* ---- Legacy NLA strips ---- */

/* A strip of owner naming named; its start frame tells the strips apart. */
static bActionStrip *add_strip(Object *owner, Object *named, int serial)
{
  bActionStrip *strip = MEM_calloc_struct<bActionStrip>("test strip");
  strip->object = named;
  strip->start = float(serial);
  QVI_list_push_back(&owner->nlastrips, strip);
  return strip;
}

// Turns the start frames back into serials in list order, so one comparison shows which strips an
// object has and in what sequence.
static std::vector<int> strip_serials(const Object *ob)
{
  std::vector<int> serials;
  for (const bActionStrip *strip = static_cast<const bActionStrip *>(ob->nlastrips.first); strip;
       strip = strip->next) {
    serials.push_back(int(strip->start));
  }
  return serials;
}

struct GroupFixture : TransformFixture {
  void SetUp() override
  {
    TransformFixture::SetUp();
    QKE_group_init();
  }

  void TearDown() override
  {
    // The tests hang strips on objects by hand, so they are freed by hand too. This has to come
    // before the base teardown, while the database and its objects can still be walked. Only the
    // strip records go; users of their actions are not touched.
    for (Object *ob = static_cast<Object *>(bmain()->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      QVI_list_free_links(&ob->nlastrips);
    }
    TransformFixture::TearDown();
  }

  // Keeps list order and repeats an object that has several records, so duplicates show up in a
  // comparison.
  std::vector<Object *> members(const Group *group)
  {
    std::vector<Object *> obs;
    for (const GroupObject *go = static_cast<const GroupObject *>(group->gobject.first); go;
         go = go->next) {
      obs.push_back(go->ob);
    }
    return obs;
  }
};

/* ---- Blocks ---- */

TEST_F(GroupFixture, NewGroupIsOnAllLayersWithOneUser)
{
  Group *group = QKE_group_add("Team");
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->id.name, "GRTeam");
  EXPECT_EQ(group->id.us, 1);
  // Twenty set bits, one for each layer.
  EXPECT_EQ(group->layer, 0xFFFFF);
  EXPECT_EQ(bmain()->groups.first, group);

  // With no main database there is nowhere to put the group, so the add returns null. The pointer
  // is put back at the end because the later steps of the fixture need the database.
  Main *main = QKE_globals.main;
  QKE_globals.main = nullptr;
  EXPECT_EQ(QKE_group_add("Orphan"), nullptr);
  QKE_globals.main = main;
}

TEST_F(GroupFixture, CopyListsTheSameObjectsOutsideTheMainDatabase)
{
  Group *group = QKE_group_add("Team");
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  group_add_object(group, a);
  group_add_object(group, b);
  // The second argument asks for the properties to be created, which gives the copy something to
  // duplicate.
  IDP_id_properties_get(&group->id, 1);

  Group *copy = QKE_group_copy(group);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(members(copy), (std::vector<Object *>{a, b}));
  EXPECT_NE(copy->gobject.first, group->gobject.first) << "own records";
  EXPECT_STREQ(copy->id.name, "GRTeam");
  EXPECT_EQ(QVI_list_index_of(&bmain()->groups, copy), -1);
  // Object a is now listed by the copy as well, but the search goes through the main database,
  // where the copy does not stand.
  EXPECT_EQ(QKE_group_find_with_object(a, nullptr), group);
  ASSERT_NE(copy->id.properties, nullptr);
  EXPECT_NE(copy->id.properties, group->id.properties);

  // This frees only the records the group holds. The properties and the block itself remain, so
  // the properties can still be read from the copy and both are then freed by hand, the block
  // last.
  QKE_group_free(copy);
  IDP_free_property(copy->id.properties);
  MEM_free_block(copy);
  EXPECT_EQ(members(group), (std::vector<Object *>{a, b}));
  EXPECT_EQ(QKE_group_copy(nullptr), nullptr);
}

TEST_F(GroupFixture, DispatchCopiesAndFreesGroups)
{
  Group *group = QKE_group_add("Team");
  group_add_object(group, object(OB_EMPTY, "A"));
  ID *copy = nullptr;
  ASSERT_EQ(QKE_id_copy(&group->id, &copy, 0), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(members(reinterpret_cast<Group *>(copy)), members(group));
  QKE_group_free(reinterpret_cast<Group *>(copy));
  // No properties were created on this group, so the records and the block are all there is to
  // free.
  MEM_free_block(copy);
  /* The generic free reaches the group's records through the slot; the leak check at exit
   * would report them otherwise. */
  QKE_id_free_from_list(&bmain()->groups, &group->id);
  EXPECT_EQ(bmain()->groups.first, nullptr);
}

/* ---- Membership ---- */

TEST_F(GroupFixture, AddingTwiceKeepsOneRecordAndMarksObjectAndBase)
{
  Group *group = QKE_group_add("Team");
  Object *ob = object(OB_EMPTY, "A");
  // The calls below pass no base, so the base has to stand in the scene for the add to find and
  // mark it.
  Base *b = base(scene, ob);

  EXPECT_EQ(QKE_group_add_object(group, ob, scene, nullptr), 1);
  EXPECT_EQ(QKE_group_add_object(group, ob, scene, nullptr), 0);
  EXPECT_EQ(members(group), (std::vector<Object *>{ob}));
  EXPECT_TRUE(ob->flag & OB_FROMGROUP);
  EXPECT_TRUE(b->flag & BA_FROMGROUP);

  EXPECT_EQ(QKE_group_add_object(nullptr, ob, scene, nullptr), 0);
  EXPECT_EQ(QKE_group_add_object(group, nullptr, scene, nullptr), 0);
}

TEST_F(GroupFixture, AnObjectAlreadyMarkedLeavesTheBaseAlone)
{
  Group *group = QKE_group_add("Team");
  Object *ob = object(OB_EMPTY, "A");
  Base *b = base(scene, ob);
  // The base is marked only when the object's own mark is newly set. With the mark already there,
  // the record is still added but the base is left as it was.
  ob->flag |= OB_FROMGROUP;
  EXPECT_EQ(QKE_group_add_object(group, ob, scene, nullptr), 1);
  EXPECT_FALSE(b->flag & BA_FROMGROUP);

  /* A given base is used instead of the scene's. */
  Object *other = object(OB_EMPTY, "B");
  // This base belongs to no scene and none is passed, so the mark can only have come through the
  // pointer given.
  Base given = {};
  EXPECT_EQ(QKE_group_add_object(group, other, nullptr, &given), 1);
  EXPECT_TRUE(given.flag & BA_FROMGROUP);
}

TEST_F(GroupFixture, RemovingKeepsTheMarkWhileAnotherGroupListsTheObject)
{
  Group *first = QKE_group_add("First");
  Group *second = QKE_group_add("Second");
  Object *ob = object(OB_EMPTY, "A");
  Base *b = base(scene, ob);
  QKE_group_add_object(first, ob, scene, b);
  QKE_group_add_object(second, ob, scene, b);

  // The second group still lists the object, so both marks must survive this removal. Repeating it
  // returns 0, as the first group no longer has a record to remove.
  EXPECT_EQ(QKE_group_remove_object(first, ob, scene, nullptr), 1);
  EXPECT_TRUE(ob->flag & OB_FROMGROUP);
  EXPECT_TRUE(b->flag & BA_FROMGROUP);
  EXPECT_EQ(QKE_group_remove_object(first, ob, scene, nullptr), 0);

  // This was the last group with the object, so the marks on object and base are cleared together.
  EXPECT_EQ(QKE_group_remove_object(second, ob, scene, nullptr), 1);
  EXPECT_FALSE(ob->flag & OB_FROMGROUP);
  EXPECT_FALSE(b->flag & BA_FROMGROUP);
}

TEST_F(GroupFixture, RemovingTakesEveryRecordOfTheObject)
{
  Group *group = QKE_group_add("Team");
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  group_add_object(group, a);
  group_add_object(group, b);
  /* A document may list an object twice. */
  GroupObject *extra = MEM_calloc_struct<GroupObject>("groupobject");
  // Linked by hand, since adding an object twice through the API keeps one record. The list is now
  // a, b, a; a removal that stopped at the first match would leave b, a.
  extra->ob = a;
  QVI_list_push_back(&group->gobject, extra);

  // The result says whether something was removed, not how many records: two go, and it is still
  // 1.
  EXPECT_EQ(group_remove_object(group, a), 1);
  EXPECT_EQ(members(group), (std::vector<Object *>{b}));
  EXPECT_EQ(group_remove_object(nullptr, a), 0);
  /* Without a scene or base only the object's mark changes. */
  a->flag |= OB_FROMGROUP;
  group_add_object(group, a);
  EXPECT_EQ(QKE_group_remove_object(group, a, nullptr, nullptr), 1);
  EXPECT_FALSE(a->flag & OB_FROMGROUP);
}

TEST_F(GroupFixture, FindWalksTheGroupsAfterTheGivenOne)
{
  // The names sort in the order of creation, so the expected sequence holds whether the database
  // lists groups by name or by insertion.
  Group *first = QKE_group_add("A first");
  Group *middle = QKE_group_add("B middle");
  Group *last = QKE_group_add("C last");
  Object *ob = object(OB_EMPTY, "Ob");
  group_add_object(first, ob);
  group_add_object(last, ob);

  EXPECT_EQ(QKE_group_find_with_object(ob, nullptr), first);
  // The search resumes after the group given, skips the middle one that lacks the object, and ends
  // with null after the last. Feeding each result back in thus visits every group that lists the
  // object.
  EXPECT_EQ(QKE_group_find_with_object(ob, first), last);
  EXPECT_EQ(QKE_group_find_with_object(ob, last), nullptr);
  EXPECT_EQ(QKE_group_find_with_object(nullptr, nullptr), nullptr);
  EXPECT_EQ(QKE_group_contains_object(ob, middle), 0);
  EXPECT_EQ(QKE_group_contains_object(ob, last), 1);
  EXPECT_EQ(QKE_group_contains_object(nullptr, last), 0);
  EXPECT_EQ(QKE_group_contains_object(ob, nullptr), 0);
}

TEST_F(GroupFixture, ObjectModuleRemovesAnObjectFromEveryGroup)
{
  Group *first = QKE_group_add("First");
  Group *second = QKE_group_add("Second");
  Object *ob = object(OB_EMPTY, "Ob");
  QKE_group_add_object(first, ob, nullptr, nullptr);
  QKE_group_add_object(second, ob, nullptr, nullptr);
  QKE_groups_remove_object(ob);
  EXPECT_EQ(QKE_group_find_with_object(ob, nullptr), nullptr);
  EXPECT_FALSE(ob->flag & OB_FROMGROUP);
}

/* ---- Recalculation and instancing ---- */

TEST_F(GroupFixture, TagRecalcRestoresTheSavedTags)
{
  Group *group = QKE_group_add("Team");
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  group_add_object(group, a);
  group_add_object(group, b);
  static_cast<GroupObject *>(group->gobject.first)->recalc = OB_RECALC_OB | OB_RECALC_DATA;
  // The record of b holds no tags, so this one must be gone afterwards: saved tags replace the
  // object's own and are not merged into them.
  b->recalc = OB_RECALC_TIME;
  QKE_group_tag_recalc(group);
  EXPECT_EQ(a->recalc, OB_RECALC_OB | OB_RECALC_DATA);
  EXPECT_EQ(b->recalc, 0);
  QKE_group_tag_recalc(nullptr);
}

struct AnimatedCase {
  const char *name;
  float parent_sf;
  bool parent_strip;
  bool member_proxy;
  bool offset_from_grandparent;
  int expected;
};

TEST_F(GroupFixture, AnimatedByOffsetStripsOrProxies)
{
  const AnimatedCase cases[] = {
      {"plain", 0, false, false, false, 0},
      {"parent time offset", 1.5f, false, false, false, 1},
      {"offset added from the parent's parent", 0, false, false, true, 1},
      {"parent strips", 0, true, false, false, 1},
      {"member with a proxy", 0, false, true, false, 1},
  };
  // Each row builds new objects, so strips, proxies and offsets from one row cannot make the next
  // one count as animated.
  for (const AnimatedCase &row : cases) {
    SCOPED_TRACE(row.name);
    Group *group = QKE_group_add("Team");
    Object *parent = object(OB_EMPTY, "Instancer");
    Object *member = object(OB_EMPTY, "Member");
    Object *grandparent = object(OB_EMPTY, "Grand");
    group_add_object(group, member);
    parent->sf = row.parent_sf;
    if (row.offset_from_grandparent) {
      // With this flag the offset of the parent's own parent is added: 0 from the instancer plus
      // 2.0 from the grandparent gives 2.0, which counts as an offset.
      parent->ipoflag = OB_TIMEOFFS_ADD_PARENT;
      parent->parent = grandparent;
      grandparent->sf = 2.0f;
    }
    if (row.parent_strip) {
      add_strip(parent, member, 1);
    }
    // Only the presence of a proxy matters here, so the grandparent serves as one.
    member->proxy = row.member_proxy ? grandparent : nullptr;
    EXPECT_EQ(QKE_group_is_animated(parent, group), row.expected);
  }
}

struct GroupEvalFixture : GroupFixture {
  Group *group = nullptr;
  Object *parent = nullptr;
  Object *member = nullptr;
  Object *untagged = nullptr;

  void SetUp() override
  {
    GroupFixture::SetUp();
    QKE_scene_hooks.animsys_eval_animdata = record_drivers;
    group = QKE_group_add("Team");
    parent = object(OB_EMPTY, "Instancer");
    member = object(OB_EMPTY, "Member");
    untagged = object(OB_EMPTY, "Untagged");
    // Both members get animation data, so a missing entry for Untagged in the log means it was
    // skipped, not that it had nothing to evaluate.
    member->adt = fake_adt();
    untagged->adt = fake_adt();
    group_add_object(group, member);
    group_add_object(group, untagged);
    // Only the record of Member carries a saved tag; the object's own tags are left to each test.
    record(member)->recalc = OB_RECALC_OB;
    scene->r.cfra = 10;
  }

  // Returns the group's own record, so callers can change its tags in place. It is null for an
  // object outside the group, which the callers here never ask for.
  GroupObject *record(Object *ob)
  {
    for (GroupObject *go = static_cast<GroupObject *>(group->gobject.first); go; go = go->next) {
      if (go->ob == ob) {
        return go;
      }
    }
    return nullptr;
  }
};

TEST_F(GroupEvalFixture, WithoutOffsetTheObjectsOwnTagsAreUpdated)
{
  member->loc[0] = 2.0f;
  // Without an offset the object's own tag decides. Member is tagged on the object and gets
  // updated, while Untagged is tagged only on its record and stays out of the log.
  member->recalc = OB_RECALC_OB;
  untagged->recalc = 0;
  record(untagged)->recalc = OB_RECALC_OB; /* the record is not what counts here */
  QKE_group_evaluate_for_parent(scene, parent, group);
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"drivers Member 10 1"}));
  EXPECT_EQ(member->recalc, 0);
  EXPECT_FLOAT_EQ(member->obmat[3][0], 2.0f);
}

struct OffsetCase {
  const char *name;
  float offset;
  std::string expected_call;
};

TEST_F(GroupEvalFixture, OffsetParentEvaluatesAtTheRoundedFrame)
{
  // The member is evaluated at the scene frame minus the rounded offset. From frame 10, 2.4 gives
  // 10 - 2 = 8, -2.6 gives 10 + 3 = 13, and 0.5 gives 10 - 1 = 9.
  const OffsetCase cases[] = {
      {"2.4 rounds to 2", 2.4f, "drivers Member 8 1"},
      {"-2.6 rounds to -3", -2.6f, "drivers Member 13 1"},
      {"0.5 rounds up to 1", 0.5f, "drivers Member 9 1"},
  };
  for (const OffsetCase &row : cases) {
    SCOPED_TRACE(row.name);
    eval_calls().clear();
    parent->sf = row.offset;
    // Cleared so that the update can only come from the tag saved in the group's record.
    member->recalc = 0;
    QKE_group_evaluate_for_parent(scene, parent, group);
    EXPECT_EQ(eval_calls(), (std::vector<std::string>{row.expected_call}));
    EXPECT_EQ(scene->r.cfra, 10) << "frame restored";
    EXPECT_EQ(member->recalc, OB_RECALC_OB) << "tags kept for the scene's own update";
  }
}

TEST_F(GroupEvalFixture, SceneUpdateRetagsAnInstancedGroupThenEvaluatesIt)
{
  member->recalc = 0;
  parent->transflag |= OB_DUPLIGROUP;
  parent->dup_group = group;
  // Only the instancer is given a base here, so the scene update reaches the member through the
  // instanced group. The member's own tag is 0, which means the saved tag must be restored first.
  base(scene, parent);
  QKE_scene_update_tagged(scene);
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"drivers Member 10 1"}));
  EXPECT_EQ(member->recalc, 0);
}

/* Records the strips and action the member has while it is updated. */
static std::vector<int> strips_during_update;
// These pointers are kept only to compare addresses. The strips seen during the update are
// temporary copies, so they must not be dereferenced once it has finished.
static std::vector<const bActionStrip *> strip_records_during_update;
static bAction *action_during_update;
// Called in the middle of the member's update, the only time the replaced strips and action can be
// seen. Each call overwrites the last one's result.
static void record_member_nla(ID *id, AnimData *, float, int)
{
  Object *ob = reinterpret_cast<Object *>(id);
  strips_during_update = strip_serials(ob);
  strip_records_during_update.clear();
  for (const bActionStrip *strip = static_cast<const bActionStrip *>(ob->nlastrips.first); strip;
       strip = strip->next) {
    strip_records_during_update.push_back(strip);
  }
  action_during_update = ob->action;
}

TEST_F(GroupEvalFixture, ParentStripsStandInForTheMembersOwnDuringItsUpdate)
{
  QKE_scene_hooks.animsys_eval_animdata = record_member_nla;
  bAction *own_action = reinterpret_cast<bAction *>(add_bare_block(list(ID_AC), ID_AC, "Own"));
  bAction *strip_action =
      reinterpret_cast<bAction *>(add_bare_block(list(ID_AC), ID_AC, "Walk"));
  bActionStrip *first = add_strip(parent, member, 1);
  // Names another member, so it must be filtered out: of the parent's strips 1, 2 and 3, only 1
  // and 3 stand in for this member's.
  add_strip(parent, untagged, 2);
  const bActionStrip *third = add_strip(parent, member, 3);
  first->act = strip_action;
  // The original strip accounts for this one user. A copy adds its own while it exists, so a count
  // other than 1 at the end means that copying and freeing do not balance.
  strip_action->id.us = 1;
  add_strip(member, nullptr, 50);
  member->action = own_action;

  QKE_group_evaluate_for_parent(scene, parent, group);
  EXPECT_EQ(strips_during_update, (std::vector<int>{1, 3}));
  ASSERT_EQ(strip_records_during_update.size(), 2u);
  EXPECT_NE(strip_records_during_update[0], first) << "the member gets copies";
  EXPECT_NE(strip_records_during_update[1], third);
  // The member's own action is set aside during the update as well, and put back with its strips
  // afterwards.
  EXPECT_EQ(action_during_update, nullptr);
  EXPECT_EQ(strip_serials(member), (std::vector<int>{50}));
  EXPECT_EQ(member->action, own_action);
  // Unlike the strips and the action, this flag stays set once the update is over.
  EXPECT_EQ(member->nlaflag & OB_NLA_OVERRIDE, OB_NLA_OVERRIDE);
  EXPECT_EQ(strip_serials(parent), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(strip_action->id.us, 1) << "the copy's user is given back when it is freed";
}

/* During the member's update, a second group is evaluated for the same parent: its member must
 * keep its own strips, since the one saved state is taken. */
static Group *nested_group;
// The hook's signature has no room for the parent, group and scene of the nested call, so they
// reach it through these statics.
static Object *nested_parent;
static Scene *nested_scene;
static void evaluate_nested_group(ID *id, AnimData *, float, int)
{
  // Skips the two-letter code at the start of the name. Only the outer member starts the nested
  // evaluation, so a call for any other object cannot recurse.
  if (std::strcmp(id->name + 2, "Member") == 0) {
    QKE_group_evaluate_for_parent(nested_scene, nested_parent, nested_group);
  }
}

TEST_F(GroupEvalFixture, NestedReplacementIsRefused)
{
  Group *other = QKE_group_add("Other");
  Object *second = object(OB_EMPTY, "Second");
  group_add_object(other, second);
  static_cast<GroupObject *>(other->gobject.first)->recalc = OB_RECALC_OB;
  add_strip(parent, member, 1);
  add_strip(parent, second, 2);
  add_strip(member, nullptr, 50);
  add_strip(second, nullptr, 60);
  nested_group = other;
  nested_parent = parent;
  nested_scene = scene;
  QKE_scene_hooks.animsys_eval_animdata = evaluate_nested_group;

  testing::internal::CaptureStdout();
  QKE_group_evaluate_for_parent(scene, parent, group);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "group NLA replacement for Second refused: Member is still replaced\n");
  // The outer replacement is undone as usual despite the refused one inside it, and Second still
  // has its own strip 60.
  EXPECT_EQ(strip_serials(member), (std::vector<int>{50}));
  EXPECT_EQ(strip_serials(second), (std::vector<int>{60}));
}

/* ---- Unlinking ---- */

static std::vector<std::string> &unlink_calls()
{
  // Lives for the whole run, so a test has to clear it before it starts recording.
  static std::vector<std::string> calls;
  return calls;
}

/* The physics kernel has not landed: a stand-in records which particle system it is handed. */
struct TestParticleRecord {
  // The links come first because the list functions reach them through a plain pointer to the
  // start of the record.
  TestParticleRecord *next, *prev;
  int serial;
};

static void fake_particle_settings_clear_group(ParticleSystem *psys, Group *group)
{
  // The cast back is valid only because the test puts a TestParticleRecord in the particle list; a
  // real particle system must never reach this function.
  unlink_calls().push_back("psys " +
                           std::to_string(reinterpret_cast<TestParticleRecord *>(psys)->serial) +
                           " " + (group->id.name + 2));
}

// Nearly every kind of reference is set up twice, once to the group being unlinked and once to
// Kept. Clearing too little fails on the first, clearing too much on the second.
TEST_F(GroupFixture, UnlinkClearsEveryReference)
{
  unlink_calls().clear();
  QKE_group_hooks.particle_settings_clear_group = fake_particle_settings_clear_group;

  Group *group = QKE_group_add("Team");
  Group *kept = QKE_group_add("Kept");
  Object *member = object(OB_EMPTY, "Member");
  Object *shared = object(OB_EMPTY, "Shared");
  Object *instancer = object(OB_EMPTY, "Instancer");
  Object *other_instancer = object(OB_EMPTY, "Other");
  Scene *sce = reinterpret_cast<Scene *>(add_bare_block(list(ID_SC), ID_SC, "Scene"));
  // Both objects stand in a scene, which is what lets the unlink remove them from the group.
  Base *member_base = base(sce, member);
  Base *shared_base = base(sce, shared);
  QKE_group_add_object(group, member, sce, nullptr);
  QKE_group_add_object(group, shared, sce, nullptr);
  // Shared is also in Kept, so its mark and that of its base must outlast the removal from Team.
  QKE_group_add_object(kept, shared, sce, nullptr);
  SceneRenderLayer *overridden = MEM_calloc_struct<SceneRenderLayer>("layer");
  SceneRenderLayer *other_layer = MEM_calloc_struct<SceneRenderLayer>("layer");
  overridden->light_override = group;
  other_layer->light_override = kept;
  QVI_list_push_back(&sce->r.layers, overridden);
  QVI_list_push_back(&sce->r.layers, other_layer);
  instancer->dup_group = group;
  other_instancer->dup_group = kept;
  // Strips that name a member only make sense while their owner instances the group. Dropping the
  // instancer's group must therefore clear the strip's object as well, while the strip owned by
  // Other keeps its own.
  add_strip(instancer, member, 1);
  add_strip(other_instancer, shared, 2);
  Material *lit = reinterpret_cast<Material *>(add_bare_block(list(ID_MA), ID_MA, "Lit"));
  Material *lit_by_kept = reinterpret_cast<Material *>(add_bare_block(list(ID_MA), ID_MA, "Kept"));
  lit->group = group;
  lit_by_kept->group = kept;
  TestParticleRecord psys = {nullptr, nullptr, 7};
  QVI_list_push_back(&instancer->particlesystem, &psys);

  QKE_group_unlink(group);

  EXPECT_EQ(unlink_calls(), (std::vector<std::string>{"psys 7 Team"}));
  EXPECT_EQ(lit->group, nullptr);
  EXPECT_EQ(lit_by_kept->group, kept);
  EXPECT_EQ(members(group), std::vector<Object *>{}) << "scene objects removed";
  EXPECT_FALSE(member->flag & OB_FROMGROUP);
  EXPECT_FALSE(member_base->flag & BA_FROMGROUP);
  EXPECT_TRUE(shared->flag & OB_FROMGROUP) << "still in Kept";
  EXPECT_TRUE(shared_base->flag & BA_FROMGROUP);
  EXPECT_EQ(overridden->light_override, nullptr);
  EXPECT_EQ(other_layer->light_override, kept);
  EXPECT_EQ(instancer->dup_group, nullptr);
  EXPECT_EQ(static_cast<bActionStrip *>(instancer->nlastrips.first)->object, nullptr);
  EXPECT_EQ(other_instancer->dup_group, kept);
  EXPECT_EQ(static_cast<bActionStrip *>(other_instancer->nlastrips.first)->object, shared);
  // The unlink gives up the group's user but does not free the block, which is why its members can
  // still be read above.
  EXPECT_EQ(group->id.us, 0);
  EXPECT_EQ(kept->id.us, 1);

  // The particle record lives on the stack, so it has to leave the list before the teardown
  // handles the object.
  instancer->particlesystem.first = instancer->particlesystem.last = nullptr;
  QVI_list_free_links(&sce->base);
  QVI_list_free_links(&sce->r.layers);
}

TEST_F(GroupFixture, UnlinkKeepsMembersThatStandInNoScene)
{
  Group *group = QKE_group_add("Team");
  // No base is made for this object. Unlinking removes members that stand in a scene, so this one
  // stays listed, although the group still loses its user.
  Object *loose = object(OB_EMPTY, "Loose");
  QKE_group_add_object(group, loose, nullptr, nullptr);
  QKE_group_unlink(group);
  EXPECT_EQ(members(group), (std::vector<Object *>{loose}));
  EXPECT_EQ(group->id.us, 0);
  QKE_group_unlink(nullptr);
}
