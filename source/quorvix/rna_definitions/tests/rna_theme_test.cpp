/* Themes and styles seen from the preferences: byte colours shown as floats, the clamped byte
 * sizes, the editor properties that read a differently named field, and the redraw update. */
#include "rna_data_fixture.h"

#include "RNA_notifier.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "style_types.h"
#include "theme_types.h"

// Puts a zeroed theme and style at the front of the global preferences and reaches them the way
// the interface does, through the themes and uistyles collections. Tests then write through
// section pointers and compare the bytes in the structs, which the sections embed directly, so a
// pointer's data is an address inside the theme. Because both records start zeroed, any nonzero
// byte comes from the test's own writes. The preferences are global and outlast each test, so
// TearDown must unlink the two records before freeing them.
class RNAThemeTest : public RNADataTest
{
protected:
  bTheme *theme = nullptr;
  uiStyle *style = nullptr;
  PointerRNA theme_ptr = {};

  void SetUp() override
  {
    RNADataTest::SetUp();
    theme = MEM_calloc_struct<bTheme>("bTheme");
    style = MEM_calloc_struct<uiStyle>("uiStyle");
    // Inserted at the front so that index 0 of the collection is this theme whatever the list
    // already held.
    QVI_list_push_front(&QKE_userdef.themes, theme);
    QVI_list_push_front(&QKE_userdef.uistyles, style);
    PointerRNA prefs = preferences();
    ASSERT_TRUE(RNA_property_collection_find_by_index(
        &prefs, RNA_struct_lookup_property(&prefs, "themes"), 0, &theme_ptr));
    ASSERT_EQ(theme_ptr.data, theme);
    // Setup may have logged notifiers of its own; tests start from an empty log.
    RNA_notifier_record_clear();
  }

  void TearDown() override
  {
    QVI_list_unlink(&QKE_userdef.themes, theme);
    QVI_list_unlink(&QKE_userdef.uistyles, style);
    MEM_free_block(theme);
    MEM_free_block(style);
    RNADataTest::TearDown();
  }

  // Preferences are not an ID, so the pointer has no owner and its type is found by name.
  static PointerRNA preferences()
  {
    PointerRNA ptr;
    RNA_pointer_make(nullptr, RNA_struct_find("UserPreferences"), &QKE_userdef, &ptr);
    return ptr;
  }

  // Resolves an embedded section by property name; it needs theme_ptr, which SetUp fills.
  PointerRNA section(const char *identifier) { return RNA_pointer_get(&theme_ptr, identifier); }
};

TEST_F(RNAThemeTest, ColourElementsRoundToBytesAtTheEdges)
{
  PointerRNA view = section("view_3d");
  ASSERT_EQ(view.data, &theme->tv3d);
  PropertyRNA *face = RNA_struct_lookup_property(&view, "face");
  const struct {
    float value;
    int byte;
  } cases[] = {{1.0f, 255}, {0.998f, 254}, {-0.2f, 0}, {2.0f, 255}, {0.0f, 0}, {0.5f, 128},
               {0.99803925f, 255}, {0.0019f, 0}, {0.002f, 1}};
  for (const auto &c : cases) {
    // The value is clamped to 0..1, scaled by 255 and rounded to nearest: 0.998 gives 254.49 and
    // stores 254, 0.99803925 gives just over 254.5 and stores 255, 0.002 gives 0.51 and stores 1.
    RNA_property_float_write_index(&view, face, 1, c.value);
    EXPECT_EQ(theme->tv3d.face[1], c.byte) << c.value;
  }
}

TEST_F(RNAThemeTest, BytesReadAsSinglePrecisionFractions)
{
  theme->tv3d.face[0] = 128;
  theme->tv3d.face[1] = 255;
  theme->tv3d.face[3] = 1;
  PointerRNA view = section("view_3d");
  float values[4];
  RNA_float_get_array(&view, "face", values);
  // Reading divides by 255: 128 / 255 is about 0.50196 and 1 / 255 about 0.00392. The third
  // element was never set and reads 0.
  EXPECT_FLOAT_EQ(values[0], 0.50196081f);
  EXPECT_FLOAT_EQ(values[1], 1.0f);
  EXPECT_FLOAT_EQ(values[2], 0.0f);
  EXPECT_FLOAT_EQ(values[3], 0.0039215689f);
}

TEST_F(RNAThemeTest, ThreeElementColoursKeepTheFourthByte)
{
  // A marker other than 0 and 255, so a write to the fourth byte cannot go unnoticed.
  theme->tv3d.back[3] = 77;
  theme->tv3d.face[3] = 77;
  PointerRNA view = section("view_3d");
  PropertyRNA *back = RNA_struct_lookup_property(&view, "back");
  EXPECT_EQ(RNA_property_array_count(&view, back), 3);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  // The array has room for four floats, but back has three elements, so the last float is ignored
  // and 77 survives; face has four and takes it as 255.
  RNA_float_set_array(&view, "back", red);
  EXPECT_EQ(theme->tv3d.back[0], 255);
  EXPECT_EQ(theme->tv3d.back[3], 77);
  RNA_float_set_array(&view, "face", red);
  EXPECT_EQ(theme->tv3d.face[3], 255);
}

TEST_F(RNAThemeTest, SizesClampIntoTheirByteRange)
{
  const struct {
    const char *section, *identifier;
    int value, stored;
    const unsigned char *field;
  } cases[] = {
      {"view_3d", "vertex_size", 0, 1, &theme->tv3d.vertex_size},
      {"view_3d", "facedot_size", 11, 10, &theme->tv3d.facedot_size},
      {"image_editor", "vertex_size", 4, 4, &theme->tima.vertex_size},
      {"graph_editor", "handle_vertex_size", 300, 255, &theme->tipo.handle_vertex_size},
      {"graph_editor", "handle_vertex_size", -3, 0, &theme->tipo.handle_vertex_size},
  };
  for (const auto &c : cases) {
    PointerRNA ptr = section(c.section);
    // Clamping happens before the value is narrowed to a byte. Without it 300 would wrap to 44 and
    // -3 to 253, instead of the 255 and 0 expected here.
    RNA_int_set(&ptr, c.identifier, c.value);
    // The field is held as a pointer, so this reads the byte as it is after the write.
    EXPECT_EQ(*c.field, c.stored) << c.section << "." << c.identifier;
    EXPECT_EQ(RNA_int_get(&ptr, c.identifier), c.stored) << c.section << "." << c.identifier;
  }
}

TEST_F(RNAThemeTest, EditorPropertiesReadTheirNamedFields)
{
  const struct {
    const char *section, *identifier;
    unsigned char *field;
  } cases[] = {
      {"view_3d", "frame_current", theme->tv3d.cframe},
      {"view_3d", "object_grouped_active", theme->tv3d.group_active},
      {"graph_editor", "channels_region", theme->tipo.shade2},
      {"dopesheet_editor", "value_sliders", theme->tact.face},
      {"file_browser", "active_file_text", theme->tfile.grid},
      {"sequence_editor", "draw_action", theme->tseq.bone_pose},
      {"image_editor", "scope_back", theme->tima.preview_back},
      {"text_editor", "cursor", theme->text.hilite},
      {"text_editor", "syntax_string", theme->text.syntaxl},
      {"node_editor", "node_backdrop", theme->tnode.syntaxl},
      {"console", "cursor", theme->tconsole.console_cursor},
      {"console", "line_error", theme->tconsole.console_error},
      {"timeline", "back", theme->ttime.back},
      {"nla_editor", "list_text_hi", theme->tnla.list_text_hi},
  };
  for (const auto &c : cases) {
    PointerRNA ptr = section(c.section);
    /* Room for a colour with alpha: some of these carry four elements. */
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    RNA_float_set_array(&ptr, c.identifier, grey);
    // 0.2 * 255 = 51. The first and third bytes are both checked, so a property bound to an
    // address one or more bytes off is caught.
    EXPECT_EQ(c.field[0], 51) << c.section << "." << c.identifier;
    EXPECT_EQ(c.field[2], 51) << c.section << "." << c.identifier;
  }
  /* Sections that show no list colours and the one no theme property reaches. */
  PointerRNA view = section("view_3d");
  EXPECT_EQ(RNA_struct_lookup_property(&view, "list"), nullptr);
  // The type is registered although the theme has no property leading to it, so the two lookups
  // differ.
  EXPECT_EQ(RNA_struct_lookup_property(&theme_ptr, "audio_window"), nullptr);
  EXPECT_NE(RNA_struct_find("ThemeAudioWindow"), nullptr);
  // The same name can have a different element count per section: panel carries alpha in the 3D
  // view but not in the properties editor.
  EXPECT_EQ(RNA_property_array_count(&view, RNA_struct_lookup_property(&view, "panel")), 4);
  PointerRNA props = section("properties");
  EXPECT_EQ(RNA_property_array_count(&props, RNA_struct_lookup_property(&props, "panel")), 3);
}

TEST_F(RNAThemeTest, BoneColorSetsAreTheTwentyThemeSets)
{
  PropertyRNA *sets = RNA_struct_lookup_property(&theme_ptr, "bone_color_sets");
  EXPECT_EQ(RNA_property_collection_count(&theme_ptr, sets), 20);
  PointerRNA last = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(&theme_ptr, sets, 19, &last));
  // Index 19 is the last valid one, and its data is the array element itself; index 20 must fail
  // rather than point past the end.
  EXPECT_EQ(last.data, &theme->tarm[19]);
  EXPECT_FALSE(RNA_property_collection_find_by_index(&theme_ptr, sets, 20, &last));
  PointerRNA first = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(&theme_ptr, sets, 0, &first));
  const float green[3] = {0.0f, 1.0f, 0.0f};
  RNA_float_set_array(&first, "normal", green);
  // The property called normal is stored in solid, and full green becomes 255 in its second byte.
  EXPECT_EQ(theme->tarm[0].solid[1], 255);
  RNA_boolean_set(&first, "colored_constraints", true);
  EXPECT_EQ(theme->tarm[0].flag, 1);
}

TEST_F(RNAThemeTest, WidgetsAndStylesAreEmbeddedRecords)
{
  PointerRNA ui = section("user_interface");
  ASSERT_EQ(ui.data, &theme->tui);
  PointerRNA slider = RNA_pointer_get(&ui, "wcol_numslider");
  ASSERT_EQ(slider.data, &theme->tui.wcol_numslider);
  // Planted so that the 255 below proves the alpha of inner was written, while the outline's
  // fourth byte stays 0 because that property has three elements.
  theme->tui.wcol_numslider.inner[3] = 9;
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  RNA_float_set_array(&slider, "outline", white);
  RNA_float_set_array(&slider, "inner", white);
  EXPECT_EQ(theme->tui.wcol_numslider.outline[3], 0);
  EXPECT_EQ(theme->tui.wcol_numslider.inner[3], 255);
  RNA_int_set(&slider, "shadetop", 150);
  // The shade is limited to 100, so 150 is clamped.
  EXPECT_EQ(theme->tui.wcol_numslider.shadetop, 100);
  PointerRNA state = RNA_pointer_get(&ui, "wcol_state");
  RNA_float_set_array(&state, "inner_driven", white);
  EXPECT_EQ(theme->tui.wcol_state.inner_driven[3], 0);

  PointerRNA prefs = preferences();
  PointerRNA style_ptr = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &prefs, RNA_struct_lookup_property(&prefs, "uistyles"), 0, &style_ptr));
  PointerRNA widget = RNA_pointer_get(&style_ptr, "widget");
  ASSERT_EQ(widget.data, &style->widget);
  RNA_int_set(&widget, "points", 60);
  // Font size has an upper limit of 48, below the 60 written.
  EXPECT_EQ(style->widget.points, 48);
  RNA_enum_set(&widget, "font_kerning_style", 1);
  EXPECT_EQ(style->widget.kerning, 1);
  RNA_float_set(&style_ptr, "panelzoom", 3.0f);
  // Float properties are clamped as well: 3.0 ends at the limit of 2.0.
  EXPECT_FLOAT_EQ(style->panelzoom, 2.0f);
}

TEST_F(RNAThemeTest, ChangesAskForARedrawExceptTheThemeSettings)
{
  PointerRNA prefs = preferences();
  PointerRNA style_ptr = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &prefs, RNA_struct_lookup_property(&prefs, "uistyles"), 0, &style_ptr));
  PointerRNA ui = section("user_interface");
  PointerRNA bone = {};
  ASSERT_TRUE(RNA_property_collection_find_by_index(
      &theme_ptr, RNA_struct_lookup_property(&theme_ptr, "bone_color_sets"), 3, &bone));
  // The pointers are resolved once, before the loop; they stay valid because the sections are
  // embedded in the theme and style, which live until TearDown.
  const struct {
    PointerRNA ptr;
    const char *identifier;
    bool redraws;
  } cases[] = {
      {section("view_3d"), "vertex_size", true},
      {section("console"), "cursor", true},
      {ui, "icon_file", true},
      {RNA_pointer_get(&ui, "wcol_tool"), "shaded", true},
      {bone, "active", true},
      {RNA_pointer_get(&style_ptr, "paneltitle"), "shadowalpha", true},
      {theme_ptr, "name", false},
      {theme_ptr, "theme_area", false},
      {style_ptr, "panelzoom", false},
  };
  for (const auto &c : cases) {
    // The table is const while the lookup and update calls take a modifiable pointer, so each case
    // works on a copy.
    PointerRNA ptr = c.ptr;
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, c.identifier);
    ASSERT_NE(prop, nullptr) << c.identifier;
    RNA_notifier_record_clear();
    // No value is changed: the update is run on its own, which keeps the log limited to what the
    // property's update sends.
    RNA_property_update_with_main(QKE_globals.main, nullptr, &ptr, prop);
    if (!c.redraws) {
      // Nothing is logged for these, so the loop moves on before the first record would be read.
      EXPECT_EQ(RNA_notifier_record_count(), 0) << c.identifier;
      continue;
    }
    ASSERT_EQ(RNA_notifier_record_count(), 1) << c.identifier;
    EXPECT_EQ(RNA_notifier_record_at(0)->type, 0x02000000u) << c.identifier;
    // The redraw names no particular record, unlike a notifier that carries the changed data as
    // its reference.
    EXPECT_EQ(RNA_notifier_record_at(0)->reference, nullptr) << c.identifier;
  }
}
