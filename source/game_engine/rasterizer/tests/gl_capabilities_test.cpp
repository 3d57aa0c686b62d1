/* Under the test X server: the capability flags against the extensions glxinfo lists for the
 * same driver, and the one-time report. Its own program, since the report speaks only once per
 * process. */
#include "RAS_GLCapabilities.h"
#include "RAS_GPUServices.h"
#include "gpu_test_context.h"
#include "qv_test_xvfb.h"

#include <GL/glew.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace
{

/* The compatibility-profile extensions ("OpenGL extensions:") and the version string of
 * glxinfo on the test server; false when glxinfo cannot run. */
bool glxinfo_extensions(std::set<std::string> *extensions, std::string *version)
{
  const std::string command = "glxinfo -display " + QV_xvfb_display() + " 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) {
    return false;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
    text.append(buf, n);
  }
  if (pclose(pipe) != 0) {
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  bool in_list = false;
  while (std::getline(lines, line)) {
    if (line.rfind("OpenGL version string: ", 0) == 0) {
      *version = line.substr(23);
    }
    if (line == "OpenGL extensions:") {
      in_list = true;
      continue;
    }
    if (in_list) {
      if (line.empty() || line[0] != ' ') {
        in_list = false;
        continue;
      }
      std::istringstream words(line);
      std::string word;
      while (words >> word) {
        if (!word.empty() && word.back() == ',') {
          word.pop_back();
        }
        extensions->insert(word);
      }
    }
  }
  return !extensions->empty();
}

class GLCapabilities : public GPUContextTest
{
protected:
  void SetUp() override
  {
    GPUContextTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    ASSERT_TRUE(glxinfo_extensions(&m_listed, &m_version))
        << "glxinfo (Debian mesa-utils) gave no extension list";
  }
  bool Listed(const char *name) const { return m_listed.count(name) > 0; }

  std::set<std::string> m_listed;
  std::string m_version;
};

} // namespace

TEST_F(GLCapabilities, FlagsMatchTheDriversExtensionsAndReportOnce)
{
  struct Row {
    const char *extension;
    bool (*flag)();
    const char *report;
  };
  /* In the report's order. */
  const Row rows[] = {
      {"GL_ATI_pn_triangles", RAS_GLCapabilities::HasPNTriangles, "Enabled GL_ATI_pn_triangles"},
      {"GL_ARB_texture_env_combine", RAS_GLCapabilities::HasTextureEnvCombine,
       "Detected GL_ARB_texture_env_combine"},
      {"GL_ARB_texture_cube_map", RAS_GLCapabilities::HasCubeMap,
       "Detected GL_ARB_texture_cube_map"},
      {"GL_ARB_multitexture", RAS_GLCapabilities::HasMultitexture, "Detected GL_ARB_multitexture"},
      {"GL_ARB_shader_objects", RAS_GLCapabilities::HasShaderObjects,
       "Detected GL_ARB_shader_objects"},
      {"GL_ARB_vertex_shader", RAS_GLCapabilities::HasVertexShader,
       "Detected GL_ARB_vertex_shader"},
      {"GL_ARB_fragment_shader", RAS_GLCapabilities::HasFragmentShader,
       "Detected GL_ARB_fragment_shader"},
      {"GL_ARB_vertex_program", RAS_GLCapabilities::HasVertexProgram,
       "Detected GL_ARB_vertex_program"},
      {"GL_ARB_depth_texture", RAS_GLCapabilities::HasDepthTexture,
       "Detected GL_ARB_depth_texture"},
      {"GL_EXT_separate_specular_color", RAS_GLCapabilities::HasSeparateSpecularColour,
       "Detected GL_EXT_separate_specular_color"},
  };
  std::string expected_report;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.extension);
    EXPECT_EQ(row.flag(), Listed(row.extension));
    if (Listed(row.extension)) {
      expected_report += std::string(row.report) + "\n";
    }
  }
  /* llvmpipe has the multi-texture, shader and cube-map paths the engine needs. */
  EXPECT_TRUE(RAS_GLCapabilities::HasMultitexture());
  EXPECT_NE(expected_report.find("Detected GL_ARB_shader_objects"), std::string::npos);

  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(m_version.c_str(), "%d.%d", &major, &minor), 2) << m_version;
  EXPECT_EQ(RAS_GLCapabilities::HasOpenGL12(), major > 1 || (major == 1 && minor >= 2));

  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  EXPECT_EQ(RAS_GLCapabilities::GetMaxTextureUnits(), units > 8 ? 8 : units);

  testing::internal::CaptureStdout();
  RAS_GLCapabilities::ReportExtensions(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected_report);
  /* A second game start in the same process prints nothing. */
  testing::internal::CaptureStdout();
  RAS_GLCapabilities::ReportExtensions(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

/* The engine's transparency switch is the GPU layer's cached blend mode: a mode is applied
 * only when it changes, and -1 (set before a material's own blend factors) applies nothing
 * but makes the next real mode apply again. */
TEST_F(GLCapabilities, TransparencySwitchAppliesChangedModes)
{
  GPU_material_transparency_switch(0);
  GPU_material_transparency_switch(1);
  EXPECT_EQ(GPU_material_transparency_mode(), 1);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(dst, GL_ONE);

  GPU_material_transparency_switch(-1);
  EXPECT_EQ(GPU_material_transparency_mode(), -1);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  GPU_material_transparency_switch(1);
  glGetIntegerv(GL_BLEND_SRC, &src);
  EXPECT_EQ(src, GL_ONE);
  GPU_material_transparency_switch(0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}
