#include "QKE_depsgraph.h"

#include "depsgraph_intern.h"
#include "scene_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_effect.h"
#include "QVI_threads.h"
#include "qv_test_affinity.h"

#include "camera_types.h"
#include "group_types.h"
#include "modifier_types.h"
#include "particle_types.h"
#include "physics_types.h"
#include "pose_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

/* Fakes of the animation and geometry kernels: constraint targets, driver targets and curve
 * data kept in tables that the hooks read. */
struct FakeConstraint {
  ListBase *owner; /* the constraint list, &ob->constraints */
  Object *target;
  const char *subtarget;
  int type;
};
struct FakeDriver {
  AnimData *adt;
  ID *target;
  const char *rna_path;
  int flag;
  const char *pchan_name;
};
struct FakeCurve {
  Object *ob;
  int flag;
};

struct DepsgraphTest : SceneFixture {
  static inline std::vector<FakeConstraint> constraints;
  static inline std::vector<FakeDriver> drivers;
  static inline std::vector<FakeCurve> curves;
  static inline char animdata_storage[8];

  static void foreach_constraint_target(ListBase *list, QKE_DagConstraintTargetFn fn, void *user)
  {
    for (const FakeConstraint &c : constraints) {
      if (c.owner == list) {
        fn(user, c.target, c.subtarget, c.type, "Fake Constraint");
      }
    }
  }
  static void foreach_driver_target(AnimData *adt, QKE_DagDriverTargetFn fn, void *user)
  {
    for (const FakeDriver &d : drivers) {
      if (d.adt == adt) {
        fn(user, d.target, d.rna_path, d.flag, d.pchan_name);
      }
    }
  }
  static int curve_info(Object *ob, QKE_DagCurveInfo *info)
  {
    for (const FakeCurve &c : curves) {
      if (c.ob == ob) {
        info->flag = c.flag;
        return 1;
      }
    }
    return 0;
  }

  Scene *scene = nullptr;

  void SetUp() override
  {
    SceneFixture::SetUp();
    constraints.clear();
    drivers.clear();
    curves.clear();
    QKE_dag_hooks.foreach_constraint_target = foreach_constraint_target;
    QKE_dag_hooks.foreach_driver_target = foreach_driver_target;
    QKE_dag_hooks.curve_info = curve_info;
    scene = QKE_scene_add("Scene");
  }

  static AnimData *fake_animdata(int index)
  {
    return reinterpret_cast<AnimData *>(&animdata_storage[index]);
  }

  Object *add_linked(const char *name, short type = OB_EMPTY)
  {
    Object *ob = add_object(name, type);
    append_base(scene, ob);
    return ob;
  }

  /* The relation from -> to in the graph, or null. */
  static const DagAdjList *relation(DagForest *forest, void *from, void *to)
  {
    DagNode *from_node = dag_find_node(forest, from);
    DagNode *to_node = dag_find_node(forest, to);
    if (!from_node || !to_node) {
      return nullptr;
    }
    for (const DagAdjList *it = from_node->child; it; it = it->next) {
      if (it->node == to_node) {
        return it;
      }
    }
    return nullptr;
  }

  static std::string sort_output(Scene *scene)
  {
    testing::internal::CaptureStdout();
    DAG_sort_scene_bases(scene);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(DepsgraphTest, EmptySceneSortsToAnEmptyListSilently)
{
  EXPECT_EQ(sort_output(scene), "");
  EXPECT_EQ(scene->base.first, nullptr);
  ASSERT_NE(scene->theDag, nullptr);
  EXPECT_EQ(scene->theDag->node_count, 1) << "only the root";
  EXPECT_EQ(scene->recalc & SCE_RECALC_SORTED, SCE_RECALC_SORTED);
}

TEST_F(DepsgraphTest, BasesAreSortedParentsFirst)
{
  struct Row {
    const char *name;
    std::vector<const char *> bases;
    std::vector<std::pair<int, int>> parents; /* (child, parent) indices into bases */
    std::vector<std::string> sorted;
  };
  const Row rows[] = {
      {"chain listed child first", {"C", "B", "A"}, {{0, 1}, {1, 2}}, {"A", "B", "C"}},
      /* The root's relations are prepended, so the later top-level object is walked first and
       * finishes first: it ends behind the one walked later. */
      {"two top-level objects", {"X", "P", "Q"}, {{2, 1}}, {"X", "P", "Q"}},
      {"siblings under one parent", {"K1", "K2", "M"}, {{0, 2}, {1, 2}}, {"M", "K1", "K2"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Scene *s = QKE_scene_add(row.name);
    std::vector<Object *> obs;
    for (const char *name : row.bases) {
      obs.push_back(add_object(name));
      append_base(s, obs.back());
    }
    for (const auto &[child, parent] : row.parents) {
      obs[child]->parent = obs[parent];
    }
    EXPECT_EQ(sort_output(s), "");
    EXPECT_EQ(base_names(s), row.sorted);
  }
}

TEST_F(DepsgraphTest, ObjectsParentedToEachOtherAreReportedAndStandFirst)
{
  Object *a = add_linked("A");
  Object *b = add_linked("B");
  add_linked("D");
  a->parent = b;
  b->parent = a;

  EXPECT_EQ(sort_output(scene), "Dependency cycle detected:\n"
                                "  B depends on A through Parent.\n"
                                "  A depends on B through Parent.\n"
                                "\n"
                                "cyclic OBA\n"
                                "cyclic OBB\n");
  EXPECT_EQ(base_names(scene), (std::vector<std::string>{"B", "A", "D"}));
}

/* Only an object's first base is ordered; a further base stays behind, in front, as on a
 * cycle. */
TEST_F(DepsgraphTest, SecondBaseOfAnObjectStaysInFrontAsCyclic)
{
  Object *a = add_linked("A");
  Object *b = add_linked("B");
  append_base(scene, a);
  b->parent = a;

  EXPECT_EQ(sort_output(scene), "cyclic OBA\n");
  EXPECT_EQ(base_names(scene), (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(static_cast<Base *>(scene->base.last)->object, b);
  EXPECT_EQ(static_cast<Base *>(scene->base.first)->prev, nullptr);
}

TEST_F(DepsgraphTest, RelationAddedTwiceIsKeptOnceWithItsFirstName)
{
  DagForest forest = {};
  Object *from = add_object("From");
  Object *to = add_object("To");
  DagNode *from_node = dag_add_node(&forest, from);
  DagNode *to_node = dag_add_node(&forest, to);
  dag_add_relation(&forest, from_node, to_node, DAG_REL_OB_OB, "First");
  dag_add_relation(&forest, from_node, to_node, DAG_REL_DATA_DATA, "Second");

  ASSERT_NE(from_node->child, nullptr);
  EXPECT_EQ(from_node->child->next, nullptr);
  EXPECT_EQ(from_node->child->count, 2);
  EXPECT_EQ(from_node->child->type, DAG_REL_OB_OB | DAG_REL_DATA_DATA);
  EXPECT_STREQ(from_node->child->name, "First");
  ASSERT_NE(to_node->parent, nullptr);
  EXPECT_EQ(to_node->parent->next, nullptr);
  EXPECT_EQ(to_node->parent->count, 2);
  EXPECT_EQ(to_node->parent->node, from_node);
  EXPECT_EQ(dag_get_node(&forest, from), from_node);
  dag_forest_free(&forest);
  EXPECT_EQ(dag_find_node(&forest, from), nullptr);
}

TEST_F(DepsgraphTest, OnlyObjectsThatDependOnNothingHangFromTheRoot)
{
  Object *parent = add_linked("Parent");
  Object *child = add_linked("Child");
  Object *constrained = add_linked("Constrained");
  Object *driven = add_linked("Driven");
  child->parent = parent;
  constraints.push_back({&constrained->constraints, parent, nullptr, 2});
  driven->adt = fake_animdata(0);
  drivers.push_back({driven->adt, &parent->id, "location", 0, nullptr});

  DagForest *forest = dag_build_scene(scene, DAG_SCENE_SORT_MASK);
  struct Row {
    const char *name;
    Object *ob;
    bool from_root;
  };
  const Row rows[] = {
      {"no relation", parent, true},
      {"parent", child, false},
      {"constraint target", constrained, false},
      {"driver only", driven, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const DagAdjList *rel = relation(forest, scene, row.ob);
    EXPECT_EQ(rel != nullptr, row.from_root);
    if (rel) {
      EXPECT_EQ(rel->type, DAG_REL_SCENE);
      EXPECT_STREQ(rel->name, "Scene Relation");
    }
  }
}

TEST_F(DepsgraphTest, ParentKindsGiveTheirRelationBits)
{
  struct Row {
    const char *name;
    short partype;
    short parent_type;
    int curve_flag; /* -1: no curve data */
    short bits;
    const char *relation;
  };
  const Row rows[] = {
      {"object", PAROBJECT, OB_EMPTY, -1, DAG_REL_OB_OB, "Parent"},
      {"deform", PARSKEL, OB_ARMATURE, -1, DAG_REL_OB_OB | DAG_REL_DATA_DATA, "Parent"},
      {"one vertex", PARVERT1, OB_MESH, -1, DAG_REL_OB_OB | DAG_REL_DATA_OB, "Vertex Parent"},
      {"bone", PARBONE, OB_ARMATURE, -1, DAG_REL_OB_OB | DAG_REL_DATA_OB, "Vertex Parent"},
      {"three vertices", PARVERT3, OB_MESH, -1, DAG_REL_OB_OB | DAG_REL_DATA_OB, "Vertex Parent"},
      {"lattice", PAROBJECT, OB_LATTICE, -1, DAG_REL_OB_OB | DAG_REL_DATA_DATA, "Lattice Parent"},
      {"path curve", PAROBJECT, OB_CURVE, 0x8, DAG_REL_OB_OB | DAG_REL_DATA_OB, "Curve Parent"},
      {"plain curve", PAROBJECT, OB_CURVE, 0, DAG_REL_OB_OB, "Curve Parent"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Scene *s = QKE_scene_add(row.name);
    Object *parent = add_object("Parent", row.parent_type);
    Object *child = add_object("Child");
    append_base(s, parent);
    append_base(s, child);
    child->parent = parent;
    child->partype = row.partype;
    if (row.curve_flag >= 0) {
      curves.push_back({parent, row.curve_flag});
    }
    const DagAdjList *rel = relation(dag_build_scene(s, DAG_SCENE_SORT_MASK), parent, child);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->type, row.bits);
    EXPECT_STREQ(rel->name, row.relation);
  }
}

TEST_F(DepsgraphTest, DuplivertMetaballAndProxyDependOnTheirSourcesData)
{
  Object *parent = add_linked("Parent", OB_MESH);
  parent->transflag = OB_DUPLIVERTS;
  Object *ball = add_linked("Ball", OB_META);
  ball->parent = parent;
  Object *source = add_linked("Source", OB_MESH);
  Object *proxy = add_linked("ProxyOb", OB_MESH);
  source->proxy = proxy;

  DagForest *forest = dag_build_scene(scene, DAG_SCENE_SORT_MASK);
  const DagAdjList *dupli = relation(forest, parent, ball);
  ASSERT_NE(dupli, nullptr);
  EXPECT_EQ(dupli->type, DAG_REL_OB_OB | DAG_REL_DATA_DATA) << "Parent's 4 or-ed with 36";
  EXPECT_EQ(dupli->count, 2);
  EXPECT_STREQ(dupli->name, "Parent") << "the first name stays";
  const DagAdjList *rel = relation(forest, source, proxy);
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->type, DAG_REL_OB_OB | DAG_REL_DATA_DATA);
  EXPECT_STREQ(rel->name, "Proxy");
}

TEST_F(DepsgraphTest, DriverTargetsGiveTransformOrDataBits)
{
  ID *camera_data = add_bare_block(list(ID_CA), ID_CA, "Lens");
  struct Row {
    const char *name;
    short target_type;
    const char *rna_path;
    int flag;
    const char *pchan;
    bool on_data; /* the driver lives in the object's data */
    short bits;
  };
  const Row rows[] = {
      {"transform of an object", OB_EMPTY, "location", 0, nullptr, false, DAG_REL_OB_OB},
      {"transform, driving data", OB_EMPTY, "location", 0, nullptr, true, DAG_REL_OB_DATA},
      {"data path", OB_MESH, "data.size", 0, nullptr, false, DAG_REL_DATA_OB},
      {"bone of an armature", OB_ARMATURE, "pose.bones[\"Arm\"].x", 0, nullptr, true,
       DAG_REL_DATA_DATA},
      {"bone by name", OB_ARMATURE, nullptr, 0x1, "Arm", false, DAG_REL_DATA_OB},
      {"bone path on no armature", OB_MESH, "pose.bones[\"Arm\"].x", 0, nullptr, false,
       DAG_REL_OB_OB},
  };
  int slot = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Scene *s = QKE_scene_add(row.name);
    Object *target = add_object("Target", row.target_type);
    Object *driven = add_object("Driven", row.on_data ? OB_CAMERA : OB_EMPTY);
    append_base(s, target);
    append_base(s, driven);
    AnimData *adt = fake_animdata(slot++);
    if (row.on_data) {
      driven->data = camera_data;
      reinterpret_cast<Camera *>(camera_data)->adt = adt;
    } else {
      driven->adt = adt;
    }
    drivers.push_back({adt, &target->id, row.rna_path, row.flag, row.pchan});
    const DagAdjList *rel = relation(dag_build_scene(s, DAG_SCENE_SORT_MASK), target, driven);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->type, row.bits);
    EXPECT_STREQ(rel->name, "Driver");
    reinterpret_cast<Camera *>(camera_data)->adt = nullptr;
  }
}

TEST_F(DepsgraphTest, SeveralSourcesSendTheSameTagsToTheirDependent)
{
  Object *parent = add_linked("Parent");
  Object *target = add_linked("Target", OB_MESH);
  Object *child = add_linked("Child");
  child->parent = parent;
  constraints.push_back({&child->constraints, target, "Group", 2});

  DagForest *forest = dag_build_scene(scene, DAG_SCENE_SORT_MASK);
  const short both = DAG_REL_OB_OB | DAG_REL_DATA_OB;
  EXPECT_EQ(relation(forest, target, child)->type, both) << "a named vertex group";
  EXPECT_EQ(relation(forest, parent, child)->type, both) << "takes the other source's bits";
}

TEST_F(DepsgraphTest, InstancedGroupContributesObjectsOutsideTheScene)
{
  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Group"));
  Object *member = add_object("Member");
  Object *member_parent = add_object("MemberParent");
  member->parent = member_parent;
  GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
  go->ob = member;
  QVI_list_push_back(&group->gobject, go);
  Object *instancer = add_linked("Instancer");
  instancer->transflag = OB_DUPLIGROUP;
  instancer->dup_group = group;

  DagForest *forest = dag_build_scene(scene, DAG_SCENE_SORT_MASK);
  const DagAdjList *rel = relation(forest, member, instancer);
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->type, DAG_REL_OB_OB);
  EXPECT_STREQ(rel->name, "Dupligroup");
  EXPECT_NE(relation(forest, member_parent, member), nullptr) << "the member's own relations";
  EXPECT_EQ(group->id.flag & ID_FLAG_TAG, 0) << "the tag is cleared again";
  QVI_list_free_links(&group->gobject);
}

TEST_F(DepsgraphTest, CameraDepthOfFieldObjectComesFirst)
{
  Object *camera = add_linked("Camera", OB_CAMERA);
  Object *focus = add_linked("Focus");
  Camera *data = reinterpret_cast<Camera *>(add_bare_block(list(ID_CA), ID_CA, "Lens"));
  data->dof_ob = focus;
  camera->data = data;
  EXPECT_EQ(sort_output(scene), "");
  EXPECT_EQ(base_names(scene), (std::vector<std::string>{"Focus", "Camera"}));
}

TEST_F(DepsgraphTest, SortingAgainReusesTheGraphsMemory)
{
  Object *parent = add_linked("Parent");
  for (int i = 0; i < 3000; i++) {
    add_linked("Child")->parent = parent;
  }
  EXPECT_EQ(sort_output(scene), "");
  const size_t blocks = MEM_blocks_in_use();
  const std::vector<std::string> order = base_names(scene);
  EXPECT_EQ(sort_output(scene), "");
  EXPECT_EQ(MEM_blocks_in_use(), blocks);
  EXPECT_EQ(base_names(scene), order);
  EXPECT_EQ(order.front(), "Parent");
}

TEST_F(DepsgraphTest, CycleReachableFromTheRootIsReportedToo)
{
  /* Both hang from the root: the camera's focus object is also its proxy, so each depends on
   * the other. */
  Object *camera = add_linked("Camera", OB_CAMERA);
  Object *focus = add_linked("Focus");
  add_linked("Other");
  Camera *data = reinterpret_cast<Camera *>(add_bare_block(list(ID_CA), ID_CA, "Lens"));
  data->dof_ob = focus;
  camera->data = data;
  camera->proxy = focus;
  EXPECT_EQ(sort_output(scene), "Dependency cycle detected:\n"
                                "  Focus depends on Camera through Proxy.\n"
                                "  Camera depends on Focus through Camera DoF.\n"
                                "\n");
  EXPECT_EQ(base_names(scene), (std::vector<std::string>{"Focus", "Camera", "Other"}));
}

TEST_F(DepsgraphTest, LongParentChainSortsWithoutDeepRecursion)
{
  /* Listed from the bottom up, so the level walk climbs the whole chain in one go and its
   * levels grow past 32 bits; neither may crash nor report a cycle. */
  const int length = 100000;
  std::vector<Object *> chain;
  for (int i = 0; i < length; i++) {
    std::string name = "C";
    name += std::to_string(i);
    chain.push_back(add_object(name.c_str()));
  }
  for (int i = length - 1; i >= 0; i--) {
    append_base(scene, chain[i]);
    if (i > 0) {
      chain[i]->parent = chain[i - 1];
    }
  }
  EXPECT_EQ(sort_output(scene), "");
  int index = 0;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next, index++) {
    ASSERT_EQ(base->object, chain[index]) << "position " << index;
  }
  EXPECT_EQ(index, length);
}

TEST_F(DepsgraphTest, GroupsWhollyInTheSceneFollowTheSortedBases)
{
  Object *child = add_linked("Child");
  Object *parent = add_linked("Parent");
  Object *outsider = add_object("Outsider");
  child->parent = parent;
  struct Row {
    const char *name;
    std::vector<Object *> members;
    std::vector<Object *> sorted;
  };
  const std::vector<Row> rows = {
      {"all members in the scene", {child, parent}, {parent, child}},
      {"a member outside the scene", {child, outsider, parent}, {child, outsider, parent}},
      /* The last record of an object moves; the earlier one is kept behind the sorted ones. */
      {"an object listed twice", {child, parent, child}, {parent, child, child}},
  };
  std::vector<Group *> groups;
  for (const Row &row : rows) {
    Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, row.name));
    for (Object *ob : row.members) {
      GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
      go->ob = ob;
      QVI_list_push_back(&group->gobject, go);
    }
    groups.push_back(group);
  }
  sort_output(scene);
  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(rows[i].name);
    std::vector<Object *> order;
    for (GroupObject *go = static_cast<GroupObject *>(groups[i]->gobject.first); go;
         go = go->next) {
      order.push_back(go->ob);
    }
    EXPECT_EQ(order, rows[i].sorted);
    EXPECT_EQ(QVI_list_count(&groups[i]->gobject), int(rows[i].members.size()));
    QVI_list_free_links(&groups[i]->gobject);
  }
}

/* The field type of a plain force field. */
constexpr int force_field = 1;

/* An IK constraint of a channel aiming at another channel, as the animation kernel reports it. */
struct IkTarget {
  bPoseChannel *target;
  int rootbone;
};

struct PoseSortTest : SceneFixture {
  static inline Object *armature = nullptr;
  static inline std::map<bPoseChannel *, IkTarget> ik_targets;
  bPose pose = {};

  static void channel_targets(bPoseChannel *pchan, QKE_DagPoseTargetFn fn, void *user)
  {
    auto found = ik_targets.find(pchan);
    if (found != ik_targets.end()) {
      fn(user, armature, found->second.target->name, 3, 0, found->second.rootbone);
    }
  }

  void SetUp() override
  {
    SceneFixture::SetUp();
    ik_targets.clear();
    armature = add_object("Armature", OB_ARMATURE);
    armature->pose = &pose;
    QKE_dag_hooks.pose_channel_foreach_target = channel_targets;
  }
  void TearDown() override
  {
    QVI_list_free_links(&pose.chanbase);
    armature->pose = nullptr;
    SceneFixture::TearDown();
  }

  bPoseChannel *add_channel(const char *name, bPoseChannel *parent)
  {
    bPoseChannel *channel = MEM_calloc_struct<bPoseChannel>("test pose channel");
    std::snprintf(channel->name, sizeof(channel->name), "%s", name);
    channel->parent = parent;
    QVI_list_push_back(&pose.chanbase, channel);
    return channel;
  }

  std::vector<std::string> channel_names() const
  {
    std::vector<std::string> names;
    for (bPoseChannel *c = static_cast<bPoseChannel *>(pose.chanbase.first); c; c = c->next) {
      names.push_back(c->name);
    }
    return names;
  }
};

TEST_F(PoseSortTest, ChannelsAreSortedParentsFirstAndIkTargetsBeforeTheirChain)
{
  bPoseChannel *root = add_channel("Root", nullptr);
  bPoseChannel *arm = add_channel("Arm", root);
  bPoseChannel *hand = add_channel("Hand", arm);
  bPoseChannel *goal = add_channel("Goal", nullptr);
  /* Listed children first. */
  QVI_list_unlink(&pose.chanbase, hand);
  QVI_list_push_front(&pose.chanbase, hand);
  ik_targets[hand] = {goal, 0};

  testing::internal::CaptureStdout();
  DAG_pose_channels_sort(armature);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::vector<std::string> names = channel_names();
  ASSERT_EQ(names.size(), 4u);
  auto position = [&](const char *name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(position("Root"), position("Arm"));
  EXPECT_LT(position("Arm"), position("Hand"));
  EXPECT_LT(position("Goal"), position("Arm")) << "the IK goal moves the whole chain";
}

TEST_F(PoseSortTest, ChannelsParentedToEachOtherArePrintedAsCyclic)
{
  bPoseChannel *a = add_channel("A", nullptr);
  bPoseChannel *b = add_channel("B", a);
  add_channel("Free", nullptr);
  a->parent = b;

  testing::internal::CaptureStdout();
  DAG_pose_channels_sort(armature);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Dependency cycle detected:\n"), std::string::npos);
  EXPECT_NE(output.find("cyclic A\ncyclic B\n"), std::string::npos) << output;
  EXPECT_EQ(channel_names(), (std::vector<std::string>{"B", "A", "Free"}));
}

TEST(DagQueue, WorksAsAStackAndGrowsPastItsSpares)
{
  DagNode nodes[120] = {};
  DagNodeQueue *queue = dag_queue_create(50);
  ASSERT_NE(queue, nullptr);
  for (DagNode &node : nodes) {
    dag_queue_push(queue, &node);
  }
  EXPECT_EQ(queue->count, 120);
  for (int i = 119; i >= 0; i--) {
    ASSERT_EQ(dag_queue_pop(queue), &nodes[i]);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(dag_queue_pop(queue), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "return null \n");
  dag_queue_delete(queue);
}

/* Choices for the tests that build scenes at random, the same in every run of a seed. */
struct RandomChoices {
  unsigned seed;

  unsigned next(unsigned range)
  {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  }
  Object *pick(const std::vector<Object *> &from)
  {
    return from.empty() ? nullptr : from[next(unsigned(from.size()))];
  }
  /* One of from, taken out of it; from must not be empty. */
  Object *take(std::vector<Object *> &from)
  {
    const size_t at = next(unsigned(from.size()));
    Object *ob = from[at];
    from.erase(from.begin() + std::ptrdiff_t(at));
    return ob;
  }
};

static std::vector<const Object *> base_order(const Scene *s)
{
  std::vector<const Object *> obs;
  for (const Base *base = static_cast<const Base *>(s->base.first); base; base = base->next) {
    obs.push_back(base->object);
  }
  return obs;
}

/* Object "O<index>", an empty or a mesh; one time in `spread` each it is parented to one of
 * `others`, takes one of them as a constraint target, or is a force field. */
static Object *add_random_object(SceneFixture &fixture, RandomChoices &random, int index,
                                 const std::vector<Object *> &others, unsigned spread)
{
  char name[16];
  std::snprintf(name, sizeof(name), "O%d", index);
  Object *ob = fixture.add_object(name, random.next(4) ? OB_EMPTY : OB_MESH);
  switch (random.next(spread)) {
  case 0:
    ob->parent = random.pick(others);
    break;
  case 1:
    if (Object *target = random.pick(others)) {
      DepsgraphTest::constraints.push_back({&ob->constraints, target, nullptr, 0});
    }
    break;
  case 2:
    ob->pd = QKE_partdeflect_create(force_field);
    break;
  default:
    break;
  }
  return ob;
}

/* ob depends on other as the program lets it: as its child, through a constraint, or through a
 * driver on the animation data standing at driver_key. */
static void add_random_relation(RandomChoices &random, Object *ob, Object *other, char *driver_key)
{
  switch (random.next(3)) {
  case 0:
    ob->parent = other;
    break;
  case 1:
    DepsgraphTest::constraints.push_back({&ob->constraints, other, nullptr, 0});
    break;
  default:
    /* A driver keeps ob a top-level object. */
    ob->adt = reinterpret_cast<AnimData *>(driver_key);
    DepsgraphTest::drivers.push_back({ob->adt, &other->id, "location", 0, nullptr});
    break;
  }
}

static void expect_same_sort_output(Scene *scene, Scene *twin)
{
  const std::string out = DepsgraphTest::sort_output(scene);
  EXPECT_EQ(DepsgraphTest::sort_output(twin), out);
}

static void free_random_extras(const std::vector<Object *> &obs)
{
  for (Object *ob : obs) {
    ob->adt = nullptr;
    QKE_partdeflect_free(ob->pd);
    ob->pd = nullptr;
  }
}

/* Linking one base at a time: after every link the scene whose sort may leave the list as it
 * stands (DAG_sort_scene_bases_pushed) lists its bases as a twin scene that sorts in full, with
 * the same messages. The objects and their relations are shared; between links relations change
 * the way the program changes them, followed by a full sort of both. */
TEST_F(DepsgraphTest, LinkingInTurnKeepsTheOrderOfTheFullSort)
{
  Scene *twin = QKE_scene_add("Twin");
  std::vector<Object *> objects, outside;
  std::vector<char> driver_keys(600);
  RandomChoices random{12345};
  int fast = 0;
  for (int step = 0; step < 600; step++) {
    SCOPED_TRACE("step " + std::to_string(step));
    const unsigned what = random.next(10);
    if (what < 6 || outside.empty()) {
      /* A new object, mostly on its own, else with a relation of its own. */
      outside.push_back(add_random_object(*this, random, step, objects, 8));
    } else if (what < 8) {
      /* An object left outside becomes a target or parent of one inside, or one inside gets a
       * new parent (sometimes closing a cycle); the program sorts after such a change. */
      Object *ob = random.pick(objects);
      Object *other = random.next(2) ? random.pick(outside) : random.pick(objects);
      if (ob && other && other != ob) {
        add_random_relation(random, ob, other, &driver_keys[size_t(step)]);
        expect_same_sort_output(scene, twin);
      }
      continue;
    }
    /* Link an object from outside into both. */
    Object *ob = random.take(outside);
    EXPECT_FALSE(DAG_scene_surely_lacks_object(scene, random.pick(objects)))
        << "linked ones are in";
    EXPECT_EQ(DAG_scene_surely_lacks_object(scene, ob) && scene->theDag &&
                  scene->theDag->bases_as_sorted,
              DAG_scene_surely_lacks_object(scene, ob));
    objects.push_back(ob);
    ob->id.us += 2;
    /* A full sort builds the graph anew, which drops the mark on its root. */
    if (scene->theDag && scene->theDag->first) {
      scene->theDag->first->lasttime = -7;
    }
    testing::internal::CaptureStdout();
    DAG_sort_scene_bases_pushed(scene, QKE_scene_add_base(scene, ob));
    const std::string out = testing::internal::GetCapturedStdout();
    fast += scene->theDag->first->lasttime == -7;
    QKE_scene_add_base(twin, ob);
    EXPECT_EQ(sort_output(twin), out);
    ASSERT_EQ(base_order(scene), base_order(twin));
  }
  /* Most links took the path that moves nothing, so the comparison covered it. */
  EXPECT_GT(fast, 100);
  free_random_extras(objects);
  free_random_extras(outside);
}

/* Unlinking one base at a time: after every unlink the scene whose sort may only drop the object
 * from its graph (DAG_sort_scene_bases_unlinking) lists its bases as a twin scene that sorts in
 * full, with the same messages and a graph of as many nodes that finds the same objects. Some
 * objects depend on others, are depended on or are force fields; between unlinks relations
 * change as the program changes them, followed by a full sort of both. */
TEST_F(DepsgraphTest, UnlinkingInTurnKeepsTheOrderOfTheFullSort)
{
  Scene *twin = QKE_scene_add("Twin");
  std::vector<Object *> linked, all;
  std::vector<char> driver_keys(400);
  RandomChoices random{777};
  for (int i = 0; i < 300; i++) {
    Object *ob = add_random_object(*this, random, i, all, 10);
    all.push_back(ob);
    linked.push_back(ob);
    ob->id.us += 2;
    DAG_sort_scene_bases_pushed(scene, QKE_scene_add_base(scene, ob));
    QKE_scene_add_base(twin, ob);
  }
  testing::internal::CaptureStdout();
  DAG_sort_scene_bases(twin);
  DAG_sort_scene_bases(scene);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(base_order(scene), base_order(twin));

  auto base_of = [](Scene *s, Object *ob) {
    for (Base *base = static_cast<Base *>(s->base.first); base; base = base->next) {
      if (base->object == ob) {
        return base;
      }
    }
    return static_cast<Base *>(nullptr);
  };
  int fast = 0;
  for (int step = 0; !linked.empty(); step++) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (random.next(8) == 0) {
      /* A relation between two objects, linked or not; the program sorts after such a change. */
      Object *ob = random.pick(all);
      Object *other = random.pick(all);
      if (ob != other) {
        add_random_relation(random, ob, other, &driver_keys[size_t(step)]);
        expect_same_sort_output(scene, twin);
      }
      continue;
    }
    Object *ob = random.take(linked);
    /* A full sort builds the graph anew, which drops the mark on its root. */
    scene->theDag->first->lasttime = -7;
    Base *base = base_of(scene, ob);
    ASSERT_NE(base, nullptr);
    testing::internal::CaptureStdout();
    DAG_sort_scene_bases_unlinking(scene, base);
    const std::string out = testing::internal::GetCapturedStdout();
    MEM_free_block(base);
    fast += scene->theDag->first->lasttime == -7;
    Base *twin_base = base_of(twin, ob);
    QVI_list_unlink(&twin->base, twin_base);
    MEM_free_block(twin_base);
    ob->id.us -= 2;
    EXPECT_EQ(sort_output(twin), out);
    ASSERT_EQ(base_order(scene), base_order(twin));
    EXPECT_EQ(scene->theDag->node_count, twin->theDag->node_count);
    for (Object *any : all) {
      EXPECT_EQ(dag_find_node(scene->theDag, any) != nullptr,
                dag_find_node(twin->theDag, any) != nullptr)
          << any->id.name;
    }
    /* An object others still depend on keeps its node, without a base. */
    if (scene->theDag->bases_as_sorted) {
      EXPECT_EQ(DAG_scene_surely_lacks_object(scene, ob),
                dag_find_node(twin->theDag, ob) == nullptr);
    }
  }
  /* Most unlinks only dropped the object, so the comparison covered that. */
  EXPECT_GT(fast, 100) << fast;
  EXPECT_EQ(scene->base.first, nullptr);
  free_random_extras(all);
}

/* The scene's bases as the sort should leave them, read off the graph the sort built: the
 * depth-first walk from the root (always into the first child not yet reached), last finished
 * first; bases the walk never finished (cycles, an object's further bases) in front, in the
 * reverse of their order before the sort. */
static std::vector<Base *> walk_order(const DagForest *forest, const std::vector<Base *> &before)
{
  std::vector<const DagNode *> nodes;
  for (const DagNode *node = forest->first; node; node = node->next) {
    nodes.push_back(node);
  }
  auto index_of = [&nodes](const DagNode *node) {
    return size_t(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
  };
  std::vector<int> color(nodes.size(), DAG_WHITE);
  std::vector<const DagAdjList *> scan(nodes.size());
  for (size_t i = 0; i < nodes.size(); i++) {
    scan[i] = nodes[i]->child;
  }
  std::vector<Base *> finished;
  std::vector<size_t> stack = {0};
  color[0] = DAG_GRAY;
  while (!stack.empty()) {
    const size_t at = stack.back();
    const DagAdjList *it = scan[at];
    while (it && color[index_of(it->node)] != DAG_WHITE) {
      it = it->next;
    }
    scan[at] = it;
    if (it) {
      const size_t child = index_of(it->node);
      color[child] = DAG_GRAY;
      stack.push_back(child);
      continue;
    }
    stack.pop_back();
    if (at == 0) {
      break;
    }
    color[at] = DAG_BLACK;
    if (nodes[at]->base) {
      finished.push_back(nodes[at]->base);
    }
  }
  std::vector<Base *> order;
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    if (std::find(finished.begin(), finished.end(), *it) == finished.end()) {
      order.push_back(*it);
    }
  }
  order.insert(order.end(), finished.rbegin(), finished.rend());
  return order;
}

/* The kept thread walks a list from both ends, and so does the building thread without one.
 * Whatever the record of the last base and the prev links say, it gives the list of the next
 * links: the walk from the end stops at a link that does not lead back, and is dropped when the
 * last record is not the end at all. */
TEST(DepsgraphListWalk, BothEndsGiveTheListOfTheNextLinks)
{
  struct Case {
    const char *name;
    int length;
    int last_at;    /* the base the list's last record names; -1: the true last */
    int wrong_prev; /* the base whose prev names wrong_to instead; -1: none */
    int wrong_to;
    int capacity;
  };
  const Case cases[] = {
      {"even", 10, -1, -1, 0, 16},
      {"odd", 11, -1, -1, 0, 16},
      {"one", 1, -1, -1, 0, 4},
      {"two", 2, -1, -1, 0, 4},
      {"last record in the middle", 10, 4, -1, 0, 16},
      {"last record at the first", 10, 0, -1, 0, 16},
      {"a prev link that skips a base", 10, -1, 8, 6, 16},
      {"a prev link that leads forward", 10, -1, 6, 8, 16},
      {"a prev link to itself", 10, -1, 7, 7, 16},
      {"the last's prev null", 10, -1, 9, -1, 16},
      {"room for one base less", 10, -1, -1, 0, 10},
      {"room for half", 10, -1, -1, 0, 6},
      {"room exactly", 10, -1, -1, 0, 11},
      {"long", 64, -1, -1, 0, 80},
      {"long with a prev link that skips a base", 64, -1, 50, 48, 80},
  };
  for (const bool here : {false, true}) {
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (here ? ", walked here" : ", walked aside"));
    std::vector<Base> bases(size_t(c.length));
    std::vector<Object> objects(size_t(c.length));
    for (int i = 0; i < c.length; i++) {
      bases[size_t(i)].next = i + 1 < c.length ? &bases[size_t(i) + 1] : nullptr;
      bases[size_t(i)].prev = i > 0 ? &bases[size_t(i) - 1] : nullptr;
      bases[size_t(i)].object = &objects[size_t(i)];
      /* Every third object has a parent: its build reads its own relations. */
      objects[size_t(i)].parent = i % 3 == 1 ? &objects[0] : nullptr;
    }
    if (c.wrong_prev >= 0) {
      bases[size_t(c.wrong_prev)].prev = c.wrong_to >= 0 ? &bases[size_t(c.wrong_to)] : nullptr;
    }
    Base *last = &bases[size_t(c.last_at >= 0 ? c.last_at : c.length - 1)];
    std::vector<Base *> out(size_t(c.capacity), nullptr);
    std::vector<Object *> out_objects(size_t(c.capacity), nullptr);
    std::vector<unsigned char> out_plain(size_t(c.capacity), 2);
    int front = 0, tail = 0;
    Base *rest = nullptr;
    if (here) {
      rest = qke_dag_list_walk_here(&bases[0], last, out.data(), out_objects.data(),
                                    out_plain.data(), c.capacity, &front, &tail);
    } else {
      ASSERT_TRUE(qke_dag_list_walk_begin(&bases[0], last, out.data(), out_objects.data(),
                                          out_plain.data(), c.capacity));
      bool ended = false;
      while (!ended) {
        front = qke_dag_list_walk_wait(front, &ended);
      }
      rest = qke_dag_list_walk_end(&tail);
    }
    std::vector<Base *> walked(out.begin(), out.begin() + front);
    walked.insert(walked.end(), out.end() - tail, out.end());
    std::vector<Object *> walked_objects(out_objects.begin(), out_objects.begin() + front);
    walked_objects.insert(walked_objects.end(), out_objects.end() - tail, out_objects.end());
    std::vector<unsigned char> walked_plain(out_plain.begin(), out_plain.begin() + front);
    walked_plain.insert(walked_plain.end(), out_plain.end() - tail, out_plain.end());
    ASSERT_LE(int(walked.size()), c.length);
    for (size_t i = 0; i < walked.size(); i++) {
      EXPECT_EQ(walked[i], &bases[i]) << "entry " << i;
      EXPECT_EQ(walked_objects[i], &objects[i]) << "entry " << i;
      /* Aside only the end's kinds are told: the front is built as the walk goes on. */
      EXPECT_EQ(walked_plain[i], (!here && i < size_t(front)) || i % 3 == 1 ? 0 : 1)
          << "entry " << i;
    }
    const size_t walked_count = walked.size();
    EXPECT_EQ(rest, walked_count < size_t(c.length) ? &bases[walked_count] : nullptr);
    if (c.capacity > c.length) {
      EXPECT_EQ(int(walked_count), c.length) << "the whole list fits";
    }
  }
  }
}

/* The end of a long list is built after its walk aside, and the walk tells which of its objects
 * are plain; without a second processor the walk tells it for the whole list, then the build
 * follows. An object with any relation of its own, at either end, must give the relations the
 * build gives when it walks the list itself. */
TEST_F(DepsgraphTest, AnObjectsOwnRelationsInAWalkedListAreAllRead)
{
  Group *group = reinterpret_cast<Group *>(add_bare_block(list(ID_GR), ID_GR, "Group"));
  Camera *lens = reinterpret_cast<Camera *>(add_bare_block(list(ID_CA), ID_CA, "Lens"));
  ParticleSystem *psys = MEM_calloc_struct<ParticleSystem>("particle system");
  struct Case {
    const char *name;
    void (*give)(Object *ob, Object *source, Group *group, Camera *lens, ParticleSystem *psys);
    bool from_source; /* the relation is source -> ob, else ob -> source or ob -> ob */
  };
  const Case cases[] = {
      {"parent", [](Object *ob, Object *source, Group *, Camera *, ParticleSystem *) {
         ob->parent = source;
       }, true},
      {"proxy", [](Object *ob, Object *source, Group *, Camera *, ParticleSystem *) {
         ob->proxy = source;
       }, false},
      {"instanced group", [](Object *ob, Object *source, Group *group, Camera *, ParticleSystem *) {
         GroupObject *go = MEM_calloc_struct<GroupObject>("groupobject");
         go->ob = source;
         QVI_list_push_back(&group->gobject, go);
         ob->transflag = OB_DUPLIGROUP;
         ob->dup_group = group;
       }, true},
      {"animation data", [](Object *ob, Object *source, Group *, Camera *, ParticleSystem *) {
         ob->adt = fake_animdata(0);
         drivers.push_back({ob->adt, &source->id, "location", 0, nullptr});
       }, true},
      {"data with animation data", [](Object *ob, Object *source, Group *, Camera *lens,
                                       ParticleSystem *) {
         lens->adt = fake_animdata(1);
         drivers.push_back({lens->adt, &source->id, "location", 0, nullptr});
         ob->data = lens;
       }, true},
      {"a type of its own", [](Object *ob, Object *source, Group *, Camera *lens,
                                ParticleSystem *) {
         ob->type = OB_CAMERA;
         lens->dof_ob = source;
         ob->data = lens;
       }, true},
      {"particle system", [](Object *ob, Object *, Group *, Camera *, ParticleSystem *psys) {
         QVI_list_push_back(&ob->particlesystem, psys);
       }, false},
  };
  /* Every relation of the graph, node by node. */
  auto relations = [](const DagForest *forest) {
    std::vector<std::string> all;
    for (const DagNode *node = forest->first; node; node = node->next) {
      for (const DagAdjList *it = node->child; it; it = it->next) {
        all.push_back(std::string(qke_dag_node_name(node)) + " -> " +
                      qke_dag_node_name(it->node) + " " + std::to_string(it->type) + "x" +
                      std::to_string(it->count) + " " + it->name);
      }
    }
    return all;
  };
  qke_dag_set_list_walk_min_bases(1);
  for (const bool aside : {true, false}) {
  if (aside && QVI_threads_cpu_count() < 2) {
    continue; /* one processor allowed: no walk aside */
  }
  for (const bool at_front : {false, true}) {
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (aside ? ", walked aside" : ", walked here") +
                 (at_front ? ", at the front" : ", at the end"));
    Object *ob = at_front ? add_linked("First") : nullptr;
    Object *source = add_linked("Source");
    for (int i = 0; i < 40; i++) {
      add_linked("Plain");
    }
    if (!at_front) {
      ob = add_linked("Last");
    }
    c.give(ob, source, group, lens, psys);
    /* The first build knows of no bases and walks the list itself; the second walks it from
     * both ends, aside or (pinned to one processor) here. */
    const std::vector<std::string> built = relations(dag_build_scene(scene, DAG_SCENE_SORT_MASK));
    std::vector<std::string> walked;
    if (aside) {
      walked = relations(dag_build_scene(scene, DAG_SCENE_SORT_MASK));
    } else {
      ASSERT_TRUE(QV_run_pinned(1, [&] {
        walked = relations(dag_build_scene(scene, DAG_SCENE_SORT_MASK));
      }));
    }
    EXPECT_EQ(walked, built);
    DagForest *forest = scene->theDag;
    const DagAdjList *rel = c.from_source ? relation(forest, source, ob)
                                          : relation(forest, ob, ob->proxy ? source : ob);
    EXPECT_NE(rel, nullptr) << "the object's own relation";
    /* The next case starts from a scene of its own. */
    QVI_list_free_links(&group->gobject);
    ob->particlesystem = {nullptr, nullptr};
    lens->adt = nullptr;
    lens->dof_ob = nullptr;
    drivers.clear();
    scene = QKE_scene_add("Next");
  }
  }
  }
  qke_dag_set_list_walk_min_bases(16384);
  MEM_free_block(psys);
}

/* A forked child has none of its parent's threads: its sorts must not wait for the thread that
 * walked the parent's list. */
TEST_F(DepsgraphTest, AForkedChildSortsALongListWithoutItsParentsWalker)
{
  GTEST_FLAG_SET(death_test_style, "fast");
  Object *parent = add_linked("Parent");
  for (int i = 0; i < 200; i++) {
    add_linked("Child")->parent = parent;
  }
  qke_dag_set_list_walk_min_bases(1);
  EXPECT_EQ(sort_output(scene), "");
  EXPECT_EQ(sort_output(scene), "") << "the list walked on the kept thread";
  /* The list reversed, so that the child's sort has to move every base. */
  auto sort_reversed_in_child = [this, parent]() {
    alarm(30); /* a child waiting for a thread it does not have fails rather than hangs */
    std::vector<Base *> bases;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      bases.push_back(base);
    }
    scene->base = {nullptr, nullptr};
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
      QVI_list_push_back(&scene->base, *it);
    }
    DAG_sort_scene_bases(scene);
    std::exit(static_cast<Base *>(scene->base.first)->object == parent ? 0 : 1);
  };
  EXPECT_EXIT(sort_reversed_in_child(),
      testing::ExitedWithCode(0), "");
  qke_dag_set_list_walk_min_bases(16384);
}

/* Pinned to one processor, a long list is walked by the build itself: the walker would only take
 * turns with it. */
TEST_F(DepsgraphTest, ALongListIsWalkedAsideOnlyWithASecondProcessorAllowed)
{
  if (QVI_threads_cpu_count() < 2) {
    GTEST_SKIP() << "one processor allowed";
  }
  EXPECT_TRUE(qke_dag_list_walk_pays(1 << 20));
  EXPECT_FALSE(qke_dag_list_walk_pays(16383));
  ASSERT_TRUE(QV_run_pinned(1, [] { EXPECT_FALSE(qke_dag_list_walk_pays(1 << 20)); }));
  EXPECT_TRUE(qke_dag_list_walk_pays(1 << 20));
}

TEST_F(DepsgraphTest, RandomScenesSortToTheWalkOfTheirGraph)
{
  static std::vector<Object *> soft;
  soft.clear();
  QKE_dag_hooks.modifier_enabled_of_type = [](Object *ob, int type) -> int {
    return type == MODIFIER_TYPE_SOFTBODY && std::find(soft.begin(), soft.end(), ob) != soft.end();
  };
  unsigned seed = 2024;
  auto next = [&seed](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  auto listed = [](const Scene *s) {
    std::vector<Base *> bases;
    for (Base *base = static_cast<Base *>(s->base.first); base; base = base->next) {
      EXPECT_EQ(base->next ? base->next->prev : static_cast<Base *>(s->base.last), base);
      bases.push_back(base);
    }
    return bases;
  };
  std::vector<char> driver_keys(64 * 400);
  std::vector<Object *> all;
  for (int round = 0; round < 12; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    /* More objects each round, with every kind of relation the build reads and, in some
     * rounds, cycles and a second base of an object. */
    const bool cycles = round % 3 == 2;
    for (int i = 0; i < 30; i++) {
      char name[16];
      std::snprintf(name, sizeof(name), "R%d.%d", round, i);
      Object *ob = add_object(name, next(3) ? OB_EMPTY : OB_MESH);
      auto pick = [&]() { return all.empty() ? nullptr : all[next(unsigned(all.size()))]; };
      switch (next(7)) {
      case 0:
        ob->parent = pick();
        ob->partype = short(next(2) ? 0 : PARSKEL);
        break;
      case 1:
        if (Object *target = pick()) {
          constraints.push_back({&ob->constraints, target, next(2) ? "Bone" : nullptr, 0});
        }
        break;
      case 2:
        if (Object *target = pick()) {
          ob->adt = reinterpret_cast<AnimData *>(&driver_keys[all.size() * 64]);
          drivers.push_back({ob->adt, &target->id, next(2) ? "data.x" : "location", 0, nullptr});
        }
        break;
      case 3:
        if (next(2)) {
          ob->pd = QKE_partdeflect_create(force_field);
        } else {
          soft.push_back(ob);
        }
        break;
      default:
        break;
      }
      all.push_back(ob);
      append_base(scene, ob);
    }
    if (cycles) {
      Object *a = all[next(unsigned(all.size()))];
      Object *b = all[next(unsigned(all.size()))];
      if (a != b) {
        a->parent = b;
        constraints.push_back({&b->constraints, a, nullptr, 0});
      }
    }
    if (round % 4 == 3) {
      append_base(scene, all[next(unsigned(all.size()))]);
    }
    if (round == 6) {
      /* Far more bases than the last build had: the list walked aside fills its arrays and
       * the build walks the rest itself. */
      for (int i = 0; i < 300; i++) {
        Object *ob = add_object("Flat");
        all.push_back(ob);
        append_base(scene, ob);
      }
    }
    /* Shuffled, sorted, then sorted again from the order the sort left. */
    std::vector<Base *> bases = listed(scene);
    for (size_t i = bases.size(); i > 1; i--) {
      std::swap(bases[i - 1], bases[next(unsigned(i))]);
    }
    scene->base = {nullptr, nullptr};
    for (Base *base : bases) {
      QVI_list_push_back(&scene->base, base);
    }
    for (int pass = 0; pass < 2; pass++) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      const std::vector<Base *> before = listed(scene);
      /* The list walked from both ends, on another thread while the build reads it or (pinned
       * to one processor) by the build before it builds, gives the same sort as the list
       * walked by the build, from the same order. */
      std::string out_walked[2];
      std::vector<Base *> after_walked[2];
      for (int pinned = 0; pinned < 2; pinned++) {
        qke_dag_set_list_walk_min_bases(1);
        auto sort = [&] { out_walked[pinned] = sort_output(scene); };
        if (pinned) {
          ASSERT_TRUE(QV_run_pinned(1, sort));
        } else {
          sort();
        }
        qke_dag_set_list_walk_min_bases(16384);
        after_walked[pinned] = listed(scene);
        scene->base = {nullptr, nullptr};
        for (Base *base : before) {
          QVI_list_push_back(&scene->base, base);
        }
      }
      const std::string out = sort_output(scene);
      const std::vector<Base *> after = listed(scene);
      for (int pinned = 0; pinned < 2; pinned++) {
        SCOPED_TRACE(pinned ? "walked here" : "walked aside");
        EXPECT_EQ(after, after_walked[pinned]);
        EXPECT_EQ(out, out_walked[pinned]);
      }
      EXPECT_EQ(after, walk_order(scene->theDag, before));
      if (scene->theDag->bases_as_sorted) {
        EXPECT_EQ(after, before) << "a sort that moved nothing";
      } else if (out.empty() && round % 4 != 3) {
        EXPECT_NE(after, before) << "every base finished and no cycle: only a move clears it";
      }
    }
  }
  for (Object *ob : all) {
    ob->adt = nullptr;
    QKE_partdeflect_free(ob->pd);
    ob->pd = nullptr;
  }
}
