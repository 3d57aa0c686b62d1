/*
 * Exercises the registry of space and region types and the copying and freeing of regions, space
 * data and screens, then the layer and camera queries made on a screen's 3D views. Tests build
 * type records with make_spacetype and add_regiontype and hand them to the registry, which the
 * copy and free functions consult for the callbacks to run. Regions, areas and spaces are
 * allocated one by one and linked into lists by hand, so whatever the function under test does not
 * free has to be freed by the test. The callbacks report through counters that are cleared before
 * each test.
 */
#include "QKE_screen.h"

#include "scene_fixture.h"

#include "screen_types.h"
#include "space_types.h"
#include "view3d_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

/* Space and region types as an editor would fill them: guarded records the registry owns. */
struct ScreenTest : SceneFixture {
  // Static because the type callbacks are lambdas turned into plain function pointers, which
  // cannot capture the fixture.
  static inline int extension_frees = 0;
  static inline int region_frees = 0;
  static inline int space_frees = 0;

  void SetUp() override
  {
    SceneFixture::SetUp();
    extension_frees = region_frees = space_frees = 0;
  }
  void TearDown() override
  {
    // Types left in the registry would carry over to the next test, where registering the same
    // space id again counts as a redefinition and prints an error.
    QKE_spacetypes_free();
    SceneFixture::TearDown();
  }

  static SpaceType *make_spacetype(const char *name, int id)
  {
    SpaceType *st = MEM_calloc_struct<SpaceType>("spacetype");
    std::snprintf(st->name, sizeof(st->name), "%s", name);
    st->spaceid = id;
    return st;
  }
  static ARegionType *add_regiontype(SpaceType *st, int id)
  {
    ARegionType *art = MEM_calloc_struct<ARegionType>("regiontype");
    art->regionid = id;
    QVI_list_push_back(&st->regiontypes, art);
    return art;
  }
  // The region starts zeroed and in no list. The caller links it into one or frees it.
  static ARegion *make_region(int regiontype)
  {
    ARegion *region = MEM_calloc_struct<ARegion>("region");
    region->regiontype = short(regiontype);
    return region;
  }
};

TEST_F(ScreenTest, RedefinedSpaceTypeReplacesTheOldOne)
{
  SpaceType *first = make_spacetype("View3D", SPACE_VIEW3D);
  ARegionType *art = add_regiontype(first, RGN_TYPE_WINDOW);
  PanelType *pt = MEM_calloc_struct<PanelType>("paneltype");
  // The callback gets this pointer back as its argument, so freeing the panel type's extension
  // raises the counter by one.
  pt->ext.data = &extension_frees;
  pt->ext.free = [](void *data) { ++*static_cast<int *>(data); };
  QVI_list_push_back(&art->paneltypes, pt);
  QKE_spacetype_register(first);
  QKE_spacetype_register(make_spacetype("Image", SPACE_IMAGE));

  SpaceType *second = make_spacetype("View3D again", SPACE_VIEW3D);
  testing::internal::CaptureStdout();
  // From here on first, art and pt must not be used, because the registry drops the old type along
  // with its region and panel types. The message names the old type, not "View3D again".
  QKE_spacetype_register(second);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: redefinition of spacetype View3D\n");
  EXPECT_EQ(extension_frees, 1) << "the script extension of the old type's panel is freed";
  EXPECT_EQ(QVI_list_count(QKE_spacetypes_list()), 2);
  EXPECT_EQ(QKE_spacetype_find_by_id(SPACE_VIEW3D), second);
  // The replacement goes to the end of the list, so the order is now Image, then the new 3D view
  // type.
  EXPECT_EQ(QKE_spacetypes_list()->last, second);
}

TEST_F(ScreenTest, MissingRegionTypeFallsBackToTheFirstWithAMessage)
{
  SpaceType *st = make_spacetype("Outliner", SPACE_OUTLINER);
  ARegionType *window = add_regiontype(st, RGN_TYPE_WINDOW);
  ARegionType *header = add_regiontype(st, RGN_TYPE_HEADER);
  QKE_spacetype_register(st);

  EXPECT_EQ(QKE_regiontype_find_by_id(st, RGN_TYPE_HEADER), header);
  testing::internal::CaptureStdout();
  // The window type is returned because it was added before the header. Swapping the two
  // add_regiontype calls would change the fallback.
  EXPECT_EQ(QKE_regiontype_find_by_id(st, RGN_TYPE_TOOLS), window);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error, region type missing in - name:\"Outliner\", id:3\n");
  EXPECT_EQ(QKE_spacetype_find_by_id(SPACE_TEXT), nullptr);
}

TEST_F(ScreenTest, CopiedRegionOwnsItsDataAndKeepsTabsWithinTheCopy)
{
  SpaceType *st = make_spacetype("View3D", SPACE_VIEW3D);
  ARegionType *art = add_regiontype(st, RGN_TYPE_WINDOW);
  // The hook changes dist on its copy, so the 99 checked later proves that the region type's own
  // duplicate function ran and not a plain block copy.
  art->duplicate = [](void *data) -> void * {
    RegionView3D *copy = static_cast<RegionView3D *>(MEM_duplicate_block(data));
    copy->dist = 99.0f;
    return copy;
  };
  QKE_spacetype_register(st);

  ARegion *region = make_region(RGN_TYPE_WINDOW);
  region->regiondata = MEM_calloc_struct<RegionView3D>("rv3d");
  region->v2d.tab_offset = MEM_calloc_array<float>(2, "tab offsets");
  region->swinid = 5;
  Panel *host = MEM_calloc_struct<Panel>("panel");
  Panel *tabbed = MEM_calloc_struct<Panel>("panel");
  tabbed->paneltab = host;
  int handling = 0; /* stands for the handling record of a panel being dragged */
  host->activedata = &handling;
  QVI_list_push_back(&region->panels, host);
  QVI_list_push_back(&region->panels, tabbed);

  ARegion *copy = QKE_region_copy(st, region);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->swinid, 0);
  EXPECT_NE(copy->regiondata, region->regiondata);
  EXPECT_FLOAT_EQ(static_cast<RegionView3D *>(copy->regiondata)->dist, 99.0f);
  EXPECT_NE(copy->v2d.tab_offset, region->v2d.tab_offset);
  Panel *copy_host = static_cast<Panel *>(copy->panels.first);
  ASSERT_NE(copy_host, nullptr);
  ASSERT_NE(copy_host, host);
  EXPECT_EQ(copy_host->next->paneltab, copy_host) << "tabbed into the copy, not the source";
  EXPECT_EQ(copy_host->activedata, nullptr) << "the drag stays with the source panel";
  // This pointer leads to a local int, not to an allocated record, so it is cleared before the
  // region is freed.
  host->activedata = nullptr;

  for (ARegion *r : {region, copy}) {
    // With no space type given there is no free callback to run, so the region data is left in
    // place and is freed by hand here. Panels and tab offsets go with this call.
    QKE_region_free_data(nullptr, r);
    MEM_free_block(r->regiondata);
    MEM_free_block(r);
  }
}

TEST_F(ScreenTest, RegionFreeReportsRegionDataLeftBehind)
{
  SpaceType *st = make_spacetype("View3D", SPACE_VIEW3D);
  ARegionType *art = add_regiontype(st, RGN_TYPE_WINDOW);
  art->free = [](ARegion *) { region_frees++; }; /* forgets to free the region data */
  QKE_spacetype_register(st);

  ARegion *region = make_region(RGN_TYPE_WINDOW);
  region->regiondata = MEM_calloc_struct<RegionView3D>("rv3d");
  testing::internal::CaptureStdout();
  QKE_region_free_data(st, region);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "regiondata free error\n");
  EXPECT_EQ(region_frees, 1);
  // The call prints its message but leaves the region data alone, so the test still owns both
  // blocks.
  MEM_free_block(region->regiondata);
  MEM_free_block(region);
}

TEST_F(ScreenTest, SpaceDataCopiesOnlyTypesThatCanDuplicate)
{
  SpaceType *view3d = make_spacetype("View3D", SPACE_VIEW3D);
  // A block copy still shares the source's region list. QKE_spacedata_copy_list has to replace it
  // with copied regions, which the check on regionbase.first confirms.
  view3d->duplicate = [](SpaceLink *sl) {
    return static_cast<SpaceLink *>(MEM_duplicate_block(sl));
  };
  // The callback just counts. The space block itself is freed by QKE_spacedata_free_list.
  view3d->free = [](SpaceLink *) { space_frees++; };
  add_regiontype(view3d, RGN_TYPE_WINDOW);
  QKE_spacetype_register(view3d);
  // Registered without a duplicate function, so its space is left out of the copy: two source
  // spaces give a list of one.
  QKE_spacetype_register(make_spacetype("Info", SPACE_INFO));

  ListBase source = {nullptr, nullptr};
  View3D *v3d = MEM_calloc_struct<View3D>("view3d");
  v3d->spacetype = SPACE_VIEW3D;
  QVI_list_push_back(&v3d->regionbase, make_region(RGN_TYPE_WINDOW));
  SpaceLink *info = MEM_calloc_struct<SpaceLink>("spaceinfo");
  info->spacetype = SPACE_INFO;
  QVI_list_push_back(&source, v3d);
  QVI_list_push_back(&source, info);

  ListBase copy = {nullptr, nullptr};
  QKE_spacedata_copy_list(nullptr, &copy, &source);
  ASSERT_EQ(QVI_list_count(&copy), 1);
  SpaceLink *copied = static_cast<SpaceLink *>(copy.first);
  EXPECT_EQ(copied->spacetype, SPACE_VIEW3D);
  ASSERT_EQ(QVI_list_count(&copied->regionbase), 1);
  EXPECT_NE(copied->regionbase.first, v3d->regionbase.first);

  QKE_spacedata_free_list(&copy);
  QKE_spacedata_free_list(&source);
  // One call for the 3D view in the copy and one for the 3D view in the source. The Info type has
  // no free function and adds nothing.
  EXPECT_EQ(space_frees, 2);
  EXPECT_EQ(source.first, nullptr);
}

TEST_F(ScreenTest, ScreenBlocksAreFreedWithEverythingTheyHold)
{
  bScreen *screen =
      reinterpret_cast<bScreen *>(QKE_id_create_in_list(list(ID_SR), ID_SR, "Screen"));
  ASSERT_NE(screen, nullptr);
  QVI_list_push_back(&screen->vertbase, MEM_calloc_struct<ScrVert>("vert"));
  QVI_list_push_back(&screen->edgebase, MEM_calloc_struct<ScrEdge>("edge"));
  ScrArea *area = MEM_calloc_struct<ScrArea>("area");
  area->spacetype = SPACE_VIEW3D;
  ARegion *region = make_region(RGN_TYPE_HEADER);
  region->v2d.tab_offset = MEM_calloc_array<float>(3, "tab offsets");
  QVI_list_push_back(&region->panels, MEM_calloc_struct<Panel>("panel"));
  QVI_list_push_back(&area->regionbase, region);
  View3D *v3d = MEM_calloc_struct<View3D>("view3d");
  v3d->spacetype = SPACE_VIEW3D;
  QVI_list_push_back(&area->spacedata, v3d);
  QVI_list_push_back(&screen->areabase, area);
  QVI_list_push_back(&screen->regionbase, make_region(RGN_TYPE_TEMPORARY));

  EXPECT_EQ(QKE_area_find_region_type(area, RGN_TYPE_HEADER), region);
  EXPECT_EQ(QKE_area_find_region_type(area, RGN_TYPE_WINDOW), nullptr);
  EXPECT_EQ(QKE_area_find_region_type(nullptr, RGN_TYPE_HEADER), nullptr);
  /* The test main's leak check confirms the rest. */
  QKE_id_free_from_list(list(ID_SR), &screen->id);
  EXPECT_EQ(list(ID_SR)->first, nullptr);
}

TEST_F(ScreenTest, VisibleLayersComeFromTheThreeDViewsOrTheScene)
{
  Scene *scene = QKE_scene_add("Scene");
  scene->lay = 0x1;
  struct Row {
    const char *name;
    std::vector<int> views; /* one area per entry: a 3D view's layers, or -1 for another editor */
    int expected;
  };
  const Row rows[] = {
      {"no 3D view", {-1}, 0x1},
      {"a 3D view showing nothing", {0}, 0x1},
      {"two 3D views", {0x2, -1, 0x8}, 0xA},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bScreen screen = {};
    for (int lay : row.views) {
      ScrArea *area = MEM_calloc_struct<ScrArea>("area");
      // A -1 entry still gets a View3D record, but under an outliner area, so the area's space
      // type decides whether its layers count.
      area->spacetype = lay < 0 ? SPACE_OUTLINER : SPACE_VIEW3D;
      View3D *v3d = MEM_calloc_struct<View3D>("view3d");
      v3d->spacetype = area->spacetype;
      // Layer 0x4 marks the space that must be ignored. If it were counted, the third row would
      // give 0xE and not 0x2 | 0x8 = 0xA.
      v3d->lay = lay < 0 ? 0x4 : lay;
      QVI_list_push_back(&area->spacedata, v3d);
      QVI_list_push_back(&screen.areabase, area);
    }
    EXPECT_EQ(QKE_screen_visible_layers(&screen, scene), row.expected);
    // The screen is a local variable, so this call frees what it holds and not the struct itself.
    QKE_screen_free(&screen);
  }
  EXPECT_EQ(QKE_screen_visible_layers(nullptr, scene), 0x1);
}

TEST_F(ScreenTest, SceneLockedViewFollowsTheScene)
{
  Scene *scene = QKE_scene_add("Scene");
  // The view's active layer 0b0001 is not among these layers, so a locked view has to take another
  // one: 0b0100, the lowest layer set here.
  scene->lay = 0b1100;
  struct Row {
    const char *name;
    int scenelock;
    bool local_view;
    int lay, layact;
    short persp;
  };
  const Row rows[] = {
      {"locked", 1, false, 0b1100, 0b0100, RV3D_PERSP},
      {"not locked", 0, false, 0b0001, 0b0001, RV3D_CAMOB},
      {"in local view", 1, true, 0b0001, 0b0001, RV3D_CAMOB},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    bScreen screen = {};
    screen.scene = scene;
    ScrArea *area = MEM_calloc_struct<ScrArea>("area");
    area->spacetype = SPACE_VIEW3D;
    View3D *v3d = MEM_calloc_struct<View3D>("view3d");
    v3d->spacetype = SPACE_VIEW3D;
    v3d->scenelock = row.scenelock;
    v3d->lay = 0b0001;
    v3d->layact = 0b0001;
    View3D local = {};
    // Any address here marks the view as being in local view, which keeps it from following the
    // scene even when it is locked.
    v3d->localvd = row.local_view ? &local : nullptr;
    ARegion *region = make_region(RGN_TYPE_WINDOW);
    RegionView3D *rv3d = MEM_calloc_struct<RegionView3D>("rv3d");
    rv3d->persp = RV3D_CAMOB;
    region->regiondata = rv3d;
    QVI_list_push_back(&v3d->regionbase, region);
    QVI_list_push_back(&area->spacedata, v3d);
    QVI_list_push_back(&screen.areabase, area);

    // A list of one built by hand: first and last are the same screen, whose links are null from
    // its zero initialisation.
    ListBase screens = {&screen, &screen};
    QKE_screens_view3d_sync_scene(&screens, scene);
    EXPECT_EQ(v3d->lay, row.lay);
    EXPECT_EQ(v3d->layact, row.layact);
    EXPECT_EQ(rv3d->persp, row.persp) << "no scene camera: the camera view becomes perspective";

    // The pointer leads to a local variable, so it is cleared before the view is freed.
    v3d->localvd = nullptr;
    // No space type is registered in this test, so no callback would free the region data. It is
    // freed here and the pointer cleared before the screen goes.
    MEM_free_block(rv3d);
    region->regiondata = nullptr;
    QKE_screen_free(&screen);
  }
}
