/* Preferences of older documents: zero-field defaults, key map names, the temporary folder. */
#include "UI_preferences_patch.h"

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_modifier_stack.h"
#include "QVI_listbase.h"
#include "texture_types.h"
#include "theme_types.h"
#include "userdef_types.h"
#include "windowmanager_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class PreferencesPatchTest : public testing::Test {
 protected:
  UserDef saved = {};
  std::string saved_temp;
  // Tells an unset TEMP from an empty one, so TearDown can restore either state.
  bool had_temp = false;
  bTheme *theme = nullptr;
  void SetUp() override
  {
    saved = QKE_userdef;
    // With all fields zero, the patch finds every default still to fill, whatever the process had
    // set before.
    QKE_userdef = UserDef{};
    theme = static_cast<bTheme *>(MEM_alloc_block_zeroed(sizeof(bTheme), "test theme"));
    // The list holds the allocation until TearDown frees it; the theme member is only a shortcut
    // to it.
    QVI_list_push_back(&QKE_userdef.themes, theme);
    if (const char *temp = std::getenv("TEMP")) {
      had_temp = true;
      // Copied because the string returned by getenv may not survive the unsetenv below or a later
      // setenv.
      saved_temp = temp;
    }
    unsetenv("TEMP");
  }
  void TearDown() override
  {
    // Both lists are emptied before the saved preferences return. The other way round, the test's
    // links would leak and the loops would free the links of the restored lists.
    while (void *link = QKE_userdef.themes.first) {
      QVI_list_unlink(&QKE_userdef.themes, link);
      MEM_free_block(link);
    }
    while (void *link = QKE_userdef.keymaps.first) {
      QVI_list_unlink(&QKE_userdef.keymaps, link);
      MEM_free_block(link);
    }
    QKE_userdef = saved;
    if (had_temp) {
      setenv("TEMP", saved_temp.c_str(), 1);
    }
    else {
      unsetenv("TEMP");
    }
  }
  // Appends to the end, so the list keeps the order of the calls; OldThemesAndKeyMaps relies on
  // this when it walks list and table together. TearDown frees the key map.
  wmKeyMap *keymap(const char *name)
  {
    auto *km = static_cast<wmKeyMap *>(MEM_alloc_block_zeroed(sizeof(wmKeyMap), "test keymap"));
    std::snprintf(km->idname, sizeof(km->idname), "%s", name);
    QVI_list_push_back(&QKE_userdef.keymaps, km);
    return km;
  }
};

TEST_F(PreferencesPatchTest, CurrentVersionGetsOnlyZeroFieldDefaults)
{
  // The one field set beforehand, against the zero ones checked with it: a nonzero value has to
  // survive the patch.
  QKE_userdef.mixbufsize = 1024;
  wmKeyMap *km = keymap("View3D");
  UI_preferences_patch_version(253, 0);
  EXPECT_EQ(QKE_userdef.wheellinescroll, 3);
  EXPECT_EQ(QKE_userdef.menuthreshold1, 5);
  EXPECT_EQ(QKE_userdef.menuthreshold2, 2);
  EXPECT_EQ(QKE_userdef.mixbufsize, 1024) << "set fields stay";
  EXPECT_EQ(QKE_userdef.propwidth, 200);
  EXPECT_EQ(QKE_userdef.dbl_click_time, 350);
  EXPECT_STREQ(km->idname, "View3D") << "no version patch";
  EXPECT_EQ(theme->tv3d.lastsel_point[3], 0) << "no version patch";
}

TEST_F(PreferencesPatchTest, OldThemesAndKeyMaps)
{
  struct Case {
    const char *old_name, *new_name;
  };
  // The last row differs from the first by one trailing letter and has to stay as it is, which
  // shows that whole names are matched and not prefixes.
  const Case cases[] = {
      {"View3D Generic", "3D View Generic"},
      {"View3D", "3D View"},
      {"GraphEdit Keys", "Graph Editor"},
      {"Action_Keys", "Dopesheet"},
      {"FileMain", "File Browser Main"},
      {"File", "File Browser"},
      {"Buttons Generic", "Property Editor"},
      {"View3D Genericx", "View3D Genericx"},
  };
  for (const Case &row : cases) {
    keymap(row.old_name);
  }
  // The nonzero alpha, 4, marks the colour as set.
  const unsigned char own[4] = {1, 2, 3, 4};
  std::memcpy(theme->tv3d.lastsel_point, own, 4);
  UI_preferences_patch_version(249, 0);
  auto *km = static_cast<wmKeyMap *>(QKE_userdef.keymaps.first);
  for (const Case &row : cases) {
    ASSERT_NE(km, nullptr);
    EXPECT_STREQ(km->idname, row.new_name) << row.old_name;
    km = km->next;
  }
  EXPECT_EQ(std::memcmp(theme->tv3d.lastsel_point, own, 4), 0) << "a set colour stays";

  // Clearing alpha alone makes the colour count as unset: red is still 1 here, yet the patch
  // replaces it with 255.
  theme->tv3d.lastsel_point[3] = 0;
  UI_preferences_patch_version(252, 9);
  EXPECT_EQ(theme->tv3d.lastsel_point[0], 255);
  EXPECT_EQ(theme->tv3d.lastsel_point[3], 255);
}

TEST_F(PreferencesPatchTest, VersionGatesAreInclusiveOrStrict)
{
  struct Case {
    int version, subversion;
    bool seam, handles, gameflags;
  };
  // Neighbouring rows pin the gates down: 234.0 still gets the seam colour and 235.0 does not,
  // while the handle colours are still added at 250.5 but no longer at 252.4.
  const Case cases[] = {
      {234, 0, true, true, true},
      {235, 0, false, true, true},
      {250, 5, false, true, false},
      {252, 4, false, false, false},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(testing::Message() << row.version << "." << row.subversion);
    // Each row starts from cleared colours, otherwise values written for an earlier version would
    // still be there and look like this row's result.
    std::memset(&theme->tv3d, 0, sizeof(theme->tv3d));
    std::memset(&theme->ttime, 0, sizeof(theme->ttime));
    std::memset(theme->tarm, 0, sizeof(theme->tarm));
    // A recognisable source: a 7 in the timeline's background, cleared just above, can only have
    // been copied from here.
    theme->tsnd.back[0] = 7;
    theme->tsnd.back[3] = 255;
    QKE_userdef.gameflags = 0;
    UI_preferences_patch_version(row.version, row.subversion);
    EXPECT_EQ(theme->tv3d.edge_seam[3] == 255, row.seam);
    EXPECT_EQ(theme->tv3d.handle_auto[0] == 144, row.handles);
    EXPECT_EQ((QKE_userdef.gameflags & 8) != 0, row.gameflags);
    EXPECT_EQ(theme->ttime.back[0] == 7, row.version <= 236) << "the timeline takes the sound theme";
    // True for 234 and 235. Index 14 is checked as the last set that gets filled, and index 15 as
    // the first that has to stay zero.
    const bool bone_sets = row.version < 245;
    EXPECT_EQ(theme->tarm[14].active[0] == 52 && theme->tarm[14].active[3] == 255, bone_sets);
    EXPECT_EQ(theme->tarm[15].solid[3], 0) << "sets past 14 stay";
  }
}

TEST_F(PreferencesPatchTest, WeightColourBand)
{
  struct Case {
    int version, subversion;
    short tot_before;
    bool custom_range;
    short tot_after;
    bool handed_over;
  };
  // Version 245.2 fills an empty band with two stops but keeps one that has three; from 245.3 on
  // an empty band stays empty. The hand-over follows the flag alone, so even the empty band in the
  // third row is passed on.
  const Case cases[] = {
      {245, 2, 0, false, 2, false},
      {245, 2, 3, true, 3, true},
      {245, 3, 0, true, 0, true},
      {252, 5, 0, false, 0, false},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(testing::Message() << row.version << "." << row.subversion << " tot "
                                    << row.tot_before);
    std::memset(&QKE_userdef.coba_weight, 0, sizeof(QKE_userdef.coba_weight));
    QKE_userdef.coba_weight.tot = row.tot_before;
    // A stale index, so the later check for 0 shows that filling the band resets it.
    QKE_userdef.coba_weight.cur = 5;
    QKE_userdef.flag = row.custom_range ? 0x20000 : 0;
    // Drops the band a previous row handed over, so a leftover pointer cannot satisfy the check
    // below.
    QKE_weight_paint_colour_band_set(nullptr);
    UI_preferences_patch_version(row.version, row.subversion);
    const ColorBand &band = QKE_userdef.coba_weight;
    EXPECT_EQ(band.tot, row.tot_after);
    // Compares addresses: the band in use has to be the one inside the preferences, not a copy.
    EXPECT_EQ(QKE_weight_paint_colour_band_get(), row.handed_over ? &band : nullptr);
    if (row.tot_before == 0 && row.tot_after == 2) {
      EXPECT_EQ(band.cur, 0);
      EXPECT_EQ(band.data[0].r, 0.0f);
      EXPECT_EQ(band.data[0].a, 1.0f) << "black is opaque";
      EXPECT_EQ(band.data[1].pos, 1.0f);
      EXPECT_EQ(band.data[1].g, 1.0f);
    }
  }
  // The first call hands the band over, so the null after the second one comes from the cleared
  // flag and not from the starting state.
  QKE_userdef.flag = 0x20000;
  UI_preferences_patch_version(252, 5);
  QKE_userdef.flag = 0;
  UI_preferences_patch_version(252, 5);
  EXPECT_EQ(QKE_weight_paint_colour_band_get(), nullptr) << "a cleared flag takes it back";
}

TEST_F(PreferencesPatchTest, TemporaryFolder)
{
  // Ten characters more than the whole tempdir field, so this value of TEMP cannot fit.
  const std::string too_long(sizeof(QKE_userdef.tempdir) + 10, 'x');
  struct Case {
    const char *tempdir;
    const char *env; /* null: unset */
    const char *expected;
  };
  // Only a tempdir of "/" is replaced: by TEMP when it is set and fits, otherwise by "/tmp/". The
  // last row shows that a chosen folder wins over TEMP.
  const Case cases[] = {
      {"/", nullptr, "/tmp/"},
      {"/", "/var/tmp/", "/var/tmp/"},
      {"/", too_long.c_str(), "/tmp/"},
      {"/data/", "/var/tmp/", "/data/"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.expected);
    // Written again for every row, because the patch overwrites the field with its result.
    std::snprintf(QKE_userdef.tempdir, sizeof(QKE_userdef.tempdir), "%s", row.tempdir);
    if (row.env) {
      setenv("TEMP", row.env, 1);
    }
    else {
      unsetenv("TEMP");
    }
    UI_preferences_patch_version(253, 0);
    EXPECT_STREQ(QKE_userdef.tempdir, row.expected);
  }
}

}  // namespace
