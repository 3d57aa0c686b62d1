/*
 * Runs QKE_object_run_update on small hand-made objects and checks both the fields it leaves on
 * them and the order in which it calls the evaluation hooks. UpdateFixture replaces those hooks
 * with fakes that compute nothing and append a line of text to eval_calls(), so comparing one
 * vector checks which hooks ran, with which arguments and in which order. ParticleFixture adds an
 * emitter whose particle systems answer with values chosen by the test. The hooks, eval_calls()
 * and QKE_globals outlive a single update, so tests that compare the log clear it before running
 * another one.
 */
#include "QKE_object_transform.h"

#include "transform_fixture.h"

#include "QVI_listbase.h"

#include "group_types.h"
#include "particle_types.h"
#include "pose_types.h"

#include <map>

/* An object data block with animation data right after its header, as the kernel lays out the
 * data types that carry it. */
struct FakeData {
  ID id;
  // Has to stay directly behind id: a field put between them would be taken for the animation data
  // pointer.
  AnimData *adt;
};

// Only the address matters. It serves as a non-null EditMesh pointer, which the fakes compare with
// null and never read through.
static int fake_edit_mesh_token;

static EditMesh *fake_mesh_edit_data(ID *)
{
  eval_calls().push_back("edit data");
  return reinterpret_cast<EditMesh *>(&fake_edit_mesh_token);
}

// The record ends in "edit" only if the pointer from fake_mesh_edit_data was passed on, so it also
// checks that the two hooks are connected. The mask is logged in decimal.
static void fake_mesh_make_derived(Scene *, Object *, EditMesh *edit, int mask)
{
  eval_calls().push_back("derived " + std::to_string(mask) + (edit ? " edit" : " none"));
}

static void fake_curve_displists(Scene *, Object *, int for_render)
{
  eval_calls().push_back("displists " + std::to_string(for_render));
}

static void fake_mball(Scene *, Object *)
{
  eval_calls().push_back("mball");
}

static void fake_lattice(Scene *, Object *)
{
  eval_calls().push_back("lattice");
}

static void fake_pose_rebuild(Object *, ID *)
{
  eval_calls().push_back("rebuild");
}

static void fake_pose_solve(Scene *, Object *)
{
  eval_calls().push_back("solve pose");
}

// For an armature this is the alternative to fake_pose_solve: the log shows whether the pose was
// computed or taken from a proxy.
static void fake_pose_copy_result(bPose *, bPose *)
{
  eval_calls().push_back("copy pose");
}

static void fake_hash_make(bPose *)
{
  eval_calls().push_back("hash");
}

// Base for the update tests. The edit mesh and point cache hooks are not set here; tests that need
// them install them. The single data block is shared by all objects a test points at it, so its
// type code must match the object about to be updated.
struct UpdateFixture : TransformFixture {
  FakeData data = {};

  void SetUp() override
  {
    TransformFixture::SetUp();
    QKE_scene_hooks.animsys_eval_animdata = record_drivers;
    QKE_object_eval_hooks.mesh_make_derived = fake_mesh_make_derived;
    QKE_object_eval_hooks.curve_build_displists = fake_curve_displists;
    QKE_object_eval_hooks.mball_build_displist = fake_mball;
    QKE_object_eval_hooks.lattice_eval_modifiers = fake_lattice;
    QKE_object_eval_hooks.pose_solve = fake_pose_solve;
    QKE_object_eval_hooks.pose_copy_result = fake_pose_copy_result;
    QKE_object_eval_hooks.pose_channels_hash_make = fake_hash_make;
    QKE_object_hooks.pose_rebuild_channels = fake_pose_rebuild;
    // The first two characters are placeholders for the type code, which set_data_code overwrites.
    // The records show the name without them, as "Data".
    std::strcpy(data.id.name, "XXData");
    data.adt = fake_adt();
    // The driver records carry this frame, as in "drivers Data 5 1".
    scene->r.cfra = 5;
  }

  // Tests that switch on debugging or rendering leave it to this method to switch them off. It
  // runs even after a failed assertion, so the setting can't leak into the next test.
  void TearDown() override
  {
    QKE_globals.flags = 0;
    QKE_globals.rendering = 0;
    TransformFixture::TearDown();
  }

  // Stores the low byte first, whatever the byte order of the machine. A code with low byte 'M'
  // and high byte 'E' turns "XXData" into "MEData"; the rest of the name stays, so the expected
  // records are the same for all types.
  void set_data_code(short code)
  {
    data.id.name[0] = char(code & 0xFF);
    data.id.name[1] = char((code >> 8) & 0xFF);
  }
};

// One update of an empty: the tags before it, whether the matrix should be rebuilt, and the tags
// that should be left.
struct GatingCase {
  const char *name;
  short recalc;
  bool evaluated;
  short recalc_after;
};

TEST_F(UpdateFixture, OnlyTaggedObjectsAreUpdatedAndTheirTagsCleared)
{
  // Any one of the three recalc tags is enough to rebuild the matrix, and the update clears them.
  // A bit outside them, here 0x8, neither starts an update nor gets lost: OB_RECALC_OB | 0x8 comes
  // out as 0x8.
  const GatingCase cases[] = {
      {"untagged", 0, false, 0},
      {"transform", OB_RECALC_OB, true, 0},
      {"time alone", OB_RECALC_TIME, true, 0},
      {"data", OB_RECALC_DATA, true, 0},
      {"other bits kept", OB_RECALC_OB | 0x8, true, 0x8},
      {"other bits alone do nothing", 0x8, false, 0x8},
  };
  for (const GatingCase &row : cases) {
    SCOPED_TRACE(row.name);
    Object *ob = object(OB_EMPTY, "Cube");
    // Makes the evaluation visible: the 3 reaches obmat[3][0] only if the matrix is rebuilt from
    // loc, and otherwise the new object's 0 stays there.
    ob->loc[0] = 3.0f;
    ob->recalc = row.recalc;
    QKE_object_run_update(scene, ob);
    EXPECT_FLOAT_EQ(ob->obmat[3][0], row.evaluated ? 3.0f : 0.0f);
    EXPECT_EQ(ob->recalc, row.recalc_after);
  }
}

TEST_F(UpdateFixture, DebugFlagPrintsTheSteps)
{
  Object *ob = object(OB_EMPTY, "Cube");
  // Two tags give two lines, transform before data, each with the object name stripped of its type
  // code.
  ob->recalc = OB_RECALC_OB | OB_RECALC_DATA;
  QKE_globals.flags = QKE_GFLAG_DEBUG;
  testing::internal::CaptureStdout();
  QKE_object_run_update(scene, ob);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "recalcob Cube\nrecalcdata Cube\n");
}

// calls is the complete expected log in order, so an extra hook call fails the row just as a
// missing one does.
struct DataCase {
  const char *name;
  short type;
  short data_code;
  bool has_edit_mesh;
  std::vector<std::string> calls;
};

TEST_F(UpdateFixture, DataRebuiltByObjectType)
{
  // Order matters within a row: drivers run before the mesh is derived and before a pose is
  // solved, so both see driven values. The shared block has animation data in all rows, yet the
  // curve, metaball and lattice rows expect no drivers record from this update. The last row pairs
  // an empty with mesh data and expects nothing, which shows that the object's type makes the
  // choice. The armature row has no pose, so its channels are rebuilt first and no hash is made.
  const DataCase cases[] = {
      {"mesh from its edit mesh",
       OB_MESH,
       ID_ME,
       true,
       {"drivers Data 5 1", "edit data", "derived 25 edit"}},
      {"mesh", OB_MESH, ID_ME, false, {"drivers Data 5 1", "derived 25 none"}},
      {"curve", OB_CURVE, ID_CU, false, {"displists 0"}},
      {"surface", OB_SURFACE, ID_CU, false, {"displists 0"}},
      {"text", OB_TEXT, ID_CU, false, {"displists 0"}},
      {"metaball", OB_META, ID_MB, false, {"mball"}},
      {"lamp drivers only", OB_LAMP, ID_LA, false, {"drivers Data 5 1"}},
      {"camera drivers only", OB_CAMERA, ID_CA, false, {"drivers Data 5 1"}},
      {"lattice", OB_LATTICE, ID_LT, false, {"lattice"}},
      {"armature without pose",
       OB_ARMATURE,
       ID_AR,
       false,
       {"rebuild", "drivers Data 5 1", "solve pose"}},
      {"empty", OB_EMPTY, ID_ME, false, {}},
  };
  for (const DataCase &row : cases) {
    SCOPED_TRACE(row.name);
    eval_calls().clear();
    // With the hook unset there is no edit mesh to ask for, so the plain mesh row expects no "edit
    // data" record and a null edit mesh in the next one.
    QKE_object_eval_hooks.mesh_edit_data = row.has_edit_mesh ? fake_mesh_edit_data : nullptr;
    set_data_code(row.data_code);
    Object *ob = object(row.type, "Ob");
    ob->data = &data;
    ob->recalc = OB_RECALC_DATA;
    QKE_object_run_update(scene, ob);
    EXPECT_EQ(eval_calls(), row.calls);
  }
}

TEST_F(UpdateFixture, ArmaturePoseRebuiltWhenAskedAndProxiesCopyTheirPose)
{
  bPose pose = {}, other_pose = {};
  set_data_code(ID_AR);
  // Without animation data no driver records appear, which leaves only the pose steps in the log.
  data.adt = nullptr;
  Object *ob = object(OB_ARMATURE, "Rig");
  ob->data = &data;
  ob->pose = &pose;

  ob->recalc = OB_RECALC_DATA;
  QKE_object_run_update(scene, ob);
  // The pose exists and does not ask for a rebuild, so only its channel hash is made before
  // solving.
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"hash", "solve pose"}));

  eval_calls().clear();
  pose.flag = POSE_RECALC;
  ob->recalc = OB_RECALC_DATA;
  QKE_object_run_update(scene, ob);
  // POSE_RECALC adds the rebuild between the two steps; a rebuild after solving would throw away
  // the result.
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"hash", "rebuild", "solve pose"}));

  /* A library armature standing in for its local proxy takes the proxy's solved pose. */
  eval_calls().clear();
  // Withdraws the rebuild request, so the next log differs from the first only through the proxy.
  pose.flag = 0;
  Library lib = {};
  Object *proxy = object(OB_ARMATURE, "RigProxy");
  proxy->pose = &other_pose;
  ob->id.lib = &lib;
  ob->proxy_from = proxy;
  ob->recalc = OB_RECALC_DATA;
  QKE_object_run_update(scene, ob);
  // Copying replaces solving altogether; only the hash is still made beforehand.
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"hash", "copy pose"}));
  // The library and both poses live in this stack frame, so the objects must let go of them before
  // the test returns.
  ob->id.lib = nullptr;
  ob->pose = proxy->pose = nullptr;
}

TEST_F(UpdateFixture, LibraryObjectTakesItsProxysMatrix)
{
  Library lib = {};
  Object *ob = object(OB_EMPTY, "Linked");
  Object *proxy = object(OB_EMPTY, "Proxy");
  ob->id.lib = &lib;
  ob->proxy_from = proxy;
  // The object's own location would give x = 9. Finding the proxy's 1, 0, 5 instead shows that it
  // was ignored.
  ob->loc[0] = 9.0f;
  set_translation(proxy->obmat, 1, 0, 5);

  ob->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, ob);
  EXPECT_V3_NEAR(ob->obmat[3], 1, 0, 5);

  /* In a proxy group: the proxy's matrix in the space of the group's instancing object. */
  Object *group_ob = object(OB_EMPTY, "Instancer");
  // A pure translation keeps the numbers simple: the inverse moves by -5 in z, so the proxy's (1,
  // 0, 5) becomes (1, 0, 0).
  set_translation(group_ob->obmat, 0, 0, 5);
  proxy->proxy_group = group_ob;
  ob->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, ob);
  EXPECT_V3_NEAR(ob->obmat[3], 1, 0, 0);
  // The update computes the inverse itself and leaves it in the instancing object, which was
  // neither tagged nor updated here.
  EXPECT_V3_NEAR(group_ob->imat[3], 0, 0, -5);
  ob->id.lib = nullptr;
}

TEST_F(UpdateFixture, ProxyUpdatedWithItsTargetUnlessInAGroup)
{
  Library lib = {};
  Object *local = object(OB_EMPTY, "Local");
  Object *linked = object(OB_EMPTY, "Linked");
  linked->id.lib = &lib;
  // The link is set in this direction only; the update has to fill in linked->proxy_from itself.
  local->proxy = linked;
  local->loc[1] = 2.0f;

  local->recalc = OB_RECALC_OB;
  linked->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, local);
  EXPECT_EQ(linked->proxy_from, local);
  EXPECT_EQ(linked->recalc, 0);
  // The linked object copies its proxy's matrix, so y = 2 is right only if local's matrix was
  // finished before linked was updated.
  EXPECT_V3_NEAR(linked->obmat[3], 0, 2, 0);

  /* A group proxy is left to its group; only the pointer is set, tagged or not. */
  Object group_ob = {};
  local->proxy_group = &group_ob;
  // Reset so that the check below proves this second update sets the pointer again. By now local
  // itself has no tag left.
  linked->proxy_from = nullptr;
  linked->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, local);
  EXPECT_EQ(linked->proxy_from, local);
  // The tag has to survive, or the group would later find nothing to update.
  EXPECT_EQ(linked->recalc, OB_RECALC_OB);
  linked->id.lib = nullptr;
}

// Each object names the other as its proxy, so following the links without a stop would recurse
// until the stack runs out. That the call returns is the main check; the two cleared tags show
// that both objects were reached.
TEST_F(UpdateFixture, ProxyLoopEnds)
{
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  a->proxy = b;
  b->proxy = a;
  a->recalc = b->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, a);
  EXPECT_EQ(a->recalc, 0);
  EXPECT_EQ(b->recalc, 0);
}

/* The point caches of a group instance are its duplis' caches: listing them updates the tagged
 * members of its group first, as the dupli list does. */
static void group_ptcache_foreach(Object *ob, Scene *scene, int, QKE_PointCacheFn, void *)
{
  // Skips the two-letter type code at the start of the ID name.
  eval_calls().push_back(std::string("caches ") + (ob->id.name + 2));
  // Updates group members while ob is still in the middle of its own update. This is the way back
  // into an object that is already being evaluated.
  QKE_group_evaluate_for_parent(scene, ob, ob->dup_group);
}

TEST_F(UpdateFixture, AGroupInstanceInsideTheGroupsItInstancesIsUpdatedOnce)
{
  struct Case {
    const char *name;
    bool mutual;
    std::vector<std::string> calls;
  };
  // In the second case A instances the group holding B, and B the group holding A. Updating A
  // lists its caches, which updates B, which lists its own caches and arrives at A again; A must
  // not start over, so the log ends at "caches B". In the first case A meets itself directly, and
  // B, though tagged, is in no group that gets evaluated.
  const Case cases[] = {
      {"in its own group", false, {"caches A"}},
      {"in the group of the instance it instances", true, {"caches A", "caches B"}},
  };
  QKE_object_eval_hooks.ptcache_foreach = group_ptcache_foreach;
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    eval_calls().clear();
    Group first = {}, second = {};
    GroupObject member_a = {}, member_b = {};
    member_a.ob = a;
    member_b.ob = b;
    QVI_list_push_back(&first.gobject, &member_a);
    QVI_list_push_back(&second.gobject, &member_b);
    a->dup_group = row.mutual ? &second : &first;
    b->dup_group = &first;
    a->recalc = b->recalc = OB_RECALC_OB;
    QKE_object_run_update(scene, a);
    EXPECT_EQ(eval_calls(), row.calls);
    EXPECT_EQ(a->recalc, 0);
    // Both groups and their members end with this pass of the loop, so the objects must not keep
    // pointing at them.
    a->dup_group = b->dup_group = nullptr;
  }
  // SetUp does not set this hook, so the test takes it off again itself.
  QKE_object_eval_hooks.ptcache_foreach = nullptr;
}

/* ---- Particle systems ---- */

struct FakePsys {
  FakePsys *next, *prev;
  int enabled;
  QKE_ParticleSystemInfo info;
};

static int fake_psys_enabled(Object *, ParticleSystem *psys)
{
  return reinterpret_cast<FakePsys *>(psys)->enabled;
}

static int fake_psys_info(ParticleSystem *psys, QKE_ParticleSystemInfo *info)
{
  *info = reinterpret_cast<FakePsys *>(psys)->info;
  return 1;
}

// Gives the current place in the list, not an identity: once a system is removed, the ones behind
// it count one less.
static int fake_psys_index(Object *ob, ParticleSystem *psys)
{
  return QVI_list_index_of(&ob->particlesystem, psys);
}

static void fake_psys_update(Scene *, Object *ob, ParticleSystem *psys)
{
  eval_calls().push_back("update " + std::to_string(fake_psys_index(ob, psys)));
}

// Frees the block without unlinking it, so the update has to take the system off the list itself,
// or the list would still lead to freed memory.
static void fake_psys_destroy(Object *, ParticleSystem *psys)
{
  eval_calls().push_back("destroy");
  MEM_free_block(psys);
}

static int fake_render_dm_token;
static DerivedMesh *fake_render_derived(Scene *, Object *, int mask)
{
  eval_calls().push_back("render derived " + std::to_string(mask));
  return reinterpret_cast<DerivedMesh *>(&fake_render_dm_token);
}

static void fake_dm_release(DerivedMesh *)
{
  eval_calls().push_back("release");
}

static void fake_psys_modifier_clear(Object *ob, ParticleSystem *psys, int bits)
{
  eval_calls().push_back("clear " + std::to_string(fake_psys_index(ob, psys)) + " " +
                         std::to_string(bits));
}

// An emitter mesh object with a list of fake particle systems. The list owns the blocks that add()
// makes, while dup_ob and dup_group are members that the systems only point to.
struct ParticleFixture : UpdateFixture {
  Object *ob = nullptr;
  Object dup_ob = {};
  Group dup_group = {};

  void SetUp() override
  {
    UpdateFixture::SetUp();
    QKE_dag_hooks.particle_system_enabled = fake_psys_enabled;
    QKE_object_eval_hooks.particle_system_info = fake_psys_info;
    QKE_object_eval_hooks.particle_system_update = fake_psys_update;
    QKE_object_eval_hooks.mesh_render_derived = fake_render_derived;
    QKE_object_eval_hooks.particle_system_modifier_clear_flag = fake_psys_modifier_clear;
    QKE_object_hooks.particlesystem_destroy = fake_psys_destroy;
    QKE_object_hooks.derivedmesh_release = fake_dm_release;
    ob = object(OB_MESH, "Emitter");
  }

  void TearDown() override
  {
    // Goes before the base teardown, since ob comes from that fixture and is still needed to reach
    // the list.
    QVI_list_free_links(&ob->particlesystem);
    UpdateFixture::TearDown();
  }

  // The duplicate pointers are filled in only for the matching render type, 7 for an object and 8
  // for a group. With any other type with_dup has no effect.
  FakePsys *add(int enabled, int flag, int draw_as, int ren_as, bool with_dup)
  {
    FakePsys *psys = MEM_calloc_struct<FakePsys>("fake psys");
    psys->enabled = enabled;
    psys->info.flag = flag;
    psys->info.draw_as = draw_as;
    psys->info.ren_as = ren_as;
    psys->info.dup_ob = (with_dup && ren_as == 7) ? &dup_ob : nullptr;
    psys->info.dup_group = (with_dup && ren_as == 8) ? &dup_group : nullptr;
    QVI_list_push_back(&ob->particlesystem, psys);
    return psys;
  }
};

struct DupliPartsCase {
  const char *name;
  int draw_as, ren_as;
  bool with_dup;
  bool expected;
};

TEST_F(ParticleFixture, RenderedDuplicatesMarkTheObject)
{
  const DupliPartsCase cases[] = {
      {"render as object", 10, 7, true, true},
      {"render as object without one", 10, 7, false, false},
      {"render as group", 10, 8, true, true},
      {"render as group without one", 10, 8, false, false},
      {"drawn otherwise", 2, 7, true, false},
  };
  for (const DupliPartsCase &row : cases) {
    SCOPED_TRACE(row.name);
    // The rows share one emitter, so the system of the previous row has to go first.
    QVI_list_free_links(&ob->particlesystem);
    eval_calls().clear();
    add(1, 0, row.draw_as, row.ren_as, row.with_dup);
    // Starts out set, so the rows expecting false prove that the update clears the mark and
    // doesn't merely fail to set it.
    ob->transflag = OB_DUPLIPARTS;
    ob->recalc = OB_RECALC_DATA;
    QKE_object_run_update(scene, ob);
    EXPECT_EQ(bool(ob->transflag & OB_DUPLIPARTS), row.expected);
    // The mesh is derived before the particle system is updated, so the particles work on current
    // geometry. This test gives the emitter no data block, hence no drivers record.
    EXPECT_EQ(eval_calls(), (std::vector<std::string>{"derived 25 none", "update 0"}));
  }
}

TEST_F(ParticleFixture, DisabledSystemsMarkedForDeletionAreRemoved)
{
  // The pointer is not kept because the update frees this system, the only one both disabled and
  // marked for deletion.
  add(0, PSYS_DELETE, 0, 0, false);
  FakePsys *kept = add(0, 0, 0, 0, false);
  FakePsys *for_a_test = add(0, PSYS_DISABLED, 0, 0, false);
  // Marked for deletion but enabled, so it is updated and stays.
  FakePsys *enabled = add(1, PSYS_DELETE, 0, 0, false);
  ob->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, ob);
  // The enabled system was added fourth, at index 3. It logs index 2 because the first one had
  // already left the list when it was updated.
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"destroy", "update 2"}));
  EXPECT_EQ(ob->particlesystem.first, kept);
  EXPECT_EQ(kept->next, for_a_test) << "only disabled, not deleted";
  EXPECT_EQ(ob->particlesystem.last, enabled);
}

TEST_F(ParticleFixture, RenderingWithDuplicatesMakesTheRenderMeshOnce)
{
  add(1, 0, 10, 7, true);
  add(1, 0, 0, 0, false);
  QKE_globals.rendering = 1;
  ob->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, ob);
  // One render mesh serves the whole object: it is made after both systems are updated, although
  // only the first has duplicates, and released before the flag bits are cleared on each system.
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"update 0", "update 1", "render derived 121",
                                                    "release", "clear 0 32", "clear 1 32"}));

  /* Not rendering, or no duplicates: no render mesh. */
  eval_calls().clear();
  QKE_globals.rendering = 0;
  ob->recalc = OB_RECALC_OB;
  QKE_object_run_update(scene, ob);
  EXPECT_EQ(eval_calls(), (std::vector<std::string>{"update 0", "update 1"}));
}

/* ---- Quick cache ---- */

struct FakeCache {
  int flag, step;
};

// The hook is a plain function pointer and can't carry a row's data, so the caches reach
// fake_ptcache_foreach through this static list.
static std::vector<FakeCache> &fake_caches()
{
  static std::vector<FakeCache> caches;
  return caches;
}

// Hands each cache to the callback together with user, which must go through unchanged, as it is
// the callback's only link to its caller's state.
static void fake_ptcache_foreach(Object *, Scene *, int depth, QKE_PointCacheFn fn, void *user)
{
  eval_calls().push_back("caches " + std::to_string(depth));
  for (const FakeCache &cache : fake_caches()) {
    fn(user, cache.flag, cache.step);
  }
}

struct QuickCacheCase {
  const char *name;
  int initial;
  std::vector<FakeCache> caches;
  int expected;
};

TEST_F(UpdateFixture, QuickCacheStepIsTheSmallestWantedStep)
{
  QKE_object_eval_hooks.ptcache_foreach = fake_ptcache_foreach;
  // A cache counts if it has 0x80 and not 0x1; 0x80 and 0x82 ask for their step, while 0x84 is up
  // to date and asks for nothing. A step of 0 means none is wanted yet, so it never wins as the
  // smallest: starting from 0, steps 5, 3 and 4 give 5, then 3, and 4 leaves it at 3.
  const QuickCacheCase cases[] = {
      {"baked caches are skipped", 0, {{0x1 | 0x80 | 0x2, 3}}, 0},
      {"caches without quick caching are skipped", 0, {{0x2, 3}}, 0},
      {"outdated quick cache", 0, {{0x80 | 0x2, 3}}, 3},
      {"invalid quick cache", 0, {{0x80, 5}}, 5},
      {"valid current quick cache", 0, {{0x80 | 0x4, 5}}, 0},
      {"smallest of several", 0, {{0x82, 5}, {0x80, 3}, {0x82, 4}}, 3},
      {"an earlier smaller step stays", 2, {{0x82, 5}}, 2},
      {"an earlier larger step is lowered", 9, {{0x82, 5}}, 5},
  };
  for (const QuickCacheCase &row : cases) {
    SCOPED_TRACE(row.name);
    eval_calls().clear();
    fake_caches() = row.caches;
    scene->physics_settings.quick_cache_step = row.initial;
    Object *ob = object(OB_EMPTY, "Sim");
    ob->recalc = OB_RECALC_OB;
    QKE_object_run_update(scene, ob);
    EXPECT_EQ(scene->physics_settings.quick_cache_step, row.expected);
    // The caches are listed exactly once per update, even when none of them counts.
    EXPECT_EQ(eval_calls(), (std::vector<std::string>{"caches 8"}));
  }
}
