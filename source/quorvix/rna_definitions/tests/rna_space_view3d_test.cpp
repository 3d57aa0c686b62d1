/* The 3D view's space data, region view and background images: the negated view location,
 * clamped settings, the dynamic orientation list, the region and orientation lookups through
 * the owning screen, the layer and camera lock rules and the quad-view update. */
#include "rna_data_fixture.h"
#include "rna_prototypes_gen.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_image.h"
#include "QKE_object.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"

#include "image_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <cstring>
#include <string>
#include <vector>

// Builds a screen with one area, a 3D view as that area's space and two regions that each carry a
// RegionView3D, then works on them through data pointers owned by the screen ID. A View3D has no
// link back to its area or scene here, so lookups that need them start from the owning screen. The
// chain from screen to area to space to region, together with screen.scene, is therefore shared
// state, and several tests change it to get a different answer. Setters act on the structs at
// once, while update() runs the property's callback with the scene.
class RNASpaceView3DTest : public RNADataTest
{
protected:
  bScreen screen = {};
  ScrArea area = {};
  View3D v3d = {};
  ARegion regions[2] = {};
  RegionView3D views[2] = {};
  Scene *scene = nullptr;
  PointerRNA space = {};

  /* One area of a screen of scene that shows the view with a header-less pair of regions. */
  void SetUp() override
  {
    RNADataTest::SetUp();
    RNA_notifier_record_clear();
    std::strcpy(screen.id.name, "SRScreen");
    scene = QKE_scene_add("Scene");
    screen.scene = scene;
    QVI_list_push_back(&screen.areabase, &area);
    v3d.spacetype = 1;
    QVI_list_push_back(&area.spacedata, &v3d);
    // The order matters: region_3d is expected to give the last region's view, views[1], and
    // region_quadview, when there is one, gives views[0].
    for (int i = 0; i < 2; i++) {
      regions[i].regiondata = &views[i];
      QVI_list_push_back(&area.regionbase, &regions[i]);
    }
    // Comes after spacetype is set, because the general type is refined from that number when the
    // pointer is made.
    RNA_pointer_make(&screen.id, &RNA_Space, &v3d, &space);
  }

  PointerRNA region_view(int index)
  {
    PointerRNA ptr;
    RNA_pointer_make(&screen.id, &RNA_RegionView3D, &views[index], &ptr);
    return ptr;
  }

  void update(PointerRNA *ptr, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    ASSERT_NE(prop, nullptr) << identifier;
    RNA_property_update_with_main(QKE_globals.main, scene, ptr, prop);
  }

  /* The items offered with a context (the dynamic list), or without one. */
  std::vector<std::string> orientation_identifiers(PointerRNA *ptr, bool with_context = true)
  {
    const EnumPropertyItem *items = nullptr;
    // The callee sets free when it allocated the array for this call; a fixed list leaves it at 0
    // and must not be released.
    int count = 0, free = 0;
    bContext *C = with_context ? CTX_create() : nullptr;
    RNA_property_enum_item_list(C, ptr, RNA_struct_lookup_property(ptr, "transform_orientation"),
                                &items, &count, &free);
    if (C) {
      CTX_free(C);
    }
    std::vector<std::string> identifiers;
    // The list ends at a null identifier. A separator has an empty one instead, so it does not
    // stop the loop and shows up as "=0".
    for (const EnumPropertyItem *item = items; item && item->identifier; item++) {
      identifiers.push_back(std::string(item->identifier) + "=" + std::to_string(item->value));
    }
    // Can be freed now, since the loop above copied each name into its own string.
    if (free) {
      MEM_free_block(const_cast<EnumPropertyItem *>(items));
    }
    return identifiers;
  }

  // Appends to the scene's list, whose order decides the enum values: the first orientation added
  // becomes 5, the next 6.
  TransformOrientation *add_orientation(const char *name)
  {
    TransformOrientation *ts = MEM_calloc_struct<TransformOrientation>("test orientation");
    std::strcpy(ts->name, name);
    QVI_list_push_back(&scene->transform_spaces, ts);
    return ts;
  }
};

TEST_F(RNASpaceView3DTest, SpaceTypeOneIsTheViewAndRegionDataIsItsOwnType)
{
  EXPECT_EQ(space.type, &RNA_SpaceView3D);
  PointerRNA region = RNA_pointer_get(&space, "region_3d");
  EXPECT_EQ(region.type, &RNA_RegionView3D);
  EXPECT_EQ(region.data, &views[1]);
  EXPECT_EQ(RNA_struct_base_get(&RNA_RegionView3D), &RNA_Region);
}

TEST_F(RNASpaceView3DTest, ViewLocationIsTheNegatedOffset)
{
  PointerRNA rv = region_view(1);
  const float ofs[3] = {1, 2, 3};
  // Written straight into the struct, so the getter is checked apart from the setter. An offset of
  // (1, 2, 3) reads as (-1, -2, -3), and writing (4, -5, 0.5) stores (-4, 5, -0.5).
  std::memcpy(views[1].ofs, ofs, sizeof(ofs));
  float read[3];
  RNA_float_get_array(&rv, "view_location", read);
  EXPECT_EQ(read[0], -1.0f);
  EXPECT_EQ(read[1], -2.0f);
  EXPECT_EQ(read[2], -3.0f);
  const float location[3] = {4, -5, 0.5f};
  RNA_float_set_array(&rv, "view_location", location);
  EXPECT_EQ(views[1].ofs[0], -4.0f);
  EXPECT_EQ(views[1].ofs[1], 5.0f);
  EXPECT_EQ(views[1].ofs[2], -0.5f);
  update(&rv, "view_location");
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x02000000u);
}

TEST_F(RNASpaceView3DTest, SettingsClampToTheirRanges)
{
  BGpic bgpic = {};
  QVI_list_push_back(&v3d.bgpicbase, &bgpic);
  PointerRNA rv = region_view(1);
  PointerRNA image;
  PropertyRNA *images = RNA_struct_lookup_property(&space, "background_images");
  // Reached through the view's collection, so the table below can address the background image
  // like any other owner of a property.
  ASSERT_TRUE(RNA_property_collection_find_by_index(&space, images, 0, &image));
  EXPECT_EQ(image.data, &bgpic);
  // Each row gives the value written, the value expected in the field and the field itself. Lens
  // 500 drops to 250 and 0 rises to 1; the last row passes -20000 through unchanged, as an offset
  // may be that far below zero.
  const struct {
    PointerRNA *ptr;
    const char *identifier;
    float value, stored;
    const float *field;
  } floats[] = {
      {&space, "lens", 500, 250, &v3d.lens},
      {&space, "lens", 0, 1, &v3d.lens},
      {&space, "clip_end", 0.5f, 1, &v3d.far},
      {&space, "clip_start", -2, 0, &v3d.near},
      {&space, "grid_spacing", -1, 0, &v3d.grid},
      {&rv, "view_distance", -3, 0, &views[1].dist},
      {&image, "transparency", 2, 1, &bgpic.blend},
      {&image, "size", -1, 0, &bgpic.size},
      {&image, "offset_x", -20000, -20000, &bgpic.xof},
  };
  for (const auto &c : floats) {
    RNA_float_set(c.ptr, c.identifier, c.value);
    EXPECT_EQ(*c.field, c.stored) << c.identifier << " " << c.value;
  }
  const struct {
    const char *identifier;
    int value, stored;
    const short *field;
  } ints[] = {
      {"grid_subdivisions", 0, 1, &v3d.gridsubdiv},
      {"grid_subdivisions", 2000, 1024, &v3d.gridsubdiv},
      {"grid_lines", -4, 0, &v3d.gridlines},
  };
  for (const auto &c : ints) {
    RNA_int_set(&space, c.identifier, c.value);
    EXPECT_EQ(*c.field, c.stored) << c.identifier << " " << c.value;
  }
}

TEST_F(RNASpaceView3DTest, FlagsReadTheirBitsAndRelationshipLinesTheClearedOne)
{
  // The bit has the opposite sense: a zeroed flag means the lines are shown, and turning them off
  // sets 0x4.
  EXPECT_TRUE(RNA_boolean_get(&space, "relationship_lines"));
  RNA_boolean_set(&space, "relationship_lines", false);
  EXPECT_EQ(v3d.flag, 0x4);
  RNA_boolean_set(&space, "all_object_origins", true);
  // 0x8000 is the top bit of a 16-bit field, and a signed one widens to int with its upper bits
  // set. The mask keeps the low 16 bits for the comparison.
  EXPECT_EQ(v3d.flag & 0xffff, 0x8004);
  EXPECT_TRUE(RNA_boolean_get(&space, "all_object_origins"));
  RNA_boolean_set(&space, "manipulator_rotate", true);
  RNA_boolean_set(&space, "display_z_axis", true);
  RNA_boolean_set(&space, "textured_solid", true);
  EXPECT_EQ(v3d.twtype, 0x2);
  EXPECT_EQ(v3d.gridflag, 0x8);
  EXPECT_EQ(v3d.flag2, 0x8);
  EXPECT_EQ(RNA_enum_get(&space, "viewport_shading"), 0) << "the field is read as stored";
  RNA_enum_set_identifier(&space, "viewport_shading", "TEXTURED");
  EXPECT_EQ(v3d.drawtype, 5);
}

TEST_F(RNASpaceView3DTest, OrientationListShowsTheSceneCustomOrientationsAfterASeparator)
{
  // The values do not follow the menu order. With a context and no custom orientations, the list
  // has neither a separator nor the CUSTOM entry that the fixed list below ends with.
  const std::vector<std::string> builtin = {"GLOBAL=0", "NORMAL=2", "GIMBAL=4", "LOCAL=1",
                                            "VIEW=3"};
  EXPECT_EQ(orientation_identifiers(&space), builtin);
  const std::vector<std::string> fixed = {"GLOBAL=0", "LOCAL=1", "GIMBAL=4", "NORMAL=2",
                                          "VIEW=3",   "CUSTOM=5"};
  EXPECT_EQ(orientation_identifiers(&space, false), fixed);

  add_orientation("Tilted");
  TransformOrientation *second = add_orientation("Floor");
  std::vector<std::string> expected = builtin;
  expected.insert(expected.end(), {"=0", "Tilted=5", "Floor=6"});
  EXPECT_EQ(orientation_identifiers(&space), expected);

  // Custom orientations start at mode 5, so the index is the mode minus 5: 6 gives index 1, the
  // second one. Modes below 5 are built in, and 7 and 40 lie past the end of the two-entry list,
  // so these give null.
  const struct {
    short twmode;
    void *orientation;
  } cases[] = {{2, nullptr}, {4, nullptr}, {6, second}, {7, nullptr}, {40, nullptr}};
  for (const auto &c : cases) {
    v3d.twmode = c.twmode;
    PointerRNA current = RNA_pointer_get(&space, "current_orientation");
    EXPECT_EQ(current.data, c.orientation) << c.twmode;
  }
  // The lowest custom mode gives index 0, the first orientation in the scene's list.
  v3d.twmode = 5;
  PointerRNA current = RNA_pointer_get(&space, "current_orientation");
  EXPECT_EQ(current.type, &RNA_TransformOrientation);
  EXPECT_EQ(current.data, scene->transform_spaces.first);
}

TEST_F(RNASpaceView3DTest, RegionsComeFromTheAreaOrFromTheSpaceWhenNotShown)
{
  EXPECT_EQ(RNA_pointer_get(&space, "region_quadview").data, nullptr);
  EXPECT_EQ(RNA_pointer_get(&space, "region_3d").data, &views[1]);

  // Alignment 8 marks a quad split. With it on the last region, the quad view answers with the
  // region before it, while region_3d still gives the last one.
  regions[1].alignment = 8;
  EXPECT_EQ(RNA_pointer_get(&space, "region_quadview").data, &views[0]);
  EXPECT_EQ(RNA_pointer_get(&space, "region_3d").data, &views[1]);

  /* A second space shown in front: this one's regions are its own stored ones. */
  View3D front = {};
  front.spacetype = 1;
  // The view is no longer the first space of its area, so the area's regions are not its own. Its
  // stored list is still empty here, hence the null below.
  QVI_list_push_front(&area.spacedata, &front);
  EXPECT_EQ(RNA_pointer_get(&space, "region_3d").data, nullptr);
  ARegion stored = {};
  RegionView3D stored_view = {};
  stored.regiondata = &stored_view;
  QVI_list_push_back(&v3d.regionbase, &stored);
  EXPECT_EQ(RNA_pointer_get(&space, "region_3d").data, &stored_view);
  // The stored region's alignment is 0, so there is no quad split.
  EXPECT_EQ(RNA_pointer_get(&space, "region_quadview").data, nullptr);

  /* A space that no area of the screen holds has no region. */
  QVI_list_unlink(&area.spacedata, &v3d);
  EXPECT_EQ(RNA_pointer_get(&space, "region_3d").data, nullptr);
  // front is a local, so the area must drop it before the test returns; the area lives on in the
  // fixture.
  QVI_list_unlink(&area.spacedata, &front);
}

TEST_F(RNASpaceView3DTest, AllFalseLayersKeepTheOldOnes)
{
  // Bits 0 and 2 are layers and bit 20 lies just above the 20 that the property covers.
  v3d.lay = 0x100005;
  int values[20] = {};
  RNA_boolean_set_array(&space, "layers", values);
  EXPECT_EQ(v3d.lay, 0x100005);
  // Layers 1 and 19 give 0x2 and 0x80000. They replace the old layers 0 and 2, while bit 20 is
  // kept.
  values[1] = values[19] = 1;
  RNA_boolean_set_array(&space, "layers", values);
  EXPECT_EQ(v3d.lay, 0x100000 | 0x80002) << "bits above the 20 layers stay";
  v3d.lay_used = 0x3;
  RNA_boolean_get_array(&space, "used_layers", values);
  EXPECT_TRUE(values[0] && values[1] && !values[2]);
  EXPECT_FALSE(RNA_property_is_editable(&space, RNA_struct_lookup_property(&space, "used_layers")));
}

TEST_F(RNASpaceView3DTest, LockingCameraAndLayersTakesTheScenesAndUnlockingOnlyClearsTheLock)
{
  Object *camera = QKE_object_add_of_type(scene, OB_CAMERA);
  scene->camera = camera;
  // Layers 3 and 5. Locking copies the whole mask and makes the lowest set layer, 0x8, the active
  // one in place of 0x1, which the scene does not show.
  scene->lay = 0x28;
  v3d.lay = 0x1;
  v3d.layact = 0x1;
  RNA_boolean_set(&space, "lock_camera_and_layers", true);
  EXPECT_EQ(v3d.scenelock, 1);
  EXPECT_EQ(v3d.lay, 0x28);
  EXPECT_EQ(v3d.layact, 0x8);
  EXPECT_EQ(v3d.camera, camera);

  // The scene is changed before unlocking, so that a copy made by mistake would show as layer mask
  // 0x2 or a null camera.
  scene->lay = 0x2;
  scene->camera = nullptr;
  RNA_boolean_set(&space, "lock_camera_and_layers", false);
  EXPECT_EQ(v3d.scenelock, 0);
  EXPECT_EQ(v3d.lay, 0x28);
  EXPECT_EQ(v3d.layact, 0x8);
  EXPECT_EQ(v3d.camera, camera);

  // An empty scene mask is still copied when locking, but it offers no active layer, so the
  // previous one is kept.
  scene->lay = 0;
  RNA_boolean_set(&space, "lock_camera_and_layers", true);
  EXPECT_EQ(v3d.lay, 0);
  EXPECT_EQ(v3d.layact, 0x8) << "no layer to take as the active one";
}

TEST_F(RNASpaceView3DTest, QuadLocksSyncOnlyFromAQuadSplitRegion)
{
  /* A box clip without a box preview is dropped when the view editor applies the locks. */
  PointerRNA side = region_view(0);
  // Rotation lock and box clip are bits 0x1 and 0x4, which together make the 0x5 below.
  RNA_boolean_set(&side, "lock_rotation", true);
  RNA_boolean_set(&side, "box_clip", true);
  EXPECT_EQ(views[0].viewlock, 0x5);
  update(&side, "box_clip");
  EXPECT_EQ(views[0].viewlock, 0x5) << "region 0 is no quad split yet";
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0f080000u);
  // The notifier refers to the pointer's owner, the screen, and not to the region view.
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, &screen.id);

  // Now region 0 counts as a quad split, so updating any of its locks can apply them. Updating
  // lock_rotation removes the 0x4 left from box_clip and turns 0x5 into 0x1.
  regions[0].alignment = 8;
  update(&side, "lock_rotation");
  EXPECT_EQ(views[0].viewlock, 0x1);
}

TEST_F(RNASpaceView3DTest, CursorOutsideLocalViewIsTheScenes)
{
  // The view's own record is zeroed, so the 2 read back below can only have come from the scene.
  const float cursor[3] = {1, 2, 3};
  for (int i = 0; i < 3; i++) {
    scene->cursor[i] = cursor[i];
  }
  float read[3];
  RNA_float_get_array(&space, "cursor_location", read);
  EXPECT_EQ(read[1], 2.0f);
  const float moved[3] = {7, 8, 9};
  RNA_float_set_array(&space, "cursor_location", moved);
  EXPECT_EQ(scene->cursor[2], 9.0f);

  screen.scene = nullptr;
  // read still holds 1 in its first element from the earlier call, so the 0 checked next shows
  // that the getter wrote to it even without a scene.
  RNA_float_get_array(&space, "cursor_location", read);
  EXPECT_EQ(read[0], 0.0f) << "no scene";
  screen.scene = scene;
}

TEST_F(RNASpaceView3DTest, BackgroundImageCountsItsImageUsers)
{
  BGpic bgpic = {};
  QVI_list_push_back(&v3d.bgpicbase, &bgpic);
  PointerRNA bg;
  RNA_pointer_make(&screen.id, &RNA_BackgroundImage, &bgpic, &bg);
  Image *first = QKE_image_alloc("First", 1, 0);
  Image *second = QKE_image_alloc("Second", 1, 0);
  // Used as the baseline for both images, which works because they are created in the same way and
  // so start with the same count.
  const int users = first->id.us;
  PropertyRNA *prop = RNA_struct_lookup_property(&bg, "image");
  RNA_property_pointer_write(&bg, prop, id_pointer(&first->id));
  EXPECT_EQ(first->id.us, users + 1);
  // The swap gives back the first image's user. Writing the null pointer further down does the
  // same for the second.
  RNA_property_pointer_write(&bg, prop, id_pointer(&second->id));
  EXPECT_EQ(first->id.us, users);
  EXPECT_EQ(bgpic.ima, second);
  RNA_property_pointer_write(&bg, prop, PointerRNA_NULL);
  EXPECT_EQ(second->id.us, users);
  EXPECT_EQ(bgpic.ima, nullptr);
  EXPECT_EQ(RNA_pointer_get(&bg, "image_user").data, &bgpic.iuser);

  const char *axis = nullptr;
  PropertyRNA *view_axis = RNA_struct_lookup_property(&bg, "view_axis");
  ASSERT_TRUE(RNA_property_enum_identifier_of(nullptr, &bg, view_axis, 0, &axis));
  EXPECT_STREQ(axis, "ALL") << "the menu headings are no values";
  RNA_enum_set_identifier(&bg, "view_axis", "CAMERA");
  EXPECT_EQ(bgpic.view, 256);
  RNA_boolean_set(&bg, "show_expanded", true);
  update(&bg, "show_expanded");
  // Nothing has cleared the record since setup, so the 0 covers the image and axis writes above as
  // well as this update.
  EXPECT_EQ(RNA_notifier_record_count(), 0);
  update(&bg, "view_axis");
  EXPECT_EQ(RNA_notifier_record_count(), 1);
}
