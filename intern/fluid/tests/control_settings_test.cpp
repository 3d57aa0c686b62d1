/*
 * Checks how control settings are read from attributes and from two environment variables into
 * control sets, an output name and numbers. parseAttrList does the work in one call, so the
 * environment and the attributes have to be ready before it. The fixture clears both variables
 * before and after each test and keeps its files in a temporary folder that TearDown removes.
 */
#include "core/control_data.h"
#include "fluid_testing.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

struct ControlSettings : testing::Test {
  lbxAttrList attrs;
  LbmControlData control;
  fs::path folder;
  void SetUp() override
  {
    unsetenv("LBX_CPINFILE");
    unsetenv("LBX_CPOUTFILE");
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("lbx_control_" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override
  {
    // The environment belongs to the whole process, so a value set here would reach the tests that
    // run later.
    unsetenv("LBX_CPINFILE");
    unsetenv("LBX_CPOUTFILE");
    fs::remove_all(folder);
  }
  std::string file(const char *name, const std::string &contents)
  {
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before its path is returned.
    std::ofstream(folder / name) << contents;
    return (folder / name).string();
  }
};

TEST_F(ControlSettings, DefaultsGiveOneSet)
{
  control.parseAttrList(&attrs);
  // With no file named there is still one set, with both particle containers made and an empty
  // file name.
  ASSERT_EQ(control.mCons.size(), 1u);
  EXPECT_EQ(control.mCons[0]->mContrPartFile, "");
  EXPECT_NE(control.mCons[0]->mControlParts, nullptr);
  EXPECT_NE(control.mCons[0]->mMotionParts, nullptr);
  EXPECT_EQ(control.mDiffVelCon, 0.0f);
  EXPECT_EQ(control.mCpUpdateInterval, 8);
  EXPECT_EQ(control.mCpOutfile, "");
}

TEST_F(ControlSettings, ParticleFileFromTheEnvironment)
{
  struct Row {
    const char *name;
    std::string value;
    bool kept;
    const char *said; /* on standard error */
  };
  const std::string present = file("set.cpart2", "particles\n");
  const std::string empty = file("empty.cpart2", "");
  const std::string missing = (folder / "missing.cpart2").string();
  // A single character is ignored without a word, while a missing or empty file is reported with
  // its reason. In these three cases the set remains, without a file.
  const Row rows[] = {
      {"a name of two or more characters", present, true, ""},
      {"one character", "x", false, ""},
      {"a missing file", missing, false, "No such file or directory"},
      {"an empty file", empty, false, "the file is empty"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The last argument lets each row replace the value of the row before.
    setenv("LBX_CPINFILE", row.value.c_str(), 1);
    LbmControlData data;
    FluidMessages messages(1);
    testing::internal::CaptureStderr();
    data.parseAttrList(&attrs);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string said = messages.text();
    ASSERT_EQ(data.mCons.size(), 1u);
    EXPECT_EQ(data.mCons[0]->mContrPartFile, row.kept ? row.value : "");
    EXPECT_EQ(said.find("Using control particle set 0 file:" + row.value + " cpmfile:") !=
                  std::string::npos,
              row.kept)
        << said;
    if (*row.said) {
      EXPECT_NE(err.find("Unable to read control particle file " + row.value + ": " + row.said),
                std::string::npos)
          << err;
    }
    else {
      // Covers the usable file and the single character: neither may write to standard error.
      EXPECT_EQ(err, "");
    }
  }
}

TEST_F(ControlSettings, OutputNameFromTheEnvironmentWins)
{
  attrs.set("controlparticle_outfile", "fromattr");
  control.parseAttrList(&attrs);
  EXPECT_EQ(control.mCpOutfile, "fromattr");
  setenv("LBX_CPOUTFILE", "fromenv", 1);
  // A fresh object, so that the name cannot be left over from the first parse.
  LbmControlData data;
  data.parseAttrList(&attrs);
  EXPECT_EQ(data.mCpOutfile, "fromenv");
}

TEST_F(ControlSettings, FileSetsTakeTheFirstSetsStrengths)
{
  attrs.set("controlparticle2_file", "second.cpart2");
  attrs.set("controlparticle7_file", "seventh.cpart2");
  attrs.set("controlparticle10_file", "never.cpart2");
  attrs.set("cpdiffvelcon", "0.25");
  attrs.set("controlparticle_updateinterval", "3");
  control.parseAttrList(&attrs);
  // The numbers may have gaps: 2 and 7 become sets 0 and 1 in rising order, without empty sets
  // between them, and 10 is not looked up.
  ASSERT_EQ(control.mCons.size(), 2u);
  EXPECT_EQ(control.mCons[0]->mContrPartFile, "second.cpart2");
  EXPECT_EQ(control.mCons[1]->mContrPartFile, "seventh.cpart2");
  // Stored as one minus the attribute: 1 - 0.25 = 0.75.
  EXPECT_EQ(control.mDiffVelCon, 0.75f);
  EXPECT_EQ(control.mCpUpdateInterval, 3);
}
