/* Poses and constraints of objects: written, read back and linked against an armature, with
 * and without the rigging kernel, and read from damaged documents. */

#include "pose_fixture.h"

#include "QKE_object.h"
#include "QKE_object_hooks.h"
#include "QKE_property.h"
#include "QKE_sca.h"
#include "QVO_datablocks.h"

#include "HOOK_registry.h"

using namespace qvo_posetest;

namespace
{

// Keeps the last written document in parsed form between write() and read_damaged(), so a test can
// change stored records before they are read. The order is write(), then changes through stored(),
// then read_damaged(). Without changes the pair is a plain write and read, which leaves room to
// swap the rigging hooks between the two steps.
struct PoseIO : PoseLogicFixture {
  Document doc;

  void write() { doc = parse_document(write_undo()); }
  Main *read_damaged() { return read(serialize(doc)); }
  // Finds a record by the address it had in memory when it was written, so it takes pointers of
  // the source objects, not of objects that came out of a read. The result points into doc: the
  // next write() replaces that document, and pointers taken before it must not be used any more.
  template <typename T> T *stored(const void *address)
  {
    return record_of<T>(block_of(doc, address));
  }

  /* Removes the objects built so far, so one test can run several cases. */
  void clear_objects()
  {
    release_objects(main);
    for (ID *id = static_cast<ID *>(main->objects.first); id;) {
      // The link lives inside the block that is about to be freed, so it is fetched first.
      ID *next = static_cast<ID *>(id->next);
      free_block_contents(id);
      free_block(id);
      id = next;
    }
    // The blocks were freed without being unlinked, so both ends of the list still hold addresses
    // of freed memory until they are reset here.
    main->objects.first = main->objects.last = nullptr;
  }

  // The pose starts zero-filled, without channels, groups or solver settings. The objects made
  // here share the fixture's one armature, so a change to its bones, its active bone or its
  // library concerns each of them.
  Object *add_armature_object(const char *name)
  {
    Object *ob = add<Object>(ID_OB, name);
    ob->type = OB_ARMATURE;
    ob->data = &armature.id;
    ob->pose = MEM_calloc_struct<bPose>("test pose");
    return ob;
  }
};

// The new channel goes to the end of the list, so channels come back from a read in the order of
// these calls. It has no bone and no parent until the test sets them.
bPoseChannel *add_channel(bPose *pose, const char *name)
{
  bPoseChannel *pchan = append<bPoseChannel>(&pose->chanbase, name);
  pchan->size[0] = pchan->size[1] = pchan->size[2] = 1.0f;
  pchan->quat[0] = 1.0f;
  return pchan;
}

// The settings are an untyped pointer, so struct_name has to be the record that belongs to type:
// the reader drops settings whose stored record does not fit the type. A null struct_name gives a
// constraint without settings.
bConstraint *add_constraint(ListBase *list, short type, const char *struct_name)
{
  bConstraint *con = append<bConstraint>(list, "Const");
  con->type = type;
  con->enforce = 1.0f;
  con->flag = CONSTRAINT_EXPAND;
  con->data = struct_name ? make_record(struct_name) : nullptr;
  return con;
}

// The end frame is exclusive: a length of 3 gives frames 1 to 4 and three points. Each point has
// its own coordinates, such as 2 and 1 in co[0] and co[2] of the last one, so a shifted or
// shortened array shows up in a comparison.
bMotionPath *make_motionpath(int length)
{
  bMotionPath *mpath = MEM_calloc_struct<bMotionPath>("test motion path");
  mpath->length = length;
  mpath->start_frame = 1;
  mpath->end_frame = 1 + length;
  mpath->points = MEM_calloc_array<bMotionPathVert>(size_t(length), "test path points");
  for (int p = 0; p < length; p++) {
    mpath->points[p].co[0] = float(p);
    mpath->points[p].co[2] = 0.5f * float(p);
  }
  return mpath;
}

// Builds the constraint with the most kinds of attached data: a text pointer, a list of separately
// allocated targets and a property group holding "steps" = 5. The targets keep the order of the
// argument, which the tests rely on when they compare them one by one.
bConstraint *add_script_constraint(ListBase *list, Text *text,
                                   std::initializer_list<Object *> targets)
{
  bConstraint *con = add_constraint(list, CONSTRAINT_TYPE_PYTHON, "bPythonConstraint");
  bPythonConstraint *data = static_cast<bPythonConstraint *>(con->data);
  data->text = text;
  data->flag = 0x1;
  for (Object *target : targets) {
    bConstraintTarget *ct = MEM_calloc_struct<bConstraintTarget>("PyConTarget");
    ct->tar = target;
    std::strcpy(ct->subtarget, "Bone");
    QVI_list_push_back(&data->targets, ct);
    // Counted along with the list, so the stored number is right unless a test changes it
    // afterwards.
    data->tarnum++;
  }
  IDPropertyTemplate val = {};
  data->prop = IDP_create(IDP_GROUP, val, "PyConstraintProps");
  val.i = 5;
  IDP_group_add(data->prop, IDP_create(IDP_INT, val, "steps"));
  return con;
}

// The points fall evenly from 1 to 0: three of them give 1, 0.5 and 0. The step divides by points
// - 1, so at least two points are required, and the chain is one shorter than the number of
// points.
bConstraint *add_spline_constraint(ListBase *list, Object *curve, int points)
{
  bConstraint *con = add_constraint(list, CONSTRAINT_TYPE_SPLINEIK, "bSplineIKConstraint");
  bSplineIKConstraint *data = static_cast<bSplineIKConstraint *>(con->data);
  data->tar = curve;
  data->numpoints = short(points);
  data->chainlen = short(points - 1);
  data->points = MEM_calloc_array<float>(size_t(points), "spline ik points");
  for (int p = 0; p < points; p++) {
    data->points[p] = 1.0f - float(p) / float(points - 1);
  }
  return con;
}

// Counts the channels met along one link, starting with pchan itself; null gives 0. A chain that
// ends within the limit returns its length, while a loop is abandoned at limit + 1. With a limit
// of 4, a result of 5 therefore means a loop or a chain that is too long.
int walk_length(const bPoseChannel *pchan, bPoseChannel *bPoseChannel::*link, int limit)
{
  int steps = 0;
  while (pchan && steps <= limit) {
    pchan = pchan->*link;
    steps++;
  }
  return steps;
}

} // namespace

TEST_F(PoseIO, ChannelsGroupsParametersAndLinksComeBack)
{
  // The flags also decide the selection of the channels, because writing copies it from the bone
  // into the source channel as well as into the stored one. That is why the source channels can
  // still be compared with the read ones afterwards.
  Bone *root_bone = add_bone("Root", 0x1);
  Bone *arm_bone = add_bone("Arm", 0x0);
  Bone *hand_bone = add_bone("Hand", 0x1);
  // Reading resolves bone names on this same armature, so the bones of the read channels can be
  // compared directly with the pointers created above.
  linked_armature() = &armature;
  Object *other = add<Object>(ID_OB, "Other");
  Text *text = add<Text>(ID_TX, "Script");
  Object *ob = add_armature_object("Rig");
  bPose *pose = ob->pose;
  pose->flag = 0x8;
  pose->ctime = 12.5f;
  // The solver number tells which record ikparam points to, so both are set together.
  pose->iksolver = IKSOLVER_TASKSPACE;
  bTaskspace *ik = MEM_calloc_struct<bTaskspace>("taskspace");
  ik->iksolver = IKSOLVER_TASKSPACE;
  ik->precision = 0.005f;
  ik->numiter = 100;
  ik->flag = 3;
  pose->ikparam = ik;
  pose->avs.path_sf = 1;
  pose->avs.path_ef = 250;
  append<bActionGroup>(&pose->agroups, "Left")->customCol = 3;
  append<bActionGroup>(&pose->agroups, "Right")->customCol = -1;
  // Two groups exist and the index is 2, the last one that is still valid, since group indices
  // count from 1 and 0 means none. The channel "Arm" uses the same limit below.
  pose->active_group = 2;
  pose->chanhash = reinterpret_cast<void *>(0x1230); /* run-time only */
  // Made-up addresses are used for run-time data because a field that was null from the start
  // could not show that the reader clears it. They must not be followed, neither when writing nor
  // when reading.
  pose->ikdata = reinterpret_cast<void *>(0x1240);

  bPoseChannel *root = add_channel(pose, "Root");
  bPoseChannel *arm = add_channel(pose, "Arm");
  bPoseChannel *hand = add_channel(pose, "Hand");
  root->bone = root_bone;
  arm->bone = arm_bone;
  hand->bone = hand_bone;
  arm->parent = root;
  hand->parent = arm;
  root->child = arm;
  hand->custom_tx = root;
  hand->custom = other;
  arm->agrp_index = 2;
  arm->loc[1] = 0.25f;
  arm->limitmin[0] = -1.0f;
  arm->ikstretch = 0.5f;
  // Run-time data of a channel, filled with made-up addresses for the same reason as in the pose;
  // both have to come back as null.
  hand->path = reinterpret_cast<float *>(0x1250);
  hand->iktree.first = hand->iktree.last = reinterpret_cast<void *>(0x1260);
  IDPropertyTemplate val = {};
  root->prop = IDP_create(IDP_GROUP, val, "channel props");
  val.i = 9;
  IDP_group_add(root->prop, IDP_create(IDP_INT, val, "nine"));
  hand->mpath = make_motionpath(3);

  bConstraint *copy =
      add_constraint(&hand->constraints, CONSTRAINT_TYPE_LOCLIKE, "bLocateLikeConstraint");
  bLocateLikeConstraint *copy_data = static_cast<bLocateLikeConstraint *>(copy->data);
  copy_data->tar = other;
  copy_data->flag = 7;
  std::strcpy(copy_data->subtarget, "Bone");
  copy->headtail = 0.5f;
  // The second target is the object that owns the constraint, so the links must also work back to
  // the object being read.
  add_script_constraint(&arm->constraints, text, {other, ob});
  add_spline_constraint(&root->constraints, other, 3);

  Main *read = round_trip();
  // Objects are counted in the order they were added: "Other" is 0 and "Rig" is 1.
  Object *back = read_object(read, 1);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->pose, nullptr);
  const bPose *rpose = back->pose;
  // The two poses differ in chanhash and ikdata at this point, so the record comparison does not
  // cover pointers. Links between blocks are therefore checked one by one below.
  records.expect_equal("bPose", pose, rpose);
  EXPECT_EQ(rpose->chanhash, nullptr);
  EXPECT_EQ(rpose->ikdata, nullptr);
  ASSERT_NE(rpose->ikparam, nullptr);
  records.expect_equal("bTaskspace", ik, rpose->ikparam);
  ASSERT_EQ(QVI_list_count(&rpose->agroups), 2);
  records.expect_equal("bActionGroup", pose->agroups.last, rpose->agroups.last);

  // A shorter list has to stop the test here, because the next lines follow the links without
  // checking for null.
  ASSERT_EQ(QVI_list_count(&rpose->chanbase), 3);
  const bPoseChannel *rroot = static_cast<const bPoseChannel *>(rpose->chanbase.first);
  const bPoseChannel *rarm = rroot->next;
  const bPoseChannel *rhand = rarm->next;
  records.expect_equal("bPoseChannel", root, rroot);
  records.expect_equal("bPoseChannel", arm, rarm);
  records.expect_equal("bPoseChannel", hand, rhand);
  EXPECT_EQ(rroot->bone, root_bone);
  EXPECT_EQ(rhand->bone, hand_bone);
  EXPECT_EQ(rarm->parent, rroot);
  EXPECT_EQ(rhand->parent, rarm);
  EXPECT_EQ(rroot->child, rarm);
  EXPECT_EQ(rhand->custom_tx, rroot);
  // The link has to lead to the object of the read main. The address of the source object would
  // look valid in this process, as that object still exists, but it would be wrong.
  EXPECT_EQ(rhand->custom, read_object(read, 0));
  EXPECT_EQ(rhand->path, nullptr);
  EXPECT_EQ(rhand->iktree.first, nullptr);
  ASSERT_NE(rroot->prop, nullptr);
  const IDProperty *nine = IDP_group_find_by_name(rroot->prop, "nine");
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->data.val, 9);
  ASSERT_NE(rhand->mpath, nullptr);
  ASSERT_EQ(rhand->mpath->length, 3);
  records.expect_equal_array("bMotionPathVert", hand->mpath->points, rhand->mpath->points, 3);
  /* Every bone was found on a local armature: nothing to rebuild. */
  EXPECT_EQ(rpose->flag, 0x8);
  EXPECT_EQ(back->recalc, 0);

  const bConstraint *rcopy = static_cast<const bConstraint *>(rhand->constraints.first);
  ASSERT_NE(rcopy, nullptr);
  records.expect_equal("bConstraint", copy, rcopy);
  ASSERT_NE(rcopy->data, nullptr);
  records.expect_equal("bLocateLikeConstraint", copy_data, rcopy->data);
  EXPECT_EQ(static_cast<const bLocateLikeConstraint *>(rcopy->data)->tar, read_object(read, 0));

  const bConstraint *rscript = static_cast<const bConstraint *>(rarm->constraints.first);
  ASSERT_NE(rscript, nullptr);
  ASSERT_EQ(rscript->type, CONSTRAINT_TYPE_PYTHON);
  const bPythonConstraint *script = static_cast<const bPythonConstraint *>(rscript->data);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->text, nth<Text>(read, ID_TX));
  EXPECT_EQ(script->tarnum, 2);
  ASSERT_EQ(QVI_list_count(&script->targets), 2);
  const bConstraintTarget *first = static_cast<const bConstraintTarget *>(script->targets.first);
  EXPECT_EQ(first->tar, read_object(read, 0));
  EXPECT_EQ(first->next->tar, back);
  EXPECT_STREQ(first->subtarget, "Bone");
  ASSERT_NE(script->prop, nullptr);
  ASSERT_NE(IDP_group_find_by_name(script->prop, "steps"), nullptr);

  const bConstraint *rspline = static_cast<const bConstraint *>(rroot->constraints.first);
  ASSERT_NE(rspline, nullptr);
  const bSplineIKConstraint *spline = static_cast<const bSplineIKConstraint *>(rspline->data);
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->numpoints, 3);
  // 1, 0.5 and 0 are exact in binary floating point, so they can be compared without a tolerance.
  EXPECT_EQ(spline->points[0], 1.0f);
  EXPECT_EQ(spline->points[1], 0.5f);
  EXPECT_EQ(spline->points[2], 0.0f);
  EXPECT_EQ(spline->tar, read_object(read, 0));
}

TEST_F(PoseIO, ChannelSelectionIsTakenFromItsBone)
{
  // Each row starts with a channel selection that differs from the bone's where there is a bone,
  // so an untouched value cannot pass. The extra bit 0x10 shows that only bit 0x1 counts: 0x11
  // gives 1, and 0x10 alone gives 0.
  const struct {
    const char *name;
    bool has_bone;
    int bone_flag;
    short selectflag, expected;
  } rows[] = {
      {"selected bone", true, 0x1 | 0x10, 0, 1},
      {"unselected bone", true, 0x10, 1, 0},
      {"no bone keeps the channel's", false, 0, 1, 1},
  };
  Object *ob = add_armature_object("Rig");
  std::vector<bPoseChannel *> channels;
  for (const auto &row : rows) {
    bPoseChannel *pchan = add_channel(ob->pose, row.name);
    pchan->selectflag = row.selectflag;
    if (row.has_bone) {
      pchan->bone = add_bone(row.name, row.bone_flag);
    }
    channels.push_back(pchan);
  }
  write();
  for (size_t r = 0; r < std::size(rows); r++) {
    SCOPED_TRACE(rows[r].name);
    // Writing updates the channel in memory too, not just the copy that goes into the document.
    EXPECT_EQ(channels[r]->selectflag, rows[r].expected);
    EXPECT_EQ(stored<bPoseChannel>(channels[r])->selectflag, rows[r].expected);
  }
}

TEST_F(PoseIO, ActiveBoneNameIsKeptForProxies)
{
  armature.act_bone = add_bone("Hand", 0);
  Object *rig = add_armature_object("Rig");
  // The mesh object points to the very same armature data, so only its type can keep the writer
  // from storing the active bone's name in its pose.
  Object *mesh = add<Object>(ID_OB, "Mesh");
  mesh->type = OB_MESH;
  mesh->data = &armature.id;
  mesh->pose = MEM_calloc_struct<bPose>("test pose");
  write();
  EXPECT_STREQ(rig->pose->proxy_act_bone, "Hand");
  EXPECT_STREQ(mesh->pose->proxy_act_bone, "");

  /* A proxy makes the named bone active again. */
  armature.act_bone = nullptr;
  add_bone("Arm", 0);
  linked_armature() = &armature;
  Object *target = add<Object>(ID_OB, "Target");
  // The proxy is set after the first write, so the name was stored for an armature object that was
  // no proxy yet.
  rig->proxy = target;
  // The armature has no active bone during this second write. The name kept in the pose by the
  // first write must survive that, because it is the only place the reader can take "Hand" from.
  write();
  Object *back = read_object(read_damaged(), 0);
  EXPECT_STREQ(back->pose->proxy_act_bone, "Hand");
  // Linking changes the armature itself, here the fixture's one, and not just the pose that was
  // read.
  ASSERT_NE(armature.act_bone, nullptr);
  EXPECT_STREQ(armature.act_bone->name, "Hand");
}

TEST_F(PoseIO, PosesThatCannotMatchTheirArmatureAreMarkedForRebuilding)
{
  // Only its address is used: an armature whose lib pointer is set counts as linked from a
  // library.
  static Library library = {};
  const struct {
    const char *name;
    bool linked_armature, proxy, missing_bone, without_rigging;
    bool rebuild;
    int bone_flag_after; /* of the bone "Arm" (0x2 | the channel's stored selection 1) */
  } rows[] = {
      {"every bone found", false, false, false, false, false, 0x2},
      {"channel without its bone", false, false, true, false, true, 0x2},
      {"local object on a linked armature", true, false, false, false, true, 0x3},
      {"proxy", false, true, false, false, true, 0x2},
      {"no rigging kernel", false, false, false, true, true, 0x2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    clear_objects();
    // Drops the bones of the previous case, so "Arm" is again the only one and starts with a fresh
    // flag.
    armature.count = 0;
    Bone *arm_bone = add_bone("Arm", 0x2);
    armature.id.lib = row.linked_armature ? &library : nullptr;
    linked_armature() = &armature;
    // Assigned in every round rather than only where the kernel is missing, so no case depends on
    // the hooks left by the one before it.
    QVO_rigging_hooks = row.without_rigging ? QVO_RiggingHooks{} : test_rigging_hooks();
    Object *ob = add_armature_object("Rig");
    // Added after "Rig", which therefore stays object 0 in the read main.
    if (row.proxy) {
      ob->proxy = add<Object>(ID_OB, "Proxy");
    }
    /* No bone while writing, so the stored selection is the channel's own. */
    add_channel(ob->pose, "Arm")->selectflag = 1;
    // The armature has no bone of this name, so the lookup for this channel fails while the one
    // for "Arm" succeeds.
    if (row.missing_bone) {
      add_channel(ob->pose, "Ghost");
    }

    Object *back = read_object(round_trip(), 0);
    ASSERT_NE(back->pose, nullptr);
    // A rebuild is requested in two places, on the object and in the flag of its pose, and a case
    // that needs none must leave both clear.
    EXPECT_EQ(back->recalc, row.rebuild ? OB_RECALC_ALL : 0);
    EXPECT_EQ(back->pose->flag & POSE_RECALC, row.rebuild ? POSE_RECALC : 0);
    // Only the local object on a linked armature passes its stored selection on to the bone: 0x2 |
    // 1 gives 0x3. In the other cases the flag stays 0x2, although the channel was stored as
    // selected there too.
    EXPECT_EQ(arm_bone->flag, row.bone_flag_after);
  }
  // The armature belongs to the fixture, so it is put back to a local one once the cases are done.
  armature.id.lib = nullptr;
}

TEST_F(PoseIO, WithoutTheRiggingKernelNoSettingsAreKept)
{
  // First half: the hooks are missing while writing. The constraint and the solver settings still
  // exist in memory, but no block for them may reach the document.
  QVO_rigging_hooks = {};
  Object *ob = add_armature_object("Rig");
  ob->pose->iksolver = IKSOLVER_TASKSPACE;
  ob->pose->ikparam = MEM_calloc_struct<bTaskspace>("taskspace");
  bConstraint *con =
      add_constraint(&ob->constraints, CONSTRAINT_TYPE_LOCLIKE, "bLocateLikeConstraint");
  write();
  EXPECT_EQ(block_of(doc, con->data), nullptr);
  EXPECT_EQ(block_of(doc, ob->pose->ikparam), nullptr);

  // Second half: the settings are written with the kernel present and read without it. The hooks
  // have to be removed between the two steps, otherwise the document would hold no settings for
  // the reader to refuse.
  QVO_rigging_hooks = test_rigging_hooks();
  write();
  QVO_rigging_hooks = {};
  Object *back = read_object(read_damaged(), 0);
  const bConstraint *rcon = static_cast<const bConstraint *>(back->constraints.first);
  // The constraint itself stays in the list; it only loses its settings and its type.
  ASSERT_NE(rcon, nullptr);
  EXPECT_EQ(rcon->data, nullptr);
  EXPECT_EQ(rcon->type, CONSTRAINT_TYPE_NULL);
  EXPECT_EQ(back->pose->ikparam, nullptr);
}

TEST_F(PoseIO, WithoutTheIdLoopSettingsKeepNoOldAddresses)
{
  // Only the loop over the data-block pointers is removed, so the settings are still written and
  // read, but nothing can link the addresses in them. These must become null instead of keeping
  // the stored values.
  QVO_rigging_hooks.constraints_foreach_id = nullptr;
  Object *other = add<Object>(ID_OB, "Other");
  Text *text = add<Text>(ID_TX, "Script");
  Object *ob = add<Object>(ID_OB, "Object");
  static_cast<bLocateLikeConstraint *>(
      add_constraint(&ob->constraints, CONSTRAINT_TYPE_LOCLIKE, "bLocateLikeConstraint")->data)
      ->tar = other;
  add_script_constraint(&ob->constraints, text, {other});
  add_spline_constraint(&ob->constraints, other, 2);

  Object *back = read_object(round_trip(), 1);
  const bConstraint *copy = static_cast<const bConstraint *>(back->constraints.first);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<const bLocateLikeConstraint *>(copy->data)->tar, nullptr);
  const bPythonConstraint *script = static_cast<const bPythonConstraint *>(copy->next->data);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->text, nullptr);
  // The target entry belongs to the settings and is restored; only the object it names is lost.
  // The property group and the spline points are kept in the same way.
  ASSERT_NE(script->targets.first, nullptr);
  EXPECT_EQ(static_cast<const bConstraintTarget *>(script->targets.first)->tar, nullptr);
  EXPECT_NE(script->prop, nullptr);
  const bSplineIKConstraint *spline =
      static_cast<const bSplineIKConstraint *>(copy->next->next->data);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->tar, nullptr);
  EXPECT_NE(spline->points, nullptr);
}

TEST_F(PoseIO, TheKernelsObjectFreeLeavesNothingOfWhatAReadRestored)
{
  // The hook table is global, so it is copied here and put back at the end of the test.
  const QKE_ObjectHooks saved = QKE_object_hooks;
  static int kernel_frees = 0;
  // The initializer of a static runs only once per process, so the counter is reset by hand in
  // case the test is repeated. It is static because a lambda used as a plain function pointer
  // cannot capture a local.
  kernel_frees = 0;
  /* The animation kernel's pose free stays: the reader's stand-in is refused over it. */
  QKE_object_hooks.pose_destroy = [](bPose *pose) {
    // Counts the call and passes the pose on to the reader's own release, so its contents are
    // freed although this hook stands in for the kernel's.
    kernel_frees++;
    qvo_release_pose(pose);
  };
  // Empty hooks can be filled by the installation below, unlike pose_destroy, which is taken.
  QKE_object_hooks.constraint_list_free = nullptr;
  QKE_object_hooks.motionpath_destroy = nullptr;
  const int conflicts = HOOK_conflicts_count();
  QVO_register_datablock_types();
  QVO_install_pose_releases();
  // Exactly one more conflict: pose_destroy was occupied, while the two emptied hooks accepted the
  // reader's functions.
  EXPECT_EQ(HOOK_conflicts_count(), conflicts + 1);
  EXPECT_EQ(QKE_object_hooks.constraint_list_free, qvo_release_constraints);

  /* The kernel's object free then leaves nothing of what a read restored. */
  Object *ob = add_armature_object("Rig");
  add_channel(ob->pose, "Arm")->mpath = make_motionpath(2);
  add_script_constraint(&ob->constraints, nullptr, {ob});
  bProperty *prop = append<bProperty>(&ob->prop, "text");
  prop->type = GPROP_STRING;
  prop->poin = MEM_alloc_block_zeroed(GPROP_STRING_LEN, "property string");
  bSensor *sens = append<bSensor>(&ob->sensors, "sensor");
  sens->type = SENS_TOUCH;
  sens->data = make_record("bTouchSensor");
  bController *cont = append<bController>(&ob->controllers, "cont");
  cont->type = CONT_EXPRESSION;
  cont->data = make_record("bExpressionCont");
  bActuator *act = append<bActuator>(&ob->actuators, "act");
  act->type = ACT_GAME;
  act->data = make_record("bGameActuator");
  // The count has to agree with the length of the links array allocated on the next line.
  sens->totlinks = 1;
  sens->links = MEM_calloc_array<bController *>(1, "links");
  sens->links[0] = cont;
  Object *back = read_object(round_trip(), 0);
  QKE_object_release_contents(back);
  EXPECT_EQ(back->pose, nullptr);
  EXPECT_EQ(back->constraints.first, nullptr);
  EXPECT_EQ(back->prop.first, nullptr);
  EXPECT_EQ(back->sensors.first, nullptr);
  EXPECT_EQ(back->controllers.first, nullptr);
  EXPECT_EQ(back->actuators.first, nullptr);
  // One object with a pose was released, so the hook must have run once; twice would mean a double
  // free.
  EXPECT_EQ(kernel_frees, 1);
  QKE_object_hooks = saved;
}

/* ---------------------------------------------------------------------- */
/* Damaged documents                                                       */

TEST_F(PoseIO, ChannelLinksStayInsideThePoseAndNeverLoop)
{
  Object *ob = add_armature_object("Rig");
  bPoseChannel *a = add_channel(ob->pose, "A");
  bPoseChannel *b = add_channel(ob->pose, "B");
  bPoseChannel *c = add_channel(ob->pose, "C");
  bPoseChannel *d = add_channel(ob->pose, "D");
  bPoseChannel *outside = add_channel(ob->pose, "Outside");
  bActionGroup *group = append<bActionGroup>(&ob->pose->agroups, "Group");
  // The one parent link that is valid when written and is not changed afterwards; it has to
  // survive the repairs around it.
  d->parent = c;
  write();

  // A and B become each other's parent, C its own, and the child links of C and D form a second
  // loop. Each address belongs to a stored channel, so looking it up succeeds and only a check for
  // loops can reject it.
  store_address(stored<bPoseChannel>(a)->parent, b);
  store_address(stored<bPoseChannel>(b)->parent, a);
  store_address(stored<bPoseChannel>(c)->parent, c);
  store_address(stored<bPoseChannel>(c)->child, d);
  store_address(stored<bPoseChannel>(d)->child, c);
  // The address is that of a stored block, but of a group and not of a channel.
  store_address(stored<bPoseChannel>(d)->custom_tx, group);
  /* The last channel is cut out of the list: links to it lead out of the pose. */
  store_address(stored<bPoseChannel>(d)->next, nullptr);
  store_address(stored<bPoseChannel>(a)->child, outside);

  Object *back = read_object(read_damaged(), 0);
  const ListBase &channels = back->pose->chanbase;
  // "Outside" is still in the document, but the shortened list no longer reaches it.
  ASSERT_EQ(QVI_list_count(&channels), 4);
  int cut = 0;
  for (const bPoseChannel *pchan = static_cast<const bPoseChannel *>(channels.first); pchan;
       pchan = pchan->next) {
    SCOPED_TRACE(pchan->name);
    // Four channels allow a chain of at most four; a loop would return 5.
    EXPECT_LE(walk_length(pchan, &bPoseChannel::parent, 4), 4);
    EXPECT_LE(walk_length(pchan, &bPoseChannel::child, 4), 4);
    EXPECT_EQ(pchan->custom_tx, nullptr);
    // Adds 1 for each channel without a parent. Which link of the A-B loop is removed is left
    // open, so the total is checked instead of a particular channel.
    cut += pchan->parent == nullptr;
  }
  const bPoseChannel *ra = static_cast<const bPoseChannel *>(channels.first);
  const bPoseChannel *rc = ra->next->next;
  const bPoseChannel *rd = rc->next;
  EXPECT_EQ(ra->child, nullptr);
  EXPECT_EQ(rc->parent, nullptr);
  EXPECT_EQ(rd->parent, rc);
  /* One link of the A-B loop goes, the self-parent goes, D keeps its parent. */
  EXPECT_EQ(cut, 2);
}

TEST_F(PoseIO, CountsAndIndicesAreCutToWhatWasStored)
{
  Object *other = add<Object>(ID_OB, "Other");
  Object *ob = add_armature_object("Rig");
  append<bActionGroup>(&ob->pose->agroups, "One");
  append<bActionGroup>(&ob->pose->agroups, "Two");
  bPoseChannel *pchan = add_channel(ob->pose, "Arm");
  pchan->mpath = make_motionpath(3);
  bConstraint *script = add_script_constraint(&pchan->constraints, nullptr, {other, other});
  bConstraint *spline = add_spline_constraint(&pchan->constraints, other, 3);
  write();

  // The numbers are changed only in the document, where they contradict the lists and arrays
  // stored with them. A count such as 1000 for three path points would lead far beyond the array
  // if the reader used it.
  stored<bPose>(ob->pose)->active_group = -1;
  stored<bPoseChannel>(pchan)->agrp_index = 7;
  stored<bMotionPath>(pchan->mpath)->length = 1000;
  stored<bPythonConstraint>(script->data)->tarnum = 9;
  stored<bSplineIKConstraint>(spline->data)->numpoints = 50;
  // Fills the whole array and leaves no terminating zero, so a plain strlen would run past the
  // field.
  std::memset(stored<bPoseChannel>(pchan)->name, 'n', sizeof(pchan->name));
  std::memset(stored<bConstraint>(spline)->name, 'c', sizeof(spline->name));
  std::memset(stored<bPose>(ob->pose)->proxy_act_bone, 'p', sizeof(ob->pose->proxy_act_bone));

  Object *back = read_object(read_damaged(), 1);
  const bPose *pose = back->pose;
  // An index outside the two groups becomes 0, no group, and not the nearest valid one. Counts are
  // different: they are cut down to what was really stored.
  EXPECT_EQ(pose->active_group, 0);
  // One less than the array size means that only the last byte was given up for the terminator.
  EXPECT_EQ(std::strlen(pose->proxy_act_bone), sizeof(pose->proxy_act_bone) - 1);
  const bPoseChannel *rpchan = static_cast<const bPoseChannel *>(pose->chanbase.first);
  EXPECT_EQ(rpchan->agrp_index, 0);
  EXPECT_EQ(std::strlen(rpchan->name), sizeof(rpchan->name) - 1);
  ASSERT_NE(rpchan->mpath, nullptr);
  EXPECT_EQ(rpchan->mpath->length, 3);
  const bConstraint *rscript = static_cast<const bConstraint *>(rpchan->constraints.first);
  EXPECT_EQ(static_cast<const bPythonConstraint *>(rscript->data)->tarnum, 2);
  const bConstraint *rspline = rscript->next;
  EXPECT_EQ(std::strlen(rspline->name), sizeof(rspline->name) - 1);
  EXPECT_EQ(static_cast<const bSplineIKConstraint *>(rspline->data)->numpoints, 3);
}

TEST_F(PoseIO, SettingsOfAnotherTypeBecomeNoConstraint)
{
  Object *ob = add<Object>(ID_OB, "Object");
  bConstraint *copy =
      add_constraint(&ob->constraints, CONSTRAINT_TYPE_LOCLIKE, "bLocateLikeConstraint");
  bConstraint *floor =
      add_constraint(&ob->constraints, CONSTRAINT_TYPE_MINMAX, "bMinMaxConstraint");
  bConstraint *lost =
      add_constraint(&ob->constraints, CONSTRAINT_TYPE_LOCLIKE, "bLocateLikeConstraint");
  write();
  /* Read as a script constraint, Copy Location settings would be overrun. */
  stored<bConstraint>(copy)->type = CONSTRAINT_TYPE_PYTHON;
  // A type number the reader does not know, on settings that are intact in themselves.
  stored<bConstraint>(floor)->type = 99;
  // An address that is meant to match no block of the document, so the settings cannot be found at
  // all. It is copied in as raw bytes because there is no object it could be taken from.
  const uint64_t nowhere = 0x7777;
  std::memcpy(&stored<bConstraint>(lost)->data, &nowhere, sizeof(nowhere));

  Object *back = read_object(read_damaged(), 0);
  // Broken constraints are kept as empty entries, so the list has its old length and order.
  ASSERT_EQ(QVI_list_count(&back->constraints), 3);
  for (const bConstraint *con = static_cast<const bConstraint *>(back->constraints.first); con;
       con = con->next) {
    EXPECT_EQ(con->data, nullptr);
    EXPECT_EQ(con->type, CONSTRAINT_TYPE_NULL);
  }
}
