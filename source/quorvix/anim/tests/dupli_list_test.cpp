/* Dupli lists: frames with their on/off pattern, groups with their nesting limit, vertex
 * instances, restriction, counts and the restoring release. */

#include "QKE_dupli.h"

#include "anim_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_customdata.h"
#include "QKE_duplilist.h"
#include "QKE_group.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"

#include "group_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct DupliFixture : AnimFixture {
  Scene *scene = nullptr;

  void SetUp() override
  {
    AnimFixture::SetUp();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    scene->lay = 0x1;
    scene->r.cfra = 3;
  }
  void TearDown() override
  {
    QKE_globals.rendering = 0;
    AnimFixture::TearDown();
  }
  Object *object(int type, const char *name)
  {
    Object *ob = QKE_object_create_bare(type, name);
    ob->lay = 0x1;
    QVI_m4_identity(ob->obmat);
    return ob;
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
  ob->parent = parent;
  ob->transflag = OB_DUPLIFRAMES;
  ob->dupsta = 1;
  ob->dupend = 10;
  struct Case {
    int on, off;
    std::vector<int> frames;
  };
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
  EXPECT_EQ(QKE_object_dupli_count(ob), 1);
  ob->transflag = OB_DUPLIFRAMES;
  struct Case {
    int sta, end, on, off, count;
  };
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
  a->lay = b->lay = 0x4;
  b->restrictflag = 0x1;
  Group *group = QKE_group_add("Group");
  for (Object *ob : {parent, a, b}) {
    group_add_object(group, ob);
  }
  parent->transflag = OB_DUPLIGROUP;
  parent->dup_group = group;
  parent->lay = 0x1;
  parent->obmat[3][0] = 5.0f;
  a->obmat[3][1] = 1.0f;

  ListBase *list = QKE_object_make_duplilist(scene, parent);
  ASSERT_EQ(QVI_list_count(list), 2);
  DupliObject *first = static_cast<DupliObject *>(list->first);
  EXPECT_EQ(first->ob, a);
  EXPECT_EQ(first->type, OB_DUPLIGROUP);
  EXPECT_EQ(first->origlay, 0x4);
  EXPECT_EQ(a->lay, 0x1) << "members take the parent's layers";
  EXPECT_FLOAT_EQ(a->obmat[3][0], 5.0f) << "top-level members carry the instance matrix";
  EXPECT_FLOAT_EQ(a->obmat[3][1], 1.0f);
  EXPECT_EQ(first->no_draw, 0);
  EXPECT_EQ(first->next->no_draw, 1) << "a member hidden in the viewport";
  QKE_object_release_duplilist(list);
  EXPECT_EQ(a->lay, 0x4);
  EXPECT_FLOAT_EQ(a->obmat[3][0], 0.0f);

  parent->restrictflag = 0x1;
  list = QKE_object_make_duplilist(scene, parent);
  EXPECT_EQ(list->first, nullptr) << "a parent hidden in the viewport";
  QKE_object_release_duplilist(list);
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
    mv[i].co[0] = float(i);
  }
  parent->transflag = OB_DUPLIVERTS;
  parent->obmat[3][2] = 2.0f;
  Object *children[2];
  for (int c = 0; c < 2; c++) {
    children[c] = object(OB_EMPTY, c ? "Child1" : "Child0");
    children[c]->parent = parent;
    children[c]->obmat[3][1] = float(c);
    QKE_scene_add_base(scene, children[c]);
  }
  QKE_scene_add_base(scene, parent);

  ListBase *list = QKE_object_make_duplilist(scene, parent);
  ASSERT_EQ(QVI_list_count(list), 16);
  /* Children in scene base order, each over all vertices before the next. */
  int n = 0;
  Object *previous = nullptr;
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next, n++) {
    if (n % 8 == 0) {
      EXPECT_NE(dob->ob, previous);
      previous = dob->ob;
    }
    EXPECT_EQ(dob->ob, previous);
    EXPECT_EQ(dob->index, n % 8);
    EXPECT_FLOAT_EQ(dob->mat[3][0], float(n % 8)) << "the vertex offset from the parent";
    EXPECT_FLOAT_EQ(dob->mat[3][1], dob->ob == children[1] ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(dob->mat[3][2], 0.0f);
  }
  EXPECT_EQ(QKE_object_dupli_count(parent), 8);
  QKE_object_release_duplilist(list);
  QKE_mesh_caches_clear(parent);
  QKE_mesh_free_data(me);
}

} // namespace

namespace {

TEST_F(DupliFixture, SceneSlotsListAndRestore)
{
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
