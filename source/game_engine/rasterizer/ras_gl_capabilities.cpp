/*
 * Answers which OpenGL features are present and prints the detected extensions at most once per
 * process. The answers are flags that GLEW fills in when it is initialised, so that must have
 * happened with a current context before anything here is called. The texture unit query also asks
 * GL itself and needs the context still current.
 */
#include "RAS_GLCapabilities.h"

#include <GL/glew.h>

#include <cstdio>

namespace RAS_GLCapabilities
{

bool HasMultitexture()
{
  return GLEW_ARB_multitexture;
}
bool HasShaderObjects()
{
  return GLEW_ARB_shader_objects;
}
bool HasVertexShader()
{
  return GLEW_ARB_vertex_shader;
}
bool HasFragmentShader()
{
  return GLEW_ARB_fragment_shader;
}
bool HasVertexProgram()
{
  return GLEW_ARB_vertex_program;
}
bool HasDepthTexture()
{
  return GLEW_ARB_depth_texture;
}
bool HasCubeMap()
{
  return GLEW_ARB_texture_cube_map;
}
bool HasTextureEnvCombine()
{
  return GLEW_ARB_texture_env_combine;
}
bool HasSeparateSpecularColour()
{
  return GLEW_EXT_separate_specular_color;
}
bool HasPNTriangles()
{
  return GLEW_ATI_pn_triangles;
}
bool HasOpenGL12()
{
  return GLEW_VERSION_1_2;
}

// Gives 0 without multitexture, whose extension defines the queried value, and otherwise a count
// held within 0 to 8: a driver reporting 16 units yields 8.
int GetMaxTextureUnits()
{
  if (!HasMultitexture()) {
    return 0;
  }
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  return units > 8 ? 8 : (units < 0 ? 0 : units);
}

/* Process-wide, so that a second game start in the same session stays quiet. */
static bool ras_extensions_reported = false;

// A first call with print false also uses up the report; a later call with true then prints
// nothing.
void ReportExtensions(bool print)
{
  if (ras_extensions_reported) {
    return;
  }
  ras_extensions_reported = true;
  if (!print) {
    return;
  }
  const struct {
    bool present;
    const char *line;
  } report[] = {
      {HasPNTriangles(), "Enabled GL_ATI_pn_triangles"},
      {HasTextureEnvCombine(), "Detected GL_ARB_texture_env_combine"},
      {HasCubeMap(), "Detected GL_ARB_texture_cube_map"},
      {HasMultitexture(), "Detected GL_ARB_multitexture"},
      {HasShaderObjects(), "Detected GL_ARB_shader_objects"},
      {HasVertexShader(), "Detected GL_ARB_vertex_shader"},
      {HasFragmentShader(), "Detected GL_ARB_fragment_shader"},
      {HasVertexProgram(), "Detected GL_ARB_vertex_program"},
      {HasDepthTexture(), "Detected GL_ARB_depth_texture"},
      {HasSeparateSpecularColour(), "Detected GL_EXT_separate_specular_color"},
  };
  for (const auto &row : report) {
    if (row.present) {
      std::printf("%s\n", row.line);
    }
  }
  // Flushed so that the lines show up at once when stdout is a pipe or a file.
  std::fflush(stdout);
}

} // namespace RAS_GLCapabilities
