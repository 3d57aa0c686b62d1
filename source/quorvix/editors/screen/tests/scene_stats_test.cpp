/* Scene statistics of the info header: edit-mode, pose-mode, sculpt and object-mode counts, the
 * counting of instances, and the header's line with the memory figure. */

#include "ED_scene_stats.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_dupli.h"
#include "QKE_editbone.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_group.h"
#include "QKE_idtype.h"
#include "QKE_kernel.h"
#include "QKE_key.h"
#include "QKE_main.h"
#include "QKE_mesh.h"
#include "QKE_modifier.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "armature_types.h"
#include "bone_types.h"
#include "curve_types.h"
#include "group_types.h"
#include "lattice_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "metaball_types.h"
#include "modifier_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "pose_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Gives each test a fresh scene on layer 0x1 and helpers to fill it. Counts are cached in
// scene->stats, so the helpers counts() and text() drop them first; a test that calls
// ED_scene_stats_text directly sees the cached ones.
struct SceneStatsTest : testing::Test {
  Scene *scene = nullptr;
  // The meshes from add_mesh_object, whose data TearDown frees.
  std::vector<Mesh *> meshes;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    // Must share a bit with the layers that add_object sets, or the objects would not be counted.
    scene->lay = 0x1;
  }
  void TearDown() override
  {
    // The evaluated meshes go first, while the scene's bases and the objects they point to still
    // exist.
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      QKE_mesh_caches_clear(base->object);
    }
    for (Mesh *me : meshes) {
      QKE_mesh_free_data(me);
    }
    ED_scene_stats_invalidate(scene);
    QKE_particle_service_hooks = {};
    ED_scene_stats_hooks = {};
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  // With in_scene false the object gets no base, so it can only be counted as something that
  // another object instances.
  Object *add_object(int type, const char *name, bool in_scene = true)
  {
    Object *ob = QKE_object_create_bare(type, name);
    ob->lay = 0x1;
    QVI_m4_identity(ob->obmat);
    if (in_scene) {
      QKE_scene_add_base(scene, ob)->lay = 0x1;
    }
    return ob;
  }
  /* A mesh object of verts vertices and no edges or faces. */
  Object *add_mesh_object(const char *name, int verts)
  {
    Object *ob = add_object(OB_MESH, name);
    Mesh *me = QKE_mesh_create(name);
    meshes.push_back(me);
    me->totvert = verts;
    // mvert has to point at the layer's own array, and its length has to match totvert. The
    // vertices are zeroed, so they all lie at the origin.
    me->mvert = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, verts));
    ob->data = me;
    return ob;
  }
  // Needs an object that has a base in the scene.
  void make_active(Object *ob) { scene->basact = QKE_scene_find_base(ob, scene); }
  // The reference points into scene->stats, which the next call of counts() or text() drops: read
  // what you need from it before calling either again.
  const SceneStats &counts()
  {
    ED_scene_stats_invalidate(scene);
    scene_stats_update(scene);
    return *scene->stats;
  }
  // Returns a copy, so a line can still be compared after later calls.
  std::string text()
  {
    ED_scene_stats_invalidate(scene);
    return ED_scene_stats_text(scene);
  }
};

/* The line without its memory part and what follows it. */
std::string before_memory(const std::string &line)
{
  // A line without that separator comes back whole, since find then gives npos.
  return line.substr(0, line.find(" | Mem:"));
}

// Three bones in a connected chain have 4 joints, not 6: the first root and three tips.
TEST_F(SceneStatsTest, EditBonesShareTheJointsOfConnectedChains)
{
  Object *ob = add_object(OB_ARMATURE, "Rig");
  auto *arm = MEM_calloc_struct<bArmature>("test armature");
  ob->data = arm;
  // Lives on the stack, so the armature must let go of it before the test ends.
  ListBase edbo = {nullptr, nullptr};
  arm->edbo = &edbo;
  EditBone *bones[3];
  for (int i = 0; i < 3; i++) {
    bones[i] = MEM_calloc_struct<EditBone>("test edit bone");
    bones[i]->parent = i ? bones[i - 1] : nullptr;
    // Bit 0x10 ties a bone's root to its parent's tip; the first bone has no parent and goes
    // without it.
    bones[i]->flag = i ? 0x10 : 0;
    QVI_list_push_back(&edbo, bones[i]);
  }
  scene->obedit = ob;
  struct Case {
    int flags[3]; /* selection bits of each bone: 0x1 bone, 0x2 root, 0x4 tip */
    int vert_selected, bone_selected;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 0},
      {{0x4, 0x2, 0}, 1, 0},     /* the shared joint once */
      {{0x7, 0x7, 0x7}, 4, 3},   /* the whole chain */
      {{0x0, 0x2, 0x0}, 1, 0},   /* a child's root without the parent's tip */
  };
  for (const Case &c : cases) {
    for (int i = 0; i < 3; i++) {
      // Rewrites the whole flag, so the connection bit has to be put back along with the
      // selection.
      bones[i]->flag = (i ? 0x10 : 0) | c.flags[i];
    }
    const SceneStats &st = counts();
    EXPECT_EQ(st.vert_total, 4);
    EXPECT_EQ(st.bone_total, 3);
    EXPECT_EQ(st.vert_selected, c.vert_selected) << c.flags[0] << c.flags[1] << c.flags[2];
    EXPECT_EQ(st.bone_selected, c.bone_selected) << c.flags[0] << c.flags[1] << c.flags[2];
  }
  make_active(ob);
  const std::string line = text();
  // The last case is still set: one root selected of 4 joints, and no bone of 3. The name at the
  // end of the line comes from the active object.
  EXPECT_EQ(before_memory(line), "Ve:1-4 | Bo:0-3");
  EXPECT_EQ(line.substr(line.size() - 6), " | Rig");
  QVI_list_free_links(&edbo);
  arm->edbo = nullptr;
  // The armature is freed by hand below, so the object must not still point to it when TearDown
  // destroys the main database.
  ob->data = nullptr;
  MEM_free_block(arm);
}

// Covers the object types whose edit data are control points, all reported as vertices.
TEST_F(SceneStatsTest, EditCurvesSurfacesMetaballsAndLattices)
{
  Object *curve_ob = add_object(OB_CURVE, "Curve");
  auto *cu = MEM_calloc_struct<Curve>("test curve");
  ListBase editnurb = {nullptr, nullptr};
  cu->editnurb = &editnurb;
  curve_ob->data = cu;
  Nurb *bez = MEM_calloc_struct<Nurb>("test bezier");
  bez->type = 1;
  bez->pntsu = 2;
  bez->bezt = MEM_calloc_array<BezTriple>(2, "test bezts");
  // Each Bezier point counts as three: f1, f2 and f3 are selected separately. The two points give
  // 6 in total, 3 of them selected.
  bez->bezt[0].f1 = bez->bezt[0].f2 = 1;
  bez->bezt[1].f3 = 1;
  QVI_list_push_back(&editnurb, bez);
  Nurb *grid = MEM_calloc_struct<Nurb>("test grid");
  grid->type = 4;
  // A grid has pntsu * pntsv = 3 * 2 = 6 points, and only the last is selected; with the Bezier
  // curve that makes 12 points and 4 selected.
  grid->pntsu = 3;
  grid->pntsv = 2;
  grid->bp = MEM_calloc_array<BPoint>(6, "test bpoints");
  grid->bp[5].f1 = 1;
  QVI_list_push_back(&editnurb, grid);

  Object *mball_ob = add_object(OB_META, "Ball");
  auto *mb = MEM_calloc_struct<MetaBall>("test metaball");
  ListBase elems = {nullptr, nullptr};
  mb->editelems = &elems;
  mball_ob->data = mb;
  for (int i = 0; i < 3; i++) {
    MetaElem *ml = MEM_calloc_struct<MetaElem>("test elem");
    // Only bit 0x1 counts as selected; the other two elements carry a different bit to show that.
    ml->flag = i == 0 ? 0x1 : 0x2;
    QVI_list_push_back(&elems, ml);
  }

  Object *lattice_ob = add_object(OB_LATTICE, "Lattice");
  auto *lt = MEM_calloc_struct<Lattice>("test lattice");
  auto *editlatt = MEM_calloc_struct<Lattice>("test edit lattice");
  // 2 * 2 * 2 = 8 points, with the first and the last selected. The outer lattice keeps zero
  // points, so the 8 can only come from the edit copy.
  editlatt->pntsu = editlatt->pntsv = editlatt->pntsw = 2;
  editlatt->def = MEM_calloc_array<BPoint>(8, "test lattice points");
  editlatt->def[0].f1 = editlatt->def[7].f1 = 1;
  lt->editlatt = editlatt;
  lattice_ob->data = lt;

  struct Case {
    Object *ob;
    int vert_total, vert_selected;
  };
  const Case cases[] = {
      {curve_ob, 3 * 2 + 6, 3 + 1},
      {mball_ob, 3, 1},
      {lattice_ob, 8, 2},
  };
  for (const Case &c : cases) {
    scene->obedit = c.ob;
    const SceneStats &st = counts();
    EXPECT_EQ(st.vert_total, c.vert_total) << c.ob->id.name;
    EXPECT_EQ(st.vert_selected, c.vert_selected) << c.ob->id.name;
  }
  // The lattice is still the edited object from the last case; the line has no bone, edge or face
  // part for it.
  EXPECT_EQ(before_memory(text()), "Ve:2-8");

  scene->obedit = nullptr;
  // The point arrays are freed before the list is, because freeing the list also frees the curves
  // that hold their pointers.
  for (Nurb *nu : {bez, grid}) {
    MEM_free_block(nu->bezt ? static_cast<void *>(nu->bezt) : static_cast<void *>(nu->bp));
  }
  QVI_list_free_links(&editnurb);
  QVI_list_free_links(&elems);
  MEM_free_block(editlatt->def);
  MEM_free_block(editlatt);
  // Each pointer is cleared after the free, so that TearDown does not meet freed data through the
  // object.
  for (Object *ob : {curve_ob, mball_ob, lattice_ob}) {
    MEM_free_block(ob->data);
    ob->data = nullptr;
  }
}

TEST_F(SceneStatsTest, EditMeshLineFollowsTheSelectionMode)
{
  // The mesh itself has no vertices, so the totals below must come from the edit mesh.
  Object *ob = add_mesh_object("Mesh", 0);
  EditMesh em = {};
  for (int i = 0; i < 4; i++) {
    QVI_list_push_back(&em.verts, MEM_calloc_struct<EditMeshVert>("test edit vert"));
  }
  QVI_list_push_back(&em.edges, MEM_calloc_struct<EditMeshEdge>("test edit edge"));
  QVI_list_push_back(&em.faces, MEM_calloc_struct<EditMeshFace>("test edit face"));
  static_cast<Mesh *>(ob->data)->edit_mesh = &em;
  scene->obedit = ob;
  // Fixed answers for the selection: in "Ve:2-4" the 2 comes from here and the 4 from the length
  // of the vertex list.
  ED_scene_stats_hooks.edit_mesh_selected = [](const EditMesh *, int *v, int *e, int *f) {
    *v = 2;
    *e = 1;
    *f = 0;
  };
  ASSERT_NE(scene->toolsettings, nullptr);
  struct Case {
    int selectmode;
    const char *line;
  };
  // Bit 0x1 shows vertices, edges and faces, 0x2 without it drops the vertices, and 0x4 alone
  // leaves the faces. In 0x3 the vertex bit decides, so the line is the same as for 0x1.
  const Case cases[] = {
      {0x1, "Ve:2-4 | Ed:1-1 | Fa:0-1"},
      {0x3, "Ve:2-4 | Ed:1-1 | Fa:0-1"},
      {0x2, "Ed:1-1 | Fa:0-1"},
      {0x4, "Fa:0-1"},
  };
  for (const Case &c : cases) {
    scene->toolsettings->selectmode = short(c.selectmode);
    EXPECT_EQ(before_memory(text()), c.line) << "select mode " << c.selectmode;
  }

  Mesh *me = static_cast<Mesh *>(ob->data);
  me->key = QKE_key_create_for_id(&me->id);
  ASSERT_NE(me->key, nullptr);
  QKE_key_append_block(me->key, "Basis");
  ob->shapenr = 1;
  /* The mesh and object modules' reads of the key and the active block, by hand. */
  const QKE_IDTypeOps saved_ops = *QKE_idtype_ops(ID_ME);
  // Changes the table shared by all meshes, so the saved copy must be put back before the test
  // ends. The assertion that could leave early stands before this point.
  QKE_idtype_ops(ID_ME)->shape_key = [](ID *id) {
    return reinterpret_cast<ID *>(reinterpret_cast<Mesh *>(id)->key);
  };
  scene->toolsettings->selectmode = 0x4;
  EXPECT_EQ(before_memory(text()), "(Key) Fa:0-1");
  *QKE_idtype_ops(ID_ME) = saved_ops;

  // The edit mesh is on the stack: the mesh must drop it before TearDown frees the mesh's data.
  me->edit_mesh = nullptr;
  scene->obedit = nullptr;
  QVI_list_free_links(&em.verts);
  QVI_list_free_links(&em.edges);
  QVI_list_free_links(&em.faces);
}

TEST_F(SceneStatsTest, PoseModeCountsBonesSelectedOnVisibleLayers)
{
  Object *ob = add_object(OB_ARMATURE, "Rig");
  auto *arm = MEM_calloc_struct<bArmature>("test armature");
  arm->layer = 0x1;
  ob->data = arm;
  ob->pose = MEM_calloc_struct<bPose>("test pose");
  Bone bones[3] = {};
  // The first bone counts as selected, the second is selected but on layer 0x2 which the armature
  // does not show, and the third is not selected. The total still takes in all three.
  const int flags[3][2] = {{0x1, 0x1}, {0x1, 0x2}, {0x0, 0x1}}; /* selection, layer */
  for (int i = 0; i < 3; i++) {
    bones[i].flag = flags[i][0];
    bones[i].layer = flags[i][1];
    auto *pchan = MEM_calloc_struct<bPoseChannel>("test channel");
    pchan->bone = &bones[i];
    QVI_list_push_back(&ob->pose->chanbase, pchan);
  }
  make_active(ob);
  // Bit 0x40 is pose mode; it only makes the pose line together with an armature as the active
  // object.
  ob->mode = 0x40;
  const SceneStats &st = counts();
  EXPECT_EQ(st.bone_total, 3);
  EXPECT_EQ(st.bone_selected, 1) << "the selected bone on a hidden layer is left out";
  // Fetched after the last use of st, because text() drops the counts that st refers to.
  const std::string line = text();
  EXPECT_EQ(line.substr(0, 8), "Bo:1-3  ") << "the memory part follows a space";
  // Frees the channels only; the bones they point to are on the stack.
  QVI_list_free_links(&ob->pose->chanbase);
  MEM_free_block(ob->pose);
  ob->pose = nullptr;
  ob->data = nullptr;
  MEM_free_block(arm);
}

/* The line follows the counts: only an armature's pose bit makes the pose line. */
TEST_F(SceneStatsTest, PoseBitOnAMeshKeepsTheObjectModeLine)
{
  Object *ob = add_mesh_object("Cube", 8);
  make_active(ob);
  // The same bit as in the pose test above, here on a mesh.
  ob->mode = 0x40;
  EXPECT_EQ(text().substr(0, 5), "Ve:8 ");
}

TEST_F(SceneStatsTest, SculptModeTakesTheMeshCounts)
{
  Object *ob = add_mesh_object("Sculpted", 6);
  // Only the number is set, with no faces behind it, so the count has to be read from totface.
  static_cast<Mesh *>(ob->data)->totface = 2;
  add_object(OB_LAMP, "Lamp");
  make_active(ob);
  // Bit 0x2 is sculpt mode: the active mesh alone is counted, and the lamp in the same scene stays
  // out.
  ob->mode = 0x2;
  const SceneStats &st = counts();
  EXPECT_EQ(st.vert_total, 6);
  EXPECT_EQ(st.face_total, 2);
  EXPECT_EQ(st.object_total, 0) << "objects are not counted";
  EXPECT_EQ(st.lamp_total, 0);
}

TEST_F(SceneStatsTest, ObjectModeCountsInstances)
{
  Object *framed = add_mesh_object("Framed", 8);
  // Frames 1 to 5 with no on/off pattern give 5 instances of 8 vertices. The object itself is not
  // added to them, so it makes 5 objects, not 6.
  framed->transflag = OB_DUPLIFRAMES;
  framed->dupsta = 1;
  framed->dupend = 5;
  framed->dupon = framed->dupoff = 0;
  // Selects the base, which counts once in object_selected however many instances it has.
  QKE_scene_find_base(framed, scene)->flag |= 0x1;

  Object *verts_parent = add_mesh_object("Parent", 3);
  // The child appears at each of the parent's 3 vertices and not once more by itself, hence 3
  // lamps. That the vertices coincide makes no difference.
  verts_parent->transflag = OB_DUPLIVERTS;
  Object *child = add_object(OB_LAMP, "Child");
  child->parent = verts_parent;

  Object *hidden = add_object(OB_LAMP, "Hidden");
  // Only the base moves to a layer that the scene does not show, and that is enough to leave the
  // lamp out.
  QKE_scene_find_base(hidden, scene)->lay = 0x2;

  const SceneStats &st = counts();
  /* 5 frames of 8 vertices, the parent with its 3, and the child at each of them. */
  EXPECT_EQ(st.object_total, 5 + 1 + 3);
  EXPECT_EQ(st.mesh_total, 6);
  EXPECT_EQ(st.vert_total, 5 * 8 + 3);
  EXPECT_EQ(st.lamp_total, 3);
  EXPECT_EQ(st.object_selected, 1);
  EXPECT_EQ(before_memory(text()), "Ve:43 | Fa:0 | Ob:1-9 | La:3") << "no active object, no name";
}

TEST_F(SceneStatsTest, ParticleInstancesAreCountedThroughThePhysicsEntries)
{
  Object *emitter = add_object(OB_EMPTY, "Emitter");
  emitter->transflag = OB_DUPLIPARTS;
  // These lamps have no base in the scene, so any lamp in the counts comes from the particles.
  Object *instanced = add_object(OB_LAMP, "Spark", false);
  Object *member_a = add_object(OB_LAMP, "A", false);
  Object *member_b = add_object(OB_LAMP, "B", false);
  Group *group = QKE_group_add("Group");
  group_add_object(group, member_a);
  group_add_object(group, member_b);
  ParticleSettings parts[2] = {};
  parts[0].draw_as = PART_DRAW_OB;
  parts[0].dup_ob = instanced;
  parts[1].draw_as = PART_DRAW_GR;
  parts[1].dup_group = group;
  ParticleSystem systems[2] = {};
  for (int i = 0; i < 2; i++) {
    systems[i].part = &parts[i];
    // The systems are on the stack and only linked in; the list is emptied at the end so that
    // TearDown does not walk into them.
    QVI_list_push_back(&emitter->particlesystem, &systems[i]);
  }

  // Both hooks are empty here, so the particle systems add no instances while the emitter still
  // counts as an object.
  EXPECT_EQ(counts().lamp_total, 0) << "nothing before the physics kernel is there";
  EXPECT_EQ(counts().object_total, 1);

  QKE_particle_service_hooks.count_instances = [](ParticleSystem *) { return 7; };
  // The answer encodes its arguments, so wrong ones would show: for the group of 2, index 0 gives
  // 20 and index 1 gives 21. With the 7 of the single object that makes 48 lamps.
  QKE_particle_service_hooks.count_group_instances = [](ParticleSystem *, int size, int index) {
    return size * 10 + index;
  };
  const SceneStats &st = counts();
  EXPECT_EQ(st.lamp_total, 7 + 20 + 21);
  EXPECT_EQ(st.object_total, 1) << "the emitter itself, once";
  emitter->particlesystem = {nullptr, nullptr};
}

/* A render's thread steps an emitter's particles as it evaluates the scene; the header's counts
 * evaluated the emitter on the interface thread at the same time, freeing the particles the
 * render was writing (found by the key sweep: F12, then Ctrl F12 in particle mode). */
TEST_F(SceneStatsTest, WhileRenderingAnEmitterCountsItsOwnMeshUnevaluated)
{
  Object *emitter = add_mesh_object("Emitter", 8);
  ParticleSettings part = {};
  ParticleSystem system = {};
  system.part = &part;
  QVI_list_push_back(&emitter->particlesystem, &system);
  // The flag is global, so it is set only around the counting and cleared before the checks.
  QKE_globals_rendering_set(true);
  const SceneStats &st = counts();
  QKE_globals_rendering_set(false);
  // A null pointer shows that counting did not evaluate the object; the 8 vertices then come from
  // the mesh itself.
  EXPECT_EQ(emitter->derivedFinal, nullptr);
  EXPECT_EQ(st.mesh_total, 1);
  EXPECT_EQ(st.vert_total, 8);
  emitter->particlesystem = {nullptr, nullptr};
}

/* The counts of a scene whose object is tagged, taken before the scene's update (a script's
 * scene.statistics() then scene.update()), evaluated its modifiers, and the update evaluated
 * them again with nothing changed in between; a tag after the counts still has its evaluation. */
TEST_F(SceneStatsTest, CountsBeforeAnUpdateEvaluateATaggedObjectOnce)
{
  // Static because a lambda without captures can reach it, which a plain function pointer
  // requires. It is reset separately, as a static's initial value is applied only once per
  // process.
  static int evaluations;
  evaluations = 0;
  // Kept so that the real smooth modifier can be registered again at the end; the type table
  // outlives the test.
  const ModifierTypeRecord *saved = QKE_modifier_typeinfo_get(MODIFIER_TYPE_SMOOTH);
  ModifierTypeRecord counting = {};
  std::strcpy(counting.name, "Counting");
  std::strcpy(counting.structName, "ModifierData");
  counting.structSize = int(sizeof(ModifierData));
  counting.kind = MODIFIER_KIND_DEFORM_ONLY;
  counting.flags = MOD_TYPE_ACCEPTS_MESH;
  counting.deformVerts = [](ModifierData *, Object *, DerivedMesh *, float(*)[3], int, int, int) {
    evaluations++;
  };
  ASSERT_EQ(QKE_modifier_type_register(MODIFIER_TYPE_SMOOTH, &counting), 1);
  Object *ob = add_mesh_object("Smoothed", 4);
  ModifierData *md = QKE_modifier_create(MODIFIER_TYPE_SMOOTH);
  ASSERT_NE(md, nullptr);
  md->mode = MOD_MODE_REALTIME;
  QVI_list_push_back(&ob->modifiers, md);
  // Tags the object as changed, so that there is something for both the counts and the scene
  // update to evaluate.
  ob->recalc |= OB_RECALC_DATA;

  EXPECT_EQ(counts().vert_total, 4);
  EXPECT_EQ(evaluations, 1);
  QKE_scene_update_tagged(scene);
  EXPECT_EQ(evaluations, 1) << "nothing changed since the counts evaluated the object";
  // A new tag must not be lost to the earlier evaluation: the count goes from 1 to 2.
  ob->recalc |= OB_RECALC_DATA;
  QKE_scene_update_tagged(scene);
  EXPECT_EQ(evaluations, 2);

  // The modifier is cleaned up while the counting type it was created with is still registered;
  // only then does the saved type return.
  QKE_mesh_caches_clear(ob);
  QVI_list_unlink(&ob->modifiers, md);
  QKE_modifier_destroy(md);
  QKE_modifier_type_register(MODIFIER_TYPE_SMOOTH, saved);
}

TEST_F(SceneStatsTest, CountsAreKeptUntilDroppedAndTheMemoryPartIsCurrent)
{
  add_object(OB_LAMP, "Lamp");
  ED_scene_stats_invalidate(scene);
  const std::string first = ED_scene_stats_text(scene);
  EXPECT_EQ(before_memory(first), "Ve:0 | Fa:0 | Ob:0-1 | La:1");
  // Added without dropping the counts, so the line must still show one lamp.
  add_object(OB_LAMP, "Later");
  EXPECT_EQ(before_memory(ED_scene_stats_text(scene)), "Ve:0 | Fa:0 | Ob:0-1 | La:1");
  ED_scene_stats_invalidate(scene);
  EXPECT_EQ(scene->stats, nullptr);
  EXPECT_EQ(before_memory(ED_scene_stats_text(scene)), "Ve:0 | Fa:0 | Ob:0-2 | La:2");

  // Checked only when nothing else in the process holds mapped memory, as the figure would rightly
  // appear then.
  if (MEM_mapped_bytes_in_use() == 0) {
    EXPECT_EQ(std::string(ED_scene_stats_text(scene)).find(" ("), std::string::npos)
        << "no mapped memory, no figure for it";
  }
  // The counts are not dropped between these calls, so the new figure shows that the memory part
  // is worked out for each line.
  void *block = MEM_alloc_block_mapped(1 << 20, "test mapped");
  const std::string with_mapped = ED_scene_stats_text(scene);
  EXPECT_NE(with_mapped.find("M ("), std::string::npos) << with_mapped;
  MEM_free_block(block);
  EXPECT_EQ(ED_scene_stats_text(nullptr), nullptr);
}

} // namespace
