/* Material texture slots: each slot of the point's material changes the shading point's
 * colours, normal, displacement and scalar values in slot order; stencil slots mask the slots
 * after them and warp slots move their coordinates. Also the per-face image of a mesh. Called by
 * render threads on their own shading points. */
#pragma once

#include "texture_types.h"

struct Image;
struct MTex;
struct MTFace;
struct Material;
struct ObjectRen;
struct RenderFace;
struct RenderSession;
struct ShadingPoint;
struct Tex;

/* What the displacement textures of a material see at one vertex of one face. */
struct RenderDisplacePoint {
  ObjectRen *obr;
  struct RenderFace *face;
  Material *mat;
  float co[3];  /* shading position */
  float no[3];  /* shading normal */
  int has_orco; /* texco ORCO and the vertex has original coordinates */
  float orco[3];
  int has_sticky; /* texco STICKY and the vertex has sticky coordinates */
  float sticky[3];
  int has_global; /* texco GLOBAL */
  float global[3];
  int has_normal; /* texco NORMAL: orignormal */
  float orignormal[3];
  int totuv; /* texco UV: the face's UV layers at this corner, mapped to -1..1 */
  int actuv; /* ObjectRen.bake_uv_layer */
  float uv[8][3];
  const char *uvname[8];
};

/* MTex.mapto targets of materials. */
#define RE_MAP_COLMIR 0x8
#define RE_MAP_RAYMIRR 0x200
#define RE_MAP_TRANSLU 0x400
#define RE_MAP_DISPLACE 0x1000
#define RE_MAP_WARP 0x2000

void material_textures_apply(ShadingPoint *shi);
/* The displacement the slots of the point's material give one vertex while the database of re
 * is built (the scene conversion's displacement entry). */
void material_displace_vertex(RenderSession *re, const RenderDisplacePoint *point,
                              float displacement[3]);
void texture_coordinate_map(const ShadingPoint *shi, const Tex *tex, const MTex *mtex,
                            const float co[3], const float dx[3], const float dy[3],
                            float texvec[3], float dxt[3], float dyt[3]);
/* Multiplies the point's vertex colour by the face's image at its active UV. */
void face_image_texture_apply(ShadingPoint *shi, const MTFace *tf);
