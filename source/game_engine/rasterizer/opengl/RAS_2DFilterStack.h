/* The full-screen post-process passes of one game scene: 100 numbered passes, each a fragment
 * program (built-in or from a custom text) that reads the frame drawn so far through a texture
 * and draws a full-screen quad. Passes run in number order, each over the previous one's
 * result. */
#pragma once

#include "GuardedAllocation.h"
#include "MEM_Allocator.h"
#include "TextString.h"

#include <vector>

class CValue;
class RAS_ICanvas;

class RAS_2DFilterStack
{
public:
  GUARDED_CLASS_ALLOC("RAS_2DFilterStack")

  enum { MAX_RENDER_PASS = 100 };
  /* Longer shader texts and property names are refused, as the actuator refuses them. */
  enum { MAX_TEXT_LENGTH = 64000 };
  enum FilterMode {
    RAS_2DFILTER_ENABLED = -2,
    RAS_2DFILTER_DISABLED = -1,
    RAS_2DFILTER_NOFILTER = 0,
    RAS_2DFILTER_MOTIONBLUR,
    RAS_2DFILTER_BLUR,
    RAS_2DFILTER_SHARPEN,
    RAS_2DFILTER_DILATION,
    RAS_2DFILTER_EROSION,
    RAS_2DFILTER_LAPLACIAN,
    RAS_2DFILTER_SOBEL,
    RAS_2DFILTER_PREWITT,
    RAS_2DFILTER_GRAYSCALE,
    RAS_2DFILTER_SEPIA,
    RAS_2DFILTER_INVERT,
    RAS_2DFILTER_CUSTOMFILTER,
    RAS_2DFILTER_NUMBEROFFILTERS
  };
  enum TextureNeed { NEEDS_DEPTH = 1, NEEDS_LUMINANCE = 2 };

  struct NameTag {
    static constexpr const char *name = "RAS_2DFilterStack property names";
  };
  using NameList = std::vector<TextString, MEM_Allocator<TextString, NameTag>>;

  /* Reads the shader capabilities of the current context. */
  RAS_2DFilterStack();
  RAS_2DFilterStack(const RAS_2DFilterStack &) = delete;
  RAS_2DFilterStack &operator=(const RAS_2DFilterStack &) = delete;
  /* Deletes the textures and the programs. */
  ~RAS_2DFilterStack();

  /* object: the game object whose properties feed a custom shader's uniforms; not owned. */
  void SetFilter(const std::vector<TextString> &propnames, CValue *object, int mode, int pass,
                 const TextString &text);
  void RunFilters(RAS_ICanvas *canvas);

  bool IsSupported() const { return m_supported; }
  unsigned int GetProgram(int pass) const { return m_programs[pass]; }
  bool IsEnabled(int pass) const { return m_enabled[pass] != 0; }
  int GetTextureWidth() const { return m_texturewidth; }
  int GetTextureHeight() const { return m_textureheight; }
  unsigned int GetTexture(int index) const { return m_texname[index]; }
  const NameList &GetPropertyNames(int pass) const { return m_properties[pass]; }

private:
  unsigned int CreateShaderProgram(const char *source);
  unsigned int CreateBuiltinProgram(int mode);
  void ScanCustomProgram(int pass, const std::vector<TextString> &propnames);
  void PrintShaderErrors(unsigned int shader, const char *task, const char *code);
  void SetupTextures(bool depth, bool luminance);
  void DeleteTextures();
  void DeleteProgram(int pass);
  void StartShaderProgram(int pass);
  void EndShaderProgram();
  void UpdateOffsetMatrix(RAS_ICanvas *canvas);
  void UpdateCanvasTextureCoord(const int viewport[4]);

  float m_canvascoord[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_textureOffsets[18] = {};
  unsigned int m_texname[3] = {0, 0, 0};
  int m_texturewidth = -1;
  int m_textureheight = -1;
  int m_canvaswidth = -1;
  int m_canvasheight = -1;
  short m_texflag[MAX_RENDER_PASS] = {};
  bool m_supported = false;
  bool m_errorprinted = false;
  bool m_need_texture_update = true;
  unsigned int m_programs[MAX_RENDER_PASS] = {};
  short m_enabled[MAX_RENDER_PASS] = {};
  NameList m_properties[MAX_RENDER_PASS];
  CValue *m_gameObjects[MAX_RENDER_PASS] = {};
};
