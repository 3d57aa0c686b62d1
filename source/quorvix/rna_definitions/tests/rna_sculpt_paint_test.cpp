/* Paint and particle-edit settings through the data-access layer: the brush slots (active
 * brush, index and name), the 16-bit and negated fields, the particle-edit tool with its redraw
 * tag and its items by what particle edit mode finds edited, and the path refresh. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "QKE_particle_edit.h"
#include "QKE_brush.h"
#include "QKE_context.h"
#include "QKE_depsgraph.h"
#include "QKE_object.h"
#include "QKE_paint.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"

#include "brush_types.h"
#include "object_types.h"
#include "particle_types.h"
#include "scene_types.h"

#include <string>

// Tests the brush slots through RNA on a Paint record held by the fixture. SetUp fills three slots
// in order, so slot i holds brushes[i]; tests then write through ptr and compare with the fields
// of paint directly. TearDown releases the slots before the base class cleans up, since they refer
// to brushes.
class RNAPaintTest : public RNADataTest
{
protected:
  Paint paint = {};
  PointerRNA ptr = {};
  Brush *brushes[3] = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    const char *names[] = {"Draw", "Smear", "Soften"};
    for (int i = 0; i < 3; i++) {
      brushes[i] = QKE_brush_create(names[i]);
      QKE_paint_select_brush(&paint, brushes[i]);
    }
    // The Paint stands alone, so its pointer has no owning block.
    RNA_pointer_make(nullptr, RNA_struct_find("Paint"), &paint, &ptr);
  }

  void TearDown() override
  {
    QKE_paint_release_slots(&paint);
    RNADataTest::TearDown();
  }
};

TEST_F(RNAPaintTest, BrushActivatesItsSlotOrGetsANewOne)
{
  PropertyRNA *brush = RNA_struct_lookup_property(&ptr, "brush");
  paint.active_brush_index = 0;
  // Taken just before the write, so the comparison shows what the write itself did, whatever count
  // the brush already had.
  const int users = brushes[2]->id.us;
  RNA_property_pointer_write(&ptr, brush, id_pointer(&brushes[2]->id));
  EXPECT_EQ(paint.active_brush_index, 2);
  EXPECT_EQ(paint.brush_count, 3);
  EXPECT_EQ(brushes[2]->id.us, users) << "no user for a brush already in a slot";
  EXPECT_EQ(RNA_pointer_get(&ptr, "brush").data, brushes[2]);

  // A brush in no slot is appended as the fourth (index 3), made active, and gains one user for
  // the slot.
  Brush *fresh = QKE_brush_create("Inflate");
  const int fresh_users = fresh->id.us;
  RNA_property_pointer_write(&ptr, brush, id_pointer(&fresh->id));
  EXPECT_EQ(paint.brush_count, 4);
  EXPECT_EQ(paint.active_brush_index, 3);
  EXPECT_EQ(fresh->id.us, fresh_users + 1);

  PropertyRNA *slots = RNA_struct_lookup_property(&ptr, "brushes");
  int seen = 0;
  CollectionIterator iter;
  // seen serves as the expected slot number as well as the count, so the order of the slots is
  // checked too.
  for (RNA_property_collection_start(&ptr, slots, &iter); iter.valid;
       RNA_property_collection_advance(&iter)) {
    EXPECT_EQ(iter.ptr.data, paint.brushes[seen]);
    seen++;
  }
  RNA_property_collection_finish(&iter);
  EXPECT_EQ(seen, 4);
  PointerRNA second;
  ASSERT_TRUE(RNA_property_collection_find_by_index(&ptr, slots, 1, &second));
  EXPECT_EQ(second.data, brushes[1]);
  // An item is owned by its own brush block and not by the Paint, whose owner here is null.
  EXPECT_EQ(second.owner_id, &brushes[1]->id);
}

TEST_F(RNAPaintTest, NullBrushDropsTheActiveSlot)
{
  // A single slot makes the result plain: dropping the active slot leaves none, so the brush reads
  // null and the name reads empty.
  Paint single = {};
  QKE_paint_select_brush(&single, brushes[0]);
  PointerRNA one;
  RNA_pointer_make(nullptr, RNA_struct_find("Paint"), &single, &one);
  RNA_property_pointer_write(&one, RNA_struct_lookup_property(&one, "brush"), PointerRNA{});
  EXPECT_EQ(single.brush_count, 0);
  EXPECT_EQ(RNA_pointer_get(&one, "brush").data, nullptr);
  char name[32];
  RNA_string_get(&one, "active_brush_name", name);
  EXPECT_STREQ(name, "");
  QKE_paint_release_slots(&single);
}

TEST_F(RNAPaintTest, ActiveIndexStaysWithinTheSlots)
{
  // With three slots the valid indices are 0 to 2, so 10 is stored as 2 and -4 as 0, while 1
  // passes unchanged.
  const struct {
    int written, stored;
  } cases[] = {{10, 2}, {1, 1}, {-4, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    RNA_int_set(&ptr, "active_brush_index", c.written);
    EXPECT_EQ(paint.active_brush_index, c.stored);
  }
  // Starting at -1 makes sure that a range which was never filled in fails the checks.
  int min = -1, max = -1;
  RNA_property_int_hard_range(&ptr, RNA_struct_lookup_property(&ptr, "active_brush_index"), &min,
                              &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 2);
}

TEST_F(RNAPaintTest, ActiveBrushNameReadsWholeAndPicksOnlyAmongSlots)
{
  paint.active_brush_index = 2;
  char name[32];
  RNA_string_get(&ptr, "active_brush_name", name);
  EXPECT_STREQ(name, "Soften");
  // The length leaves out the terminator: "Soften" gives 6.
  EXPECT_EQ(
      RNA_property_string_length_get(&ptr, RNA_struct_lookup_property(&ptr, "active_brush_name")),
      6);

  RNA_string_set(&ptr, "active_brush_name", "Smear");
  EXPECT_EQ(paint.active_brush_index, 1);
  // The brush exists but sits in no slot. Writing its name must neither switch the index nor add a
  // slot, unlike a write to "brush".
  QKE_brush_create("Elsewhere");
  RNA_string_set(&ptr, "active_brush_name", "Elsewhere");
  EXPECT_EQ(paint.active_brush_index, 1);
  EXPECT_EQ(paint.brush_count, 3);
}

TEST_F(RNAPaintTest, ShortFieldsClampAndSwitchOffBitsReadNegated)
{
  ImagePaintSettings imapaint = {};
  PointerRNA image;
  RNA_pointer_make(nullptr, RNA_struct_find("ImagePaint"), &imapaint, &image);
  // One value lies below the range and one above it, so each element is seen to clamp by itself:
  // 100 becomes 512 and 20000 becomes 16384.
  const int grab[2] = {100, 20000};
  RNA_int_set_array(&image, "screen_grab_size", grab);
  EXPECT_EQ(imapaint.screen_grab_size[0], 512);
  EXPECT_EQ(imapaint.screen_grab_size[1], 16384);
  RNA_int_set(&image, "normal_angle", 120);
  EXPECT_EQ(imapaint.normal_angle, 90);

  // The flags are all zero here, yet the property reads true: a set bit means off. Turning
  // use_occlude off therefore sets 0x10, and use_backface_cull, whose bit is still clear, stays
  // on.
  EXPECT_TRUE(RNA_boolean_get(&image, "use_projection"));
  RNA_boolean_set(&image, "use_occlude", false);
  EXPECT_EQ(imapaint.flag, 0x10);
  EXPECT_FALSE(RNA_boolean_get(&image, "use_occlude"));
  EXPECT_TRUE(RNA_boolean_get(&image, "use_backface_cull"));
  RNA_boolean_set(&image, "show_brush", true);
  // 0x14 is the 0x10 left from use_occlude plus 0x04 for show_brush. The flags of the embedded
  // Paint must stay untouched.
  EXPECT_EQ(imapaint.flag, 0x14) << "texture paint's own switch hides the shared one";
  EXPECT_EQ(imapaint.paint.flags, 0);

  ParticleEditSettings pset = {};
  pset.brushtype = -1;
  PointerRNA edit;
  RNA_pointer_make(nullptr, RNA_struct_find("ParticleEdit"), &pset, &edit);
  RNA_int_set(&edit, "add_keys", 40000);
  // 40000 must stop at 32767; stored unclamped in a signed 16-bit field it would become -25536.
  EXPECT_EQ(pset.totaddkey, 32767);
  // A brushtype of -1 selects no brush, so the pointer is null. This has to be read before
  // brushtype is set to 3, which then selects brush[3].
  EXPECT_EQ(RNA_pointer_get(&edit, "brush").data, nullptr);
  pset.brushtype = 3;
  PointerRNA brush = RNA_pointer_get(&edit, "brush");
  ASSERT_EQ(brush.data, &pset.brush[3]);
  RNA_int_set(&brush, "size", 40000);
  RNA_int_set(&brush, "steps", 0);
  EXPECT_EQ(pset.brush[3].size, 32767);
  // The lower end clamps as well: 0 steps are stored as 1.
  EXPECT_EQ(pset.brush[3].step, 1);
  RNA_enum_set_identifier(&brush, "puff_mode", "SUB");
  // The value was written through puff_mode and is read through length_mode, so the two properties
  // share one stored setting.
  EXPECT_EQ(RNA_enum_get(&brush, "length_mode"), 1);
  EXPECT_EQ(RNA_pointer_get(&brush, "curve").data, nullptr);
}

// Sets up a mesh object with one hair system and points the scene's particle-edit settings at it.
// The system, its settings and the edit data are members of the fixture, not allocations. Tests
// call edited() to attach the edit data, then use edit to write a property, run its update or read
// its items, and look at the object's recalc flags, the notifier record and the system's fields.
class RNAParticleEditTest : public RNADataTest
{
protected:
  Scene *scene = nullptr;
  Object *ob = nullptr;
  ParticleEditSettings *pset = nullptr;
  PointerRNA edit = {};
  PTCacheEdit edit_data = {};
  ParticleSettings part = {};
  ParticleSystem psys = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    scene = QKE_scene_add("Scene");
    ob = QKE_object_add_of_type(scene, OB_MESH);
    /* The object's one hair system, without edit data until a test gives it some. */
    part.type = PART_HAIR;
    psys.part = &part;
    psys.flag = PSYS_CURRENT;
    QVI_list_push_back(&ob->particlesystem, &psys);
    DAG_sort_scene_bases(scene);
    // These are the scene's own settings, not a copy, so changes through edit land in the scene.
    pset = &scene->toolsettings->particle;
    pset->scene = scene;
    pset->object = ob;
    RNA_pointer_make(&scene->id, RNA_struct_find("ParticleEdit"), pset, &edit);
    // Drops notifiers sent during setup, so a test counts just its own.
    RNA_notifier_record_clear();
  }

  void TearDown() override
  {
    // The system is a member of the fixture, so the object's list must let go of it before the
    // base class cleans up.
    QVI_list_unlink(&ob->particlesystem, &psys);
    RNADataTest::TearDown();
  }

  /* system null: edit data as a soft-body or cloth cache's, without a particle system. */
  void edited(ParticleSystem *system)
  {
    // The edit data hangs on psys in both cases; only the system it names differs.
    psys.edit = &edit_data;
    edit_data.system = system;
  }

  // Joins the identifiers with a space after each, so the expected strings end with a space too.
  // The order of the items is compared as well.
  std::string tool_items()
  {
    bContext *C = CTX_create();
    CTX_set_scene(C, scene);
    const EnumPropertyItem *list = nullptr;
    int count = 0, free = 0;
    RNA_property_enum_item_list(C, &edit, RNA_struct_lookup_property(&edit, "tool"), &list, &count,
                                &free);
    std::string names;
    for (int i = 0; i < count; i++) {
      names += std::string(list[i].identifier) + " ";
    }
    CTX_free(C);
    return names;
  }
};

TEST_F(RNAParticleEditTest, LeavingOrEnteringTheWeightToolTagsTheEditedObject)
{
  // The first change goes from tool 6 to COMB, stored as 0, and must tag the object and send one
  // notifier. The second goes from COMB to SMOOTH, stored as 5, and must do neither.
  pset->brushtype = 6;
  ob->recalc = 0;
  RNA_enum_set_identifier(&edit, "tool", "COMB");
  EXPECT_EQ(pset->brushtype, 0);
  EXPECT_NE(ob->recalc & OB_RECALC_DATA, 0);
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05190000u);

  // Both traces of the first change are cleared; otherwise the checks for no effect would see the
  // old ones.
  ob->recalc = 0;
  RNA_notifier_record_clear();
  RNA_enum_set_identifier(&edit, "tool", "SMOOTH");
  EXPECT_EQ(pset->brushtype, 5);
  EXPECT_EQ(ob->recalc, 0);
  EXPECT_EQ(RNA_notifier_record_count(), 0);
}

TEST_F(RNAParticleEditTest, ToolItemsDependOnWhatIsEdited)
{
  const std::string paths = "NONE COMB SMOOTH LENGTH ";
  EXPECT_EQ(tool_items(), paths) << "nothing edited";
  edited(nullptr);
  EXPECT_EQ(tool_items(), paths) << "a cloth or soft-body cache";
  edited(&psys);
  EXPECT_EQ(tool_items(), "NONE COMB SMOOTH ADD LENGTH PUFF CUT WEIGHT ");
  // The flag is added to the system already being edited. Compared with the full hair list, ADD
  // and PUFF drop out.
  psys.flag |= PSYS_GLOBAL_HAIR;
  EXPECT_EQ(tool_items(), "NONE COMB SMOOTH LENGTH CUT WEIGHT ");
}

TEST_F(RNAParticleEditTest, EditableAndHairFollowTheEditData)
{
  EXPECT_FALSE(RNA_boolean_get(&edit, "editable"));
  EXPECT_FALSE(RNA_boolean_get(&edit, "hair"));
  // Edit data without a particle system can be edited but is not hair; naming the system below
  // makes it hair.
  edited(nullptr);
  EXPECT_TRUE(RNA_boolean_get(&edit, "editable"));
  EXPECT_FALSE(RNA_boolean_get(&edit, "hair"));
  edited(&psys);
  EXPECT_TRUE(RNA_boolean_get(&edit, "hair"));
  // The edit data is still attached, but without an object there is nothing to look it up on.
  pset->object = nullptr;
  EXPECT_FALSE(RNA_boolean_get(&edit, "editable"));
}

TEST_F(RNAParticleEditTest, DisplayChangesRebuildPathsOrRedraw)
{
  // Runs only the property's update; no value is written, so any effect comes from the update
  // itself.
  auto update = [&](const char *property) {
    RNA_property_update_with_main(QKE_globals.main, scene, &edit,
                                  RNA_struct_lookup_property(&edit, property));
  };
  /* A system whose drawing paths are freed has no cached paths left. */
  psys.totcached = 7;
  update("draw_step");
  EXPECT_EQ(psys.totcached, 7) << "no edit data, nothing to free";
  edited(&psys);
  // The count is set to 7 again in each round, so the second property cannot pass on the 0 left by
  // the first.
  for (const char *property : {"draw_step", "type"}) {
    psys.totcached = 7;
    update(property);
    EXPECT_EQ(psys.totcached, 0) << property;
  }

  // This update takes the other route: it tags the object for recalculation and leaves the cached
  // paths alone, so the 7 must survive.
  psys.totcached = 7;
  ob->recalc = 0;
  update("fade_frames");
  EXPECT_NE(ob->recalc & OB_RECALC_DATA, 0);
  EXPECT_EQ(psys.totcached, 7);
  ASSERT_GE(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x05150000u);
}
