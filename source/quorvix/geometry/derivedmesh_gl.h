/* Immediate-mode GL through the drawing hooks of QKE_derivedmesh_hooks, for the drawing code of
 * the derived meshes. An unset slot draws nothing; without gl_begin nothing is drawn at all. */
#pragma once

#include "QKE_DerivedMesh.h"

namespace dmgl {

inline const QKE_DerivedMeshHooks &hooks() { return QKE_derivedmesh_hooks; }
inline bool ready() { return hooks().gl_begin && hooks().gl_end; }
inline void begin(int mode) { hooks().gl_begin(mode); }
inline void end() { hooks().gl_end(); }
inline void vertex(const float co[3])
{
  if (hooks().gl_vertex3fv) {
    hooks().gl_vertex3fv(co);
  }
}
inline void vertex2(const float uv[2])
{
  if (hooks().gl_vertex2fv) {
    hooks().gl_vertex2fv(uv);
  }
}
inline void normal(const float no[3])
{
  if (hooks().gl_normal3fv) {
    hooks().gl_normal3fv(no);
  }
}
inline void texcoord(const float uv[2])
{
  if (hooks().gl_texcoord2fv) {
    hooks().gl_texcoord2fv(uv);
  }
}
inline void shade_model(int mode)
{
  if (hooks().gl_shade_model) {
    hooks().gl_shade_model(mode);
  }
}
inline void color3ub(unsigned char r, unsigned char g, unsigned char b)
{
  if (hooks().gl_color3ub) {
    hooks().gl_color3ub(r, g, b);
  }
}
/* Red from byte 3, green from byte 2, blue from byte 1 of a corner colour. */
inline void corner_colour(const unsigned char *corner) { color3ub(corner[3], corner[2], corner[1]); }
inline void enable(int capability)
{
  if (hooks().gl_enable) {
    hooks().gl_enable(capability);
  }
}
inline void disable(int capability)
{
  if (hooks().gl_disable) {
    hooks().gl_disable(capability);
  }
}
inline void polygon_stipple(const unsigned char mask[128])
{
  if (hooks().gl_polygon_stipple) {
    hooks().gl_polygon_stipple(mask);
  }
}
inline void attrib2(int index, const float v[2])
{
  if (hooks().gl_vertex_attrib2fv) {
    hooks().gl_vertex_attrib2fv(index, v);
  }
}
inline void attrib3(int index, const float v[3])
{
  if (hooks().gl_vertex_attrib3fv) {
    hooks().gl_vertex_attrib3fv(index, v);
  }
}
inline void attrib4ub(int index, const unsigned char v[4])
{
  if (hooks().gl_vertex_attrib4ubv) {
    hooks().gl_vertex_attrib4ubv(index, v);
  }
}
inline int transparency_get()
{
  return hooks().gpu_material_transparency_get ? hooks().gpu_material_transparency_get() : 0;
}
inline void transparency_set(int mode)
{
  if (hooks().gpu_material_transparency_set) {
    hooks().gpu_material_transparency_set(mode);
  }
}

}  // namespace dmgl
