/* The Rasterizer module over a recording rasterizer and a scene's game settings: material mode
 * and GLSL settings, the errors without a rasterizer, debug lines. */
#include "engine_test_services.h"

#include "DV_ActiveScene.h"
#include "DV_RasterizerScript.h"
#include "script_eval.h"
#include "stub_rasterizer.h"

#include "scene_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Stands in for the real rasterizer, so scripts can be run against the Rasterizer module and their
// effects read back. Two paths are followed: drawing calls go through the module to this recorder,
// while material settings go through the active scene into its document.
struct LineRecorder : StubRasterizer {
  // Keeps the start's x and the end's z, enough to show that both points came through in the right
  // order.
  void AddDebugLine(const MT_Vector3 &from, const MT_Vector3 &to, const MT_Vector3 &) override
  {
    lines.push_back({from[0], to[2]});
  }
  void SetBackColour(float r, float g, float b, float a) override { back = {r, g, b, a}; }
  std::vector<std::vector<double>> lines;
  // Empty means that no colour was ever handed over, which a stored black could not express.
  std::vector<float> back;
};

struct RasterizerScript : ::testing::Test {
  void SetUp() override
  {
    SystemParameters_write_int(SystemParameters_instance(), "nojoystick", 1);
    // The document is a plain C struct, and the tests count on its mode and flags starting at
    // zero.
    std::memset(&document, 0, sizeof(document));
    scene = new DV_Scene(nullptr, nullptr, nullptr, "S", &document, nullptr);
    // Material settings are looked up through the active scene, so it must be set before a script
    // runs.
    DV_SetActiveScene(scene);
  }
  void TearDown() override
  {
    // Initialising again with nulls takes the module off the recorder before that member is
    // destroyed. The reference returned is dropped at once, and a null is tolerated.
    Py_XDECREF(DV_InitRasterizer(nullptr, nullptr));
    DV_SetActiveScene(nullptr);
    delete scene;
  }
  static std::string run(const char *code)
  {
    return script_eval(std::string("import Rasterizer as R\n") + code);
  }

  Scene document;
  DV_Scene *scene = nullptr;
  LineRecorder rasterizer;
};

TEST_F(RasterizerScript, MaterialModeAndGlslSettings)
{
  PyObject *module = DV_InitRasterizer(&rasterizer, nullptr);
  ASSERT_NE(module, nullptr);
  // The reference can go at once, because the module stays in Python's module table, where each
  // snippet's import finds it.
  Py_DECREF(module);
  // The rows share one document and run in order: after mode 3 is refused the next row still reads
  // 2.
  const struct {
    const char *code;
    const char *expected;
  } rows[] = {
      {"result = (R.DV_TEXFACE_MATERIAL, R.DV_QUORVIX_MULTITEX_MATERIAL, "
       "R.DV_QUORVIX_GLSL_MATERIAL, R.error)",
       "(0, 1, 2, 'Rasterizer.error')"},
      {"R.setMaterialMode(2)\nresult = R.getMaterialMode()", "2"},
      {"R.setMaterialMode(3)\nresult = 0",
       "error: ValueError: Rasterizer.setMaterialType(int): material type is not known"},
      {"result = R.getMaterialMode()", "2"},
      {"R.setGLSLMaterialSetting('lights', 1)\nresult = R.getGLSLMaterialSetting('lights')", "0"},
      {"R.setGLSLMaterialSetting('lights', 0)\nresult = R.getGLSLMaterialSetting('lights')", "1"},
      {"R.setGLSLMaterialSetting('Lights', 1)\nresult = 0",
       "error: ValueError: Rasterizer.setGLSLMaterialSetting(string): glsl setting is not known"},
      {"result = R.getGLSLMaterialSetting('fog')",
       "error: ValueError: Rasterizer.getGLSLMaterialSetting(string): glsl setting is not known"},
      {"result = (R.getWindowWidth(), R.getWindowHeight())", "(0, 0)"},
      {"result = R.enableVisibility(0)", "None"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(run(row.code), row.expected);
  }
  EXPECT_EQ(document.gm.matmode, 2);
  // The last accepted write switched the lights off, and this is the bit it left. The misspelt and
  // unknown names changed nothing.
  EXPECT_EQ(document.gm.flag, 64) << "a set bit switches the feature off";
  // Written straight into the document, past the setter's check; the getter has to answer 0 for a
  // mode it does not know.
  document.gm.matmode = 7;
  EXPECT_EQ(run("result = R.getMaterialMode()"), "0");
}

TEST_F(RasterizerScript, DebugLinesAndColours)
{
  Py_DECREF(DV_InitRasterizer(&rasterizer, nullptr));
  EXPECT_EQ(run("result = R.drawLine((1, 2, 3), (4, 5, 6), (1, 0, 0))"), "None");
  // rfind with position 0 tests only how the text begins, so the wording of the error is left
  // open.
  EXPECT_EQ(run("result = R.drawLine('a', (4, 5, 6), (1, 0, 0))").rfind("error: ", 0), 0u);
  ASSERT_EQ(rasterizer.lines.size(), 1u) << "a bad argument adds no line";
  // From the points (1, 2, 3) and (4, 5, 6) the recorder keeps 1 and 6.
  EXPECT_EQ(rasterizer.lines[0], (std::vector<double>{1, 6}));
  // The C++ entry point ends at the same recorder as the script call, so the count goes from one
  // to two.
  DV_RasterizerAddDebugLine(MT_Vector3(7, 0, 0), MT_Vector3(0, 0, 8), MT_Vector3(0, 0, 0));
  EXPECT_EQ(rasterizer.lines.size(), 2u);
  EXPECT_EQ(run("result = R.setBackgroundColor((0.5, 0.25, 0, 1))"), "None");
  EXPECT_TRUE(rasterizer.back.empty()) << "without a canvas the colour is not set";
}

TEST_F(RasterizerScript, WithoutARasterizerTheyRaise)
{
  // This reference is held to the end, so the later comparison is made with a module that is still
  // alive.
  PyObject *first = DV_InitRasterizer(nullptr, nullptr);
  // The first row's arguments are wrong as well, yet it reports the rasterizer: that check comes
  // before the arguments are read.
  const struct {
    const char *code;
    const char *expected;
  } rows[] = {
      {"R.drawLine('bad', 1, 2)",
       "error: RuntimeError: Rasterizer.drawLine(obFrom, obTo, color): Rasterizer not available"},
      {"R.setMistStart(1.0)",
       "error: RuntimeError: Rasterizer.setMistStart(float), Rasterizer not available"},
      {"R.setAmbientColor((1, 1, 1))",
       "error: RuntimeError: Rasterizer.setAmbientColor(color), Rasterizer not available"},
      {"R.getFocalLength()",
       "error: RuntimeError: Rasterizer.getFocalLength(), Rasterizer not available"},
      {"R.disableMotionBlur()",
       "error: RuntimeError: Rasterizer.disableMotionBlur(), Rasterizer not available"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.code);
    // The added line makes a call that wrongly succeeds answer "0", which matches no row.
    EXPECT_EQ(run((std::string(row.code) + "\nresult = 0").c_str()), row.expected);
  }
  /* a restarted game keeps the module and its dictionary */
  EXPECT_EQ(run("R.mark = 5\nresult = 0"), "0");
  PyObject *again = DV_InitRasterizer(&rasterizer, nullptr);
  // The second call hands back the same module, so the mark set by the script survives while the
  // new rasterizer takes effect.
  EXPECT_EQ(again, first);
  EXPECT_EQ(run("result = (R.mark, R.getFocalLength())"), "(5, 0.0)");
  // Each call to DV_InitRasterizer gave a reference of its own, so one module is released twice.
  Py_DECREF(again);
  Py_DECREF(first);
}

}  // namespace
