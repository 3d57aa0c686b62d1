/*
 * Checks the 3D view's space type from registration onwards: new and duplicated views, the context
 * members it answers, the notifiers its regions redraw for, and side regions added on demand. One
 * fixture registers the space type and makes a context; a second builds on it with a scene of
 * three objects and, when a test asks, an area holding a view. Views come from the type's own
 * create and duplicate callbacks and are released through the space data free function. The
 * listener and region tests work on plain structs and use neither fixture. The context hooks are
 * global, so they are saved before registration and put back last.
 */
#include "ED_view3d.h"
#include "view3d_intern.h"

#include "QKE_context.h"
#include "QKE_screen.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "WM_notifier_api.h"

#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class SpaceView3DTest : public ::testing::Test
{
protected:
  CTX_ServiceHooks saved_hooks = {};
  bContext *C = nullptr;
  SpaceType *st = nullptr;

  void SetUp() override
  {
    saved_hooks = CTX_hooks;
    ED_spacetype_view3d();
    // Borrowed from the registry: TearDown releases the registered types and does not free this
    // pointer itself.
    st = QKE_spacetype_find_by_id(SPACE_VIEW3D);
    C = CTX_create();
  }
  void TearDown() override
  {
    // The reverse of SetUp: the context goes first, then the types, and the global hooks are put
    // back last.
    CTX_free(C);
    QKE_spacetypes_free();
    CTX_hooks = saved_hooks;
  }
  View3D *new_view()
  {
    // The callback returns a generic space link; the cast relies on View3D starting with the same
    // fields.
    return reinterpret_cast<View3D *>(st->create(C));
  }
  // The free function takes a list, so the view is wrapped in a temporary one. Pushing rewrites
  // the view's own links, so it must not still be in another list.
  void free_view(View3D *v3d)
  {
    ListBase list = {};
    QVI_list_push_back(&list, v3d);
    QKE_spacedata_free_list(&list);
  }
};

TEST_F(SpaceView3DTest, RegistersTheViewWithFiveRegionTypes)
{
  // Fatal on purpose: the lines after it read through st.
  ASSERT_NE(st, nullptr);
  EXPECT_STREQ(st->name, "View3D");
  std::vector<int> ids;
  for (auto *art = static_cast<ARegionType *>(st->regiontypes.first); art; art = art->next) {
    ids.push_back(art->regionid);
  }
  // The list runs in reverse order of registration, so the header type, found first, was
  // registered last and the window type was registered first.
  const std::vector<int> expected = {RGN_TYPE_HEADER, RGN_TYPE_TOOL_PROPS, RGN_TYPE_TOOLS,
                                     RGN_TYPE_UI, RGN_TYPE_WINDOW};
  EXPECT_EQ(ids, expected) << "each type goes to the head of the list";
  ARegionType *header = QKE_regiontype_find_by_id(st, RGN_TYPE_HEADER);
  EXPECT_EQ(header->prefsizey, 26);
  // 0x53 is the bits 0x40, 0x10, 0x2 and 0x1. The window type's 0x20, checked below, is not among
  // them.
  EXPECT_EQ(header->keymapflag, 0x53);
  EXPECT_EQ(QKE_regiontype_find_by_id(st, RGN_TYPE_UI)->prefsizex, 180);
  EXPECT_EQ(QKE_regiontype_find_by_id(st, RGN_TYPE_TOOL_PROPS)->prefsizey, 120);
  EXPECT_EQ(QKE_regiontype_find_by_id(st, RGN_TYPE_WINDOW)->keymapflag, 0x20);
}

TEST_F(SpaceView3DTest, NewViewWithoutSceneShowsLayerOneAndHasItsRegions)
{
  // The context has no scene here, so the layers fall back to 1 and the camera stays null.
  View3D *v3d = new_view();
  EXPECT_EQ(v3d->lay, 1);
  EXPECT_EQ(v3d->layact, 1);
  EXPECT_EQ(v3d->camera, nullptr);
  EXPECT_EQ(v3d->drawtype, 2);
  EXPECT_EQ(v3d->gridlines, 16);
  EXPECT_EQ(v3d->gridflag, 0x7);
  EXPECT_FLOAT_EQ(v3d->far, 500.0f);

  struct Expected {
    short type, alignment, hidden;
  };
  // Rows follow the order of the view's region list. Alignment 34 is 0x20 + 2, the header's value
  // with one more bit set.
  const Expected regions[] = {{RGN_TYPE_HEADER, 2, 0},
                              {RGN_TYPE_TOOLS, 3, 1},
                              {RGN_TYPE_TOOL_PROPS, 34, 1},
                              {RGN_TYPE_UI, 4, 1},
                              {RGN_TYPE_WINDOW, 0, 0}};
  ARegion *region = static_cast<ARegion *>(v3d->regionbase.first);
  for (const Expected &e : regions) {
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->regiontype, e.type);
    EXPECT_EQ(region->alignment, e.alignment) << "region type " << e.type;
    EXPECT_EQ(region->flag & 0x1, e.hidden) << "region type " << e.type;
    // The walk stops on the window region instead of stepping past it, so region still points at
    // it for the region data checks after the loop.
    if (e.type != RGN_TYPE_WINDOW) {
      EXPECT_EQ(region->regiondata, nullptr);
      region = region->next;
    }
  }
  ASSERT_NE(region->regiondata, nullptr);
  const auto *rv3d = static_cast<const RegionView3D *>(region->regiondata);
  EXPECT_EQ(rv3d->viewquat[0], 1.0f);
  EXPECT_EQ(rv3d->viewquat[1], 0.0f);
  EXPECT_EQ(rv3d->dist, 10.0f);
  EXPECT_EQ(rv3d->persp, RV3D_PERSP);
  EXPECT_EQ(rv3d->view, 7);
  EXPECT_STREQ(view3d_view_name(const_cast<RegionView3D *>(rv3d), v3d), "User Persp");
  free_view(v3d);
}

TEST_F(SpaceView3DTest, NewViewTakesTheSceneLayersAndCamera)
{
  Scene *scene = MEM_calloc_struct<Scene>("test scene");
  Object *camera = MEM_calloc_struct<Object>("test camera");
  // Bits 0 and 2. A view that ignored the scene would show 1 instead, as the test without a scene
  // expects.
  scene->lay = 0x5;
  scene->camera = camera;
  CTX_set_scene(C, scene);
  View3D *v3d = new_view();
  EXPECT_EQ(v3d->lay, 0x5);
  EXPECT_EQ(v3d->camera, camera);
  // The view goes before the camera and scene, so it is not left pointing at freed blocks while it
  // is being released.
  free_view(v3d);
  MEM_free_block(camera);
  MEM_free_block(scene);
}

TEST_F(SpaceView3DTest, DuplicatingALocalViewLeavesTheSourceOnItsNormalLayers)
{
  View3D *v3d = new_view();
  v3d->lay = 0x01000000;
  v3d->localvd = MEM_calloc_struct<View3D>("local view");
  // The layers to return to, with two high bits mixed in. The source must come back as 0x6, so
  // both 0x01000000 and 0x02000000 have to be dropped from 0x03000006.
  v3d->localvd->lay = 0x03000006;
  View3D *copy = reinterpret_cast<View3D *>(st->duplicate(reinterpret_cast<SpaceLink *>(v3d)));
  EXPECT_EQ(v3d->localvd, nullptr);
  EXPECT_EQ(v3d->lay, 0x6);
  ASSERT_NE(copy->localvd, nullptr);
  EXPECT_EQ(copy->lay, 0x01000000) << "the copy stays in local view";
  /* The copy's regions are the caller's; the copy here has none of its own. */
  copy->regionbase = {nullptr, nullptr};
  free_view(copy);
  free_view(v3d);
}

// Adds a scene with three objects on layer bit 0x1. There is no area or view until a test calls
// in_view_with_layers, so before that the scene's layers decide what is visible.
class ContextTest : public SpaceView3DTest
{
protected:
  Scene *scene = nullptr;
  Object *obs[3] = {};
  Base *bases[3] = {};
  ScrArea area{};
  View3D *v3d = nullptr;

  void SetUp() override
  {
    // Has to run first: it creates the context that the scene is set on below.
    SpaceView3DTest::SetUp();
    scene = MEM_calloc_struct<Scene>("test scene");
    scene->lay = 0x1;
    for (int i = 0; i < 3; i++) {
      obs[i] = MEM_calloc_struct<Object>("test object");
      // The first two characters are the ID type code, which names() skips, so "OBob1" reads back
      // as "ob1".
      std::snprintf(obs[i]->id.name, sizeof(obs[i]->id.name), "OBob%d", i);
      bases[i] = MEM_calloc_struct<Base>("test base");
      bases[i]->object = obs[i];
      bases[i]->lay = 0x1;
      QVI_list_push_back(&scene->base, bases[i]);
    }
    CTX_set_scene(C, scene);
  }
  void TearDown() override
  {
    if (v3d) {
      free_view(v3d);
    }
    // The links of this list are the bases themselves. The objects they point to are separate
    // blocks and are freed one by one after it.
    QVI_list_free_links(&scene->base);
    for (Object *ob : obs) {
      MEM_free_block(ob);
    }
    MEM_free_block(scene);
    SpaceView3DTest::TearDown();
  }
  // Call at most once a test: v3d keeps one view for TearDown to free, and a second call would
  // overwrite it. The area is a fixture member because the context is handed its address.
  void in_view_with_layers(int lay)
  {
    v3d = new_view();
    v3d->lay = lay;
    area.spacetype = SPACE_VIEW3D;
    area.spacedata.first = area.spacedata.last = v3d;
    CTX_set_area(C, &area);
  }
  // Reads a collection member as object names, with the callback's answer in r_status. Items are
  // read as ID blocks, so this suits the object collections and not those that list bases.
  std::vector<std::string> names(const char *member, int *r_status)
  {
    ContextDataResult result = {};
    *r_status = view3d_context(C, member, &result);
    std::vector<std::string> out;
    for (auto *item = static_cast<ContextCollectionItem *>(result.list.first); item;
         item = item->next) {
      out.emplace_back(static_cast<ID *>(item->ptr.data)->name + 2);
    }
    QVI_list_free_links(&result.list);
    return out;
  }
};

TEST_F(ContextTest, ListsItsMembers)
{
  ContextDataResult result = {};
  EXPECT_EQ(view3d_context(C, "", &result), -1);
  ASSERT_NE(result.dir, nullptr);
  EXPECT_STREQ(result.dir[0], "selected_objects");
  EXPECT_STREQ(result.dir[9], "active_object");
  // The table holds ten names, index 0 to 9, and a null entry ends it.
  EXPECT_EQ(result.dir[10], nullptr);
  // 0 means the name is not one the view answers; known members give 1.
  EXPECT_EQ(view3d_context(C, "edit_object", &result), 0);
}

TEST_F(ContextTest, CollectionsFollowSelectionLayersAndRestrictions)
{
  // The three objects differ so that each collection has its own reason to leave one out: ob1 is
  // selected but not selectable, ob2 is hidden and not selected.
  bases[0]->flag = BA_SELECT;
  bases[1]->flag = BA_SELECT;
  obs[1]->restrictflag = 0x2; /* restrict_select */
  obs[2]->restrictflag = 0x1; /* restrict_view */
  int status = 0;
  EXPECT_EQ(names("selected_objects", &status), (std::vector<std::string>{"ob0", "ob1"}));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(names("visible_objects", &status), (std::vector<std::string>{"ob0", "ob1"}));
  EXPECT_EQ(names("selectable_objects", &status), (std::vector<std::string>{"ob0"}))
      << "restrict_select is left out even though visible";

  bases[0]->flag = 0;
  bases[1]->flag = 0;
  EXPECT_TRUE(names("selected_objects", &status).empty());
  EXPECT_EQ(status, 1) << "known members answer 1 with nothing qualifying";

  /* Inside a 3D view the view's layers count, not the scene's. */
  bases[0]->lay = 0x2;
  // ob0 has moved to layer 0x2 while ob1 stayed on 0x1. Testing against the scene's 0x1 would list
  // ob1 here instead of ob0.
  in_view_with_layers(0x2);
  EXPECT_EQ(names("visible_objects", &status), (std::vector<std::string>{"ob0"}));
}

TEST_F(ContextTest, ActiveObjectOnAHiddenLayerAnswersNothingButIsKnown)
{
  scene->basact = bases[0];
  ContextDataResult result = {};
  EXPECT_EQ(view3d_context(C, "active_object", &result), 1);
  EXPECT_EQ(result.ptr.data, obs[0]);

  in_view_with_layers(0x4);
  // Cleared so that the null expected below comes from this call and not from what the last one
  // left behind.
  result = {};
  EXPECT_EQ(view3d_context(C, "active_object", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr);

  // The view shows the base's layer again, so the view restriction alone hides the object now.
  v3d->lay = 0x1;
  obs[0]->restrictflag = 0x1;
  result = {};
  EXPECT_EQ(view3d_context(C, "active_base", &result), 1);
  EXPECT_EQ(result.ptr.data, nullptr) << "a hidden object's base";
}

// Puts the four parts in their own bytes of a 32-bit word, already shifted: notice(15, 8, 16, 0)
// gives 0x0F000000, 0x00080000, 0x1000 and 0. A value above 255 would spill into the next part's
// byte.
wmNoticeEntry notice(unsigned category, unsigned data, unsigned subtype, unsigned action)
{
  wmNoticeEntry note = {};
  note.category_part = category << 24;
  note.data_part = data << 16;
  note.subtype_part = subtype << 8;
  note.action_part = action;
  return note;
}

TEST(View3DListeners, RedrawByCategoryAndData)
{
  struct Case {
    unsigned category, data, subtype, action;
    bool main, side, tool_props, header;
  };
  const Case cases[] = {
      {4, 3, 0, 0, true, true, false, true},     /* frame change */
      {4, 9, 0, 0, true, true, true, true},      /* mode change */
      {4, 13, 0, 0, false, false, false, true},  /* only the header */
      {4, 50, 0, 1, true, true, false, false},   /* any scene notifier with action 1 */
      {5, 22, 0, 0, true, false, false, false},  /* object data 22: main only */
      {7, 0, 0, 0, false, true, false, false},   /* every texture notifier: side regions */
      {9, 0, 0, 0, true, false, false, false},   /* every group notifier */
      {1, 4, 0, 0, false, false, true, false},   /* window manager data 4 */
      {15, 8, 0, 0, true, true, true, true},     /* the 3D view's space notifier */
      {16, 90, 0, 0, true, true, false, false},  /* element selection */
      {16, 5, 0, 1, true, false, false, false},  /* geometry with action 1 */
      {18, 0, 0, 5, true, true, false, false},   /* data block action 5 */
      {13, 45, 0, 0, true, false, false, false}, /* world */
      {14, 73, 0, 0, true, false, false, false}, /* animation 73: main only */
      {3, 5, 0, 0, true, true, false, false},    /* grease pencil */
      {6, 30, 0, 0, false, false, false, false},
  };
  for (const Case &c : cases) {
    // Fresh structs for each row, because the main region's listener can set flags in the region
    // data and a flag left over would carry into the next row.
    ARegion region{};
    RegionView3D rv3d{};
    region.regiondata = &rv3d;
    const wmNoticeEntry note = notice(c.category, c.data, c.subtype, c.action);
    const std::string what = std::to_string(c.category) + "/" + std::to_string(c.data);
    EXPECT_EQ(view3d_main_region_listens(&region, &note), c.main) << what;
    EXPECT_EQ(view3d_side_region_listens(&note), c.side) << what;
    EXPECT_EQ(view3d_tool_props_region_listens(&note), c.tool_props) << what;
    EXPECT_EQ(view3d_header_region_listens(&note), c.header) << what;
  }
}

TEST(View3DListeners, LampSubtypeOfTheSpaceNotifierFlagsALampRefresh)
{
  ARegion region{};
  RegionView3D rv3d{};
  region.regiondata = &rv3d;
  // Subtype 0 asks for a redraw alone; the same notifier with subtype 16 also sets the lamp flag.
  wmNoticeEntry note = notice(15, 8, 0, 0);
  EXPECT_TRUE(view3d_main_region_listens(&region, &note));
  EXPECT_EQ(rv3d.rflag & RV3D_FLAG_GPULIGHT_UPDATE, 0);
  note = notice(15, 8, 16, 0);
  EXPECT_TRUE(view3d_main_region_listens(&region, &note));
  EXPECT_NE(rv3d.rflag & RV3D_FLAG_GPULIGHT_UPDATE, 0);
}

TEST(View3DRegions, EnsuringSideRegionsNeedsAHeader)
{
  ScrArea area{};
  EXPECT_EQ(view3d_tools_region_ensure(&area), nullptr);
  EXPECT_EQ(view3d_properties_region_ensure(&area), nullptr);
  EXPECT_EQ(area.regionbase.first, nullptr) << "nothing changed";

  ARegion *header = MEM_calloc_struct<ARegion>("test header");
  header->regiontype = RGN_TYPE_HEADER;
  ARegion *main = MEM_calloc_struct<ARegion>("test main");
  QVI_list_push_back(&area.regionbase, header);
  QVI_list_push_back(&area.regionbase, main);
  // The new regions go in right behind the header, giving header, tools, tool properties, main.
  ARegion *tools = view3d_tools_region_ensure(&area);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(header->next, tools);
  ASSERT_NE(tools->next, nullptr);
  EXPECT_EQ(tools->next->regiontype, RGN_TYPE_TOOL_PROPS);
  EXPECT_EQ(tools->next->alignment, 34);
  EXPECT_EQ(tools->next->flag & 0x1, 0) << "tool properties are shown";
  // A second call returns the region already there and adds no duplicate.
  EXPECT_EQ(view3d_tools_region_ensure(&area), tools);
  ARegion *ui = view3d_properties_region_ensure(&area);
  // This one is also placed directly after the header, so the order is now header, ui, tools, tool
  // properties, main.
  EXPECT_EQ(header->next, ui);
  EXPECT_EQ(ui->alignment, 4);
  EXPECT_EQ(view3d_properties_region_ensure(&area), ui);
  QVI_list_free_links(&area.regionbase);
}

} // namespace
