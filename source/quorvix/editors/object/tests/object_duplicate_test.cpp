/* Copying and deleting objects: shared data copied once, linked copies, parents of copies,
 * selection and the active base after copying, and which deletes rebuild the shaded display. */

#include "ED_object.h"
#include "object_intern.h"

#include "../../curve/tests/edit_context_fixture.h"

#include "QKE_displist.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QVI_listbase.h"

#include "material_types.h"
#include "mesh_types.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{

// Builds small scenes through the fixture, runs copying and deleting on them, and compares
// pointers, user counts and flags afterwards. Objects come from make(), select() restores the
// selection that adding another object cleared, and duplicate() hands the bases selected at that
// moment to object_duplicate_bases. The selection must therefore be complete before duplicate()
// runs. Copies are not returned by the call, so the tests find them by listing the scene and
// leaving out the objects they already know.
class ObjectCopies : public EditContextFixture
{
protected:
  Object *make(int type)
  {
    Object *ob = active(type);
    scene->basact->flag |= BA_SELECT;
    ob->flag |= BA_SELECT;
    return ob;
  }
  Base *base_of(Object *ob)
  {
    return QKE_scene_find_base(ob, scene);
  }
  /* Adding deselects the others: select the given ones again. */
  void select(std::initializer_list<Object *> obs)
  {
    for (Object *ob : obs) {
      // Selection is kept on the base and on the object, so both are set. The result of base_of()
      // is used unchecked: each object given here must have a base in the scene.
      base_of(ob)->flag |= BA_SELECT;
      ob->flag |= BA_SELECT;
    }
  }
  std::vector<Base *> selected()
  {
    std::vector<Base *> out;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->flag & BA_SELECT) {
        out.push_back(base);
      }
    }
    return out;
  }
  // Everything in the scene except a and b, in scene order. A test with a single source passes
  // nullptr for b, which matches no object.
  std::vector<Object *> copies_of(Object *a, Object *b)
  {
    std::vector<Object *> out;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      if (base->object != a && base->object != b) {
        out.push_back(base->object);
      }
    }
    return out;
  }
  std::vector<Object *> objects()
  {
    std::vector<Object *> out;
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      out.push_back(base->object);
    }
    return out;
  }
  void duplicate(int dupflag)
  {
    // The bases are gathered first because copying adds new bases to the list that selected()
    // walks.
    std::vector<Base *> bases = selected();
    object_duplicate_bases(C, scene, bases.data(), int(bases.size()), dupflag);
  }
};

TEST_F(ObjectCopies, TwoObjectsSharingAMeshCopyIntoTwoSharingOneNewMesh)
{
  Object *a = make(OB_MESH);
  Object *b = make(OB_MESH);
  Mesh *shared = static_cast<Mesh *>(a->data);
  // b arrives with a mesh of its own. Its user is given up before the pointer changes, and the
  // shared mesh gains one, so the count of 2 matches the two objects using it.
  QKE_id_user_decrement(static_cast<ID *>(b->data));
  b->data = shared;
  QKE_id_user_increment(&shared->id);
  ASSERT_EQ(shared->id.us, 2);
  select({a, b});
  duplicate(DUP_MESH);
  std::vector<Object *> copies = copies_of(a, b);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->data, copies[1]->data);
  EXPECT_NE(copies[0]->data, shared);
  EXPECT_EQ(static_cast<ID *>(copies[0]->data)->us, 2);
  EXPECT_EQ(shared->id.us, 2);
  EXPECT_EQ(shared->id.newid, nullptr) << "the marks are cleared afterwards";
  /* The sources end deselected, the copies selected, the active base moves to its copy. */
  EXPECT_FALSE(base_of(a)->flag & BA_SELECT);
  EXPECT_FALSE(base_of(b)->flag & BA_SELECT);
  EXPECT_TRUE(base_of(copies[0])->flag & BA_SELECT);
  /* b, added last, heads the scene and is copied first: its copy ends second. */
  EXPECT_EQ(scene->basact->object, copies[1]);
}

TEST_F(ObjectCopies, LinkedCopiesShareDataAndMaterials)
{
  Object *a = make(OB_MESH);
  Mesh *me = static_cast<Mesh *>(a->data);
  Material *ma = QKE_material_add("Red");
  // The slot array and totcol are filled by hand and have to agree. The slot adds no user to the
  // material, so users is simply the count before copying, which a linked copy must leave alone.
  ASSERT_NE(ma, nullptr);
  me->mat = MEM_calloc_array<Material *>(1, "test mat");
  me->mat[0] = ma;
  me->totcol = 1;
  const int users = ma->id.us;
  duplicate(0);
  std::vector<Object *> copies = copies_of(a, nullptr);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->data, me);
  EXPECT_EQ(ma->id.us, users);
  EXPECT_EQ(me->id.us, 2);

  /* With the mesh and material bits the copy's mesh gets its own material. */
  base_of(copies[0])->flag &= ~BA_SELECT;
  // The first copy ended selected and its source deselected. Swapping that back makes a the only
  // source of the second round.
  base_of(a)->flag |= BA_SELECT;
  duplicate(DUP_MESH | DUP_MAT);
  // New bases go to the head of the list, so the first one holds the copy just made.
  Base *newest = static_cast<Base *>(scene->base.first);
  Mesh *copied = static_cast<Mesh *>(newest->object->data);
  ASSERT_NE(copied, me);
  ASSERT_EQ(copied->totcol, 1);
  EXPECT_NE(copied->mat[0], ma);
}

TEST_F(ObjectCopies, ACopiedChildTakesTheCopyOfItsCopiedParent)
{
  struct Case {
    const char *name;
    bool parent_selected;
  };
  const Case cases[] = {{"parent copied too", true}, {"parent left", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The scene keeps the objects of the previous case. Left selected, they would be copied as
    // well.
    for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
      base->flag &= ~BA_SELECT;
    }
    Object *parent = make(OB_EMPTY);
    Object *child = make(OB_EMPTY);
    child->parent = parent;
    select({child});
    if (c.parent_selected) {
      select({parent});
    }
    // The second case starts with four older objects, two made and two copied, so copies are
    // recognised by their absence from this list rather than by copies_of().
    const std::vector<Object *> before = objects();
    duplicate(0);
    Object *child_copy = nullptr, *parent_copy = nullptr;
    for (Object *ob : objects()) {
      // Of the new objects only the child's copy has a parent, either the parent's copy or the
      // original one, so the parent pointer tells the two apart.
      if (std::find(before.begin(), before.end(), ob) == before.end()) {
        (ob->parent ? child_copy : parent_copy) = ob;
      }
    }
    ASSERT_NE(child_copy, nullptr);
    EXPECT_EQ(parent_copy != nullptr, c.parent_selected);
    EXPECT_EQ(child_copy->parent, c.parent_selected ? parent_copy : parent);
    EXPECT_EQ(child->parent, parent);
  }
}

TEST_F(ObjectCopies, OnlyADeletedLampRebuildsTheShadedDisplay)
{
  Object *curve = active(OB_CURVE);
  // The curve's display list serves as the sign of a rebuild, which empties it. The mesh case
  // leaves it filled, the lamp case clears it, and the next call fills it again for the empty.
  auto give_display = [&] {
    if (!curve->disp.first) {
      QVI_list_push_back(&curve->disp, MEM_calloc_struct<DisplayList>("test displist"));
    }
  };
  struct Case {
    int type;
    bool rebuilt;
  };
  const Case cases[] = {{OB_MESH, false}, {OB_LAMP, true}, {OB_EMPTY, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    give_display();
    Object *ob = active(c.type);
    // A local pointer serves as the array of one base, because deleting the active base sets
    // scene->basact to null.
    Base *base = scene->basact;
    EXPECT_EQ(object_delete_bases(scene, &base, 1), int(c.rebuilt));
    EXPECT_EQ(QKE_scene_find_base(ob, scene), nullptr);
    EXPECT_EQ(scene->basact, nullptr);
    EXPECT_EQ(curve->disp.first == nullptr, c.rebuilt);
  }
}

TEST_F(ObjectCopies, DeleteRefusesInEditModeAndPoseModeObjectsAreNotCopied)
{
  ED_object_operatortypes_register();
  Object *a = make(OB_MESH);
  set_edit(a);
  EXPECT_EQ(exec(op("OBJECT_OT_delete")), OPERATOR_CANCELLED);
  EXPECT_NE(QKE_scene_find_base(a, scene), nullptr);
  // With the edit object cleared, the refusal to copy below can come only from pose mode.
  scene->obedit = nullptr;
  a->mode = OB_MODE_POSE;
  EXPECT_EQ(object_duplicate_base_internal(base_of(a), scene, 0), nullptr);
  duplicate(0);
  EXPECT_EQ(copies_of(a, nullptr).size(), 0u);
  EXPECT_FALSE(base_of(a)->flag & BA_SELECT) << "still deselected";
  a->mode = 0;
  // The attempted copy deselected the object, and the delete operator works on the selection, so
  // it is selected again.
  base_of(a)->flag |= BA_SELECT;
  EXPECT_EQ(exec(op("OBJECT_OT_delete")), OPERATOR_FINISHED);
  EXPECT_EQ(scene->base.first, nullptr);
}

} // namespace

namespace
{

TEST_F(ObjectCopies, MakingDuplicatesRealOfAnObjectWithoutDupliSettingsChangesNothing)
{
  ED_object_operatortypes_register();
  Object *ob = make(OB_EMPTY);
  // With no duplication flag set there is nothing to make real, yet the operator reports finished
  // rather than cancelled.
  ob->transflag = 0;
  EXPECT_EQ(exec(op("OBJECT_OT_duplicates_make_real")), OPERATOR_FINISHED);
  EXPECT_EQ(objects().size(), 1u);
  EXPECT_EQ(ob->transflag, 0);
}

} // namespace
