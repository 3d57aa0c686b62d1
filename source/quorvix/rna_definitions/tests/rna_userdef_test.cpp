/* The preferences and their sections over the one global record: the setters with side
 * effects, the clamped ranges, negated bits, and the updates that reach the running program. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"
#include "GPU_draw.h"
#include "WM_document_api.h"

#include "QKE_depsgraph.h"
#include "QKE_modifier_stack.h"
#include "QKE_object.h"
#include "QKE_scene.h"

#include "object_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <cstring>

namespace
{
} // namespace

// Each test runs against the process-wide preferences record, so the fixture copies that record
// and the global flags aside first and puts them back afterwards. Tests reach the record through
// section pointers made from one root pointer, write on the property side and check the raw
// fields, or do the reverse. Setting a property and running its update are separate steps: effects
// outside the record are checked after update(), with the notifier record showing what was queued.
class RNAUserdefTest : public RNADataTest
{
protected:
  UserDef saved = {};
  int saved_flags = 0;
  PointerRNA prefs = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    // This is a plain byte copy, so anything the record merely points to would not be saved with
    // it.
    std::memcpy(&saved, &QKE_userdef, sizeof(UserDef));
    saved_flags = QKE_globals.flags;
    RNA_pointer_make(nullptr, RNA_struct_find("UserPreferences"), &QKE_userdef, &prefs);
    RNA_notifier_record_clear();
  }

  void TearDown() override
  {
    std::memcpy(&QKE_userdef, &saved, sizeof(UserDef));
    // The copy back covers the record alone. The mipmap option lives outside it and one test
    // switches it off through update(), so it is turned on again here.
    GPU_mipmap_option_set(1);
    QKE_globals.flags = saved_flags;
    RNADataTest::TearDown();
  }

  PointerRNA section(const char *identifier) { return RNA_pointer_get(&prefs, identifier); }

  // Runs the property's update without setting a value. The assertion leaves only this helper when
  // the name is unknown; the calling test carries on with the failure recorded.
  void update(PointerRNA *ptr, const char *identifier)
  {
    PropertyRNA *prop = RNA_struct_lookup_property(ptr, identifier);
    ASSERT_NE(prop, nullptr) << identifier;
    RNA_property_update_with_main(QKE_globals.main, nullptr, ptr, prop);
  }
};

TEST_F(RNAUserdefTest, SectionsAreViewsOfTheOneRecord)
{
  const char *const sections[][2] = {{"view", "UserPreferencesView"},
                                     {"edit", "UserPreferencesEdit"},
                                     {"inputs", "UserPreferencesInput"},
                                     {"filepaths", "UserPreferencesFilePaths"},
                                     {"system", "UserPreferencesSystem"}};
  for (const auto &s : sections) {
    PointerRNA ptr = section(s[0]);
    // A section has no storage of its own: the data pointer is the whole record, and only the type
    // differs.
    EXPECT_EQ(ptr.data, &QKE_userdef) << s[0];
    EXPECT_EQ(ptr.type, RNA_struct_find(s[1])) << s[0];
  }
  PointerRNA system = section("system");
  EXPECT_EQ(RNA_property_collection_count(&system,
                                          RNA_struct_lookup_property(&system, "solid_lights")),
            3);
  EXPECT_EQ(RNA_pointer_get(&system, "weight_color_range").data, &QKE_userdef.coba_weight);
}

TEST_F(RNAUserdefTest, TimecodeStyleOnlyEverRaisesTheGridSpacing)
{
  QKE_userdef.v2d_min_gridsize = 40;
  PointerRNA view = section("view");
  RNA_enum_set_identifier(&view, "timecode_style", "SMPTE");
  EXPECT_EQ(QKE_userdef.timecode_style, 2);
  EXPECT_EQ(QKE_userdef.v2d_min_gridsize, 65);
  RNA_enum_set_identifier(&view, "timecode_style", "MINIMAL");
  EXPECT_EQ(QKE_userdef.timecode_style, 0);
  EXPECT_EQ(QKE_userdef.v2d_min_gridsize, 65);
  // The spacing is lowered first because 65 already exceeds the 45 that MILLISECONDS asks for, so
  // a raise would not show.
  QKE_userdef.v2d_min_gridsize = 10;
  RNA_enum_set_identifier(&view, "timecode_style", "MILLISECONDS");
  EXPECT_EQ(QKE_userdef.v2d_min_gridsize, 45);
}

TEST_F(RNAUserdefTest, LeftSelectTurnsMiddleMouseEmulationOff)
{
  // 0x1000 is the emulation bit and 0x2000 a bystander that must survive. LEFT turns 0x3000 into
  // 0x6000, and going back to RIGHT leaves 0x2000: emulation does not come back.
  QKE_userdef.flag = 0x1000 | 0x2000;
  PointerRNA inputs = section("inputs");
  EXPECT_TRUE(RNA_boolean_get(&inputs, "emulate_3_button_mouse"));
  RNA_enum_set_identifier(&inputs, "select_mouse", "LEFT");
  EXPECT_EQ(QKE_userdef.flag, 0x4000 | 0x2000);
  EXPECT_FALSE(RNA_boolean_get(&inputs, "emulate_3_button_mouse"));
  EXPECT_EQ(RNA_enum_get(&inputs, "select_mouse"), 0x4000);
  RNA_enum_set_identifier(&inputs, "select_mouse", "RIGHT");
  EXPECT_EQ(QKE_userdef.flag, 0x2000);
  EXPECT_EQ(RNA_enum_get(&inputs, "select_mouse"), 0);
}

TEST_F(RNAUserdefTest, AutoKeyingModeReadsWithItsEnableBitAndIgnoresOtherValues)
{
  PointerRNA edit = section("edit");
  const struct {
    short stored;
    int written;
    short after;
  } cases[] = {{2, 5, 4}, {3, 5, 5}, {5, 3, 3}, {4, 3, 2}, {3, 7, 3}, {1, 0, 1}};
  // Bit 0x1 is the enable bit and keeps its stored state whatever is written. Writing 5 over 2
  // gives 4, as keying was off, while writing 5 over 3 gives 5. Values that are not modes, here 7
  // and 0, leave the field alone.
  for (const auto &c : cases) {
    QKE_userdef.autokey_mode = c.stored;
    RNA_enum_set(&edit, "auto_keying_mode", c.written);
    EXPECT_EQ(QKE_userdef.autokey_mode, c.after) << c.stored << " <- " << c.written;
  }
  QKE_userdef.autokey_mode = 2;
  // The getter adds the enable bit, so a stored 2 reads as mode 3 although keying itself reads as
  // off.
  EXPECT_EQ(RNA_enum_get(&edit, "auto_keying_mode"), 3);
  EXPECT_FALSE(RNA_boolean_get(&edit, "use_auto_keying"));
}

TEST_F(RNAUserdefTest, NumbersClampAndNegatedBitsReadTrueWhenClear)
{
  PointerRNA system = section("system");
  PointerRNA view = section("view");
  RNA_int_set(&system, "dpi", 200);
  EXPECT_EQ(QKE_userdef.dpi, 128);
  RNA_int_set(&system, "scrollback", 10);
  EXPECT_EQ(QKE_userdef.scrollback, 32);
  /* Megapixels up to a picture of 32767 x 32767, the most a load takes. */
  RNA_int_set(&system, "image_pixel_limit", 5000);
  // 32767 x 32767 is 1,073,676,289 pixels, about 1073.7 million, which rounds up to 1074.
  EXPECT_EQ(QKE_userdef.image_pixel_limit, 1074);
  RNA_int_set(&view, "view2d_grid_minimum_spacing", 0);
  EXPECT_EQ(QKE_userdef.v2d_min_gridsize, 1);

  QKE_userdef.gameflags = 0;
  EXPECT_TRUE(RNA_boolean_get(&system, "use_mipmaps"));
  EXPECT_TRUE(RNA_boolean_get(&system, "use_vbos"));
  // Switching a negated option off sets its bit, so the zero word becomes 0x8.
  RNA_boolean_set(&system, "use_vbos", false);
  EXPECT_EQ(QKE_userdef.gameflags, 0x8);

  QKE_userdef.curssize = 3;
  EXPECT_TRUE(RNA_boolean_get(&view, "use_large_cursors"));
  QKE_userdef.uiflag = 0;
  EXPECT_TRUE(RNA_boolean_get(&view, "show_splash"));

  /* Masked enums keep the field's other bits. */
  QKE_userdef.flag = 0x1;
  PointerRNA edit = section("edit");
  RNA_enum_set_identifier(&edit, "object_align", "VIEW");
  EXPECT_EQ(QKE_userdef.flag, 0x1 | 0x80000);
  // WORLD has no bit of its own: choosing it clears 0x80000 and leaves 0x1 in place.
  RNA_enum_set_identifier(&edit, "object_align", "WORLD");
  EXPECT_EQ(QKE_userdef.flag, 0x1);
}

TEST_F(RNAUserdefTest, ScriptPermissionFollowsTheAutoRunPreference)
{
  PointerRNA system = section("system");
  RNA_boolean_set(&system, "auto_execute_scripts", true);
  // The bit is negated, so allowing scripts leaves it clear in the preferences, while the
  // permission bit in the global flags is set. Both directions are run, so the result does not
  // depend on the flags the test started with.
  EXPECT_EQ(QKE_userdef.flag & 0x400000, 0);
  update(&system, "auto_execute_scripts");
  EXPECT_EQ(QKE_globals.flags & 0x2000, 0x2000);
  RNA_boolean_set(&system, "auto_execute_scripts", false);
  update(&system, "auto_execute_scripts");
  EXPECT_EQ(QKE_globals.flags & 0x2000, 0);
}

TEST_F(RNAUserdefTest, UpdatesReachTheTexturesLightsAndAutosave)
{
  PointerRNA system = section("system");
  // Written straight to the field, so the update alone has to carry the change to the drawing
  // code.
  QKE_userdef.gameflags = 0x4;
  update(&system, "use_mipmaps");
  /* Without mipmaps the minifying filter is the magnifying one. */
  EXPECT_EQ(GPU_mipmap_filter(0), GPU_mipmap_filter(1));
  ASSERT_EQ(RNA_notifier_record_count(), 1);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x02000000u);

  RNA_notifier_record_clear();
  PointerRNA light = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &system, RNA_struct_lookup_property(&system, "solid_lights"), 2, &light));
  EXPECT_EQ(light.data, &QKE_userdef.light[2]);
  update(&light, "direction");
  // A fatal assertion, because the lines below index the entries and need both to exist.
  ASSERT_EQ(RNA_notifier_record_count(), 2);
  EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x0f081000u);
  EXPECT_EQ(RNA_notifier_record_at(1)->type, 0x02000000u);
  EXPECT_EQ(RNA_notifier_record_at(0)->reference, nullptr);

  /* Without a window manager (background) the autosave update only notifies. */
  RNA_notifier_record_clear();
  PointerRNA paths = section("filepaths");
  update(&paths, "auto_save_time");
  EXPECT_EQ(RNA_notifier_record_count(), 1);
  // Created only now, so that the update above ran without one. The cast relies on the ID header
  // being at the start of the window manager.
  wmWindowManager *wm = reinterpret_cast<wmWindowManager *>(
      QKE_id_create_in_list(&QKE_globals.main->window_managers, ID_WM, "WinMan"));
  ASSERT_NE(wm, nullptr);
  RNA_boolean_set(&paths, "auto_save_temporary_files", true);
  update(&paths, "auto_save_temporary_files");
  EXPECT_NE(wm->autosavetimer, nullptr);
  // The update started this timer, so it is stopped while its window manager still exists.
  wm_autosave_timer_stop(wm);

  /* Dpi redraws; the undo steps need nothing. */
  RNA_notifier_record_clear();
  update(&system, "dpi");
  EXPECT_EQ(RNA_notifier_record_count(), 1);
  PointerRNA edit = section("edit");
  // The record is not cleared in between: a count that stays at 1 shows that this update queued
  // nothing.
  update(&edit, "undo_steps");
  EXPECT_EQ(RNA_notifier_record_count(), 1);
}

TEST_F(RNAUserdefTest, WeightColoursTagObjectsInWeightPaint)
{
  Scene *scene = QKE_scene_add("Scene");
  Object *painted = QKE_object_add_of_type(scene, OB_MESH);
  Object *other = QKE_object_add_of_type(scene, OB_MESH);
  ASSERT_NE(painted, nullptr);
  DAG_sort_scene_bases(scene);
  painted->mode = OB_MODE_WEIGHT_PAINT;
  // Cleared after the objects are added and sorted, so tags seen later come from the update. The
  // two meshes differ only in their mode.
  painted->recalc = 0;
  other->recalc = 0;
  PointerRNA system = section("system");
  RNA_boolean_set(&system, "use_weight_color_range", true);
  EXPECT_EQ(QKE_userdef.flag & 0x20000, 0x20000);
  update(&system, "use_weight_color_range");
  EXPECT_NE(painted->recalc & 0x2, 0);
  EXPECT_EQ(other->recalc, 0);
  // The colour band is not among the things TearDown() restores, so it is reset here to keep it
  // from reaching later tests.
  QKE_weight_paint_colour_band_set(nullptr);
}
