/*
 * Runs up to MAX_RENDER_PASS full-screen shader passes over the framebuffer. SetFilter gives a
 * pass its program and switches it on or off; RunFilters copies the framebuffer into textures,
 * draws one quad per active pass and puts the viewport back. Each pass reads the image the
 * previous one left, while depth and luminance are captured once before the first. Textures are
 * remade when a filter or the canvas size changes, and a program of 0 marks a pass with nothing to
 * run.
 */
#include "RAS_2DFilterStack.h"

#include <GL/glew.h>

#include "RAS_2DFilterShaders.h"
#include "RAS_GLCapabilities.h"
#include "RAS_ICanvas.h"
#include "Value.h"

#include <cstdio>
#include <cstring>

RAS_2DFilterStack::RAS_2DFilterStack()
{
  // Fixed for the object's life: without all three features SetFilter and RunFilters return at
  // once.
  m_supported = RAS_GLCapabilities::HasShaderObjects() &&
                RAS_GLCapabilities::HasFragmentShader() && RAS_GLCapabilities::HasMultitexture();
  if (!m_supported) {
    printf("shaders not supported!\n");
  }
}

RAS_2DFilterStack::~RAS_2DFilterStack()
{
  DeleteTextures();
  /* The programs go too: nothing else holds their names. */
  for (int pass = 0; pass < MAX_RENDER_PASS; pass++) {
    DeleteProgram(pass);
  }
}

void RAS_2DFilterStack::DeleteProgram(int pass)
{
  if (m_programs[pass] != 0) {
    glDeleteObjectARB(m_programs[pass]);
    m_programs[pass] = 0;
  }
}

// Prints only the first failure of this object, with numbered source lines so that line numbers in
// the driver's log can be matched.
void RAS_2DFilterStack::PrintShaderErrors(unsigned int shader, const char *task,
                                          const char *code)
{
  if (m_errorprinted) {
    return;
  }
  m_errorprinted = true;
  GLcharARB log[5000];
  GLsizei length = 0;
  glGetInfoLogARB(shader, sizeof(log), &length, log);
  if (length < 0) {
    length = 0;
  }
  // The length leaves out the terminator, and the index is held to 4999, the last place in log.
  log[length < GLsizei(sizeof(log)) ? length : GLsizei(sizeof(log)) - 1] = '\0';
  printf("2D Filter GLSL Shader: %s error:\n", task);
  int line = 1;
  const char *c = code;
  while (const char *end = std::strchr(c, '\n')) {
    printf("%2d  ", line++);
    fwrite(c, 1, size_t(end - c) + 1, stdout);
    c = end + 1;
  }
  printf("%s", c);
  printf("%s\n", log);
}

// Returns 0 on a failure at compiling, linking or validating, after deleting what it had created,
// so nothing is left for the caller to clean up.
unsigned int RAS_2DFilterStack::CreateShaderProgram(const char *source)
{
  GLint success = 0;
  const GLhandleARB fShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER);
  glShaderSourceARB(fShader, 1, &source, nullptr);
  glCompileShaderARB(fShader);
  glGetObjectParameterivARB(fShader, GL_COMPILE_STATUS, &success);
  if (!success) {
    PrintShaderErrors(fShader, "compile", source);
    glDeleteObjectARB(fShader);
    return 0;
  }
  const GLhandleARB program = glCreateProgramObjectARB();
  glAttachObjectARB(program, fShader);
  glLinkProgramARB(program);
  glGetObjectParameterivARB(program, GL_LINK_STATUS, &success);
  if (!success) {
    PrintShaderErrors(fShader, "link", source);
    glDeleteObjectARB(program);
    glDeleteObjectARB(fShader);
    return 0;
  }
  // Validation checks the program against the GL state of this moment.
  glValidateProgramARB(program);
  glGetObjectParameterivARB(program, GL_VALIDATE_STATUS, &success);
  if (!success) {
    PrintShaderErrors(fShader, "validate", source);
    glDeleteObjectARB(program);
    glDeleteObjectARB(fShader);
    return 0;
  }
  /* The program keeps the attached shader alive until the program goes. */
  glDeleteObjectARB(fShader);
  return program;
}

unsigned int RAS_2DFilterStack::CreateBuiltinProgram(int mode)
{
  const char *source = RAS_2DFilterShaderSource(mode);
  return source != nullptr ? CreateShaderProgram(source) : 0;
}

void RAS_2DFilterStack::ScanCustomProgram(int pass, const std::vector<TextString> &propnames)
{
  const unsigned int program = m_programs[pass];
  m_texflag[pass] = 0;
  // A uniform that is declared but unused may be dropped by the compiler and then gives -1, so its
  // texture is not captured.
  if (glGetUniformLocationARB(program, "qgl_DepthTexture") != -1 &&
      RAS_GLCapabilities::HasDepthTexture()) {
    m_texflag[pass] |= NEEDS_DEPTH;
  }
  if (glGetUniformLocationARB(program, "qgl_LuminanceTexture") != -1) {
    m_texflag[pass] |= NEEDS_LUMINANCE;
  }
  // Only names that are also uniforms in the shader are kept, which spares StartShaderProgram the
  // others.
  if (m_gameObjects[pass] != nullptr) {
    for (const TextString &name : propnames) {
      if (name.Text() == nullptr || name.Length() > MAX_TEXT_LENGTH) {
        continue;
      }
      if (glGetUniformLocationARB(program, name.Text()) != -1) {
        m_properties[pass].push_back(name);
      }
    }
  }
}

void RAS_2DFilterStack::SetFilter(const std::vector<TextString> &propnames, CValue *object,
                                  int mode, int pass, const TextString &text)
{
  if (!m_supported || pass < 0 || pass >= MAX_RENDER_PASS) {
    return;
  }
  // Raised for every accepted call, since a change may alter whether depth or luminance is needed.
  m_need_texture_update = true;
  // Disabling keeps the program, so enabling it later needs no compile; NOFILTER below discards
  // it.
  if (mode == RAS_2DFILTER_DISABLED) {
    m_enabled[pass] = 0;
    return;
  }
  if (mode == RAS_2DFILTER_ENABLED) {
    m_enabled[pass] = 1;
    return;
  }
  if (mode == RAS_2DFILTER_NOFILTER) {
    DeleteProgram(pass);
    m_enabled[pass] = 0;
    m_gameObjects[pass] = nullptr;
    m_properties[pass].clear();
    m_texflag[pass] = 0;
    return;
  }
  if (mode == RAS_2DFILTER_CUSTOMFILTER) {
    // The old program goes before the text is checked, so a refused text leaves the pass empty and
    // off.
    DeleteProgram(pass);
    if (text.Text() == nullptr || text.Length() > MAX_TEXT_LENGTH) {
      printf("2D Filter: pass %d: the shader text is missing or longer than %d characters\n",
             pass, int(MAX_TEXT_LENGTH));
      m_enabled[pass] = 0;
      return;
    }
    m_programs[pass] = CreateShaderProgram(text.Text());
    // Has to be set before the scan, which skips the properties when there is no object.
    m_gameObjects[pass] = object;
    ScanCustomProgram(pass, propnames);
    m_enabled[pass] = 1;
    return;
  }
  if (mode >= RAS_2DFILTER_MOTIONBLUR && mode <= RAS_2DFILTER_INVERT) {
    DeleteProgram(pass);
    m_programs[pass] = CreateBuiltinProgram(mode);
    m_enabled[pass] = 1;
  }
}

void RAS_2DFilterStack::DeleteTextures()
{
  for (unsigned int &name : m_texname) {
    if (name != 0) {
      glDeleteTextures(1, &name);
      name = 0;
    }
  }
}

static void ras_filter_texture_parameters()
{
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void RAS_2DFilterStack::SetupTextures(bool depth, bool luminance)
{
  DeleteTextures();
  // Slot 0 holds colour, 1 depth and 2 luminance; a slot that is not needed stays 0. The null data
  // only reserves storage, filled later by the copies in RunFilters.
  glGenTextures(1, &m_texname[0]);
  glBindTexture(GL_TEXTURE_2D, m_texname[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_texturewidth, m_textureheight, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  ras_filter_texture_parameters();
  if (depth) {
    glGenTextures(1, &m_texname[1]);
    glBindTexture(GL_TEXTURE_2D, m_texname[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32, m_texturewidth, m_textureheight, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // With comparison off, a shader reads the stored depth itself instead of a pass or fail
    // result.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_NONE);
    ras_filter_texture_parameters();
  }
  if (luminance) {
    glGenTextures(1, &m_texname[2]);
    glBindTexture(GL_TEXTURE_2D, m_texname[2]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE16, m_texturewidth, m_textureheight, 0,
                 GL_LUMINANCE, GL_UNSIGNED_SHORT, nullptr);
    ras_filter_texture_parameters();
  }
}

// The result is strictly above value: 800 gives 1024, and 1024 gives 2048. The limit of 1 << 30
// stops the shift before it overflows an int.
static int ras_power_of_two_above(int value)
{
  int p = 1;
  while (p <= value && p < (1 << 30)) {
    p <<= 1;
  }
  return p;
}

void RAS_2DFilterStack::UpdateOffsetMatrix(RAS_ICanvas *canvas)
{
  const RAS_Rect &window = canvas->GetWindowArea();
  // The copies start at framebuffer pixel (0, 0), so the window's own offset has to fit in as
  // well.
  m_texturewidth = ras_power_of_two_above(canvas->GetWidth() + window.Left());
  m_textureheight = ras_power_of_two_above(canvas->GetHeight() + window.Bottom());
  const float xInc = 1.0f / float(m_texturewidth);
  const float yInc = 1.0f / float(m_textureheight);
  // Offsets of one texel, with x changing by i and y by j: index 0 is (-1, -1), 4 is the centre
  // and 5 is (0, +1).
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      m_textureOffsets[(i * 3 + j) * 2 + 0] = float(i - 1) * xInc;
      m_textureOffsets[(i * 3 + j) * 2 + 1] = float(j - 1) * yInc;
    }
  }
}

// Maps the texture's edges to viewport units, where 0 to 1 spans the viewport. With a viewport 800
// wide at x = 100 and a texture 1024 wide, the edges are -0.125 and 1.155.
void RAS_2DFilterStack::UpdateCanvasTextureCoord(const int viewport[4])
{
  const float w = float(viewport[2]);
  const float h = float(viewport[3]);
  m_canvascoord[0] = -float(viewport[0]) / w;
  m_canvascoord[1] = float(m_texturewidth - viewport[0]) / w;
  m_canvascoord[2] = -float(viewport[1]) / h;
  m_canvascoord[3] = float(m_textureheight - viewport[1]) / h;
}

void RAS_2DFilterStack::StartShaderProgram(int pass)
{
  const GLhandleARB program = m_programs[pass];
  // Uniforms are set on the program in use, so it must be made current first.
  glUseProgramObjectARB(program);
  GLint uniformLoc = glGetUniformLocationARB(program, "qgl_RenderedTexture");
  glActiveTextureARB(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_texname[0]);
  if (uniformLoc != -1) {
    glUniform1iARB(uniformLoc, 0);
  }
  if (m_texflag[pass] & NEEDS_DEPTH) {
    glActiveTextureARB(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_texname[1]);
    uniformLoc = glGetUniformLocationARB(program, "qgl_DepthTexture");
    if (uniformLoc != -1) {
      glUniform1iARB(uniformLoc, 1);
    }
  }
  if (m_texflag[pass] & NEEDS_LUMINANCE) {
    glActiveTextureARB(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, m_texname[2]);
    uniformLoc = glGetUniformLocationARB(program, "qgl_LuminanceTexture");
    if (uniformLoc != -1) {
      glUniform1iARB(uniformLoc, 2);
    }
  }
  glActiveTextureARB(GL_TEXTURE0);
  uniformLoc = glGetUniformLocationARB(program, "qgl_TextureCoordinateOffset");
  if (uniformLoc != -1) {
    glUniform2fvARB(uniformLoc, 9, m_textureOffsets);
  }
  uniformLoc = glGetUniformLocationARB(program, "qgl_RenderedTextureWidth");
  if (uniformLoc != -1) {
    glUniform1fARB(uniformLoc, float(m_texturewidth));
  }
  uniformLoc = glGetUniformLocationARB(program, "qgl_RenderedTextureHeight");
  if (uniformLoc != -1) {
    glUniform1fARB(uniformLoc, float(m_textureheight));
  }
  for (const TextString &name : m_properties[pass]) {
    uniformLoc = glGetUniformLocationARB(program, name.Text());
    if (uniformLoc == -1) {
      continue;
    }
    // Looked up on each run, so the shader follows the property as it changes; a missing one gives
    // 0.
    CValue *property =
        m_gameObjects[pass] != nullptr ? m_gameObjects[pass]->FindProperty(name) : nullptr;
    glUniform1fARB(uniformLoc, property != nullptr ? float(property->AsNumber()) : 0.0f);
  }
}

void RAS_2DFilterStack::EndShaderProgram()
{
  glUseProgramObjectARB(0);
}

void RAS_2DFilterStack::RunFilters(RAS_ICanvas *canvas)
{
  if (!m_supported) {
    return;
  }
  bool need_depth = false;
  bool need_luminance = false;
  int num_passes = 0;
  for (int pass = 0; pass < MAX_RENDER_PASS; pass++) {
    if (m_programs[pass] != 0 && m_enabled[pass]) {
      num_passes++;
      if (!(need_depth && need_luminance)) {
        need_depth = need_depth || (m_texflag[pass] & NEEDS_DEPTH);
        need_luminance = need_luminance || (m_texflag[pass] & NEEDS_LUMINANCE);
      }
    }
  }
  if (num_passes == 0) {
    return;
  }

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (canvas->GetWidth() != m_canvaswidth || canvas->GetHeight() != m_canvasheight) {
    m_canvaswidth = canvas->GetWidth();
    m_canvasheight = canvas->GetHeight();
    UpdateOffsetMatrix(canvas);
    UpdateCanvasTextureCoord(viewport);
    m_need_texture_update = true;
  }
  if (m_need_texture_update) {
    SetupTextures(need_depth, need_luminance);
    m_need_texture_update = false;
  }
  // Taken before the first quad is drawn, so every pass sees the scene's own depth.
  if (need_depth) {
    glActiveTextureARB(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_texname[1]);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, m_texturewidth,
                     m_textureheight, 0);
  }
  if (need_luminance) {
    glActiveTextureARB(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, m_texname[2]);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE16, 0, 0, m_texturewidth, m_textureheight,
                     0);
  }
  glActiveTextureARB(GL_TEXTURE0);

  // The quad covers the whole texture, so viewport and texture sizes must agree for each texel to
  // land on the pixel it was copied from.
  glViewport(0, 0, m_texturewidth, m_textureheight);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();

  for (int pass = 0; pass < MAX_RENDER_PASS; pass++) {
    if (m_programs[pass] == 0 || !m_enabled[pass]) {
      continue;
    }
    StartShaderProgram(pass);
    glActiveTextureARB(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texname[0]);
    // Copies what the framebuffer holds now, the scene or the output of the pass before, which
    // chains the filters.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, m_texturewidth, m_textureheight, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexCoord2f(1.0f, 1.0f);
    // Unit 3 carries the canvas coordinates, which run from 0 to 1 inside the viewport they were
    // worked out for; unit 0 runs over the whole texture.
    glMultiTexCoord2fARB(GL_TEXTURE3_ARB, m_canvascoord[1], m_canvascoord[3]);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glMultiTexCoord2fARB(GL_TEXTURE3_ARB, m_canvascoord[0], m_canvascoord[3]);
    glVertex2f(-1.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glMultiTexCoord2fARB(GL_TEXTURE3_ARB, m_canvascoord[0], m_canvascoord[2]);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glMultiTexCoord2fARB(GL_TEXTURE3_ARB, m_canvascoord[1], m_canvascoord[2]);
    glVertex2f(1.0f, -1.0f);
    glEnd();
  }

  glEnable(GL_DEPTH_TEST);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  EndShaderProgram();
  // Modelview is popped last so that it is the matrix mode left current.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
