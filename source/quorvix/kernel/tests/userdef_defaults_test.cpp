/* What the kernel takes from the user preferences: a new scene's render output folder and
 * automatic keying mode, the timing of the image time-out collection, and the temporary folder
 * handed to the system folders. */

#include "QKE_global.h"

#include "image_fixture.h"
#include "scene_fixture.h"

#include "QVI_path.h"
#include "QVI_sysdirs.h"
#include "QVI_threads.h"

#include "image_types.h"
#include "scene_types.h"
#include "userdef_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

/* The preferences and the kept temporary folder are put back after every test. */
struct SavedPreferences {
  UserDef saved = {};
  void save()
  {
    // The copy comes first: the next line then puts a fresh UserDef in place, so a test depends on
    // nothing but the fields it sets itself.
    saved = QKE_userdef;
    QKE_userdef = UserDef();
  }
  void restore()
  {
    QKE_userdef = saved;
    // The temporary folder handed to the system folders is kept outside QKE_userdef, so copying
    // the struct back does not undo it; it needs this call of its own.
    QVI_sysdirs_set_temp_preference(nullptr);
  }
};

struct SceneFromPreferences : SceneFixture {
  SavedPreferences prefs;
  void SetUp() override
  {
    // The base fixture is set up under the process's own preferences and torn down under them too:
    // the preferences are swapped after its SetUp and put back before its TearDown.
    SceneFixture::SetUp();
    prefs.save();
  }
  void TearDown() override
  {
    prefs.restore();
    SceneFixture::TearDown();
  }
};

struct ImageCollectionFromPreferences : ImageFixture {
  SavedPreferences prefs;
  void SetUp() override
  {
    ImageFixture::SetUp();
    prefs.save();
  }
  void TearDown() override
  {
    prefs.restore();
    ImageFixture::TearDown();
  }
};

struct TempFolderFromPreferences : testing::Test {
  SavedPreferences prefs;
  std::filesystem::path folder, stale;
  void SetUp() override
  {
    prefs.save();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qkernel_userdef_XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string and not a
    // literal.
    folder = mkdtemp(pattern.data());
    stale = folder / "stale";
    std::filesystem::create_directory(stale);
  }
  void TearDown() override
  {
    prefs.restore();
    std::error_code ec;
    // With an error_code the removal does not throw, so a cleanup that fails cannot fail the test.
    std::filesystem::remove_all(folder, ec);
  }
};

std::string repeated(char c, size_t count)
{
  return std::string(count, c);
}

/* Fills a preferences text field completely, without a terminator, as a damaged document may. */
template <size_t N> void fill_unterminated(char (&field)[N], char c)
{
  // N is deduced from the array itself, so every byte of the field is written, the last one
  // included, and passing a mere pointer does not compile.
  std::memset(field, c, N);
}

/* The collection runs at most once per second of the clock: each row starts in a new one. */
void wait_for_next_second()
{
  // Only a change of the whole second ends the loop: called at 12.3 it returns within some
  // milliseconds of 13.0.
  const int start = int(QVI_time_now_seconds());
  while (int(QVI_time_now_seconds()) == start) {
    QVI_sleep_ms(5);
  }
}

std::string temp_folder(int use_preference)
{
  char out[QVI_PATH_MAX];
  // With 0 the answer comes from the environment alone; with 1 a folder set as preference wins,
  // and the environment is what remains when there is none.
  QVI_dir_temp(out, use_preference);
  return out;
}

} // namespace

TEST_F(SceneFromPreferences, NewSceneTakesOutputFolderAndAutoKeyingMode)
{
  // The mode is expected back unmasked, so 4 stays 4 although automatic keying is off. The full
  // field shows the limit of the path: 159 characters and the terminator.
  const struct {
    const char *name;
    std::string renderdir; /* empty with unterminated set */
    bool unterminated;
    short autokey_mode;
    std::string pic;
    short expected_autokey;
  } rows[] = {
      {"empty preferences", "", false, 0, "", 0},
      {"relative folder, add and replace keys on", "//render/", false, 3, "//render/", 3},
      {"absolute folder, replace keys on", "/tmp/frames/", false, 5, "/tmp/frames/", 5},
      {"replace keys with automatic keying off", "//", false, 4, "//", 4},
      {"full field without a terminator is cut", "", true, 2, repeated('r', 159), 2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    if (row.unterminated) {
      fill_unterminated(QKE_userdef.renderdir, 'r');
    } else {
      std::strcpy(QKE_userdef.renderdir, row.renderdir.c_str());
    }
    QKE_userdef.autokey_mode = row.autokey_mode;

    Scene *scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->toolsettings, nullptr);
    EXPECT_EQ(scene->r.pic, row.pic);
    EXPECT_STREQ(scene->r.backbuf, "//backbuf") << "the back buffer keeps its own default";
    EXPECT_EQ(scene->toolsettings->autokey_mode, row.expected_autokey);

    /* Copied, not shared: later preference changes leave the scene alone. */
    std::strcpy(QKE_userdef.renderdir, "//changed/");
    // Neither "//changed/" nor mode 1 occurs in the rows, so a scene that still read the
    // preferences would show up in each of them.
    QKE_userdef.autokey_mode = 1;
    EXPECT_EQ(scene->r.pic, row.pic);
    EXPECT_EQ(scene->toolsettings->autokey_mode, row.expected_autokey);
  }
}

TEST_F(ImageCollectionFromPreferences, TimeOutAndRateComeFromPreferences)
{
  const struct {
    const char *name;
    short textimeout, texcollectrate;
    bool old_freed; /* unused for 100 s */
  } rows[] = {
      {"time-out 0 keeps every image", 0, 1, false},
      {"negative time-out counts as off", -30, 1, false},
      {"image unused longer than the time-out loses its buffers", 50, 1, true},
      {"rate below 1 collects every second", 50, 0, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QKE_userdef.textimeout = row.textimeout;
    QKE_userdef.texcollectrate = row.texcollectrate;
    // The rows with the time-out off expect nothing to be freed, which holds whether or not a pass
    // runs. The others must not meet a pass that was skipped, or the old image would keep its
    // buffers.
    if (row.textimeout > 0) {
      wait_for_next_second();
    }
    const int now = int(QVI_time_now_seconds());
    Image *old = QKE_image_add_generated("Old", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
    Image *recent = QKE_image_add_generated("Recent", 4, 4, 0, IMA_GENTYPE_BLANK, nullptr);
    ASSERT_NE(old->ibufs.first, nullptr);
    ASSERT_NE(recent->ibufs.first, nullptr);
    // The two ages lie on either side of the 50 second time-out: 100 is over it and 10 is under
    // it, so one pass has to tell the images apart.
    old->lastused = now - 100;
    recent->lastused = now - 10;

    QKE_image_free_old();
    // The collection drops the buffers and leaves the Image block itself, which is why both images
    // can still be read here.
    EXPECT_EQ(old->ibufs.first == nullptr, row.old_freed);
    EXPECT_NE(recent->ibufs.first, nullptr) << "unused for less than the time-out";
  }
}

TEST_F(TempFolderFromPreferences, SystemFoldersFollowThePreferencesTempdir)
{
  const std::string environment = temp_folder(0);
  const std::string existing = folder.string();
  const struct {
    const char *name;
    std::string tempdir; /* ignored with unterminated set */
    bool unterminated;
    std::string expected;
  } rows[] = {
      {"existing folder, separator added", existing, false, existing + "/"},
      {"existing folder with its separator", existing + "/", false, existing + "/"},
      {"missing folder falls back to the environment", existing + "/missing", false, environment},
      {"empty tempdir clears the earlier folder", "", false, environment},
      {"full field without a terminator", "", true, environment},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts with another existing folder already set. A row that expects the environment
    // thus proves that applying the preference cleared the earlier folder, not merely that none
    // was ever there.
    ASSERT_TRUE(QVI_sysdirs_set_temp_preference(stale.c_str()));
    // strcpy below needs room for the text and its terminator; a very long system temporary path
    // stops the test here instead of running over the field.
    ASSERT_LT(row.tempdir.size(), sizeof(QKE_userdef.tempdir));
    if (row.unterminated) {
      fill_unterminated(QKE_userdef.tempdir, 't');
    } else {
      std::strcpy(QKE_userdef.tempdir, row.tempdir.c_str());
    }

    QKE_userdef_tempdir_apply();
    EXPECT_EQ(temp_folder(1), row.expected);
    EXPECT_EQ(temp_folder(0), environment) << "without the preference nothing changes";
  }
}
