/* Dupli lists: frames with their on/off pattern, groups with their nesting limit, vertex
 * instances, restriction, counts and the restoring release. */

#include "QKE_dupli.h"

#include "anim_fixture.h"
#include "QKE_geometry.h"
#include "QKE_text_layout.h"
#include "QKE_vfont.h"
#include "QVI_editmesh_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_DerivedMesh.h"
#include "QKE_customdata.h"
#include "QKE_duplilist.h"
#include "QKE_group.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "curve_types.h"
#include "group_types.h"
#include "particle_types.h"
#include "vfont_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{

// Checks the instance lists that duplicating objects produce from frames, groups, vertices, faces,
// particles and text characters. A test builds objects, makes the list for one of them, compares
// its entries in order and releases it. While a list is alive, group members can carry the
// parent's layers and instance matrix, and the release puts their own back, so a list has to be
// released before the next one is made. The rendering switch and the particle hooks are global and
// steer what is listed; the teardown resets both. The particle fixture derived from this one adds
// an emitter with three particles and simple physics functions.
struct DupliFixture : AnimFixture {
  Scene *scene = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->lay = 0x1;
    // A frame inside the ranges used below, so that a list that leaves the scene on another frame
    // is noticed.
    scene->r.cfra = 3;
  }
  void TearDown() override
  {
    // Goes before the base teardown, because freeing the mesh data reaches the meshes through
    // their objects.
    release_meshes();
    QKE_globals.rendering = 0;
    QKE_particle_service_hooks = {};
    AnimFixture::TearDown();
  }
  Object *object(int type, const char *name)
  {
    Object *ob = QKE_object_create_bare(type, name);
    // The same layer bit as the scene's. Tests that check layer handling give their objects other
    // bits.
    ob->lay = 0x1;
    QVI_m4_identity(ob->obmat);
    return ob;
  }
  /* A mesh object of the given vertex positions, and quads over consecutive fours of them. */
  Object *mesh_object(const char *name, const std::vector<std::array<float, 3>> &co, int quads = 0)
  {
    Object *ob = object(OB_MESH, name);
    Mesh *me = QKE_mesh_create(name);
    ob->data = me;
    me->totvert = int(co.size());
    // The layer belongs to the mesh's vertex data; the vertex pointer is only a shortcut to it and
    // has to be set by hand.
    me->mvert = static_cast<MVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
    for (size_t i = 0; i < co.size(); i++) {
      for (int k = 0; k < 3; k++) {
        me->mvert[i].co[k] = co[i][k];
      }
    }
    if (quads) {
      me->totface = quads;
      me->mface = static_cast<MFace *>(
          CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, quads));
      for (int q = 0; q < quads; q++) {
        // Quad q takes vertices 4q to 4q + 3, so quad 1 uses 4 to 7. The caller must pass at least
        // four positions for each quad.
        me->mface[q] = MFace{4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3, 0, 0, 0};
      }
    }
    // Registers the object so that the teardown frees its mesh data. A test that builds its mesh
    // without this helper has to free it itself.
    meshes.push_back(ob);
    return ob;
  }
  std::vector<Object *> meshes;
  void release_meshes()
  {
    for (Object *ob : meshes) {
      QKE_mesh_caches_clear(ob);
      QKE_mesh_free_data(static_cast<Mesh *>(ob->data));
    }
    meshes.clear();
  }
  std::vector<int> indices(ListBase *list)
  {
    std::vector<int> out;
    for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
      out.push_back(dob->index);
    }
    return out;
  }
};

TEST_F(DupliFixture, FramesFollowTheOnOffPatternAndRestoreTheFrame)
{
  Object *parent = object(OB_EMPTY, "Parent");
  Object *ob = object(OB_EMPTY, "Frames");
  // The parent matters: without a parent or constraints a frame list stays empty, as the end of
  // this test shows.
  ob->parent = parent;
  ob->transflag = OB_DUPLIFRAMES;
  ob->dupsta = 1;
  ob->dupend = 10;
  struct Case {
    int on, off;
    std::vector<int> frames;
  };
  // Two on and three off make a cycle of five: frames 1 and 2 show, 3 to 5 do not, 6 and 7 show, 8
  // to 10 do not. With an off count of 0 no frame is dropped, whatever the on count.
  const Case cases[] = {
      {2, 3, {1, 2, 6, 7}},
      {2, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case &c : cases) {
    ob->dupon = c.on;
    ob->dupoff = c.off;
    ListBase *list = QKE_object_make_duplilist(scene, ob);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(indices(list), c.frames) << "on " << c.on << " off " << c.off;
    // Checked before the release: making the list has to put the frame and the parent back itself,
    // not leave that to the release.
    EXPECT_EQ(scene->r.cfra, 3);
    EXPECT_EQ(ob->parent, parent) << "the object record is restored";
    QKE_object_release_duplilist(list);
  }

  ob->parent = nullptr;
  ListBase *none = QKE_object_make_duplilist(scene, ob);
  EXPECT_EQ(none->first, nullptr) << "no parent and no constraints: no frames";
  QKE_object_release_duplilist(none);
}

TEST_F(DupliFixture, CountsEstimateTheInstances)
{
  Object *ob = object(OB_EMPTY, "Counted");
  // An object that duplicates nothing counts as one.
  EXPECT_EQ(QKE_object_dupli_count(ob), 1);
  ob->transflag = OB_DUPLIFRAMES;
  struct Case {
    int sta, end, on, off, count;
  };
  // The pattern count is an estimate. Range 1 to 11 holds two whole cycles of five with two shown
  // frames each, which gives 4, although frame 11 would start a third cycle. A range that ends
  // before it starts gives 0, not a negative count.
  const Case cases[] = {
      {1, 11, 2, 3, 4},
      {1, 10, 0, 0, 10}, /* no pattern: every frame of the range */
      {5, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    ob->dupsta = c.sta;
    ob->dupend = c.end;
    ob->dupon = c.on;
    ob->dupoff = c.off;
    EXPECT_EQ(QKE_object_dupli_count(ob), c.count) << c.sta << ".." << c.end;
  }
}

TEST_F(DupliFixture, GroupLeavesItsParentOutAndReleaseRestores)
{
  Object *parent = object(OB_EMPTY, "Parent");
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  // The members' layers differ from the parent's 0x1, so that both taking over the parent's layers
  // and getting their own back can be seen.
  a->lay = b->lay = 0x4;
  b->restrictflag = 0x1;
  Group *group = QKE_group_add("Group");
  // The parent is put into the group it instances. It must not appear in its own list, which is
  // why only two entries are expected from three members.
  for (Object *ob : {parent, a, b}) {
    group_add_object(group, ob);
  }
  parent->transflag = OB_DUPLIGROUP;
  parent->dup_group = group;
  parent->lay = 0x1;
  // The parent is moved along x and the member along y, so the combined place (5, 1) shows that
  // both matrices took part.
  parent->obmat[3][0] = 5.0f;
  a->obmat[3][1] = 1.0f;

  ListBase *list = QKE_object_make_duplilist(scene, parent);
  ASSERT_EQ(QVI_list_count(list), 2);
  DupliObject *first = static_cast<DupliObject *>(list->first);
  EXPECT_EQ(first->ob, a);
  EXPECT_EQ(first->type, OB_DUPLIGROUP);
  // The entry remembers the member's own layers while the object carries the parent's. After the
  // release the object has 0x4 again.
  EXPECT_EQ(first->origlay, 0x4);
  EXPECT_EQ(a->lay, 0x1) << "members take the parent's layers";
  EXPECT_FLOAT_EQ(a->obmat[3][0], 5.0f) << "top-level members carry the instance matrix";
  EXPECT_FLOAT_EQ(a->obmat[3][1], 1.0f);
  EXPECT_EQ(first->no_draw, 0);
  // A hidden member keeps its entry and is only marked as not drawn. A hidden parent, tested
  // below, gives no entries at all.
  EXPECT_EQ(first->next->no_draw, 1) << "a member hidden in the viewport";
  QKE_object_release_duplilist(list);
  EXPECT_EQ(a->lay, 0x4);
  EXPECT_FLOAT_EQ(a->obmat[3][0], 0.0f);

  parent->restrictflag = 0x1;
  list = QKE_object_make_duplilist(scene, parent);
  EXPECT_EQ(list->first, nullptr) << "a parent hidden in the viewport";
  QKE_object_release_duplilist(list);
  // The parent is still hidden here, so the two entries come from the rendering switch alone.
  QKE_globals.rendering = 1;
  list = QKE_object_make_duplilist(scene, parent);
  EXPECT_EQ(QVI_list_count(list), 2) << "rendering ignores the viewport restriction";
  QKE_object_release_duplilist(list);
}

TEST_F(DupliFixture, NestedGroupsStopAtTheFourthGeneration)
{
  std::vector<Object *> obs;
  for (int i = 0; i < 6; i++) {
    obs.push_back(object(OB_EMPTY, ("Gen" + std::to_string(i)).c_str()));
  }
  // Chains the objects: the group of object i holds object i + 1, so object 4 still has a group
  // with object 5 in it. Since the list ends at object 4, the depth limit stops the descent and
  // not the end of the chain.
  for (int i = 0; i < 5; i++) {
    Group *group = QKE_group_add("Group");
    group_add_object(group, obs[i + 1]);
    obs[i]->transflag = OB_DUPLIGROUP;
    obs[i]->dup_group = group;
  }
  ListBase *list = QKE_object_make_duplilist(scene, obs[0]);
  std::vector<Object *> made;
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    made.push_back(dob->ob);
  }
  EXPECT_EQ(made, (std::vector<Object *>{obs[1], obs[2], obs[3], obs[4]}));
  QKE_object_release_duplilist(list);
}

TEST_F(DupliFixture, VertexInstancesChildByChild)
{
  Object *parent = object(OB_MESH, "Parent");
  Mesh *me = QKE_mesh_create("Mesh");
  parent->data = me;
  me->totvert = 8;
  MVert *mv = static_cast<MVert *>(
      CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert));
  ASSERT_NE(mv, nullptr);
  me->mvert = mv;
  for (int i = 0; i < 8; i++) {
    // The vertices lie along x at 0 to 7, so an instance's x place equals its vertex index.
    mv[i].co[0] = float(i);
  }
  parent->transflag = OB_DUPLIVERTS;
  parent->obmat[3][2] = 2.0f;
  Object *children[2];
  for (int c = 0; c < 2; c++) {
    children[c] = object(OB_EMPTY, c ? "Child1" : "Child0");
    children[c]->parent = parent;
    children[c]->obmat[3][1] = float(c);
    // Children are found through the scene's bases, so each has to be added there besides getting
    // its parent pointer.
    QKE_scene_add_base(scene, children[c]);
  }
  QKE_scene_add_base(scene, parent);

  ListBase *list = QKE_object_make_duplilist(scene, parent);
  ASSERT_EQ(QVI_list_count(list), 16);
  /* Children in scene base order, each over all vertices before the next. */
  int n = 0;
  Object *previous = nullptr;
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next, n++) {
    // Every eighth entry starts the next child, which must differ from the one before; the entries
    // in between must keep it.
    if (n % 8 == 0) {
      EXPECT_NE(dob->ob, previous);
      previous = dob->ob;
    }
    EXPECT_EQ(dob->ob, previous);
    EXPECT_EQ(dob->index, n % 8);
    EXPECT_FLOAT_EQ(dob->mat[3][0], float(n % 8)) << "the vertex offset from the parent";
    EXPECT_FLOAT_EQ(dob->mat[3][1], dob->ob == children[1] ? 1.0f : 0.0f);
    // The offset is measured from the parent's place and added to the child's own. Vertex 5 lies
    // at (5, 0, 2) in the world and the parent at (0, 0, 2), so child 1 at (0, 1, 0) lands at (5,
    // 1, 0), without the parent's height of 2.
    EXPECT_FLOAT_EQ(dob->mat[3][2], 0.0f);
  }
  // The estimate counts vertices only, so it stays at 8 although two children give 16 entries.
  EXPECT_EQ(QKE_object_dupli_count(parent), 8);
  QKE_object_release_duplilist(list);
  // This mesh was not made by the fixture's helper, so the test frees it, after the list is gone.
  QKE_mesh_caches_clear(parent);
  QKE_mesh_free_data(me);
}

} // namespace

namespace {

TEST_F(DupliFixture, SceneSlotsListAndRestore)
{
  // Checks that the scene's slot holds the real function. The list is then made and released
  // through the slots instead of by direct calls.
  ASSERT_EQ(QKE_scene_hooks.object_make_duplilist, &QKE_object_make_duplilist);
  Object *parent = object(OB_EMPTY, "Parent");
  Object *a = object(OB_EMPTY, "A");
  a->lay = 0x2;
  Group *group = QKE_group_add("Group");
  group_add_object(group, a);
  parent->transflag = OB_DUPLIGROUP;
  parent->dup_group = group;
  ListBase *list = QKE_scene_hooks.object_make_duplilist(scene, parent);
  EXPECT_EQ(QVI_list_count(list), 1);
  QKE_scene_hooks.object_release_duplilist(list);
  EXPECT_EQ(a->lay, 0x2);
}

}  // namespace

namespace {

/* The physics kernel's entries, by hand: particle p sits at (p, 0, 0) with no rotation. */
int particle_state(Scene *, Object *, ParticleSystem *, int p, ParticleKey *state)
{
  state->co[0] = float(p);
  state->co[1] = state->co[2] = 0.0f;
  // The first element is the quaternion's real part, so 1, 0, 0, 0 means no rotation.
  state->rot[0] = 1.0f;
  state->rot[1] = state->rot[2] = state->rot[3] = 0.0f;
  return 1;
}

// Adds an emitter with one particle system that instances a single object. Settings, system and
// particles are members of the fixture, not heap blocks, so they have to be unlinked from the
// emitter before the base teardown. The physics hooks stay unset until a test calls the fill
// function.
struct ParticleDupliFixture : DupliFixture {
  Object *emitter = nullptr;
  Object *spark = nullptr;
  ParticleSettings part = {};
  ParticleSystem psys = {};
  ParticleData particles[3] = {};

  void SetUp() override
  {
    DupliFixture::SetUp();
    emitter = object(OB_EMPTY, "Emitter");
    emitter->transflag = OB_DUPLIPARTS;
    // Emitter and instanced object share no layer bit, so a copied layer would show.
    emitter->lay = 0x3;
    spark = object(OB_EMPTY, "Spark");
    spark->lay = 0x4;
    // With this draw mode the viewport follows the render setting, so ren_as also decides the
    // lists made while not rendering.
    part.draw_as = PART_DRAW_REN;
    part.ren_as = PART_DRAW_OB;
    part.dup_ob = spark;
    psys.part = &part;
    psys.particles = particles;
    psys.totpart = 3;
    for (ParticleData &pa : particles) {
      pa.size = 2.0f;
    }
    // The missing particle is the middle one, so the expected indices 0 and 2 show that entries
    // keep the particle's number and are not counted anew.
    particles[1].flag = PARS_UNEXIST;
    QVI_list_push_back(&emitter->particlesystem, &psys);
  }
  void TearDown() override
  {
    // Empties the list head without freeing anything, because the linked system is a member of
    // this fixture.
    emitter->particlesystem = {nullptr, nullptr};
    DupliFixture::TearDown();
  }
  void fill_physics()
  {
    QKE_particle_service_hooks.system_enabled = [](Object *, ParticleSystem *) { return 1; };
    QKE_particle_service_hooks.state_at = particle_state;
  }
};

TEST_F(ParticleDupliFixture, NothingWithoutThePhysicsEntries)
{
  ListBase *list = QKE_object_make_duplilist(scene, emitter);
  EXPECT_EQ(list->first, nullptr);
  QKE_object_release_duplilist(list);

  fill_physics();
  // Replaces only the enabled check and leaves the state function in place, so the empty list can
  // only come from the disabled system.
  QKE_particle_service_hooks.system_enabled = [](Object *, ParticleSystem *) { return 0; };
  list = QKE_object_make_duplilist(scene, emitter);
  EXPECT_EQ(list->first, nullptr) << "a disabled system";
  QKE_object_release_duplilist(list);
}

TEST_F(ParticleDupliFixture, AnObjectPerShownParticleAtItsState)
{
  fill_physics();
  spark->loc[2] = 5.0f; /* where its evaluation puts it */
  // No evaluation runs here, so the matrix is set by hand to agree with the location.
  spark->obmat[3][2] = 5.0f;
  ListBase *list = QKE_object_make_duplilist(scene, emitter);
  EXPECT_EQ(indices(list), (std::vector<int>{0, 2})) << "the missing particle is skipped";
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    EXPECT_EQ(dob->ob, spark);
    EXPECT_EQ(dob->type, OB_DUPLIPARTS);
    // The size of 2 scales the axes but not the place: particle 2 sits at x = 2, not 4.
    EXPECT_FLOAT_EQ(dob->mat[3][0], float(dob->index)) << "at the particle";
    EXPECT_FLOAT_EQ(dob->mat[3][2], 0.0f) << "the object's own place is dropped";
    EXPECT_FLOAT_EQ(dob->mat[0][0], 2.0f) << "scaled by the particle size";
    // The entry keeps the object's unchanged matrix beside the instance's, so its own height of 5
    // is found here.
    EXPECT_FLOAT_EQ(dob->omat[3][2], 5.0f);
  }
  // Checked while the list is alive: unlike group members, the particle object already has its own
  // layers and matrix back before the release.
  EXPECT_EQ(spark->lay, 0x4) << "particle instances keep their own layers";
  EXPECT_FLOAT_EQ(spark->obmat[3][2], 5.0f) << "the object record is put back";
  QKE_object_release_duplilist(list);

  part.draw |= PART_DRAW_GLOBAL_OB;
  list = QKE_object_make_duplilist(scene, emitter);
  ASSERT_NE(list->first, nullptr);
  // The object's place is added unscaled: 5, not 5 times the particle size.
  EXPECT_FLOAT_EQ(static_cast<DupliObject *>(list->first)->mat[3][2], 5.0f)
      << "its own place added back";
  QKE_object_release_duplilist(list);
}

TEST_F(ParticleDupliFixture, GroupsPickAMemberOrInstanceTheWholeGroup)
{
  fill_physics();
  Object *a = object(OB_EMPTY, "A");
  Object *b = object(OB_EMPTY, "B");
  Group *group = QKE_group_add("Group");
  group_add_object(group, a);
  group_add_object(group, b);
  part.ren_as = PART_DRAW_GR;
  part.dup_group = group;
  struct Case {
    int draw;
    std::vector<Object *> obs;
  };
  // The visit index also counts the missing particle. The shown ones are visits 0 and 2, both 0
  // modulo 2, so "A" comes twice; counting only shown particles would pick "B" for the second.
  // With the whole group, two particles times two members give four entries.
  const Case cases[] = {
      {0, {a, a}}, /* member at the visit index modulo 2: particles 0 and 2 */
      {PART_DRAW_WHOLE_GR, {a, b, a, b}},
  };
  for (const Case &c : cases) {
    part.draw = short(c.draw);
    ListBase *list = QKE_object_make_duplilist(scene, emitter);
    std::vector<Object *> made;
    for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
      made.push_back(dob->ob);
    }
    EXPECT_EQ(made, c.obs) << "draw " << c.draw;
    QKE_object_release_duplilist(list);
  }

  /* Weights that list more objects than the group has members. */
  ParticleDupliWeight weight = {};
  weight.ob = b;
  // The weight asks for three objects from a group of two. With the whole-group flag set the list
  // must still hold two entries for each of the two shown particles, so 4.
  weight.count = 3;
  QVI_list_push_back(&part.dupliweights, &weight);
  part.draw = PART_DRAW_COUNT_GR | PART_DRAW_WHOLE_GR;
  ListBase *list = QKE_object_make_duplilist(scene, emitter);
  EXPECT_EQ(QVI_list_count(list), 4);
  QKE_object_release_duplilist(list);
  // The weight lives on the stack, so it is unlinked before it goes out of scope.
  part.dupliweights = {nullptr, nullptr};
}

TEST_F(ParticleDupliFixture, RenderingTakesTheEmitterPlace)
{
  fill_physics();
  QKE_particle_service_hooks.texture_coords = [](Object *, ParticleSystem *, int p, float uv[2],
                                                  float orco[3]) {
    // Derives the coordinates from the particle number. The last entry is particle 2, so 2 and -2
    // show that the hook was asked for the particle itself and not for its position in the list.
    uv[0] = float(p);
    uv[1] = 0.5f;
    orco[2] = -float(p);
  };
  QKE_globals.rendering = 1;
  ListBase *list = QKE_object_make_duplilist(scene, emitter);
  ASSERT_EQ(QVI_list_count(list), 2);
  const DupliObject *last = static_cast<DupliObject *>(list->last);
  EXPECT_EQ(last->uv[0], 2.0f);
  EXPECT_EQ(last->uv[1], 0.5f);
  EXPECT_EQ(last->orco[2], -2.0f);
  QKE_object_release_duplilist(list);
}

TEST_F(DupliFixture, VertexInstancesFollowTheEditCage)
{
  QKE_geometry_init();
  // One vertex far from the edit vertices: were the mesh used instead, the list would have a
  // single entry at 9.
  Object *parent = mesh_object("Parent", {{{9, 9, 9}}});
  parent->transflag = OB_DUPLIVERTS;
  Object *child = object(OB_EMPTY, "Child");
  child->parent = parent;
  QKE_scene_add_base(scene, child);
  QKE_scene_add_base(scene, parent);
  EditMesh em = {};
  for (int i = 0; i < 3; i++) {
    auto *eve = MEM_calloc_struct<EditMeshVert>("test edit vert");
    eve->co[0] = float(i + 1);
    QVI_list_push_back(&em.verts, eve);
  }
  em.totvert = 3;
  // The edit mesh is on the stack and only lent to the mesh. It has to be detached before the test
  // ends, because the teardown frees the mesh data.
  static_cast<Mesh *>(parent->data)->edit_mesh = &em;
  scene->obedit = parent;
  ListBase *list = QKE_object_make_duplilist(scene, parent);
  std::vector<float> xs;
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    xs.push_back(dob->mat[3][0]);
  }
  EXPECT_EQ(xs, (std::vector<float>{1, 2, 3})) << "the edit vertices, not the mesh's";
  QKE_object_release_duplilist(list);
  scene->obedit = nullptr;
  QKE_mesh_caches_clear(parent);
  /* The edit mesh's cached meshes belong to the test's edit mesh. */
  for (DerivedMesh *dm : {em.derived_cage, em.derived_final == em.derived_cage ? nullptr : em.derived_final}) {
    if (dm) {
      // Marks the mesh so that releasing it also frees it.
      dm->freeOnRelease = 1;
      dm->release(dm);
    }
  }
  static_cast<Mesh *>(parent->data)->edit_mesh = nullptr;
  QVI_list_free_links(&em.verts);
}

TEST_F(DupliFixture, RenderingGivesUndeformedAndTextureCoordinates)
{
  Object *parent = mesh_object("Parent", {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 2, 0}}, {{0, 2, 0}}}, 1);
  Mesh *me = static_cast<Mesh *>(parent->data);
  me->mtface = static_cast<MTFace *>(
      CustomData_add_layer_of_type(&me->fdata, CDMTFace, CD_ZEROED, nullptr, 1));
  ASSERT_NE(me->mtface, nullptr);
  // Uneven on purpose: the mean u is (0 + 1 + 1 + 0) / 4 = 0.5 and the mean v is (0 + 0 + 1 + 0.2)
  // / 4 = 0.3, so reading a single corner would fail.
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0.2f}};
  std::memcpy(me->mtface[0].uv, uv, sizeof(uv));
  Object *child = object(OB_EMPTY, "Child");
  child->parent = parent;
  QKE_scene_add_base(scene, child);
  QKE_scene_add_base(scene, parent);

  struct Case {
    int transflag;
    int rendering;
  };
  // The first two cases differ only in the rendering switch: without it the undeformed coordinates
  // stay 0. The third instances the face, whose corners at -1, 1, 1 and -1 average to 0.
  for (const Case c : {Case{OB_DUPLIVERTS, 0}, Case{OB_DUPLIVERTS, 1}, Case{OB_DUPLIFACES, 1}}) {
    parent->transflag = c.transflag;
    QKE_globals.rendering = c.rendering;
    ListBase *list = QKE_object_make_duplilist(scene, parent);
    ASSERT_NE(list->first, nullptr);
    const DupliObject *first = static_cast<DupliObject *>(list->first);
    if (c.transflag == OB_DUPLIVERTS) {
      const DupliObject *second = first->next;
      /* Texture space over x 0..4: the first vertex at -1, the second at 1. */
      EXPECT_NEAR(first->orco[0], c.rendering ? -1.0f : 0.0f, 1e-5f);
      EXPECT_NEAR(second->orco[0], c.rendering ? 1.0f : 0.0f, 1e-5f);
      EXPECT_EQ(first->uv[0], 0.0f) << "vertices have no texture coordinates";
    } else {
      EXPECT_NEAR(first->orco[0], 0.0f, 1e-5f) << "the mean of the corners";
      EXPECT_NEAR(first->uv[0], 0.5f, 1e-6f);
      EXPECT_NEAR(first->uv[1], 0.3f, 1e-6f);
    }
    QKE_object_release_duplilist(list);
  }
}

/* Outline data of a font whose characters all advance one unit. */
VFontData *unit_font_data()
{
  VFontData *vfd = MEM_calloc_struct<VFontData>("test vfd");
  // Codes 32 to 255 get a record with a width and no outline, which is enough for the layout.
  // Characters beyond that range have none.
  for (int code = 32; code < 256; code++) {
    VFontChar *che = MEM_calloc_struct<VFontChar>("test char");
    che->index = code;
    che->width = 1.0f;
    QVI_list_push_back(&vfd->characters, che);
  }
  return vfd;
}

TEST_F(DupliFixture, TextInstancesTheFamilyObjectOfEachCharacter)
{
  QKE_geometry_init();
  Object *text = QKE_object_add_of_type(nullptr, OB_TEXT);
  ASSERT_NE(text, nullptr);
  text->lay = 0x1;
  QVI_m4_identity(text->obmat);
  text->obmat[3][1] = 3.0f;
  text->transflag = OB_DUPLIVERTS;
  Curve *cu = static_cast<Curve *>(text->data);
  ASSERT_NE(cu->vfont, nullptr);
  // Swaps only the data inside the existing font, so the spacing is known whatever font the new
  // text object came with.
  QKE_vfont_free_data(cu->vfont);
  cu->vfont->data = unit_font_data();
  std::strcpy(cu->family, "ch");
  // An instance is looked up by family plus character: "ch" and "a" give "cha". The ending after
  // the dot does not keep "chb.001" from serving "b", and "cha.later" must not win over "cha",
  // which was made before it.
  Object *fam_a = object(OB_EMPTY, "cha");
  Object *fam_b = object(OB_EMPTY, "chb.001");
  object(OB_EMPTY, "cha.later");

  struct Case {
    const char *str;
    std::vector<int> indices;
    std::vector<Object *> obs;
  };
  // In the first row "x" has no object and is skipped, yet the last "a" keeps its position 3. The
  // second string is five bytes but three characters, so its last "a" is byte 4, past the three
  // layout records. Its literal is split in two because the hex escape would otherwise take in the
  // following "a".
  const Case cases[] = {
      {"abxa", {0, 1, 3}, {fam_a, fam_b, fam_a}},
      /* three bytes of one character: the bytes past the layout's records are not visited */
      {"a\xe2\x82\xac" "a", {0}, {fam_a}},
  };
  for (const Case &c : cases) {
    MEM_free_block(cu->str);
    MEM_free_block(cu->strinfo);
    const size_t len = std::strlen(c.str);
    // The spare zeroed bytes also terminate the string, since only its own bytes are copied in.
    cu->str = static_cast<char *>(MEM_alloc_block_zeroed(len + 4, "str"));
    std::memcpy(cu->str, c.str, len);
    cu->len = short(len);
    cu->strinfo = MEM_calloc_array<CharInfo>(len + 4, "strinfo");
    ListBase *list = QKE_object_make_duplilist(scene, text);
    EXPECT_EQ(indices(list), c.indices) << c.str;
    std::vector<Object *> made;
    for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
      made.push_back(dob->ob);
      EXPECT_EQ(dob->type, OB_DUPLIVERTS);
      EXPECT_FLOAT_EQ(dob->mat[3][1], 3.0f) << "through the text's matrix";
    }
    EXPECT_EQ(made, c.obs) << c.str;
    if (!made.empty()) {
      // Compares two entries instead of absolute places, so the result does not depend on where
      // the layout starts: index 3 minus index 0 is three units. A single entry gives 0.
      EXPECT_FLOAT_EQ(static_cast<DupliObject *>(list->last)->mat[3][0] -
                          static_cast<DupliObject *>(list->first)->mat[3][0],
                      float(c.indices.back()))
          << "one unit per character";
    }
    QKE_object_release_duplilist(list);
  }

  // The text still has its duplication flag, but as a group member it is listed once as itself and
  // its characters are not expanded.
  Group *group = QKE_group_add("Group");
  group_add_object(group, text);
  Object *holder = object(OB_EMPTY, "Holder");
  holder->transflag = OB_DUPLIGROUP;
  holder->dup_group = group;
  ListBase *list = QKE_object_make_duplilist(scene, holder);
  EXPECT_EQ(QVI_list_count(list), 1) << "inside a group the text gives no characters";
  QKE_object_release_duplilist(list);
}

}  // namespace
