/* The GPU layer as the game engine calls it: each engine-side name forwards to the GPU layer's
 * function of the same job. Main thread, current GL context. */
#pragma once

#include "GPU_draw.h"
#include "GPU_draw_state.h"
#include "GPU_material.h"

/* Binds and enables the face's image for fixed-function drawing; null or !enable switches
 * texturing off. 1 when an image is bound. */
inline int GPU_face_image_setup(MTFace *tface, bool enable)
{
  return GPU_set_tpage(enable ? tface : nullptr, 1);
}

inline void GPU_lamp_update_colour(GPULamp *lamp, float r, float g, float b, float energy)
{
  GPU_lamp_update_colors(lamp, r, g, b, energy);
}

/* Finds or makes the GPU lamp of (scene, lamp object, group object or null). */
inline GPULamp *GPU_lamp_lookup(Scene *scene, Object *ob, Object *par)
{
  return GPU_lamp_get(scene, ob, par);
}

inline void GPU_lamp_shadow_bind(GPULamp *lamp, float viewmat[4][4], int *winsize,
                                 float winmat[4][4])
{
  GPU_lamp_shadow_buffer_bind(lamp, viewmat, winsize, winmat);
}

inline void GPU_lamp_shadow_unbind(GPULamp *lamp)
{
  GPU_lamp_shadow_buffer_unbind(lamp);
}

typedef GPUVertexAttribs GPUVertexAttributes;

inline void GPU_material_bind_object_uniforms(GPUMaterial *material, float obmat[4][4],
                                              float viewmat[4][4], float viewinv[4][4],
                                              float obcol[4])
{
  GPU_material_bind_uniforms(material, obmat, viewmat, viewinv, obcol);
}

inline void GPU_material_bind_pass(GPUMaterial *material, int oblay, int viewlay, double time,
                                   int mipmap)
{
  GPU_material_bind(material, oblay, viewlay, time, mipmap);
}

/* The material's GPU material for this scene, made and linked to it on first use. */
inline GPUMaterial *GPU_material_for_document_material(Scene *scene, Material *ma)
{
  return GPU_material_get(scene, ma);
}

inline bool GPU_material_is_bound(GPUMaterial *material)
{
  return GPU_material_bound(material) != 0;
}

/* 2 when the material is drawn transparent for this object colour, else 0. */
inline int GPU_material_transparency(GPUMaterial *material, float obcol[4])
{
  return GPU_material_alpha_mode(material, obcol);
}

inline void GPU_material_unbind_pass(GPUMaterial *material)
{
  GPU_material_unbind(material);
}

inline void GPU_material_vertex_layers(GPUMaterial *material, GPUVertexAttributes *attribs)
{
  GPU_material_vertex_attributes(material, attribs);
}

inline void GPU_materials_free_all()
{
  GPU_materials_free();
}

inline void GPU_image_time_update(Image *ima, double time)
{
  GPU_update_image_time(ima, time);
}

/* 0 solid, 1 additive, 2 alpha, 4 alpha clip; applied only when it differs from the last
 * value, which is remembered whatever it is. */
inline void GPU_material_transparency_switch(int mode)
{
  GPU_set_alpha_mode_cached(mode);
}

inline int GPU_material_transparency_mode()
{
  return GPU_get_alpha_mode();
}
