/* The fixed-function draw state: the material slots of the object being drawn (fixed colours or
 * GLSL materials, and which pass draws each), the program's default GL state and lights, the
 * lights of a scene, the cached alpha blend mode and bitmap-font text on faces. Main thread,
 * current GL context. */
#pragma once

#include "GPU_material.h"

struct MTFace;
struct Object;
struct RegionView3D;
struct Scene;
struct View3D;

/* Fills the slot state for ob; with do_alpha_pass given, *do_alpha_pass becomes 1 when a slot
 * must be drawn in a later transparent pass. */
void GPU_begin_object_materials(View3D *v3d, RegionView3D *rv3d, Scene *scene, Object *ob,
                                int glsl, int *do_alpha_pass);
/* Makes slot nr current (a DMSetMaterialFn); 1 when the slot is drawn in this pass. */
int GPU_enable_material(int nr, GPUVertexAttribs *attribs);
void GPU_disable_material();
void GPU_end_object_materials();

/* Alpha blend modes: 0 solid, 1 add, 2 alpha, 4 clip alpha. */
void GPU_set_alpha_mode_cached(int mode);
int GPU_get_alpha_mode();

/* The user preferences' solid lights (defaults installed when none is on); lights enabled. */
int GPU_default_lights();
/* Up to 8 lamps of scene visible in lay and ob's layers; the number of lights set. */
int GPU_scene_object_lights(Scene *scene, Object *ob, int lay, float viewmat[4][4], int ortho);
void GPU_gl_state_reset_defaults();
/* Every state a 3D-view pass relies on, whatever an earlier GL client of the context left:
 * the look of a fresh context (GL's initial material, the solid lights, flat shading), colour
 * and depth writes, depth function, blending, culling, polygon mode and offset, line and point
 * sizes. */
void GPU_view_pass_state_set();

/* Draws textstr on a face with the bitmap font of the face's image; col may be null and v4 is
 * null for a triangle. glattrib < 0 sends texture coordinates, else that vertex attribute. */
void GPU_render_bitmap_text(MTFace *tface, int mode, const char *textstr, int textlen,
                            unsigned int *col, float *v1, float *v2, float *v3, float *v4,
                            int glattrib);
