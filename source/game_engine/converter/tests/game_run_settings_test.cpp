/* What a game run takes from the start-up parameters and its start scene: recording forces fixed
 * time, and the start scene's stereo settings and framing colour reach the rasterizer. */

#include "QV_GameRunSettings.h"

#include "DV_DravelEngine.h"
#include "SystemParameters.h"
#include "stub_rasterizer.h"

#include "scene_types.h"

#include <gtest/gtest.h>

namespace
{

// Start-up parameters are written to the shared SystemParameters instance and read back through
// QV_ReadRunParameters, and a scene's settings are applied to a rasterizer that merely records
// what it is given. Both tests run over a table of rows, each with its inputs and the values
// expected afterwards.
struct RecordingRasterizer : StubRasterizer {
  void SetStereoMode(int mode) override { stereo_mode = mode; }
  void SetEyeSeparation(float separation) override { eye_separation = separation; }
  void SetBackColour(float r, float g, float b, float a) override
  {
    back[0] = r;
    back[1] = g;
    back[2] = b;
    back[3] = a;
  }
  // The -1 values stand for a setter that was never called; no row passes -1 itself.
  int stereo_mode = -1;
  float eye_separation = -1.0f;
  float back[4] = {-1, -1, -1, -1};
};

struct RunParameters : testing::Test {
  void TearDown() override
  {
    // The instance outlives the test, so both values go back to 0 or later tests would read them.
    for (const char *name : {"animation_record", "fixedtime"}) {
      SystemParameters_write_int(SystemParameters_instance(), name, 0);
    }
  }
};

TEST_F(RunParameters, RecordingForcesFixedTime)
{
  struct Row {
    const char *name;
    int animation_record;
    int fixedtime;
    bool fixed_time;
  };
  // In the last row fixedtime is 0 and yet fixed time is expected; the second row shows that the
  // reverse does not hold, as fixed time alone leaves recording off.
  const Row rows[] = {
      {"neither", 0, 0, false},
      {"fixed time alone", 0, 1, true},
      {"recording alone", 1, 0, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SystemParameters_write_int(SystemParameters_instance(), "animation_record",
                               row.animation_record);
    // Both parameters are written for every row, because the 1 left by the second row would
    // otherwise hide what recording does in the third.
    SystemParameters_write_int(SystemParameters_instance(), "fixedtime", row.fixedtime);
    const QV_RunParameters run = QV_ReadRunParameters();
    EXPECT_EQ(run.animation_record, row.animation_record != 0);
    EXPECT_EQ(run.fixed_time, row.fixed_time);
  }
}

/* Stereo flag 2 is stereo; mode 2 is quad-buffered, which keeps the rasterizer's mode. */
TEST(StartSceneSettings, StereoAndFramingColourReachTheRasterizer)
{
  struct Row {
    const char *name;
    short stereoflag;
    short stereomode;
    int mode_after;
    float separation_after;
  };
  // Flags 1 and 3 leave mode and separation untouched even though a stereo mode is set. The quad
  // buffer row still passes on the separation of 0.25.
  const Row rows[] = {
      {"no stereo", 1, 3, -1, -1.0f},
      {"above-below", 2, 3, 3, 0.25f},
      {"anaglyph", 2, 5, 5, 0.25f},
      {"quad buffer", 2, 2, -1, 0.25f},
      {"dome", 3, 3, -1, -1.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Scene scene{};
    scene.gm.stereoflag = row.stereoflag;
    scene.gm.stereomode = row.stereomode;
    // Given in every row, so a recorded -1 shows that the flag held it back.
    scene.gm.eyeseparation = 0.25f;
    scene.gm.framing.col[0] = 0.0f;
    scene.gm.framing.col[1] = 0.0f;
    scene.gm.framing.col[2] = 1.0f;
    DV_DravelEngine engine(nullptr);
    // A fresh recorder for each row, so values from the row before cannot pass for new ones.
    RecordingRasterizer rasterizer;
    QV_ApplyStartSceneSettings(&scene, false, &engine, &rasterizer);
    EXPECT_EQ(rasterizer.stereo_mode, row.mode_after);
    EXPECT_FLOAT_EQ(rasterizer.eye_separation, row.separation_after);
    // The framing colour is expected whatever the stereo flag, with an alpha of 0.
    EXPECT_FLOAT_EQ(rasterizer.back[2], 1.0f);
    EXPECT_FLOAT_EQ(rasterizer.back[3], 0.0f);
  }
}

} // namespace
