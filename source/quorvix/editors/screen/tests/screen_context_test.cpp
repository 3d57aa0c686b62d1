/* The screen's context members and the common polls, over a small scene. */

#include "screen_test_fixture.h"

#include "QKE_editbone.h"

#include "armature_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

// Puts three objects, a cube, a lamp and an armature rig, into a scene built from plain members,
// and shows a screen that uses it. The tests change layers, flags and modes on these members and
// then ask the context for a member or call a poll. Nothing here is allocated by the scene, so
// pointers to locals must be taken out again before a test returns.
class ScreenContext : public ScreenTest {
 protected:
  Scene scene = {};
  Object cube = {}, lamp = {}, rig = {};
  Base cube_base = {}, lamp_base = {}, rig_base = {};
  bArmature arm = {};
  bScreen *screen = nullptr;

  void SetUp() override
  {
    ScreenTest::SetUp();
    // Layers are bit masks: a base is on a shown layer when it shares a bit with the scene.
    scene.lay = 0x1;
    for (auto [ob, base, name] : {std::tuple{&cube, &cube_base, "OBCube"},
                                  std::tuple{&lamp, &lamp_base, "OBLamp"},
                                  std::tuple{&rig, &rig_base, "OBRig"}}) {
      std::snprintf(ob->id.name, sizeof(ob->id.name), "%s", name);
      base->object = ob;
      base->lay = 0x1;
      // The order of linking is the order in which the collections are expected: cube, lamp, rig.
      QVI_list_push_back(&scene.base, base);
    }
    rig.type = OB_ARMATURE;
    rig.data = &arm;
    arm.layer = 0x1;
    screen = shown_screen("Layout");
    screen->scene = &scene;
    CTX_set_window(C, &win);
  }

  // Gives 1 when the member was answered, even with no data, -1 when it is known but not answered
  // here, and 0 for an unknown name. The result is cleared first, so data from an earlier lookup
  // cannot pass for an answer.
  int lookup(const char *member, ContextDataResult *result)
  {
    *result = {};
    return CTX_lookup_member(C, member, result);
  }

  // Copies the data pointers in list order and frees the links, which belong to the caller. An
  // empty vector alone does not tell an empty answer from no answer; r_found does.
  std::vector<void *> collection(const char *member, int *r_found = nullptr)
  {
    ContextDataResult result;
    const int found = lookup(member, &result);
    if (r_found) {
      *r_found = found;
    }
    std::vector<void *> items;
    for (auto *item = static_cast<ContextCollectionItem *>(result.list.first); item;
         item = item->next) {
      items.push_back(item->ptr.data);
    }
    QVI_list_free_links(&result.list);
    return items;
  }
};

TEST_F(ScreenContext, EmptyMemberNameListsTheMembers)
{
  ContextDataResult result;
  result = {};
  ASSERT_EQ(ED_screen_context_lookup(C, "", &result), 1);
  std::vector<std::string> names;
  // The name array ends with a null pointer.
  for (const char *const *n = result.dir; *n; n++) {
    names.push_back(*n);
  }
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), "scene");
  EXPECT_EQ(names[12], "selected_pose_bones");
  EXPECT_EQ(names.back(), "particle_edit_object");
  EXPECT_EQ(ED_screen_context_lookup(C, "no_such_member", &result), 0);
}

TEST_F(ScreenContext, ObjectCollectionsFollowLayersSelectionAndVisibility)
{
  cube_base.flag = BA_SELECT;
  lamp_base.flag = BA_SELECT;
  lamp_base.lay = 0x2; /* hidden layer */
  rig_base.flag = BA_SELECT;
  rig.restrictflag = 0x1; /* hidden in the viewport */
  struct Case {
    const char *member;
    std::vector<void *> items;
  } cases[] = {
      {"selected_objects", {&cube, &rig}},
      {"selected_bases", {&cube_base, &rig_base}},
      {"visible_objects", {&cube}},
      {"selected_editable_objects", {&cube}},
  };
  // The lamp's layer 0x2 shares no bit with the scene's 0x1, so it drops out of every list
  // although it is selected. The hidden rig still counts as selected, but is neither visible nor
  // editable.
  for (const Case &c : cases) {
    EXPECT_EQ(collection(c.member), c.items) << c.member;
  }
  // Visible again, so that only the library pointer can keep the rig out of the editable bases.
  rig.restrictflag = 0;
  rig.id.lib = reinterpret_cast<Library *>(&scene); /* linked, not a proxy */
  EXPECT_EQ(collection("selected_editable_bases"), (std::vector<void *>{&cube_base}));
  rig.id.lib = nullptr;
}

TEST_F(ScreenContext, ActiveAndModeObjects)
{
  ContextDataResult result;
  EXPECT_EQ(lookup("active_object", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr) << "answered with none";
  scene.basact = &cube_base;
  EXPECT_EQ(lookup("object", &result), 1);
  EXPECT_EQ(result.ptr.data, &cube);
  EXPECT_EQ(lookup("active_base", &result), 1);
  EXPECT_EQ(result.ptr.data, &cube_base);

  EXPECT_EQ(lookup("sculpt_object", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr) << "not in sculpt mode: none, and the lookup stops";
  // Each paint or sculpt member looks at its own mode bit, so 0x2 answers for sculpt and leaves
  // weight paint with none.
  cube.mode = 0x2;
  EXPECT_EQ(lookup("sculpt_object", &result), 1);
  EXPECT_EQ(result.ptr.data, &cube);
  EXPECT_EQ(lookup("weight_paint_object", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);
}

TEST_F(ScreenContext, BonesNeedAnArmature)
{
  ContextDataResult result;
  scene.basact = &cube_base;
  EXPECT_EQ(lookup("active_bone", &result), -1) << "not an armature: asked elsewhere";
  EXPECT_EQ(lookup("visible_pose_bones", &result), -1);
  EXPECT_EQ(lookup("editable_bones", &result), -1) << "no edit bones";

  scene.basact = &rig_base;
  scene.obedit = &rig;
  // The armature only borrows this local list, so edbo is set back to null at the end of the test.
  ListBase edbo = {};
  EditBone a = {}, b = {};
  a.layer = b.layer = 0x1;
  b.flag = 0x400; /* hidden */
  QVI_list_push_back(&edbo, &a);
  QVI_list_push_back(&edbo, &b);
  arm.edbo = &edbo;
  int found = 0;
  EXPECT_TRUE(collection("editable_bones", &found).empty());
  EXPECT_EQ(found, 1) << "an empty collection is an answer";
  EXPECT_EQ(collection("visible_bones"), (std::vector<void *>{&a}));
  a.flag = 0x1;
  EXPECT_EQ(collection("editable_bones"), (std::vector<void *>{&a}));
  // The lock keeps a selected bone out of the editable list but not out of the selected one.
  a.flag = 0x1 | 0x80000; /* locked */
  EXPECT_TRUE(collection("selected_editable_bones").empty());
  EXPECT_EQ(collection("selected_bones"), (std::vector<void *>{&a}));
  EXPECT_EQ(lookup("active_bone", &result), -1) << "in edit mode without an active edit bone";
  arm.act_edbone = &a;
  EXPECT_EQ(lookup("active_bone", &result), 1);
  EXPECT_EQ(result.ptr.data, &a);
  arm.edbo = nullptr;
  scene.obedit = nullptr;
}

TEST_F(ScreenContext, PollsOfScreenAreaAndEditor)
{
  // A window with a screen is enough for the screen poll; the area poll also needs an area in the
  // context.
  EXPECT_TRUE(ED_poll_screen_active(C));
  EXPECT_FALSE(ED_poll_area_active(C));
  auto *area = static_cast<ScrArea *>(screen->areabase.first);
  CTX_set_area(C, area);
  EXPECT_TRUE(ED_poll_area_active(C));
  EXPECT_FALSE(ED_poll_view3d_active(C)) << "no space";
  screen_test_space_add(area, SPACE_TIME);
  area->spacetype = SPACE_TIME;
  EXPECT_TRUE(ED_poll_timeline_active(C));
  EXPECT_FALSE(ED_poll_view3d_active(C));
  // The active subwindow being the screen's main window means that the pointer is on an edge and
  // in no region; any other id makes the poll fail.
  screen->subwinactive = screen->mainwin;
  EXPECT_TRUE(ED_poll_screen_edge_active(C));
  screen->subwinactive = short(screen->mainwin + 1);
  EXPECT_FALSE(ED_poll_screen_edge_active(C));
  EXPECT_TRUE(ED_poll_scene_editable(C));

  EXPECT_FALSE(ED_poll_object_in_context(C));
  scene.basact = &rig_base;
  EXPECT_TRUE(ED_poll_object_in_context(C));
  EXPECT_TRUE(ED_poll_object_active_editable(C));
  EXPECT_FALSE(ED_poll_posemode(C));
  rig.mode = 0x40;
  EXPECT_TRUE(ED_poll_posemode(C));
  // The rig still has mode 0x40, yet an edit object in the scene takes precedence.
  scene.obedit = &rig;
  EXPECT_FALSE(ED_poll_posemode(C)) << "the edit object is not in pose mode";
  EXPECT_FALSE(ED_poll_editarmature(C));
  // An empty list is enough: the poll asks whether edit bones exist as a list, not whether it has
  // entries.
  ListBase edbo = {};
  arm.edbo = &edbo;
  EXPECT_TRUE(ED_poll_editarmature(C));
  EXPECT_FALSE(ED_poll_editmesh(C));
  arm.edbo = nullptr;
  scene.obedit = nullptr;
}

} // namespace
