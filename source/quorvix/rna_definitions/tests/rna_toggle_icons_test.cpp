/* Toggles that the interface draws without a name (modifier headers, the transform panel's
 * locks) show only their icon: each such property carries one, and the icon pairs switch with
 * the value. */
#include "rna_data_fixture.h"

#include "RNA_access.h"
#include "RNA_types.h"

class RNAToggleIconsTest : public RNADataTest
{
};

TEST_F(RNAToggleIconsTest, UnnamedTogglesCarryTheirIcons)
{
  struct Row {
    const char *type, *property;
    int icon;
    bool pair;
  };
  const Row rows[] = {
      {"Modifier", "realtime", 253, false},        /* RESTRICT_VIEW_OFF */
      {"Modifier", "render", 83, false},           /* SCENE */
      {"Modifier", "editmode", 131, false},        /* EDITMODE_HLT */
      {"Modifier", "on_cage", 160, false},         /* MESH_DATA */
      {"Modifier", "expanded", 4, true},           /* TRIA_RIGHT, then TRIA_DOWN */
      {"Object", "lock_location", 40, true},       /* UNLOCKED, then LOCKED */
      {"Object", "lock_rotation", 40, true},
      {"Object", "lock_scale", 40, true},
      {"Object", "lock_rotation_w", 40, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.type) + "." + row.property);
    StructRNA *type = RNA_struct_find(row.type);
    ASSERT_NE(type, nullptr);
    PointerRNA ptr;
    RNA_pointer_make(nullptr, type, nullptr, &ptr);
    PropertyRNA *prop = RNA_struct_lookup_property(&ptr, row.property);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(RNA_property_ui_icon(prop), row.icon);
    EXPECT_EQ((RNA_property_flags_get(prop) & PF_ICON_PER_VALUE) != 0, row.pair);
  }
}
