/* The fixed-function draw state. A derived mesh is drawn once per material slot; the slot state
 * filled at begin decides per slot between fixed colours and a GLSL material, and which pass
 * (solid or transparent) draws it, so that enabling a slot costs nothing when it repeats. */
#include "GPU_draw_state.h"
#include "HOOK_registry.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "GPU_draw.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image_gen.h"
#include "QKE_material.h"
#include "QKE_object_transform.h"
#include "QVI_math_color.h"
#include "gpu_draw_state_intern.h"
#include "gpu_intern.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "userdef_types.h"
#include "view3d_types.h"

// Shared by begin, enable, disable and end. A null matbuf means that no begin is active, and
// GPU_enable_material tests for exactly that. The array pointers may point at the fixed arrays
// inside this same struct, so a plain copy of it would still refer to the original.
GPUObjectMaterialState GMS = {};

// Reduces a material to one slot's fixed colours. With ref 0.8, emit 0.5 and r 0.5, the diffuse
// red is 1.3 * 0.5 = 0.65. The caller decides on alpha, which ends up in diffuse[3] and is
// untouched by gamma.
static void gpu_material_to_fixed(GPUSlotColors *slot, const Material *ma, int gamma,
                                  float alpha)
{
  // Shadeless materials keep their plain colour, unscaled by ref and emit, and get no highlight.
  if (ma->mode & MA_SHLESS) {
    slot->diffuse[0] = ma->r;
    slot->diffuse[1] = ma->g;
    slot->diffuse[2] = ma->b;
    memset(slot->specular, 0, sizeof(slot->specular));
  } else {
    const float diff = ma->ref + ma->emit;
    slot->diffuse[0] = diff * ma->r;
    slot->diffuse[1] = diff * ma->g;
    slot->diffuse[2] = diff * ma->b;
    slot->specular[0] = ma->spec * ma->specr;
    slot->specular[1] = ma->spec * ma->specg;
    slot->specular[2] = ma->spec * ma->specb;
    slot->specular[3] = 1.0f;
  }
  slot->diffuse[3] = alpha;
  // Conversion comes after the scaling because the products are linear values; the v3 calls leave
  // the fourth component alone.
  if (gamma) {
    QVI_color_linear_to_srgb_v3(slot->diffuse, slot->diffuse);
    QVI_color_linear_to_srgb_v3(slot->specular, slot->specular);
  }
}

/* The default material's colours: diffuse (ref + emit) * colour, specular spec * colour. */
static void gpu_default_colors(GPUSlotColors *slot)
{
  // Unlike gpu_material_to_fixed, this applies no gamma, ignores the shadeless flag and is always
  // opaque.
  const Material *ma = &QKE_material_default;
  const float diff = ma->ref + ma->emit;
  slot->diffuse[0] = diff * ma->r;
  slot->diffuse[1] = diff * ma->g;
  slot->diffuse[2] = diff * ma->b;
  slot->diffuse[3] = 1.0f;
  slot->specular[0] = ma->spec * ma->specr;
  slot->specular[1] = ma->spec * ma->specg;
  slot->specular[2] = ma->spec * ma->specb;
  slot->specular[3] = 1.0f;
}

// Returns the state to "no begin active". Calling it twice is harmless, since the pointers are
// null after the first call.
static void gpu_object_materials_free_arrays()
{
  // The fixed arrays are part of GMS and must not reach the allocator. All three pointers switch
  // between fixed and allocated together, so testing matbuf covers the other two.
  if (GMS.matbuf && GMS.matbuf != GMS.matbuf_fixed) {
    MEM_free_block(GMS.matbuf);
    MEM_free_block(GMS.glsl_materials);
    MEM_free_block(GMS.slot_alpha);
  }
  GMS.matbuf = nullptr;
  GMS.glsl_materials = nullptr;
  GMS.slot_alpha = nullptr;
}

// Fills one entry per material slot for the coming pass. On return *do_alpha_pass is 1 if this was
// the solid pass and some slot needs blending; the caller then draws again with v3d->transp set.
// The object and scene are kept by pointer and must outlive the matching end.
void GPU_begin_object_materials(View3D *v3d, RegionView3D *rv3d, Scene *scene, Object *ob,
                                int glsl, int *do_alpha_pass)
{
  /* A begin without an end frees what the previous begin allocated instead of losing it. */
  gpu_object_materials_free_arrays();
  // This wipes the array pointers too, which is why the old arrays are freed first.
  memset(&GMS, 0, sizeof(GMS));
  GMS.last_slot = -1;
  GMS.last_result = -1;
  GMS.scene = scene;
  GMS.object = ob;
  GMS.alpha_mode = 0;
  // Material slots count from 1 and index 0 takes out-of-range numbers, hence the extra entry.
  // Seven materials give 8 slots and still fit the fixed arrays; eight give 9 and are allocated.
  GMS.slot_count = ob->totcol + 1;
  GMS.view_layers = v3d->lay;
  memcpy(GMS.view_matrix, rv3d->viewmat, sizeof(GMS.view_matrix));
  memcpy(GMS.view_inverse, rv3d->viewinv, sizeof(GMS.view_inverse));
  // One begin covers one pass: 0 draws the solid slots, 1 the transparent ones.
  GMS.alpha_pass = v3d->transp ? 1 : 0;
  const int gamma = (scene->r.color_mgt_flag & 1) ? 1 : 0;

  if (do_alpha_pass) {
    *do_alpha_pass = 0;
  }

  if (GMS.slot_count > GPU_FIXED_SLOTS) {
    GMS.matbuf = MEM_calloc_array<GPUSlotColors>(size_t(GMS.slot_count), "GMS.matbuf");
    GMS.glsl_materials = MEM_calloc_array<Material *>(size_t(GMS.slot_count), "GMS.matbuf");
    GMS.slot_alpha = MEM_calloc_array<int>(size_t(GMS.slot_count), "GMS.matbuf");
    // If one allocation fails, all three are dropped. With a single slot left, GPU_enable_material
    // maps each number to slot 0.
    if (!GMS.matbuf || !GMS.glsl_materials || !GMS.slot_alpha) {
      MEM_free_block(GMS.matbuf);
      MEM_free_block(GMS.glsl_materials);
      MEM_free_block(GMS.slot_alpha);
      GMS.slot_count = 1; /* draw everything with the default material */
      GMS.matbuf = nullptr;
    }
  }
  // Reached for small objects and after a failed allocation, so from here on the three pointers
  // are usable.
  if (!GMS.matbuf) {
    GMS.matbuf = GMS.matbuf_fixed;
    GMS.glsl_materials = GMS.glsl_materials_fixed;
    GMS.slot_alpha = GMS.slot_alpha_fixed;
  }

  // Both conditions imply slot_count 1, so the eight-entry fixed arrays are in use and writing
  // matbuf[1] stays in bounds.
  if (ob->totcol == 0 || GMS.slot_count == 1) {
    gpu_default_colors(&GMS.matbuf[0]);
    GMS.matbuf[1] = GMS.matbuf[0];
    if (glsl) {
      GMS.glsl_materials[0] = &QKE_material_default;
      GPU_material_get(scene, &QKE_material_default);
    }
    GMS.slot_alpha[0] = 0;
  }

  // Starts at 1 because slot 0 is not a material of the object; with slot_count 1 the loop does
  // not run.
  for (int a = 1; a < GMS.slot_count; a++) {
    Material *ma = QKE_object_material_get(ob, a);
    // Fixed colours cannot evaluate a node tree, so the material of the active node stands in for
    // it. The null check below covers this result as well as an empty slot.
    if (!glsl && ma && ma->use_nodes && ma->nodetree) {
      ma = QKE_material_active_node_material(ma);
    }
    if (!ma) {
      ma = &QKE_material_default;
    }

    int alphablend = 0;
    GPUMaterial *gpumat = glsl ? GPU_material_get(scene, ma) : nullptr;
    // A null gpumat means fixed colours, even when GLSL was asked for. glsl_materials[a] then
    // stays null from the zeroed arrays, and enable picks its path by that.
    if (gpumat) {
      GMS.glsl_materials[a] = ma;
      alphablend = GPU_material_alpha_mode(gpumat, ob->col);
    } else {
      // The material's own alpha is used only in the transparent pass; the solid pass writes 1.
      const float alpha = (do_alpha_pass && GMS.alpha_pass) ? ma->alpha : 1.0f;
      gpu_material_to_fixed(&GMS.matbuf[a], ma, gamma, alpha);
      // Any alpha other than exactly 1 puts the slot in the transparent pass, so 0.99 gives mode
      // 2.
      alphablend = (ma->alpha == 1.0f) ? 0 : 2;
    }
    // Without do_alpha_pass the modes stay 0 and each slot counts as solid.
    if (do_alpha_pass) {
      GMS.slot_alpha[a] = alphablend;
      // Only the solid pass asks for a second one. In the transparent pass the flag stays 0, so a
      // caller looping on it stops.
      if ((alphablend == 1 || alphablend == 2) && !GMS.alpha_pass) {
        *do_alpha_pass = 1;
      }
    }
  }

  GPU_disable_material();
}

// Prepares GL for slot nr and returns whether its faces belong to the current pass; on 0 the
// caller skips them. attribs, if given, receives the vertex layers the GLSL material needs.
int GPU_enable_material(int nr, GPUVertexAttribs *attribs)
{
  // Outside begin and end the default material is set and 0 returned.
  if (!GMS.matbuf) {
    memset(&GMS, 0, sizeof(GMS));
    GPUSlotColors def;
    gpu_default_colors(&def);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, def.diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, def.specular);
    return 0;
  }

  if (nr >= GMS.slot_count || nr < 0) {
    nr = 0;
  }
  if (attribs) {
    memset(attribs, 0, sizeof(*attribs));
  }
  // The result is cached along with the slot, so consecutive faces of one slot cause no GL calls,
  // whether they are drawn or skipped.
  if (nr == GMS.last_slot) {
    return GMS.last_result;
  }

  // The old shader goes before the new slot is judged, so a skipped slot leaves none bound. In the
  // transparent pass depth writes go off here and come back only when another GLSL material is
  // bound.
  if (GMS.bound_material) {
    if (GMS.alpha_pass) {
      glDepthMask(0);
    }
    GPU_material_unbind(GPU_material_get(GMS.scene, GMS.bound_material));
    GMS.bound_material = nullptr;
  }

  GMS.last_slot = nr;
  // Modes 0 and 4 are solid. Mode 2 therefore yields 0 in the solid pass and 1 in the transparent
  // pass, while mode 4 yields 1 and then 0, so a slot is drawn in exactly one of the two.
  const bool solid = GMS.slot_alpha[nr] == 0 || GMS.slot_alpha[nr] == 4;
  GMS.last_result = GMS.alpha_pass ? !solid : solid;
  if (!GMS.last_result) {
    return 0;
  }

  if (attribs && GMS.glsl_materials[nr]) {
    Object *ob = GMS.object;
    GPUMaterial *gpumat = GPU_material_get(GMS.scene, GMS.glsl_materials[nr]);
    GPU_material_vertex_attributes(gpumat, attribs);
    GPU_material_bind(gpumat, ob->lay, GMS.view_layers, 1.0,
                      !(ob->mode & OB_MODE_TEXTURE_PAINT));
    GPU_material_bind_uniforms(gpumat, ob->obmat, GMS.view_matrix, GMS.view_inverse, ob->col);
    // Remembered so that the next slot change or GPU_disable_material can unbind it.
    GMS.bound_material = GMS.glsl_materials[nr];
    if (GMS.alpha_pass) {
      glDepthMask(1);
    }
  } else {
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, GMS.matbuf[nr].diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, GMS.matbuf[nr].specular);
  }

  // Applies to both branches above: mode 2 for the transparent pass, 0 for the solid one.
  GPU_set_alpha_mode_cached(GMS.alpha_pass ? 2 : 0);
  return GMS.last_result;
}

// Ends drawing with the current slot. Resetting last_slot forces the next enable to set its state
// again, even for the same slot, so this is also the call to make before changing GL state by hand
// between faces.
void GPU_disable_material()
{
  GMS.last_slot = -1;
  GMS.last_result = 1;
  if (GMS.bound_material) {
    if (GMS.alpha_pass) {
      glDepthMask(0);
    }
    GPU_material_unbind(GPU_material_get(GMS.scene, GMS.bound_material));
    GMS.bound_material = nullptr;
  }
  // Skipped when the cache says blending is already off.
  if (GMS.alpha_mode != 0) {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GMS.alpha_mode = 0;
  }
}

// Closes a begin. Afterwards matbuf is null, and an enable without a new begin falls back to the
// default material.
void GPU_end_object_materials()
{
  GPU_disable_material();
  gpu_object_materials_free_arrays();
  // Tiled faces leave a transform in the texture matrix that would shift later texturing. The
  // matrix mode is left at modelview.
  if (gpu_textured_face_tile_mode()) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
}

// Code that changes blending directly must update GMS.alpha_mode as well, or the next call here
// may skip a needed change.
void GPU_set_alpha_mode_cached(int mode)
{
  if (mode != GMS.alpha_mode) {
    gpu_set_blend_mode(mode);
    GMS.alpha_mode = mode;
  }
}

int GPU_get_alpha_mode()
{
  return GMS.alpha_mode;
}

/* Lights. */

int GPU_default_lights()
{
  SolidLight *lights = QKE_userdef.light;
  // With no light switched on, the defaults are written into the user settings themselves. Light 0
  // is then on, so the next call finds it and the function returns 1.
  if (lights[0].flag == 0 && lights[1].flag == 0 && lights[2].flag == 0) {
    const SolidLight defaults[3] = {
        {1, 0, {0.8f, 0.8f, 0.8f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {-0.3f, 0.3f, 0.9f, 0.0f}},
        {0, 0, {0.4f, 0.4f, 0.8f, 1.0f}, {0.3f, 0.3f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.1f, 0.0f}},
        {0, 0, {0.8f, 0.5f, 0.4f, 1.0f}, {0.5f, 0.4f, 0.3f, 1.0f}, {0.3f, -0.3f, -0.2f, 0.0f}},
    };
    memcpy(lights, defaults, sizeof(defaults));
  }

  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  for (int a = 0; a < 3; a++) {
    // GL transforms a position by the modelview matrix current at this call, so the caller's
    // matrix decides which space the lights are fixed in.
    glLightfv(GLenum(GL_LIGHT0 + a), GL_POSITION, lights[a].vec);
    glLightfv(GLenum(GL_LIGHT0 + a), GL_DIFFUSE, lights[a].col);
    glLightfv(GLenum(GL_LIGHT0 + a), GL_SPECULAR, lights[a].spec);
  }

  int count = 0;
  // Covers all eight lights because GPU_scene_object_lights may have used the upper ones. The
  // cutoff of 180 turns a light that was a spot back into an ordinary one.
  for (int a = 0; a < 8; a++) {
    const GLenum light = GLenum(GL_LIGHT0 + a);
    if (a < 3) {
      if (lights[a].flag) {
        glEnable(light);
        count++;
      } else {
        glDisable(light);
      }
      glLightf(light, GL_SPOT_CUTOFF, 180.0f);
      glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
      glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
    } else {
      glDisable(light);
    }
  }
  // The lights are set up but lighting stays off; the caller enables it when drawing lit geometry.
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  return count;
}

// Replaces the solid lights with the scene's lamps and returns how many were enabled, from 0 to 8.
// The matrix mode must be modelview on entry, because the view matrix is loaded into the current
// stack.
int GPU_scene_object_lights(Scene *scene, Object *ob, int lay, float viewmat[4][4], int ortho)
{
  for (int a = 0; a < 8; a++) {
    glDisable(GLenum(GL_LIGHT0 + a));
  }
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, ortho ? GL_FALSE : GL_TRUE);

  int count = 0;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *lamp_ob = base->object;
    if (!lamp_ob || lamp_ob->type != OB_LAMP || !lamp_ob->data) {
      continue;
    }
    // A lamp counts only if it shares a layer with the view and also one with the object being
    // lit.
    if (!(base->lay & lay) || !(base->lay & ob->lay)) {
      continue;
    }
    const Lamp *la = static_cast<const Lamp *>(lamp_ob->data);
    // Indexed by the lamps accepted so far, so skipped objects leave no gaps.
    const GLenum light = GLenum(GL_LIGHT0 + count);

    glPushMatrix();
    // Lamp matrices are in world space; with only the view matrix loaded, GL turns them into eye
    // space.
    glLoadMatrixf(&viewmat[0][0]);
    // Must come before obmat is read, so that the light uses the lamp's evaluated transform.
    QKE_object_evaluate_transform(scene, lamp_ob);
    const float(*mat)[4] = lamp_ob->obmat;

    if (la->type == LA_SUN) {
      // A w of 0 makes this a direction towards the light, the lamp's z axis, instead of a place.
      const float position[4] = {mat[2][0], mat[2][1], mat[2][2], 0.0f};
      glLightfv(light, GL_POSITION, position);
    } else {
      const float position[4] = {mat[3][0], mat[3][1], mat[3][2], 1.0f};
      glLightfv(light, GL_POSITION, position);
      glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
      // At a distance equal to dist the light falls to 1 / (1 + att1 + att2); with att1 1 and att2
      // 0 that is one half.
      glLightf(light, GL_LINEAR_ATTENUATION, la->att1 / la->dist);
      glLightf(light, GL_QUADRATIC_ATTENUATION, la->att2 / (la->dist * la->dist));
      if (la->type == LA_SPOT) {
        const float direction[3] = {-mat[2][0], -mat[2][1], -mat[2][2]};
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        // GL expects the half angle in degrees, so a spotsize of 45 becomes 22.5. The exponent
        // tops out at 128, which a spotblend of 1 reaches.
        glLightf(light, GL_SPOT_CUTOFF, la->spotsize / 2.0f);
        glLightf(light, GL_SPOT_EXPONENT, 128.0f * la->spotblend);
      } else {
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
      }
    }
    const float energy[4] = {la->energy * la->r, la->energy * la->g, la->energy * la->b, 1.0f};
    glLightfv(light, GL_DIFFUSE, energy);
    glLightfv(light, GL_SPECULAR, energy);
    glEnable(light);
    glPopMatrix();

    count++;
    // Eight is the number of lights GL guarantees; later lamps in the scene list are ignored.
    if (count == 8) {
      break;
    }
  }
  return count;
}

// Sets each state outright instead of relying on what was drawn before. Lighting, depth test and
// blending end up off, and the caller turns on what it needs.
void GPU_view_pass_state_set()
{
  /* The look the view has on a fresh context: GL's initial material (the objects' materials
   * set only diffuse and specular), the solid lights, flat shading as the interface leaves it. */
  glDisable(GL_COLOR_MATERIAL);
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
  /* Lights are placed in eye space, so with an identity modelview. */
  glMatrixMode(GL_MODELVIEW);
  // The caller's modelview matrix survives, but the matrix mode stays at modelview.
  glPushMatrix();
  glLoadIdentity();
  GPU_default_lights();
  glPopMatrix();
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glDisable(GL_LIGHTING);
  /* Derived meshes hand over unnormalised flat normals (a subdivided cell's cross product shrinks
   * with the cell), so lighting relies on GL normalising them. */
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_FLAT);

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_ALPHA_TEST);
  /* Blending is off now, whatever the cache says. */
  GMS.alpha_mode = 0;
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_POLYGON_OFFSET_LINE);
  glDisable(GL_POLYGON_STIPPLE);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1.0f);
  glPointSize(1.0f);
}

// Puts the context into the interface's base state. Unlike GPU_view_pass_state_set it also resets
// client arrays, pixel transfer and the texture matrix.
void GPU_gl_state_reset_defaults()
{
  /* With colour tracking on, the material below would take the current colour instead. */
  glDisable(GL_COLOR_MATERIAL);
  const float mat_ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float mat_specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, mat_ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mat_specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, mat_specular);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 35);

  // The light positions pass through whatever modelview matrix is current here.
  GPU_default_lights();

  glDepthFunc(GL_LEQUAL);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_FLAT);

  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_LOGIC_OP);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);

  // Scale 1 and bias 0 on each channel let pixel uploads and reads pass unchanged.
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  glPixelTransferi(GL_RED_SCALE, 1);
  glPixelTransferi(GL_RED_BIAS, 0);
  glPixelTransferi(GL_GREEN_SCALE, 1);
  glPixelTransferi(GL_GREEN_BIAS, 0);
  glPixelTransferi(GL_BLUE_SCALE, 1);
  glPixelTransferi(GL_BLUE_BIAS, 0);
  glPixelTransferi(GL_ALPHA_SCALE, 1);
  glPixelTransferi(GL_ALPHA_BIAS, 0);
  glPixelTransferi(GL_DEPTH_BIAS, 0);
  glPixelTransferi(GL_DEPTH_SCALE, 1);
  glDepthRange(0.0, 1.0);

  GLubyte pattern[32 * 4];
  for (int row = 0; row < 32; row++) {
    // 0x22 and 0x88 each set one pixel in four, shifted by two between rows, which gives an even
    // quarter-density pattern.
    memset(pattern + row * 4, (row % 2 == 0) ? 0x22 : 0x88, 4);
  }
  glPolygonStipple(pattern);

  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);

  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_CULL_FACE);
}

/* Bitmap text. */

void GPU_render_bitmap_text(MTFace *tface, int mode, const char *textstr, int textlen,
                            unsigned int *col, float *v1, float *v2, float *v3, float *v4,
                            int glattrib)
{
  // Does nothing for faces without the bitmap font flag, empty text or a missing image.
  if (!(mode & TF_BMFONT) || textlen <= 0 || !tface->tpage) {
    return;
  }
  const ImBuf *first_ibuf = static_cast<const ImBuf *>(tface->tpage->ibufs.first);

  float line_height;
  // Line spacing is the face's vertical extent plus a fifth: a face 1 unit high gives 1.2. v4 is
  // null for triangles.
  if (v4) {
    line_height = std::max(std::max(v1[1], v2[1]), std::max(v3[1], v4[1])) -
                  std::min(std::min(v1[1], v2[1]), std::min(v3[1], v4[1]));
  } else {
    line_height = std::max(std::max(v1[1], v2[1]), v3[1]) -
                  std::min(std::min(v1[1], v2[1]), v3[1]);
  }
  line_height *= 1.2f;

  // With object colour the vertex colours are ignored and the text is drawn white.
  if (mode & TF_OBCOL) {
    col = nullptr;
  }
  static unsigned int white[4] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
  if (!col) {
    col = white;
  }

  glPushMatrix();
  float centerx, centery, sizex, sizey, transx, transy, movex, movey, advance;
  // The space glyph is looked up just for its advance; a tab is four of them.
  QKE_bitmap_font_glyph_matrix(first_ibuf, ' ', &centerx, &centery, &sizex, &sizey, &transx,
                               &transy, &movex, &movey, &advance);
  const float advance_tab = advance * 4.0f;
  float line_start = 0.0f;

  float *corners[4] = {v1, v2, v3, v4};
  const int corner_count = v4 ? 4 : 3;
  for (int index = 0; index < textlen; index++) {
    const unsigned char character = static_cast<unsigned char>(textstr[index]);
    if (character == '\n') {
      // line_start holds the negated advance of the line so far. After two glyphs of 0.5 and a tab
      // of 1.0 it is -2.0, so this step returns to the left edge and one line down.
      glTranslatef(line_start, -line_height, 0.0f);
      line_start = 0.0f;
      continue;
    }
    if (character == '\t') {
      glTranslatef(advance_tab, 0.0f, 0.0f);
      line_start -= advance_tab;
      continue;
    }
    QKE_bitmap_font_glyph_matrix(first_ibuf, character, &centerx, &centery, &sizex, &sizey,
                                 &transx, &transy, &movex, &movey, &advance);

    glBegin(GL_POLYGON);
    for (int c = 0; c < corner_count; c++) {
      // Moves the face's UVs from the font's reference cell to the glyph's cell in the image.
      const float uv[2] = {(tface->uv[c][0] - centerx) * sizex + transx,
                           (tface->uv[c][1] - centery) * sizey + transy};
      if (glattrib >= 0) {
        glVertexAttrib2fvARB(GLuint(glattrib), uv);
      } else {
        glTexCoord2fv(uv);
      }
      // Colours are packed with red in the top byte; the lowest byte is not used.
      glColor3ub(GLubyte(col[c] >> 24), GLubyte(col[c] >> 16), GLubyte(col[c] >> 8));
      glVertex3f(sizex * corners[c][0] + movex, sizey * corners[c][1] + movey, corners[c][2]);
    }
    glEnd();

    glTranslatef(advance, 0.0f, 0.0f);
    line_start -= advance;
  }
  glPopMatrix();
}
