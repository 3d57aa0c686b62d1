/* The converter's flat description of one game material: its flags, colours, lighting values,
 * and per texture unit the image, mixing, mapping and flags. The converter material reads it
 * when it activates. */
#pragma once

#include "GuardedAllocation.h"
#include "TextString.h"

#include <cstdint>

struct EnvMap;
struct Image;
struct MTFace;
struct Material;

struct QV_MappingDesc {
  enum Flags {
    USEENV = 1,
    USEREFL = 2,
    USEOBJ = 4,
    USENORM = 8,
    USEORCO = 16,
    USEUV = 32,
    USETANG = 64,
    USECUSTOMUV = 256,
  };
  int mapping = 0;
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float offsets[3] = {0.0f, 0.0f, 0.0f};
  int projplane[3] = {1, 2, 3}; /* 1 x, 2 y, 3 z */
  TextString objconame = "";
  TextString uvCoName;
};

class QV_MaterialDesc
{
public:
  GUARDED_CLASS_ALLOC("QV_MaterialDesc")

  enum { MAXTEX = 8 };
  enum Flags { COLLIDER = 2, ZSORT = 4, ALPHA = 8, USE_LIGHT = 32, WIRE = 64 };
  enum UnitFlags {
    MIPMAP = 1,
    USEALPHA = 4,
    TEXALPHA = 8,
    TEXNEG = 16,
    USENEGALPHA = 64,
  };
  enum BlendMode { BLEND_MIX = 1, BLEND_ADD_SIGNED, BLEND_SUB, BLEND_MUL, BLEND_ADD };

  QV_MaterialDesc();

  void SetUserCount(int count) { m_users = count; }
  /* Shared when the caller says so and the users are -1, or when more than one uses it. */
  void UpdateShared(bool value) { m_shared = (value && m_users == -1) || m_users > 1; }
  bool IsShared() const { return m_shared; }

  void StoreFaceColours(const unsigned int colours[4]);
  void FaceColours(unsigned int colours[4]) const;
  /* The render tools read a text face's colours through this address. */
  unsigned int *FaceColourStore() { return m_rgb; }
  void StoreFaceUVs(const TextString &layer, const double uvs[4][2]);
  void FaceUVs(double uvs[4][2]) const;
  void StoreFaceUV2s(const TextString &layer, const double uvs[4][2]);
  void FaceUV2s(double uvs[4][2]) const;
  const TextString &UVName() const { return m_uvName; }
  const TextString &UV2Name() const { return m_uv2Name; }

  int m_users = 1;
  bool m_shared = false;
  int tface = 0; /* -1 plain material, 0 face image only, 1 or more multi-texture */
  unsigned int flag = 0;
  bool glslmat = false;
  TextString texname[MAXTEX];
  unsigned int unit_flag[MAXTEX] = {};
  int tile = 0;
  int tilexrep[MAXTEX];
  int tileyrep[MAXTEX];
  TextString matname = "NoMaterial";
  TextString mtexname[MAXTEX];
  int material_index = 0;
  float matcolor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float speccolor[3] = {1.0f, 1.0f, 1.0f};
  short alphablend = 0;
  float hard = 50.0f;
  float spec_f = 0.5f;
  float alpha = 1.0f;
  float emit = 0.0f;
  float color_blend[MAXTEX];
  float ref = 0.8f;
  float amb = 0.5f;
  int blend_mode[MAXTEX] = {};
  int mode = 0;
  int num_enabled = 0;
  QV_MappingDesc mapping[MAXTEX];
  TextString imageId[MAXTEX];
  Material *material = nullptr;
  MTFace *tface_data = nullptr;
  Image *img[MAXTEX] = {};
  EnvMap *cubemap[MAXTEX] = {};

private:
  unsigned int m_rgb[4] = {};
  double m_uv[4][2];
  double m_uv2[4][2];
  TextString m_uvName;
  TextString m_uv2Name;
};
