/* Rows by data kind and the tree build: display modes, nesting by parent, sorting and the
 * filter text. */
#include "outliner_fixture.h"

#include "anim_types.h"
#include "armature_types.h"
#include "fcurve_types.h"
#include "material_types.h"
#include "pose_types.h"
#include "sequence_types.h"
#include "world_types.h"

namespace
{

using Names = std::vector<std::string>;

// Fixture for the tree build. Tests put together a small document, often from structs on the
// stack, build the tree for one display mode and compare the row names. Rows found before a
// rebuild must be looked up again afterwards.
class OutlinerBuild : public OutlinerFixture
{
protected:
  void SetUp() override { sce = scene("Scene"); }
  TreeElem *object_row(const ListBase &lb, const char *name) { return child_named(lb, name); }
  Scene *sce = nullptr;
};

TEST_F(OutlinerBuild, MaterialSlotsSkipEmptyOnesAndKeepTheirIndex)
{
  Object *ob = object("Cube", sce);
  Material *m0 = block<Material>("MAred", &bmain.materials);
  Material *m2 = block<Material>("MAblue", &bmain.materials);
  // The middle slot is empty. It gets no row, but the blue material must still be numbered 2, as
  // the index names the slot and not the position among the rows.
  Material *slots[3] = {m0, nullptr, m2};
  ob->mat = slots;
  ob->totcol = 3;
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  TreeElem *row = object_row(soops.tree, "Cube");
  ASSERT_NE(row, nullptr);
  std::vector<int> indices;
  for (TreeElem *te : children(row->subtree)) {
    // The object's row may have children of other kinds, so only material rows are counted.
    if (te->idcode == ID_MA) {
      indices.push_back(te->index);
    }
  }
  EXPECT_EQ(indices, (std::vector<int>{0, 2}));
}

TEST_F(OutlinerBuild, PoseChannelNestsBelowAParentThatComesLater)
{
  Object *ob = object("Rig", sce);
  auto *arm = block<bArmature>("ARRig", &bmain.armatures);
  ob->data = arm;
  ob->type = OB_ARMATURE;
  ob->mode = OB_MODE_POSE;
  bPose pose = {};
  bPoseChannel child = {}, parent = {};
  QVI_str_copy_bounded(child.name, "hand", sizeof(child.name));
  QVI_str_copy_bounded(parent.name, "arm", sizeof(parent.name));
  child.parent = &parent;
  // The child goes in first, so the build meets "hand" before there is a row for "arm" and has to
  // nest it afterwards.
  QVI_list_push_back(&pose.chanbase, &child);
  QVI_list_push_back(&pose.chanbase, &parent);
  ob->pose = &pose;
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  TreeElem *posegroup = child_named(object_row(soops.tree, "Rig")->subtree, "Pose");
  ASSERT_NE(posegroup, nullptr);
  // Only "arm" is left at this level: the row of "hand" was moved, not copied.
  EXPECT_EQ(names(posegroup->subtree), Names{"arm"});
  TreeElem *arm_row = child_named(posegroup->subtree, "arm");
  EXPECT_EQ(names(arm_row->subtree), Names{"hand"});
  // Moving a row has to update its parent pointer as well as the list links.
  EXPECT_EQ(child_named(arm_row->subtree, "hand")->parent, arm_row);
  /* The document's channel list is left as it was. */
  EXPECT_EQ(pose.chanbase.first, &child);
  EXPECT_EQ(child.next, &parent);
  EXPECT_EQ(parent.prev, &child);
  /* The armature data row lists no bones in pose mode. */
  EXPECT_EQ(child_named(object_row(soops.tree, "Rig")->subtree, "Rig")->subtree.first, nullptr);
}

TEST_F(OutlinerBuild, DriverTargetsDropOnlyConsecutiveRepeats)
{
  Object *ob = object("Driven", sce);
  Object *a = object("A");
  Object *b = object("B");
  AnimData adt = {};
  FCurve fcu = {};
  ChannelDriver driver = {};
  DriverVar v1 = {}, v2 = {};
  v1.num_targets = 2;
  v1.targets[0].id = &a->id;
  v1.targets[1].id = &a->id;
  v2.num_targets = 3;
  v2.targets[0].id = &b->id;
  // A target without a block gives no row.
  v2.targets[1].id = nullptr;
  v2.targets[2].id = &a->id;
  QVI_list_push_back(&driver.variables, &v1);
  QVI_list_push_back(&driver.variables, &v2);
  fcu.driver = &driver;
  QVI_list_push_back(&adt.drivers, &fcu);
  ob->adt = &adt;
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  TreeElem *anim = child_named(object_row(soops.tree, "Driven")->subtree, "Animation");
  ASSERT_NE(anim, nullptr);
  TreeElem *drivers = child_named(anim->subtree, "Drivers");
  ASSERT_NE(drivers, nullptr);
  // The targets in order are A, A, B, null, A. The second A repeats the row before it and is
  // dropped, while the last A follows B and stays.
  EXPECT_EQ(names(drivers->subtree), (Names{"A", "B", "A"}));
}

TEST_F(OutlinerBuild, RenderLayerShowsEveryPassOnlyWhenOpen)
{
  SceneRenderLayer srl = {};
  QVI_str_copy_bounded(srl.name, "Layer", sizeof(srl.name));
  QVI_list_push_back(&sce->r.layers, &srl);
  soops.outlinevis = OUTLINER_CURRENT_SCENE;
  rebuild(sce);
  TreeElem *layers = child_named(soops.tree, "RenderLayers");
  ASSERT_NE(layers, nullptr);
  TreeElem *layer = child_named(layers->subtree, "Layer");
  EXPECT_EQ(names(layer->subtree), Names{"Combined"});
  // Opening only sets a flag in the store. The passes appear with the next build, which also makes
  // new rows, so the layer is looked up again from the top.
  open(layer);
  rebuild(sce);
  layer = child_named(child_named(soops.tree, "RenderLayers")->subtree, "Layer");
  const Names all = {"Combined",   "Z",         "Vector",   "Normal",   "UV",
                     "Mist",       "Index Object", "Color", "Diffuse",  "Specular",
                     "Shadow",     "AO",        "Reflection", "Refraction", "Indirect",
                     "Environment", "Emit"};
  EXPECT_EQ(names(layer->subtree), all);
  // "Vector" is the third row but has index 9, so the index of a pass row cannot be worked out
  // from its position.
  EXPECT_EQ(children(layer->subtree)[2]->index, 9);
}

TEST_F(OutlinerBuild, AllScenesListsAnObjectOfTwoScenesUnderBoth)
{
  Scene *other = scene("Other");
  Object *parent = object("Parent", sce);
  Object *child = object("Child", sce);
  child->parent = parent;
  // The child now has a base in both scenes, but its parent only in the first.
  link(other, child);
  soops.outlinevis = OUTLINER_ALL_SCENES;
  rebuild(sce);
  ASSERT_EQ(names(soops.tree), (Names{"Scene", "Other"}));
  TreeElem *first = children(soops.tree)[0];
  TreeElem *second = children(soops.tree)[1];
  /* The current scene opens on the first build. */
  EXPECT_FALSE(tselem(first)->flag & STORE_CLOSED);
  EXPECT_TRUE(tselem(second)->flag & STORE_CLOSED);
  TreeElem *parent_row = child_named(first->subtree, "Parent");
  ASSERT_NE(parent_row, nullptr);
  EXPECT_NE(child_named(parent_row->subtree, "Child"), nullptr);
  /* In the other scene the parent has no row, so the child stays at the scene's level. */
  EXPECT_NE(child_named(second->subtree, "Child"), nullptr);
}

TEST_F(OutlinerBuild, ObjectModes)
{
  // The last argument gives the layers. This object is on layer bit 2 and the other two on bit 1,
  // which is the one shown here.
  Object *hidden_parent = object("HiddenParent", sce, 2);
  Object *child = object("Child", sce, 1);
  child->parent = hidden_parent;
  object("Other", sce, 1)->type = OB_MESH;
  struct Case {
    int mode;
    Names top;
  };
  const Case cases[] = {
      /* The parent's layer is hidden: its child is listed at top level. */
      {OUTLINER_VISIBLE_LAYERS, {"Child", "Other"}},
      /* Without an active object these are empty. */
      {OUTLINER_SAME_TYPES, {}},
      {OUTLINER_ACTIVE, {}},
      {OUTLINER_SELECTED, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    soops.outlinevis = short(c.mode);
    rebuild(sce);
    EXPECT_EQ(names(soops.tree), c.top);
  }
  // "Other" was added last, so the last base is its own.
  Base *other_base = static_cast<Base *>(sce->base.last);
  sce->basact = other_base;
  soops.outlinevis = OUTLINER_SAME_TYPES;
  rebuild(sce);
  // "Child" is on a visible layer too, but its type is not that of the active object, so it is
  // left out.
  EXPECT_EQ(names(soops.tree), Names{"Other"});
  // An object row carries the base, not the object, as its direct data.
  EXPECT_EQ(children(soops.tree)[0]->directdata, other_base);
}

TEST_F(OutlinerBuild, StripsOfOneFileMakeOneGroup)
{
  Editing ed = {};
  ed.seqbasep = &ed.seqbase;
  sce->ed = &ed;
  // All three containers get their full size at once and are never resized, because the structs
  // point at each other by address.
  std::deque<Sequence> strips(4);
  std::deque<Strip> data(4);
  std::deque<StripElem> elems(4);
  // "other.avi" stands between strips of "clip.avi", so the group cannot come from joining
  // neighbours only.
  const char *files[] = {"clip.avi", "other.avi", "clip.avi", "clip.avi"};
  for (int i = 0; i < 4; i++) {
    strips[i] = {};
    data[i] = {};
    QVI_str_copy_bounded(elems[i].name, files[i], sizeof(elems[i].name));
    // All strips have the same name, which leaves the file name as the only thing to group by.
    QVI_str_copy_bounded(strips[i].name, "SQ", sizeof(strips[i].name));
    strips[i].type = SEQ_TYPE_MOVIE;
    data[i].stripdata = &elems[i];
    strips[i].strip = &data[i];
    QVI_list_push_back(&ed.seqbase, &strips[i]);
  }
  soops.outlinevis = OUTLINER_SEQUENCE;
  rebuild(sce);
  std::vector<TreeElem *> top = children(soops.tree);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(tselem(top[0])->type, OE_SEQUENCE_DUP);
  EXPECT_EQ(std::string(top[0]->name), "clip.avi");
  EXPECT_EQ(children(top[0]->subtree).size(), 3u);
  EXPECT_EQ(tselem(top[1])->type, OE_SEQUENCE);
  EXPECT_EQ(std::string(top[1]->name), "other.avi");
  // ed is a local variable, so the scene must let go of it before the test ends.
  sce->ed = nullptr;
}

TEST_F(OutlinerBuild, ObjectsSortAfterSceneDataByBytes)
{
  SceneRenderLayer srl = {};
  QVI_str_copy_bounded(srl.name, "Layer", sizeof(srl.name));
  QVI_list_push_back(&sce->r.layers, &srl);
  sce->world = block<World>("WOWorld", &bmain.worlds);
  object("b", sce);
  object("a", sce);
  object("Cube", sce);
  soops.outlinevis = OUTLINER_CURRENT_SCENE;
  rebuild(sce);
  // The objects were added as b, a, Cube. By bytes, capitals come before small letters, so "Cube"
  // is first, where an order that ignores case would give a, b, Cube. The two scene rows stay in
  // front, although "World" would sort after "Cube".
  EXPECT_EQ(names(soops.tree), (Names{"RenderLayers", "World", "Cube", "a", "b"}));
}

TEST_F(OutlinerBuild, FilterKeepsOpenAncestorsOfMatches)
{
  Object *empty = object("Empty", sce);
  Object *cube = object("Cube.001", sce);
  cube->parent = empty;
  object("Lamp", sce);
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  open(child_named(soops.tree, "Empty"));

  QVI_str_copy_bounded(soops.search_string, "cube", sizeof(soops.search_string));
  rebuild(sce);
  // "Empty" does not match the filter itself and stays only because a row below it does. "Lamp"
  // has no such row and goes.
  ASSERT_EQ(names(soops.tree), Names{"Empty"});
  EXPECT_EQ(names(children(soops.tree)[0]->subtree), Names{"Cube.001"});

  // Rows below a closed one do not count for the filter, so the match is no longer found and
  // "Empty" goes as well.
  close(children(soops.tree)[0]);
  rebuild(sce);
  EXPECT_EQ(names(soops.tree), Names{});

  struct Case {
    const char *filter, *name;
    int flags;
    bool matches;
  };
  // Without flags the filter may match any part of the name in either case. A complete match needs
  // the whole name, but wildcards still work: in "C?be*" the ? stands for "u" and the * for
  // ".001".
  const Case cases[] = {
      {"cube", "Cube.001", 0, true},
      {"cube", "Cube.001", OUTLINER_MATCH_CASE, false},
      {"Cube", "Cube", OUTLINER_MATCH_COMPLETE, true},
      {"Cube", "Cube.001", OUTLINER_MATCH_COMPLETE, false},
      {"C?be*", "Cube.001", OUTLINER_MATCH_COMPLETE, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.name);
    TreeElem te = {};
    te.name = const_cast<char *>(c.name);
    EXPECT_EQ(outliner_name_matches(&te, c.filter, c.flags), c.matches);
  }
}

TEST_F(OutlinerBuild, KeepTreeSkipsTheRebuild)
{
  object("Cube", sce);
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  TreeElem *before = static_cast<TreeElem *>(soops.tree.first);
  soops.storeflag |= STOREFLAG_KEEP_TREE;
  object("Added", sce);
  rebuild(sce);
  // The same first element shows that the old tree was kept, and the missing "Added" row shows
  // that nothing was put into it.
  EXPECT_EQ(soops.tree.first, before);
  EXPECT_EQ(names(soops.tree), Names{"Cube"});
}

/* After an undo the kept tree named the freed document's blocks. */
TEST_F(OutlinerBuild, AStaleTreeIsRebuiltEvenWhenKept)
{
  object("Cube", sce);
  soops.outlinevis = OUTLINER_VISIBLE_LAYERS;
  rebuild(sce);
  // Both flags are set, and the stale one must win over the one that keeps the tree.
  soops.storeflag |= STOREFLAG_KEEP_TREE | STOREFLAG_TREE_STALE;
  object("Added", sce);
  rebuild(sce);
  EXPECT_EQ(names(soops.tree), (Names{"Added", "Cube"}));
  // The build clears the flag, so later builds can keep the tree again.
  EXPECT_FALSE(soops.storeflag & STOREFLAG_TREE_STALE);
}

} // namespace
