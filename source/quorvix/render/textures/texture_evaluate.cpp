/*
 * Evaluates a texture at a point, blends texture results into colours and single values, and
 * readies textures for a render. At the core is texture_evaluate, which sends a node tree to the
 * registered hook and other textures through dispatch_type, then lets a colour band replace the
 * colour. The slot and plain sampling entry points map image coordinates to 2-D before calling it,
 * while texture_evaluate_for_shading maps nothing and hands the shading point to the node tree.
 * The returned flags tell whether the result holds a colour or a normal besides its intensity.
 * Render settings come from the global render_active, which must be set before evaluation, and
 * textures_prepare_for_render pairs with textures_end_render around the use of node trees.
 */
#include "RE_texture.h"
#include "HOOK_registry.h"

#include "RE_render_types.h"
#include "shading_point.h"

#include "QKE_colorband.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_material_render.h"
#include "QKE_texture.h"
#include "QVI_math_color.h"
#include "QVI_threads.h"
#include "id_types.h"
#include "image_types.h"
#include "scene_types.h"
#include "texture_evaluators.h"
#include "texture_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The slots start out null, and each caller below tests its slot first, so a build without node
// support still renders.
RE_TextureHooks RE_texture_hooks = {};
HOOK_TABLE_BEGIN(RE_TextureHooks, RE_texture_hooks)
HOOK_SLOT(node_tree_evaluate)
HOOK_SLOT(node_tree_begin)
HOOK_SLOT(node_tree_end)
HOOK_TABLE_END(RE_texture_hooks)

namespace
{

/* RenderData.color_mgt_flag: linear colour workflow. */
const int re_color_management = 0x1;
/* MTex.mapto bits that map to a colour. */
const int re_mapto_any_colour = 0x1 | 0x4 | 0x8;
/* EnvMap.type of a planar map. */
const short re_envmap_plane = 1;
/* Tex.imaflag bits set on environment maps: interpolation and mipmaps. */
const short re_envmap_imaflag = 0x1 | 0x4;
const short re_extend_clip = 2;
const short re_extend_extend = 1;

/* Plug-in calling conventions, by the plug-in's version. */
typedef int (*PluginDoitOld)(int stype, float *data, float *co, float *dx, float *dy);
typedef int (*PluginDoitNew)(int stype, float *data, float *co, float *dx, float *dy,
                             float *result);

int plugin_evaluate(const Tex *tex, const float co[3], const float dx[3], const float dy[3],
                    int use_derivatives, TextureSampleResult *res)
{
  res->intensity = 0.0f;
  PluginTex *pit = tex->plugin;
  if (pit == nullptr || pit->doit == nullptr) {
    return 0;
  }
  // The value layout shared with plug-ins is intensity at 0, RGBA at 1 to 4 and the normal at 5 to
  // 7.
  float local[8] = {};
  // Plug-ins older than version 6 take no result argument, so their values are read from the
  // plug-in's own result array; newer ones write to the local array.
  float *values = pit->version < 6 ? pit->result : local;
  if (values == nullptr) {
    return 0;
  }
  // The incoming normal is handed over first, so a plug-in can perturb it rather than build one
  // from nothing.
  if (res->normal) {
    std::memcpy(values + 5, res->normal, 3 * sizeof(float));
  }
  // The plug-in signature takes non-const pointers, so it gets copies and cannot alter the
  // caller's coordinate or derivatives. Null derivative pointers tell it that there are none.
  float c[3] = {co[0], co[1], co[2]};
  float ddx[3] = {}, ddy[3] = {};
  float *pdx = nullptr, *pdy = nullptr;
  if (use_derivatives && dx && dy) {
    std::memcpy(ddx, dx, sizeof(ddx));
    std::memcpy(ddy, dy, sizeof(ddy));
    pdx = ddx;
    pdy = ddy;
  }
  int flags;
  if (pit->version < 6) {
    flags = reinterpret_cast<PluginDoitOld>(reinterpret_cast<void (*)()>(pit->doit))(tex->stype, pit->data, c, pdx, pdy);
  }
  else {
    flags = reinterpret_cast<PluginDoitNew>(reinterpret_cast<void (*)()>(pit->doit))(tex->stype, pit->data, c, pdx, pdy,
                                                       values);
  }
  if ((flags & TEX_SAMPLE_NORMAL) && res->normal) {
    std::memcpy(res->normal, values + 5, 3 * sizeof(float));
  }
  if (flags & TEX_SAMPLE_COLOUR) {
    res->red = values[1];
    res->green = values[2];
    res->blue = values[3];
    res->alpha = values[4];
    texture_brightness_contrast_rgb(tex, res);
  }
  res->intensity = values[0];
  // Intensity is adjusted even when a colour was returned, since the colour band and the slots may
  // still read it.
  texture_brightness_contrast(tex, res);
  return flags;
}

int dispatch_type(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                  int use_derivatives, TextureSampleResult *res, short thread)
{
  switch (tex->type) {
    case TEX_CLOUDS:
    case TEX_WOOD:
    case TEX_MARBLE:
    case TEX_MAGIC:
    case TEX_BLEND:
    case TEX_STUCCI:
      return texture_procedural_evaluate(tex, co, res);
    case TEX_NOISE:
      return texture_noise_evaluate(tex, res, thread);
    case TEX_MUSGRAVE:
    case TEX_VORONOI:
    case TEX_DISTNOISE: {
      if (tex->type == TEX_MUSGRAVE && (tex->stype < 0 || tex->stype > 4)) {
        return 0;
      }
      // The evaluator expects coordinates already divided by the noise size, which must not be
      // zero: a size of 0.25 turns 0.5 into 2.
      const float inv = 1.0f / tex->noisesize;
      const float scaled[3] = {co[0] * inv, co[1] * inv, co[2] * inv};
      return texture_procedural_evaluate(tex, scaled, res);
    }
    case TEX_IMAGE: {
      const int flags = image_texture_evaluate(tex, co, dx, dy, use_derivatives, res, thread);
      QKE_image_tag_time(tex->ima);
      return flags;
    }
    case TEX_PLUGIN:
      return plugin_evaluate(tex, co, dx, dy, use_derivatives, res);
    case TEX_ENVMAP:
      return env_texture_evaluate(tex, co, dx, dy, use_derivatives, res, thread);
    case TEX_POINTDENSITY:
      return point_density_lookup(tex, co, res);
    case TEX_VOXELDATA:
      return voxel_data_lookup(tex, co, res);
    default:
      return 0;
  }
}

} // namespace

// Contrast 1 and brightness 1 are neutral, as the two halves then cancel. With contrast 2 an
// intensity of 0.75 becomes 0.25 * 2 + 1 - 0.5 = 1.
void texture_brightness_contrast(const Tex *tex, TextureSampleResult *res)
{
  const float i = (res->intensity - 0.5f) * tex->contrast + tex->bright - 0.5f;
  res->intensity = std::clamp(i, 0.0f, 1.0f);
}

void texture_brightness_contrast_rgb(const Tex *tex, TextureSampleResult *res)
{
  // Only negative results are cut off; unlike the intensity, a channel may stay above 1, which
  // keeps the range of bright images.
  auto adjust = [tex](float c, float fac) {
    const float v = ((c - 0.5f) * tex->contrast + tex->bright - 0.5f) * fac;
    return v < 0.0f ? 0.0f : v;
  };
  res->red = adjust(res->red, tex->rfac);
  res->green = adjust(res->green, tex->gfac);
  res->blue = adjust(res->blue, tex->bfac);
}

int texture_evaluate(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                     int use_derivatives, TextureSampleResult *res, short thread,
                     short which_output)
{
  res->uses_alpha = 0;
  // A texture of no type still counts when it has an active node tree, so both are tested before
  // giving up.
  if (tex->type == TEX_TYPE_NONE && !(tex->use_nodes && tex->nodetree)) {
    res->intensity = 0.0f;
    return 0;
  }
  int flags;
  if (tex->use_nodes && tex->nodetree) {
    const RenderData &rd = render_active->settings;
    flags = RE_texture_hooks.node_tree_evaluate ?
                RE_texture_hooks.node_tree_evaluate(tex, co, dx, dy, use_derivatives, res, thread,
                                                    which_output, rd.cfra,
                                                    rd.scemode & R_TEXNODE_PREVIEW, nullptr,
                                                    nullptr) :
                0;
  }
  else {
    flags = dispatch_type(tex, co, dx, dy, use_derivatives, res, thread);
  }
  float band[4];
  // The band is looked up by intensity, so it has to run after the evaluation. It replaces any
  // colour found so far, and uses_alpha tells the slot code that the band's alpha is meaningful.
  if ((tex->flag & TEX_COLORBAND) && QKE_colorband_evaluate(tex->coba, res->intensity, band)) {
    res->uses_alpha = 1;
    res->red = band[0];
    res->green = band[1];
    res->blue = band[2];
    res->alpha = band[3];
    flags |= TEX_SAMPLE_COLOUR;
  }
  return flags;
}

int texture_evaluate_with_slot(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                               int use_derivatives, TextureSampleResult *res, short thread,
                               short which_output, ShadingPoint *shi, const MTex *slot)
{
  if (tex == nullptr) {
    // The whole result is cleared, including its normal pointer, so the caller must not count on
    // that pointer afterwards.
    std::memset(res, 0, sizeof(*res));
    return 0;
  }
  // The slot's own choice of node output wins over the argument.
  if (slot) {
    which_output = slot->which_output;
  }
  if (tex->type != TEX_IMAGE) {
    return texture_evaluate(tex, co, dx, dy, use_derivatives, res, thread, which_output);
  }
  // texture_2d_mapping writes in place and the inputs are const, so it works on copies; missing
  // derivatives become zero vectors.
  float c[3] = {co[0], co[1], co[2]};
  float ddx[3] = {}, ddy[3] = {};
  if (dx && dy) {
    std::memcpy(ddx, dx, sizeof(ddx));
    std::memcpy(ddy, dy, sizeof(ddy));
  }
  if (slot) {
    texture_2d_mapping(slot, shi, c, ddx, ddy);
    const int flags = texture_evaluate(tex, c, ddx, ddy, use_derivatives, res, thread,
                                       which_output);
    // Only byte images are taken as sRGB here, float buffers being left as they are. Slots that
    // map to values alone skip the conversion, because their numbers are not colours.
    if ((slot->mapto & re_mapto_any_colour) &&
        (render_active->settings.color_mgt_flag & re_color_management) &&
        image_texture_has_byte_buffer(tex)) {
      float rgb[3] = {res->red, res->green, res->blue};
      QVI_color_srgb_to_linear_v3(rgb, rgb);
      res->red = rgb[0];
      res->green = rgb[1];
      res->blue = rgb[2];
    }
    return flags;
  }
  // Without a slot, a zeroed one with flat mapping stands in, so the coordinate still goes from
  // -1..1 to 0..1 and the texture's own repeat and crop apply.
  MTex flat;
  std::memset(&flat, 0, sizeof(flat));
  flat.mapping = MTEX_MAP_FLAT;
  flat.texco = TEXCO_ORCO;
  flat.tex = tex;
  texture_2d_mapping(&flat, nullptr, c, ddx, ddy);
  return texture_evaluate(tex, c, ddx, ddy, use_derivatives, res, thread, which_output);
}

// Performs no 2-D mapping, so an image texture needs co, dx and dy already mapped. The node tree
// is called here directly because texture_evaluate has no shading point or slot to pass on; this
// path does not apply the colour band.
int texture_evaluate_for_shading(ShadingPoint *shi, const MTex *slot, const float co[3],
                                 const float dx[3], const float dy[3], TextureSampleResult *res)
{
  Tex *tex = slot->tex;
  const int osa = shi->use_derivatives;
  const short thread = shi->thread;
  if (tex->use_nodes && tex->nodetree) {
    res->uses_alpha = 0;
    if (RE_texture_hooks.node_tree_evaluate == nullptr) {
      return 0;
    }
    const RenderData &rd = render_active->settings;
    return RE_texture_hooks.node_tree_evaluate(tex, co, dx, dy, osa, res, thread,
                                               slot->which_output, rd.cfra,
                                               rd.scemode & R_TEXNODE_PREVIEW, shi, slot);
  }
  return texture_evaluate(tex, co, dx, dy, osa, res, thread, slot->which_output);
}

int RE_texture_sample_plain(Tex *tex, const float co[3], const float dx[3], const float dy[3],
                            int use_derivatives, TextureSampleResult *res)
{
  return texture_evaluate_with_slot(tex, co, dx, dy, use_derivatives, res, 0, 0, nullptr,
                                    nullptr);
}

int RE_texture_slot_sample(const MTex *slot, const float position[3], float *intensity,
                           float *red, float *green, float *blue, float *alpha)
{
  // The outputs stay unwritten on this return, so the caller has to check for 0 before reading
  // them.
  if (slot->tex == nullptr) {
    return 0;
  }
  const char proj[3] = {slot->projx, slot->projy, slot->projz};
  float co[3];
  // Projection codes 1 to 3 pick x, y or z, and another code leaves the axis constant. With size
  // 2, offset 0.5 and code 3, a z of 0.25 gives 2 * 0.75 = 1.5.
  for (int i = 0; i < 3; i++) {
    const int p = proj[i];
    co[i] = (p >= 1 && p <= 3) ? slot->size[i] * (slot->ofs[i] + position[p - 1]) :
                                 slot->size[i] * slot->ofs[i];
  }
  float dx[3] = {}, dy[3] = {};
  if (slot->tex->type == TEX_IMAGE) {
    texture_2d_mapping(slot, nullptr, co, dx, dy);
  }
  TextureSampleResult res = {};
  const int flags = texture_evaluate(slot->tex, co, nullptr, nullptr, 0, &res, 0,
                                     slot->which_output);
  // Without flags there is no texture colour, so the slot's colour is reported beside the
  // texture's own intensity.
  if (flags) {
    res.intensity = RE_TEX_INTENSITY_R * res.red + RE_TEX_INTENSITY_G * res.green +
                    RE_TEX_INTENSITY_B * res.blue;
  }
  else {
    res.red = slot->r;
    res.green = slot->g;
    res.blue = slot->b;
  }
  *intensity = res.intensity;
  *red = res.red;
  *green = res.green;
  *blue = res.blue;
  *alpha = res.alpha;
  return flags ? 1 : 0;
}

// fact is the texture's strength at this point and facg the slot's influence. Each channel is read
// before it is written, so target and base may be the same array, as the slot walks pass them. An
// unknown blend type leaves target unchanged.
void texture_mix_rgb(float target[3], const float tex[3], const float base[3], float fact,
                     float facg, int blendtype)
{
  const float f = fact * facg;
  const float fm = 1.0f - f;
  switch (blendtype) {
    case 0:
      for (int c = 0; c < 3; c++) {
        target[c] = f * tex[c] + fm * base[c];
      }
      break;
    // Multiply keeps 1 - facg of the base whatever fact is: fact 1, facg 0.5, tex 0.2 and base 0.8
    // give (0.5 + 0.1) * 0.8 = 0.48.
    case 1:
      for (int c = 0; c < 3; c++) {
        target[c] = (1.0f - facg + f * tex[c]) * base[c];
      }
      break;
    case 2:
      for (int c = 0; c < 3; c++) {
        target[c] = base[c] + f * tex[c];
      }
      break;
    case 3:
      for (int c = 0; c < 3; c++) {
        target[c] = base[c] - f * tex[c];
      }
      break;
    case 4:
      for (int c = 0; c < 3; c++) {
        // Division by a black channel is skipped, leaving that channel of target as it was.
        if (tex[c] != 0.0f) {
          target[c] = f * base[c] / tex[c] + fm * base[c];
        }
      }
      break;
    case 5:
      for (int c = 0; c < 3; c++) {
        // The texture is lifted towards 1 as the factor falls, so a factor of 0 cannot darken: tex
        // 0.2 at factor 0.5 compares as 0.6.
        const float col = tex[c] + fm * (1.0f - tex[c]);
        target[c] = std::min(base[c], col);
      }
      break;
    case 6:
      for (int c = 0; c < 3; c++) {
        target[c] = f * std::fabs(tex[c] - base[c]) + fm * base[c];
      }
      break;
    case 7:
      for (int c = 0; c < 3; c++) {
        target[c] = std::max(base[c], f * tex[c]);
      }
      break;
    case 8:
      for (int c = 0; c < 3; c++) {
        target[c] = 1.0f - (1.0f - facg + f * (1.0f - tex[c])) * (1.0f - base[c]);
      }
      break;
    // Overlay multiplies dark bases and screens bright ones. At full influence, base 0.25 with tex
    // 0.75 gives 0.25 * 1.5 = 0.375.
    case 9: {
      const float f2 = 2.0f * f, m = 1.0f - facg;
      for (int c = 0; c < 3; c++) {
        target[c] = base[c] < 0.5f ? base[c] * (m + f2 * tex[c]) :
                                     1.0f - (m + f2 * (1.0f - tex[c])) * (1.0f - base[c]);
      }
      break;
    }
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16: {
      /* Slot blend types 10..13 are colour-mix modes 12..15; 15 and 16 are 16 and 17. */
      const int mode = blendtype <= 13 ? blendtype + 2 : blendtype + 1;
      // The mixing call changes its colour in place, so it works on copies and base stays intact
      // when target is another array.
      float r = base[0], g = base[1], b = base[2];
      QKE_color_mix_by_mode(mode, &r, &g, &b, f, tex);
      target[0] = r;
      target[1] = g;
      target[2] = b;
      break;
    }
    default:
      break;
  }
}

float texture_mix_value(float tex, float base, float fact, float facg, int blendtype)
{
  const float g = std::fabs(facg);
  fact *= g;
  float facm = 1.0f - fact;
  // A negative influence inverts the texture's effect by swapping the weights: fact 0.75 with facg
  // -1 ends as fact 0.25 and facm 0.75.
  if (facg < 0.0f) {
    std::swap(fact, facm);
  }
  switch (blendtype) {
    case 0:
      return fact * tex + facm * base;
    case 1:
      return base * (1.0f - g + fact * tex);
    case 2:
      return base + fact * tex;
    case 3:
      return base - fact * tex;
    case 4:
      return tex != 0.0f ? facm * base + fact * base / tex : 0.0f;
    case 5:
      return std::min(base, fact * tex);
    case 6:
      return fact * std::fabs(tex - base) + facm * base;
    case 7:
      return std::max(base, fact * tex);
    case 8:
      return 1.0f - (1.0f - base) * (1.0f - g + fact * (1.0f - tex));
    case 9:
      return base < 0.5f ? base * (1.0f - g + 2.0f * fact * tex) :
                           1.0f - (1.0f - base) * (1.0f - g + 2.0f * fact * (1.0f - tex));
    case 15: {
      const float scf = 1.0f - (1.0f - tex) * (1.0f - base);
      return facm * base + fact * (1.0f - base) * tex * base + base * scf;
    }
    case 16:
      return tex > 0.5f ? base + fact * 2.0f * (tex - 0.5f) : base + fact * (2.0f * tex - 1.0f);
    default:
      return 0.0f;
  }
}

void texture_prepare_for_render(RenderSession *re, Tex *tex)
{
  Image *ima = tex->ima;
  if (ima && (ima->source == IMA_SRC_SEQUENCE || ima->source == IMA_SRC_MOVIE)) {
    // The frame number has to be set before any lookup, since the image user picks the buffer to
    // read; the last argument marks the second field.
    QKE_image_user_compute_frame(&tex->iuser, re->settings.cfra, re->flags & R_SEC_FIELD ? 1 : 0);
  }
  if (tex->type == TEX_PLUGIN && tex->plugin && tex->plugin->doit && tex->plugin->cfra) {
    *tex->plugin->cfra = float(re->settings.cfra);
  }
  if (tex->type == TEX_ENVMAP) {
    // Environment maps have these settings forced on the texture itself, overriding the user's.
    // The clip mode is the default, and a planar map then switches to extend.
    tex->imaflag |= re_envmap_imaflag;
    tex->extend = re_extend_clip;
    if (tex->env) {
      if (tex->env->type == re_envmap_plane) {
        tex->extend = re_extend_extend;
      }
      // An animated map depends on the frame, so its images are dropped at the start of a real
      // render that has environment maps enabled.
      if (QKE_globals_rendering() && (re->settings.mode & R_ENVMAP) &&
          tex->env->stype == ENV_ANIM) {
        QKE_envmap_free_images(tex->env);
      }
    }
  }
  if (tex->use_nodes && tex->nodetree && RE_texture_hooks.node_tree_begin) {
    RE_texture_hooks.node_tree_begin(tex);
  }
}

void textures_prepare_for_render(RenderSession *re)
{
  if (re->main == nullptr) {
    return;
  }
  for (Tex *tex = static_cast<Tex *>(re->main->textures.first); tex;
       tex = static_cast<Tex *>(tex->id.next)) {
    // Textures without users are passed over, both here and in textures_end_render.
    if (tex->id.us > 0) {
      texture_prepare_for_render(re, tex);
    }
  }
}

void textures_end_render(RenderSession *re)
{
  if (re->main == nullptr || RE_texture_hooks.node_tree_end == nullptr) {
    return;
  }
  for (Tex *tex = static_cast<Tex *>(re->main->textures.first); tex;
       tex = static_cast<Tex *>(tex->id.next)) {
    // The test must match the one that led to node_tree_begin, or a tree would be begun without
    // being ended; use_nodes and nodetree must therefore not change during the render.
    if (tex->id.us > 0 && tex->use_nodes && tex->nodetree) {
      RE_texture_hooks.node_tree_end(tex);
    }
  }
}
