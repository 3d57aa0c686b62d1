/* Data paths of the "DATABLOCKS" rows, and the driver and keying-set operators over them. */
#include "outliner_ops_fixture.h"

#include "MEM_guardedalloc.h"
#include "QKE_anim.h"
#include "QKE_animsys.h"
#include "QKE_fcurve.h"
#include "RNA_access.h"

#include "anim_types.h"
#include "fcurve_types.h"

#include <string>

namespace
{

// Fixture for the tests of the "DATABLOCKS" view. A test opens rows by name, selects some, runs an
// operator and then reads the result from the animation data or the scene, not from the tree. The
// helpers turn drivers and row paths into plain values that can be compared.
class OutlinerDrivers : public OutlinerOpsFixture
{
protected:
  void SetUp() override
  {
    OutlinerOpsFixture::SetUp();
    QKE_anim_hooks_install();
    soops.outlinevis = OUTLINER_DATABLOCKS;
  }
  /* Opens the rows along names (each looked up below the one before) and rebuilds after each. */
  TreeElem *open_path(std::initializer_list<const char *> names)
  {
    rebuild();
    TreeElem *te = nullptr;
    for (const char *name : names) {
      te = row(name, te ? &te->subtree : nullptr);
      if (!te) {
        ADD_FAILURE() << "no row " << name;
        return nullptr;
      }
      // The rebuild below replaces the tree elements, so te cannot be kept across it. The row is
      // remembered as list positions instead. Walking up the parents and inserting at the front
      // puts the root first: the third child of the first root row gives {0, 2}.
      std::vector<int> path;
      for (TreeElem *p = te; p; p = p->parent) {
        path.insert(path.begin(),
                    QVI_list_index_of(p->parent ? &p->parent->subtree : &soops.tree, p));
      }
      open(te);
      rebuild();
      /* The same row in the new tree. */
      ListBase *lb = &soops.tree;
      // Each step goes one level down, so te ends on the wanted row and lb on its subtree. This
      // relies on the rebuild keeping the order of the rows along the path.
      for (int index : path) {
        te = static_cast<TreeElem *>(QVI_list_link_at(lb, index));
        lb = &te->subtree;
      }
    }
    return te;
  }
  // Gives the array indices in list order, so a comparison checks the order of the curves too. A
  // block without animation data gives an empty result, and curves without a path are passed over.
  std::vector<int> driver_indices(ID *id, const char *path)
  {
    std::vector<int> out;
    AnimData *adt = QKE_animdata_of_id(id);
    for (auto *fcu = static_cast<FCurve *>(adt ? adt->drivers.first : nullptr); fcu;
         fcu = fcu->next) {
      if (fcu->rna_path && std::strcmp(fcu->rna_path, path) == 0) {
        out.push_back(fcu->array_index);
      }
    }
    return out;
  }
  struct Path {
    ID *owner;
    std::string path;
    int index;
    short flag;
  };
  Path path_of(TreeElem *te)
  {
    // Start values for a row that has no path: the callers test for a null owner.
    int index = -1;
    ID *owner = nullptr;
    char *path = nullptr;
    short flag = 0;
    tree_element_to_path(&soops, te, store(te), &index, &owner, &path, &flag);
    Path out = {owner, path ? path : "", index, flag};
    if (path) {
      // The path text belongs to the caller once it is handed out. It has been copied into out by
      // now, so it can go.
      MEM_free_block(path);
    }
    return out;
  }
};

TEST_F(OutlinerDrivers, LocationRowGetsOneDriverPerElementAndItsYRowOne)
{
  Object *ob = mesh("Cube");
  TreeElem *location = open_path({"Objects", "Cube", "Location"});
  ASSERT_NE(location, nullptr);
  select(location);
  EXPECT_EQ(exec(op("OUTLINER_OT_drivers_add_selected")), OPERATOR_FINISHED);
  EXPECT_EQ(driver_indices(&ob->id, "location"), (std::vector<int>{0, 1, 2}));
  FCurve *y = QKE_fcurve_lookup(&QKE_animdata_of_id(&ob->id)->drivers, "location", 1);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->driver->type, DRIVER_TYPE_PYTHON);
  // The location row is still selected, so one delete takes away all three element drivers.
  EXPECT_EQ(exec(op("OUTLINER_OT_drivers_delete_selected")), OPERATOR_FINISHED);
  EXPECT_TRUE(driver_indices(&ob->id, "location").empty());

  // With the array row still selected, the add below would make drivers for all three elements
  // again, and the index list could not be {1}.
  store(location)->flag &= ~STORE_SELECTED;
  // The label has two leading spaces. The search stays below location, since another vector
  // property can have a row with the same label.
  TreeElem *y_row = row("  Y", &location->subtree);
  ASSERT_NE(y_row, nullptr);
  select(y_row);
  EXPECT_EQ(exec(op("OUTLINER_OT_drivers_add_selected")), OPERATOR_FINISHED);
  EXPECT_EQ(driver_indices(&ob->id, "location"), (std::vector<int>{1}));
  /* Below a collapsed row the selection is passed over. */
  close(location);
  // The operator reports that it finished even though it deleted nothing, so only the list of
  // curves shows the difference.
  EXPECT_EQ(exec(op("OUTLINER_OT_drivers_delete_selected")), OPERATOR_FINISHED);
  EXPECT_EQ(driver_indices(&ob->id, "location"), (std::vector<int>{1}));
}

TEST_F(OutlinerDrivers, OwnerIsTheFirstDataBlockFromTheRoot)
{
  Object *ob = mesh("Cube");
  // The first two characters of an ID name are its type code, and rows show the name without them.
  TreeElem *y = open_path({"Scenes", scene->id.name + 2, "Objects", "Cube", "Location", "  Y"});
  ASSERT_NE(y, nullptr);
  Path p = path_of(y);
  EXPECT_EQ(p.owner, &scene->id);
  // The path ends at the property. The element is not part of the text but is given by the index,
  // here 1 for Y.
  EXPECT_EQ(p.path, "objects[\"Cube\"].location");
  EXPECT_EQ(p.index, 1);
  EXPECT_EQ(p.flag, 0);
  /* The scene resolves the path back to the object's property. */
  PointerRNA sptr, r_ptr;
  PropertyRNA *r_prop = nullptr;
  RNA_pointer_make_for_id(&scene->id, &sptr);
  ASSERT_TRUE(RNA_path_resolve_to_property(&sptr, p.path.c_str(), &r_ptr, &r_prop));
  EXPECT_EQ(r_ptr.data, ob);

  // The open state is kept in the store, so both the tree and the store are freed. Otherwise the
  // scene's rows would still be open, and the lookups by name below could find the "Cube" row
  // under the scene.
  outliner_tree_free(&soops.tree);
  outliner_store_free(&soops);
  TreeElem *direct = open_path({"Objects", "Cube", "Location"});
  ASSERT_NE(direct, nullptr);
  p = path_of(direct);
  EXPECT_EQ(p.owner, &ob->id);
  EXPECT_EQ(p.path, "location");
  // A row for the whole vector sets this flag, while the Y row above left it at 0.
  EXPECT_EQ(p.flag, KSP_FLAG_WHOLE_ARRAY);
  /* Struct rows and rows above every data block have no path. */
  EXPECT_EQ(path_of(row("Cube")).owner, nullptr);
  EXPECT_EQ(path_of(row("Objects")).owner, nullptr);
}

TEST_F(OutlinerDrivers, CollectionKeysWithBracketsAndQuotesResolveBack)
{
  // The name reads a"b[c]\d. Inside a quoted key, the quote could end the key early and the
  // backslash could start an escape, so the path must escape them for the lookup to work.
  Object *ob = mesh("a\"b[c]\\d");
  TreeElem *location =
      open_path({"Scenes", scene->id.name + 2, "Objects", ob->id.name + 2, "Location"});
  ASSERT_NE(location, nullptr);
  Path p = path_of(location);
  ASSERT_EQ(p.owner, &scene->id);
  PointerRNA sptr, r_ptr = {};
  PropertyRNA *r_prop = nullptr;
  RNA_pointer_make_for_id(&scene->id, &sptr);
  ASSERT_TRUE(RNA_path_resolve_to_property(&sptr, p.path.c_str(), &r_ptr, &r_prop)) << p.path;
  // Resolving alone would not be enough, so this checks that the key led back to this very object.
  EXPECT_EQ(r_ptr.data, ob) << p.path;
}

TEST_F(OutlinerDrivers, KeyingSetAddMakesOneActiveSetWithoutDuplicates)
{
  mesh("Cube");
  ASSERT_EQ(QVI_list_count(&scene->keyingsets), 0);
  TreeElem *location = open_path({"Objects", "Cube", "Location"});
  ASSERT_NE(location, nullptr);
  select(location);
  select(row("  Y", &location->subtree));
  // The second run has the same selection and must change nothing: still one set with two paths.
  for (int run = 0; run < 2; run++) {
    EXPECT_EQ(exec(op("OUTLINER_OT_keyingset_add_selected")), OPERATOR_FINISHED);
    ASSERT_EQ(QVI_list_count(&scene->keyingsets), 1);
    auto *ks = static_cast<KeyingSet *>(scene->keyingsets.first);
    EXPECT_STREQ(ks->name, "KeyingSet");
    EXPECT_EQ(scene->active_keyingset, 1);
    /* The whole array once (one path, not one per element), and its Y element. */
    ASSERT_EQ(QVI_list_count(&ks->paths), 2) << run;
    auto *whole = static_cast<KS_Path *>(ks->paths.first);
    EXPECT_STREQ(whole->rna_path, "location");
    EXPECT_EQ(whole->flag, KSP_FLAG_WHOLE_ARRAY);
    EXPECT_EQ(whole->groupmode, KSP_GROUP_KSNAME);
    // Both active numbers count from 1, and 0 means none. With two paths, 2 is the one added last.
    EXPECT_EQ(ks->active_path, 2);
  }
  // The two rows are still selected, so both paths go, but the set itself stays.
  EXPECT_EQ(exec(op("OUTLINER_OT_keyingset_remove_selected")), OPERATOR_FINISHED);
  auto *ks = static_cast<KeyingSet *>(scene->keyingsets.first);
  EXPECT_EQ(QVI_list_count(&ks->paths), 0);
  EXPECT_EQ(ks->active_path, 0);
}

TEST_F(OutlinerDrivers, KeyingSetRemoveWithoutSetsMakesAnEmptyActiveOne)
{
  mesh("Cube");
  rebuild();
  // Nothing is selected and there is no set yet, and still the operator makes one and makes it
  // active.
  EXPECT_EQ(exec(op("OUTLINER_OT_keyingset_remove_selected")), OPERATOR_FINISHED);
  ASSERT_EQ(QVI_list_count(&scene->keyingsets), 1);
  EXPECT_EQ(scene->active_keyingset, 1);
  EXPECT_EQ(QVI_list_count(&static_cast<KeyingSet *>(scene->keyingsets.first)->paths), 0);
}

TEST_F(OutlinerDrivers, OperatorsNeedTheDatablocksView)
{
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  for (const char *name :
       {"OUTLINER_OT_drivers_add_selected", "OUTLINER_OT_keyingset_add_selected"}) {
    // The poll depends on the view mode alone here, as nothing else changes before it passes
    // below.
    EXPECT_FALSE(op(name)->type->on_poll(C)) << name;
  }
  soops.outlinevis = OUTLINER_DATABLOCKS;
  EXPECT_TRUE(op("OUTLINER_OT_drivers_add_selected")->type->on_poll(C));
}

} // namespace
