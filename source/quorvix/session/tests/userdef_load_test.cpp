/* Preferences carried by the start-up document: every kind of field comes back as it was saved,
 * and the temporary folder of the system folders follows the document's tempdir. */

#include "session_fixture.h"

#include "QVI_path.h"
#include "QVI_string.h"

#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

using namespace qke_sessiontest;

namespace
{

using PreferencesLoad = SessionFixture;

// With use_preference 0 the result is the environment's folder, with 1 the preference counts if
// one is set. The array is copied into the returned string before it goes out of scope.
std::string temp_folder(int use_preference)
{
  char out[QVI_PATH_MAX];
  QVI_dir_temp(out, use_preference);
  return out;
}

} // namespace

TEST_F(PreferencesLoad, StartupDocumentCarriesEveryKindOfField)
{
  // Static, so that the pointer handed to QVO_settings_folder_set stays valid until TearDown
  // resets it, which runs after the locals of the test body are gone.
  static std::string settings;
  settings = tmp.path.string();
  QVO_settings_folder_set(settings.c_str());
  const struct {
    const char *name;
    std::function<void(UserDef &)> set;
    std::function<std::string(const UserDef &)> get;
    std::string expected;
  } rows[] = {
      {"folder text", [](UserDef &u) { std::strcpy(u.renderdir, "//render/"); },
       [](const UserDef &u) { return std::string(u.renderdir); }, "//render/"},
      {"program path", [](UserDef &u) { std::strcpy(u.anim_player, "/usr/bin/player"); },
       [](const UserDef &u) { return std::string(u.anim_player); }, "/usr/bin/player"},
      {"key configuration name", [](UserDef &u) { std::strcpy(u.keyconfigstr, "Quorvix"); },
       [](const UserDef &u) { return std::string(u.keyconfigstr); }, "Quorvix"},
      {"16-bit numbers",
       [](UserDef &u) {
         // The three values differ, so fields read back in the wrong order would show in "5 120
         // 60".
         u.autokey_mode = 5;
         u.textimeout = 120;
         u.texcollectrate = 60;
       },
       [](const UserDef &u) {
         return std::to_string(u.autokey_mode) + " " + std::to_string(u.textimeout) + " " +
                std::to_string(u.texcollectrate);
       },
       "5 120 60"},
      {"32-bit numbers",
       [](UserDef &u) {
         u.memcachelimit = 1024;
         u.dpi = 96;
         u.image_pixel_limit = 300;
       },
       [](const UserDef &u) {
         return std::to_string(u.memcachelimit) + " " + std::to_string(u.dpi) + " " +
                std::to_string(u.image_pixel_limit);
       },
       "1024 96 300"},
      {"float", [](UserDef &u) { u.glalphaclip = 0.25f; },
       [](const UserDef &u) { return std::to_string(u.glalphaclip); }, std::to_string(0.25f)},
      {"last solid light",
       [](UserDef &u) {
         // The last element and a middle component are used, so a wrong element size or offset
         // would miss them. -0.5, like the other fractions here, is exact in binary, so the text
         // comparison needs no tolerance.
         u.light[2].flag = 1;
         u.light[2].vec[1] = -0.5f;
       },
       [](const UserDef &u) {
         return std::to_string(u.light[2].flag) + " " + std::to_string(u.light[2].vec[1]);
       },
       "1 " + std::to_string(-0.5f)},
      {"weight colour band key",
       [](UserDef &u) {
         u.coba_weight.tot = 2;
         u.coba_weight.data[1].pos = 0.75f;
       },
       [](const UserDef &u) {
         return std::to_string(u.coba_weight.tot) + " " + std::to_string(u.coba_weight.data[1].pos);
       },
       "2 " + std::to_string(0.75f)},
  };
  make_document(0.5f, "startup");
  // All rows are set before the one save, so a field that spills into another one is noticed as
  // well.
  for (const auto &row : rows) {
    row.set(QKE_userdef);
  }
  const std::string path = tmp / QVO_STARTUP_FILE;
  save(path);
  QKE_userdef_free();
  // Wipes the running preferences, so the expected values can only come from the document.
  QKE_userdef = UserDef();

  testing::internal::CaptureStdout();
  ASSERT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK_USERPREFS);
  testing::internal::GetCapturedStdout();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.get(QKE_userdef), row.expected);
  }
}

TEST_F(PreferencesLoad, TempFolderFollowsTheStartupDocument)
{
  static std::string settings;
  settings = tmp.path.string();
  QVO_settings_folder_set(settings.c_str());
  const std::string stored_folder = tmp / "stored";
  const std::string running_folder = tmp / "running";
  std::filesystem::create_directory(stored_folder);
  std::filesystem::create_directory(running_folder);
  // Taken before a preference is applied; it is what the second row must fall back to.
  const std::string environment = temp_folder(0);

  const struct {
    const char *name;
    std::string stored_tempdir;
    std::string expected;
  } rows[] = {
      {"document names a folder", stored_folder, stored_folder + "/"},
      {"document's empty tempdir leaves the environment's", "", environment},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    make_document(0.5f, "startup");
    // The tempdir to be stored goes into the running preferences, as saving writes those into the
    // document.
    QVI_str_copy_bounded(QKE_userdef.tempdir, row.stored_tempdir.c_str(),
                         sizeof(QKE_userdef.tempdir));
    const std::string path = tmp / QVO_STARTUP_FILE;
    save(path);
    // After the save the running preference is switched to a third folder. A load that left it
    // alone would still give "running/" and fail both rows, including the one with an empty
    // tempdir.
    QVI_str_copy_bounded(QKE_userdef.tempdir, running_folder.c_str(), sizeof(QKE_userdef.tempdir));
    QKE_userdef_tempdir_apply();
    // Makes sure the running folder is really in force before the load; otherwise the second row
    // could pass without the load changing anything. The folder comes back with a slash at its
    // end, hence the added one.
    ASSERT_EQ(temp_folder(1), running_folder + "/");

    testing::internal::CaptureStdout();
    EXPECT_EQ(QKE_read_file(C, path.c_str(), nullptr), QKE_READ_FILE_OK_USERPREFS);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(temp_folder(1), row.expected);
  }
}
