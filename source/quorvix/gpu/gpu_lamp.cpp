/* GLSL lamps: per (scene, duplicating parent) a copy of a lamp object's settings in the form the
 * shaders read, its placement, the values recomputed per draw in view space, and for buffered
 * spot lamps a depth texture with its framebuffer. Materials that read a lamp are listed in it,
 * so that freeing the lamp also frees them. */
#include "gpu_material_intern.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "GPU_extensions.h"
#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QKE_colortools.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_transform.h"
#include "QVI_math_vector.h"
#include "lamp_types.h"
#include "object_types.h"
#include "scene_types.h"

// The axes are normalised so that the object's scale does not reach the lamp. vec is its z axis,
// co its position and imat the inverse of the scale-free matrix, all in world terms;
// GPU_material_bind_uniforms derives the view-space values from them.
void GPU_lamp_update(GPULamp *lamp, int lay, float obmat[4][4])
{
  float mat[4][4];
  lamp->lay = lay;
  QVI_m4_copy(mat, obmat);
  QVI_m4_normalize_axes(mat);
  QVI_v3_copy(lamp->vec, mat[2]);
  QVI_v3_copy(lamp->co, mat[3]);
  QVI_m4_copy(lamp->obmat, mat);
  QVI_m4_invert(lamp->imat, mat);
}

// Reads lamp->mode, which therefore has to be set first. The colour is stored with the energy
// multiplied in: r = 0.5 with energy 2 gives col[0] = 1, or -1 under GPU_LAMP_NEG.
void GPU_lamp_update_colors(GPULamp *lamp, float r, float g, float b, float energy)
{
  lamp->energy = energy;
  if (lamp->mode & GPU_LAMP_NEG) {
    lamp->energy = -lamp->energy;
  }
  lamp->col[0] = r * lamp->energy;
  lamp->col[1] = g * lamp->energy;
  lamp->col[2] = b * lamp->energy;
}

// Runs once per record, when GPU_lamp_get creates it. Later moves and colour changes reach the
// record through GPU_lamp_update and GPU_lamp_update_colors.
static void gpu_lamp_from_blender(Scene *scene, Object *ob, Object *par, Lamp *la, GPULamp *lamp)
{
  lamp->scene = scene;
  lamp->ob = ob;
  lamp->par = par;
  lamp->la = la;

  lamp->type = la->type;
  lamp->mode = la->mode;
  GPU_lamp_update_colors(lamp, la->r, la->g, la->b, la->energy);
  GPU_lamp_update(lamp, ob->lay, ob->obmat);

  lamp->spotsi = la->spotsize;
  if ((lamp->mode & GPU_LAMP_HALO) && lamp->spotsi > 170.0f) {
    lamp->spotsi = 170.0f;
  }
  // Turns the full cone angle in degrees into the cosine of half of it: 90 gives cos(45 degrees) =
  // 0.7071. spotbl is then a share of the remaining 0.2929, so a spotblend of 0.5 gives about
  // 0.146.
  lamp->spotsi = cosf(float(M_PI) * lamp->spotsi / 360.0f);
  lamp->spotbl = (1.0f - lamp->spotsi) * la->spotblend;
  lamp->k = la->k;

  lamp->dist = la->dist;
  lamp->clipsta = la->clipsta;
  lamp->clipend = la->clipend;
  lamp->bias = 0.02f * la->bias;
  // Together the two factors make 0.005, so a bias of 2 is stored as 0.01.
  lamp->bias *= 0.25f;
  lamp->size = la->bufsize;
  lamp->falloff_type = la->falloff_type;
  lamp->att1 = la->att1;
  lamp->att2 = la->att2;
  lamp->curfalloff = la->curfalloff;

  /* The shadow frustum covers the spot cone on a buffer of size pixels. */
  float angle;
  // acosf has no result outside -1..1, where rounding could put the cosine, so both ends are set
  // by hand.
  if (lamp->spotsi <= -1.0f) {
    angle = float(M_PI);
  } else if (lamp->spotsi >= 1.0f) {
    angle = 0.0f;
  } else {
    angle = acosf(lamp->spotsi);
  }
  // The buffer size cancels out, leaving wsize = clipsta * tan(angle). For a 90 degree cone, size
  // 512 and clipsta 0.5, temp is 256, pixsize is 0.5 / 256 and wsize is 0.5.
  const float temp = 0.5f * float(lamp->size) * cosf(angle) / sinf(angle);
  const float pixsize = lamp->clipsta / temp;
  const float wsize = pixsize * 0.5f * float(lamp->size);
  QVI_m4_frustum_projection(lamp->winmat, -wsize, wsize, -wsize, wsize, lamp->clipsta,
                            lamp->clipend);
}

// Both pointers end as null, which GPU_lamp_has_shadow_buffer and GPU_lamp_shadow_layer read as a
// lamp without a buffer.
static void gpu_lamp_shadow_free(GPULamp *lamp)
{
  if (lamp->texture) {
    GPU_texture_release(lamp->texture);
    lamp->texture = nullptr;
  }
  if (lamp->framebuffer) {
    GPU_framebuffer_free(lamp->framebuffer);
    lamp->framebuffer = nullptr;
  }
}

// Each object keeps its own list with one record per scene and parent. A record that is found is
// returned as it stands, without reading the lamp settings again. ob->data has to be a Lamp. Null
// is returned only when an allocation fails.
GPULamp *GPU_lamp_get(Scene *scene, Object *ob, Object *par)
{
  for (LinkData *link = static_cast<LinkData *>(ob->gpulamp.first); link; link = link->next) {
    GPULamp *lamp = static_cast<GPULamp *>(link->data);
    if (lamp->par == par && lamp->scene == scene) {
      return lamp;
    }
  }

  GPULamp *lamp = MEM_calloc_struct<GPULamp>("GPULamp");
  if (!lamp) {
    return nullptr;
  }
  LinkData *link = MEM_calloc_struct<LinkData>("GPULampLink");
  if (!link) {
    MEM_free_block(lamp);
    return nullptr;
  }
  link->data = lamp;
  QVI_list_push_back(&ob->gpulamp, link);

  Lamp *la = static_cast<Lamp *>(ob->data);
  gpu_lamp_from_blender(scene, ob, par, la, lamp);

  if (lamp->type == LA_SPOT && (la->mode & LA_SHAD_BUF)) {
    lamp->framebuffer = GPU_framebuffer_new();
    if (lamp->framebuffer) {
      lamp->texture = GPU_texture_new_depth(lamp->size, lamp->size);
    }
    if (!lamp->framebuffer || !lamp->texture ||
        !GPU_framebuffer_attach(lamp->framebuffer, lamp->texture)) {
      // A lamp whose buffer cannot be made is kept and returned, only without shadow.
      gpu_lamp_shadow_free(lamp);
    }
    // A successful attach leaves the lamp's framebuffer bound, so the window has to be bound again
    // before other drawing.
    GPU_framebuffer_restore();
  }
  return lamp;
}

void GPU_lamp_free(Object *ob)
{
  for (LinkData *nlink = static_cast<LinkData *>(ob->gpulamp.first); nlink;
       nlink = nlink->next) {
    GPULamp *lamp = static_cast<GPULamp *>(nlink->data);
    // The first link is fetched anew on each turn, because GPU_material_free also removes links to
    // the same material from this list, and a saved next pointer could then be freed memory. The
    // lamp has to outlive the loop, since that call reaches back into it.
    while (LinkData *mlink = static_cast<LinkData *>(lamp->materials.first)) {
      Material *ma = static_cast<Material *>(mlink->data);
      QVI_list_unlink(&lamp->materials, mlink);
      MEM_free_block(mlink);
      GPU_material_free(ma);
    }
    gpu_lamp_shadow_free(lamp);
    MEM_free_block(lamp);
  }
  QVI_list_free_links(&ob->gpulamp);
}

// The scene's game flags can turn shadows off while the buffer still exists, so the flags are
// tested along with the pointers.
int GPU_lamp_has_shadow_buffer(GPULamp *lamp)
{
  const int flag = lamp->scene->gm.flag;
  return (!(flag & GPU_GAME_GLSL_NO_LIGHTS) && !(flag & GPU_GAME_GLSL_NO_SHADOWS) &&
          lamp->texture && lamp->framebuffer)
             ? 1
             : 0;
}

// The lamp must have its shadow texture. viewmat, winsize and winmat hand the caller the lamp's
// own camera to draw with, while persmat stays in the lamp for GPU_material_bind_uniforms. Pair it
// with GPU_lamp_shadow_buffer_unbind, which pops the state pushed here.
void GPU_lamp_shadow_buffer_bind(GPULamp *lamp, float viewmat[4][4], int *winsize,
                                 float winmat[4][4])
{
  QVI_m4_invert(lamp->viewmat, lamp->obmat);
  QVI_v3_normalize(lamp->viewmat[0]);
  QVI_v3_normalize(lamp->viewmat[1]);
  QVI_v3_normalize(lamp->viewmat[2]);

  /* Clip space to 0..1 texture space. */
  float rangemat[4][4];
  QVI_m4_identity(rangemat);
  // Each axis becomes 0.5 * x + 0.5, so -1 goes to 0, 0 to 0.5 and 1 to 1.
  rangemat[0][0] = rangemat[1][1] = rangemat[2][2] = 0.5f;
  rangemat[3][0] = rangemat[3][1] = rangemat[3][2] = 0.5f;
  float persmat[4][4];
  QVI_m4_mul(persmat, lamp->viewmat, lamp->winmat);
  QVI_m4_mul(lamp->persmat, persmat, rangemat);

  glDisable(GL_SCISSOR_TEST);
  GPU_texture_bind_as_framebuffer(lamp->texture);

  QVI_m4_copy(viewmat, lamp->viewmat);
  QVI_m4_copy(winmat, lamp->winmat);
  *winsize = lamp->size;
}

void GPU_lamp_shadow_buffer_unbind(GPULamp *lamp)
{
  GPU_texture_unbind_framebuffer(lamp->framebuffer, lamp->texture);
  GPU_framebuffer_restore();
  glEnable(GL_SCISSOR_TEST);
}

// As a layer mask, -1 has every bit set and so excludes no layer.
int GPU_lamp_shadow_layer(GPULamp *lamp)
{
  if (lamp->framebuffer && lamp->texture &&
      (lamp->mode & (GPU_LAMP_LAYER | GPU_LAMP_LAYER_SHADOW))) {
    return lamp->lay;
  }
  return -1;
}

/* Visibility chain: direction and distance to the lamp, then falloff, sphere, spot cone and the
 * cut-off of faint light. Only the values the chain reads are flagged as per-draw lamp data. */
GPUNodeLink *lamp_get_visibility(GPUMaterial *mat, GPULamp *lamp, GPUNodeLink **lv,
                                 GPUNodeLink **dist)
{
  GPUNodeLink *visifac = nullptr;
  // These lamps take no falloff and no cone, so the chain ends after one node and needs the
  // direction alone.
  if (lamp->type == LA_SUN || lamp->type == LA_HEMI) {
    mat->lamp_properties |= GPU_DYNAMIC_LAMP_DIRECTION;
    GPU_link(mat, "lamp_visibility_sun_hemi", GPU_dynamic_uniform(lamp->dynvec), lv, dist,
             &visifac);
    return visifac;
  }

  mat->lamp_properties |= GPU_DYNAMIC_LAMP_POSITION;
  GPU_link(mat, "lamp_visibility_other", GPU_builtin(GPU_VIEW_POSITION),
           GPU_dynamic_uniform(lamp->dynco), lv, dist, &visifac);
  if (lamp->type == LA_AREA) {
    return visifac;
  }

  // Each case replaces the factor made above; the default leaves it as it is, which gives constant
  // falloff.
  switch (lamp->falloff_type) {
  case LA_FALLOFF_INVLINEAR:
    GPU_link(mat, "lamp_falloff_invlinear", GPU_uniform(&lamp->dist), *dist, &visifac);
    break;
  case LA_FALLOFF_INVSQUARE:
    GPU_link(mat, "lamp_falloff_invsquare", GPU_uniform(&lamp->dist), *dist, &visifac);
    break;
  case LA_FALLOFF_SLIDERS:
    GPU_link(mat, "lamp_falloff_sliders", GPU_uniform(&lamp->dist), GPU_uniform(&lamp->att1),
             GPU_uniform(&lamp->att2), *dist, &visifac);
    break;
  case LA_FALLOFF_CURVE:
    /* A lamp without its curve record keeps constant falloff instead of reading nothing. */
    if (lamp->curfalloff) {
      float *array = nullptr;
      int size = 0;
      QKE_curvemapping_initialize(lamp->curfalloff);
      QKE_curvemapping_table_rgba(lamp->curfalloff, &array, &size);
      if (array) {
        GPU_link(mat, "lamp_falloff_curve", GPU_uniform(&lamp->dist), GPU_texture(size, array),
                 *dist, &visifac);
      }
    }
    break;
  default:
    break;
  }

  if (lamp->mode & GPU_LAMP_SPHERE) {
    // visifac goes in by value and comes back by address, so the old link becomes the input of the
    // node whose output replaces it. The later steps chain in the same way.
    GPU_link(mat, "lamp_visibility_sphere", GPU_uniform(&lamp->dist), *dist, visifac, &visifac);
  }

  if (lamp->type == LA_SPOT) {
    GPUNodeLink *inpr = nullptr;
    if (lamp->mode & GPU_LAMP_SQUARE) {
      // GPU_material_bind_uniforms fills dynvec and dynimat only when these bits are set. Without
      // them the shader would read values left from before.
      mat->lamp_properties |= GPU_DYNAMIC_LAMP_DIRECTION | GPU_DYNAMIC_LAMP_INVMAT;
      GPU_link(mat, "lamp_visibility_spot_square", GPU_dynamic_uniform(lamp->dynvec),
               GPU_dynamic_uniform(&lamp->dynimat[0][0]), *lv, &inpr);
    } else {
      mat->lamp_properties |= GPU_DYNAMIC_LAMP_DIRECTION;
      GPU_link(mat, "lamp_visibility_spot_circle", GPU_dynamic_uniform(lamp->dynvec), *lv,
               &inpr);
    }
    GPU_link(mat, "lamp_visibility_spot", GPU_uniform(&lamp->spotsi), GPU_uniform(&lamp->spotbl),
             inpr, visifac, &visifac);
  }

  GPU_link(mat, "lamp_visibility_clamp", visifac, &visifac);
  return visifac;
}
