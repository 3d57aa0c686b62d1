/* The shading graph of a material without nodes, after the offline renderer's model: a shading
 * input of base colours and factors, the texture stack on top of it, one contribution per lamp,
 * and a result that adds emission, exposure, ambient, ramps, mist and alpha. Every step is a
 * call of a library function; a value still "constant" (GPU_link_changed 0) whose setting is
 * zero adds no calls. */
#include "gpu_material_intern.h"

#include <cmath>
#include <cstring>

#include "GPU_functions.h"
#include "MEM_guardedalloc.h"
#include "QKE_colorband.h"
#include "QKE_duplilist.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "lamp_types.h"
#include "material_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"
#include "world_types.h"

/* Custom-data layer types of the attributes the graph reads. */
constexpr int GPU_CD_MTFACE = 5;
constexpr int GPU_CD_MCOL = 6;
constexpr int GPU_CD_ORCO = 14;
constexpr int GPU_CD_TANGENT = 18;

/* Material.diff_shader and spec_shader */
constexpr int GPU_DIFF_ORENNAYAR = 1;
constexpr int GPU_DIFF_TOON = 2;
constexpr int GPU_DIFF_MINNAERT = 3;
constexpr int GPU_DIFF_FRESNEL = 4;
constexpr int GPU_SPEC_COOKTORR = 0;
constexpr int GPU_SPEC_PHONG = 1;
constexpr int GPU_SPEC_BLINN = 2;
// Value 3 has no name here. shade_one_light takes any spec_shader other than these four as the
// toon shader.
constexpr int GPU_SPEC_WARDISO = 4;

constexpr int GPU_WO_MIST = 1;
constexpr int GPU_MA_NOMIST = 0x4000;
constexpr int GPU_OB_DUPLI_ANY = 0xb18;

// Indexed by the material's ramp blend number, so the order of the entries matters. The bound of
// 18 is repeated in do_colorband_mix and must change together with the table.
static const char *gpu_ramp_blend_names[18] = {
    "mix_blend", "mix_add",   "mix_mult",  "mix_sub",  "mix_screen", "mix_div",
    "mix_diff",  "mix_dark",  "mix_light", "mix_overlay", "mix_dodge", "mix_burn",
    "mix_hue",   "mix_sat",   "mix_val",   "mix_color",  "mix_soft",  "mix_linear",
};

// Indexed by MTex.blendtype. The first nine entries stand for the same modes, in the same order,
// as gpu_value_blend_names, because one slot uses a single blendtype for both colours and values.
static const char *gpu_rgb_blend_names[14] = {
    "mtex_rgb_blend", "mtex_rgb_mul",    "mtex_rgb_add",   "mtex_rgb_sub",   "mtex_rgb_div",
    "mtex_rgb_dark",  "mtex_rgb_diff",   "mtex_rgb_light", "mtex_rgb_screen", "mtex_rgb_overlay",
    "mtex_rgb_hue",   "mtex_rgb_sat",    "mtex_rgb_val",   "mtex_rgb_color",
};

static const char *gpu_value_blend_names[9] = {
    "mtex_value_blend", "mtex_value_mul",  "mtex_value_add",   "mtex_value_sub",
    "mtex_value_div",   "mtex_value_dark", "mtex_value_diff",  "mtex_value_light",
    "mtex_value_screen",
};

// A material without a scene reads as flag 0, and since the bits switch features off, all GLSL
// features stay on for it.
static int gpu_scene_flag(const GPUMaterial *mat)
{
  return mat->scene ? mat->scene->gm.flag : 0;
}

static bool gpu_feature_off(const GPUMaterial *mat, int bit)
{
  return (gpu_scene_flag(mat) & bit) != 0;
}

/* Ramps. */

static void do_colorband_mix(GPUMaterial *mat, GPUNodeLink *fac, ColorBand *coba, float rampfac,
                             int blend, GPUNodeLink *incol, GPUNodeLink **outcol)
{
  // Looks fac up in the baked ramp and mixes the ramp colour over incol. The mix weight is the
  // alpha of the looked-up colour times rampfac, so a ramp stop with alpha 0.5 and a rampfac of
  // 0.5 mixes at 0.25. The parameter fac is reused for that weight. Callers may pass the same
  // variable as incol and outcol, since incol is taken by value before the result is written.
  float *array = nullptr;
  int size = 0;
  QKE_colorband_bake_table(coba, &array, &size);
  GPUNodeLink *col = nullptr, *alpha = nullptr;
  GPU_link(mat, "valtorgb", fac, GPU_texture(size, array), &col, &alpha);
  GPU_link(mat, "mtex_alpha_from_col", col, &alpha);
  GPU_link(mat, "math_multiply", alpha, GPU_uniform(&rampfac), &fac);
  /* A mixing mode outside the table (a damaged document) keeps the input colour. */
  if (blend >= 0 && blend < 18) {
    GPU_link(mat, gpu_ramp_blend_names[blend], fac, incol, col, outcol);
  } else {
    *outcol = incol;
  }
}

static bool gpu_ramps_on(const GPUMaterial *mat)
{
  return !gpu_feature_off(mat, GPU_GAME_GLSL_NO_RAMPS);
}

// Applies the colour ramp once to the finished diffuse colour, using that colour's own brightness
// as the ramp position. The other rampin values are handled per lamp in shade_one_light, which
// skips MA_RAMP_IN_RESULT, so a ramp takes effect in one of the two places and not in both. The
// caller tests MA_RAMP_COL.
static void ramp_diffuse_result(GPUShadeInput *shi, GPUNodeLink **diff)
{
  Material *ma = shi->mat;
  GPUMaterial *mat = shi->gpumat;
  if (gpu_ramps_on(mat) && ma->ramp_col && ma->rampin_col == MA_RAMP_IN_RESULT) {
    GPUNodeLink *fac = nullptr;
    GPU_link(mat, "ramp_rgbtobw", *diff, &fac);
    do_colorband_mix(mat, fac, ma->ramp_col, ma->rampfac_col, ma->rampblend_col, *diff, diff);
  }
}

static void ramp_spec_result(GPUShadeInput *shi, GPUNodeLink **spec)
{
  Material *ma = shi->mat;
  GPUMaterial *mat = shi->gpumat;
  if (gpu_ramps_on(mat) && ma->ramp_spec && ma->rampin_spec == MA_RAMP_IN_RESULT) {
    GPUNodeLink *fac = nullptr;
    GPU_link(mat, "ramp_rgbtobw", *spec, &fac);
    do_colorband_mix(mat, fac, ma->ramp_spec, ma->rampfac_spec, ma->rampblend_spec, *spec,
                     spec);
  }
}

/* The ramp input of rampin 0..2: the shader value, the energy of col, or the view angle. */
static GPUNodeLink *gpu_ramp_input(GPUShadeInput *shi, int rampin, GPUNodeLink *shader_value,
                                   GPUNodeLink *energy_col)
{
  // energy_col is read for MA_RAMP_IN_ENERGY alone. The specular caller passes null for it because
  // it handles that input itself. An unknown rampin gives a constant zero, the start of the ramp.
  GPUMaterial *mat = shi->gpumat;
  GPUNodeLink *fac = nullptr;
  if (rampin == MA_RAMP_IN_SHADER) {
    fac = shader_value;
  } else if (rampin == MA_RAMP_IN_ENERGY) {
    GPU_link(mat, "ramp_rgbtobw", energy_col, &fac);
  } else if (rampin == MA_RAMP_IN_NOR) {
    GPU_link(mat, "vec_math_dot", shi->view, shi->vn, nullptr, &fac);
  } else {
    GPU_link(mat, "set_value_zero", &fac);
  }
  return fac;
}

/* Lamps. */

static void add_user_list(ListBase *list, void *data)
{
  // When no link record can be made, the list is left as it was.
  LinkData *link = gpu_link_data_new(data);
  if (link) {
    QVI_list_push_back(list, link);
  }
}

// Records the pair in both directions, so that the material can reach its lamps and the lamp its
// materials. Existing entries are not looked for: a lamp shaded twice is listed twice.
static void shade_light_textures_link(GPUMaterial *mat, GPULamp *lamp)
{
  add_user_list(&mat->lamps, lamp);
  add_user_list(&lamp->materials, mat->material);
}

// Adds one lamp to shr->diff and shr->spec. The diffuse strength goes through is (shader value), i
// (with visibility, reflection and shadow) and outcol (with the lamp colour) before it is added.
// The specular part reuses lv, visifac, shadfac and inp from the diffuse steps, so these must be
// set first even when the lamp gives no diffuse light.
static void shade_one_light(GPUShadeInput *shi, GPUShadeResult *shr, GPULamp *lamp)
{
  Material *ma = shi->mat;
  GPUMaterial *mat = shi->gpumat;
  const bool shaders_on = !gpu_feature_off(mat, GPU_GAME_GLSL_NO_SHADERS);
  static float zero16[16] = {};
  static float zero = 0.0f, one = 1.0f;

  // A shadow-only lamp can do nothing to a material that takes no shadows, so it is left out
  // completely and is not linked to the material either.
  if ((lamp->mode & GPU_LAMP_ONLYSHADOW) && !(ma->mode & MA_SHADOW)) {
    return;
  }

  GPUNodeLink *lv = nullptr, *dist = nullptr, *inp = nullptr, *is = nullptr, *i = nullptr;
  GPUNodeLink *shadfac = nullptr, *outcol = nullptr, *t = nullptr;
  GPUNodeLink *visifac = lamp_get_visibility(mat, lamp, &lv, &dist);
  GPU_link(mat, "shade_inp", shi->vn, lv, &inp);

  if (lamp->mode & GPU_LAMP_NO_DIFF) {
    GPU_link(mat, "shade_is_no_diffuse", &is);
  } else if (lamp->type == LA_HEMI) {
    GPU_link(mat, "shade_is_hemi", inp, &is);
  } else {
    // An area lamp replaces inp itself, not just is, because the shadow test and the area specular
    // step further down read inp too. The lamp_properties bits record that the graph now depends
    // on the lamp's position and direction.
    if (lamp->type == LA_AREA) {
      mat->lamp_properties |= GPU_DYNAMIC_LAMP_POSITION | GPU_DYNAMIC_LAMP_DIRECTION;
      GPU_link(mat, "shade_inp_area", GPU_builtin(GPU_VIEW_POSITION),
               GPU_dynamic_uniform(lamp->dynco), GPU_dynamic_uniform(lamp->dynvec), shi->vn,
               GPU_uniform(zero16), GPU_uniform(&zero), GPU_uniform(&lamp->k), &inp);
    }
    is = inp;
    // Without shaders, or with a diff_shader not listed here, is stays the plain inp. Toon and
    // Fresnel share param[0] and param[1], with a different meaning for each; param[2] and
    // param[3] belong to the toon specular shader.
    if (shaders_on) {
      if (ma->diff_shader == GPU_DIFF_ORENNAYAR) {
        GPU_link(mat, "shade_diffuse_oren_nayer", inp, shi->vn, lv, shi->view,
                 GPU_uniform(&ma->roughness), &is);
      } else if (ma->diff_shader == GPU_DIFF_TOON) {
        GPU_link(mat, "shade_diffuse_toon", shi->vn, lv, shi->view, GPU_uniform(&ma->param[0]),
                 GPU_uniform(&ma->param[1]), &is);
      } else if (ma->diff_shader == GPU_DIFF_MINNAERT) {
        GPU_link(mat, "shade_diffuse_minnaert", inp, shi->vn, shi->view,
                 GPU_uniform(&ma->darkness), &is);
      } else if (ma->diff_shader == GPU_DIFF_FRESNEL) {
        GPU_link(mat, "shade_diffuse_fresnel", shi->vn, lv, shi->view,
                 GPU_uniform(&ma->param[0]), GPU_uniform(&ma->param[1]), &is);
      }
    }
  }

  if (shaders_on && (ma->shade_flag & MA_SHADE_CUBIC)) {
    GPU_link(mat, "shade_cubic", is, &is);
  }
  // The result goes to i and leaves is untouched, because a ramp driven by the shader value needs
  // it before visibility and reflection are applied.
  GPU_link(mat, "shade_visifac", is, visifac, shi->refl, &i);

  if ((ma->mode & MA_SHADOW) && GPU_lamp_has_shadow_buffer(lamp)) {
    mat->lamp_properties |= GPU_DYNAMIC_LAMP_SHADOWMAT;
    GPU_link(mat, "test_shadowbuf", GPU_builtin(GPU_VIEW_POSITION),
             GPU_dynamic_texture(lamp->texture), GPU_dynamic_uniform(&lamp->dynpersmat[0][0]),
             GPU_uniform(&lamp->bias), inp, &shadfac);
    // A shadow-only lamp changes the diffuse and specular sums accumulated so far and returns
    // before any light of its own is added. Its effect therefore falls on what earlier lamps and
    // the emission have put there.
    if (lamp->mode & GPU_LAMP_ONLYSHADOW) {
      GPU_link(mat, "shade_only_shadow", i, shadfac, GPU_dynamic_uniform(&lamp->dynenergy),
               &shadfac);
      if (!(lamp->mode & GPU_LAMP_NO_DIFF)) {
        GPU_link(mat, "shade_only_shadow_diffuse", shadfac, shi->rgb, shr->diff, &shr->diff);
      }
      if (!(lamp->mode & GPU_LAMP_NO_SPEC)) {
        GPU_link(mat, "shade_only_shadow_specular", shadfac, shi->specrgb, shr->spec,
                 &shr->spec);
      }
      shade_light_textures_link(mat, lamp);
      return;
    }
    // For diffuse light the shadow is folded into i here. The specular step takes shadfac
    // separately, since it does not use i.
    GPU_link(mat, "math_multiply", i, shadfac, &i);
  } else if (gpu_feature_off(mat, GPU_GAME_GLSL_NO_SHADOWS) &&
             (lamp->mode & GPU_LAMP_ONLYSHADOW)) {
    // With shadows switched off, a shadow-only lamp adds nothing, yet it is still linked to the
    // material, unlike in the early return at the top.
    shade_light_textures_link(mat, lamp);
    return;
  } else {
    // shade_spec_t reads shadfac in every case, so an unshadowed lamp needs a real link with the
    // value 1.
    GPU_link(mat, "set_value", GPU_uniform(&one), &shadfac);
  }

  // The diffuse step is dropped only when reflection is both untextured and zero. With ma->ref at
  // 0 but a texture on reflection, the link has changed and the step stays.
  if ((GPU_link_changed(shi->refl) || ma->ref != 0.0f) && !(lamp->mode & GPU_LAMP_NO_DIFF)) {
    GPU_link(mat, "shade_mul_value", i, GPU_dynamic_uniform(lamp->dyncol), &outcol);
    GPUNodeLink *fac = shi->rgb;
    // The ramp recolours the surface colour and not the light, so fac starts as shi->rgb and is
    // replaced only when a per-lamp ramp applies.
    if (gpu_ramps_on(mat) && ma->ramp_col && (ma->mode & MA_RAMP_COL) &&
        ma->rampin_col != MA_RAMP_IN_RESULT) {
      // outcol is passed as the energy: it already holds visibility, shadow and lamp colour, so a
      // ramp by energy follows the light that really arrives, while a ramp by shader value follows
      // is.
      GPUNodeLink *rampin = gpu_ramp_input(shi, ma->rampin_col, is, outcol);
      do_colorband_mix(mat, rampin, ma->ramp_col, ma->rampfac_col, ma->rampblend_col, shi->rgb,
                       &fac);
    }
    GPU_link(mat, "shade_madd", shr->diff, outcol, fac, &shr->diff);
  }

  if (shaders_on && !(lamp->mode & GPU_LAMP_NO_SPEC) && !(lamp->mode & GPU_LAMP_ONLYSHADOW) &&
      (GPU_link_changed(shi->spec) || ma->spec != 0.0f)) {
    GPUNodeLink *speccol = shi->specrgb;
    // Hemi lamps have a specular function of their own that gives t directly. The choice of
    // spec_shader, the shadow factor and the specular ramp apply to the other lamp types alone.
    if (lamp->type == LA_HEMI) {
      GPU_link(mat, "shade_hemi_spec", shi->vn, lv, shi->view, GPU_uniform(&ma->spec), shi->har,
               visifac, &t);
    } else {
      GPUNodeLink *specfac = nullptr;
      if (ma->spec_shader == GPU_SPEC_PHONG) {
        GPU_link(mat, "shade_phong_spec", shi->vn, lv, shi->view, shi->har, &specfac);
      } else if (ma->spec_shader == GPU_SPEC_COOKTORR) {
        GPU_link(mat, "shade_cooktorr_spec", shi->vn, lv, shi->view, shi->har, &specfac);
      } else if (ma->spec_shader == GPU_SPEC_BLINN) {
        GPU_link(mat, "shade_blinn_spec", shi->vn, lv, shi->view, GPU_uniform(&ma->refrac),
                 shi->har, &specfac);
      } else if (ma->spec_shader == GPU_SPEC_WARDISO) {
        GPU_link(mat, "shade_wardiso_spec", shi->vn, lv, shi->view, GPU_uniform(&ma->rms),
                 &specfac);
      } else {
        GPU_link(mat, "shade_toon_spec", shi->vn, lv, shi->view, GPU_uniform(&ma->param[2]),
                 GPU_uniform(&ma->param[3]), &specfac);
      }
      // Must come before shade_spec_t, so that the area weighting in inp is part of t and of a
      // ramp driven by it.
      if (lamp->type == LA_AREA) {
        GPU_link(mat, "shade_spec_area_inp", specfac, inp, &specfac);
      }
      GPU_link(mat, "shade_spec_t", shadfac, shi->spec, visifac, specfac, &t);
      if ((ma->mode & MA_RAMP_SPEC) && gpu_ramps_on(mat) && ma->ramp_spec &&
          ma->rampin_spec != MA_RAMP_IN_RESULT) {
        // For highlights the energy is t, a single value, so the conversion from colour to
        // brightness in gpu_ramp_input is not needed.
        GPUNodeLink *rampin = (ma->rampin_spec == MA_RAMP_IN_ENERGY)
                                  ? t
                                  : gpu_ramp_input(shi, ma->rampin_spec, specfac, nullptr);
        do_colorband_mix(mat, rampin, ma->ramp_spec, ma->rampfac_spec, ma->rampblend_spec,
                         shi->specrgb, &speccol);
      }
    }
    GPU_link(mat, "shade_add_spec", t, GPU_dynamic_uniform(lamp->dyncol), speccol, &outcol);
    GPU_link(mat, "shade_add", shr->spec, outcol, &shr->spec);
  }

  shade_light_textures_link(mat, lamp);
}

// Walks the objects of the scene and of its sets. An object can count twice over: as a lamp itself
// and as the source of duplicated lamps. Without a scene the sums keep what they held on entry.
static void material_lights(GPUShadeInput *shi, GPUShadeResult *shr)
{
  GPUMaterial *mat = shi->gpumat;
  Scene *scene = mat->scene;
  if (!scene) {
    return;
  }
  // The iterator moves iter on as it enters the sets. scene must stay the material's own scene,
  // because the lamp records are looked up with it.
  Scene *iter = scene;
  for (Base *base = QKE_scene_next_base_with_sets(&iter, nullptr); base;
       base = QKE_scene_next_base_with_sets(&iter, base)) {
    Object *ob = base->object;
    if (!ob) {
      continue;
    }
    if (ob->type == OB_LAMP && ob->data) {
      if (GPULamp *lamp = GPU_lamp_get(scene, ob, nullptr)) {
        shade_one_light(shi, shr, lamp);
      }
    }
    // The duplicate list comes from a hook that may be unset, in which case the instances are
    // skipped and the object's own lamp still counts.
    if ((ob->transflag & GPU_OB_DUPLI_ANY) && QKE_scene_hooks.object_make_duplilist) {
      ListBase *duplis = QKE_scene_hooks.object_make_duplilist(scene, ob);
      if (!duplis) {
        continue;
      }
      for (DupliObject *dob = static_cast<DupliObject *>(duplis->first); dob; dob = dob->next) {
        Object *dupli = dob->ob;
        if (dupli && dupli->type == OB_LAMP && dupli->data) {
          QVI_m4_copy(dupli->obmat, dob->mat);
          // The duplicating object goes in as the parent, where a lamp placed directly in the
          // scene passes null.
          if (GPULamp *lamp = GPU_lamp_get(scene, dupli, ob)) {
            shade_one_light(shi, shr, lamp);
          }
        }
      }
      // dob walks this list, so it can be released only after the loop.
      if (QKE_scene_hooks.object_release_duplilist) {
        QKE_scene_hooks.object_release_duplilist(duplis);
      }
    }
  }
}

/* Textures. */

static void texture_rgb_blend(GPUMaterial *mat, GPUNodeLink *tex, GPUNodeLink *out,
                              GPUNodeLink *fact, GPUNodeLink *facg, int blendtype,
                              GPUNodeLink **in)
{
  // The names read backwards: out is the value so far, tex the texture's value, and in receives
  // the result. Callers pass the same shi field as out and in, so each slot builds on the one
  // before. A mode outside the table gives black, whereas a ramp with an unknown mode keeps its
  // input.
  if (blendtype >= 0 && blendtype < 14) {
    GPU_link(mat, gpu_rgb_blend_names[blendtype], out, tex, fact, facg, in);
  } else {
    GPU_link(mat, "set_rgb_zero", in);
  }
}

static void texture_value_blend(GPUMaterial *mat, GPUNodeLink *tex, GPUNodeLink *out,
                                GPUNodeLink *fact, GPUNodeLink *facg, int blendtype,
                                GPUNodeLink **in)
{
  // Modes 9 to 13 are valid for colours but give zero here. A slot with blendtype 9 overlays the
  // colour and sets a value it is mapped to, such as alpha, to 0.
  if (blendtype >= 0 && blendtype < 9) {
    GPU_link(mat, gpu_value_blend_names[blendtype], out, tex, fact, facg, in);
  } else {
    /* Value blends have no counterpart of the colour-only modes. */
    GPU_link(mat, "set_value_zero", in);
  }
}

/* The stencil, or the slot's factor times the stencil. */
static GPUNodeLink *gpu_slot_factor(GPUMaterial *mat, float *factor, GPUNodeLink *stencil)
{
  // At exactly 1 the stencil link itself is returned and no multiply is added. This also means
  // that an untouched stencil still counts as constant for the caller.
  if (*factor == 1.0f) {
    return stencil;
  }
  GPUNodeLink *fac = nullptr;
  GPU_link(mat, "math_multiply", GPU_uniform(factor), stencil, &fac);
  return fac;
}

// Runs the texture slots in order and rewrites the fields of shi that each one maps to. Slots
// depend on earlier ones through those fields and through stencil, orn and shi->ref, so their
// order changes the result.
static void do_material_tex(GPUShadeInput *shi)
{
  Material *ma = shi->mat;
  GPUMaterial *mat = shi->gpumat;
  // With extra textures switched off, slots still affect the base colour and alpha; the mappings
  // to normal, specular colour and the other values are skipped.
  const bool extra = !gpu_feature_off(mat, GPU_GAME_GLSL_NO_EXTRA_TEX);
  static float one = 1.0f;

  GPUNodeLink *stencil = nullptr, *texco_norm = nullptr, *texco_orco = nullptr;
  GPUNodeLink *texco_object = nullptr, *texco_tangent = nullptr, *texco_global = nullptr;
  // The stencil starts at 1, which lets everything through, and is carried from slot to slot.
  GPU_link(mat, "set_value", GPU_uniform(&one), &stencil);
  GPU_link(mat, "texco_norm", GPU_builtin(GPU_VIEW_NORMAL), &texco_norm);
  GPU_link(mat, "texco_orco", GPU_attribute(GPU_CD_ORCO, ""), &texco_orco);
  GPU_link(mat, "texco_object", GPU_builtin(GPU_INVERSE_VIEW_MATRIX),
           GPU_builtin(GPU_INVERSE_OBJECT_MATRIX), GPU_builtin(GPU_VIEW_POSITION),
           &texco_object);
  GPU_link(mat, "texco_tangent", GPU_attribute(GPU_CD_TANGENT, ""), &texco_tangent);
  GPU_link(mat, "texco_global", GPU_builtin(GPU_INVERSE_VIEW_MATRIX),
           GPU_builtin(GPU_VIEW_POSITION), &texco_global);
  // The normal used as a texture coordinate. It starts as the surface normal and is refreshed
  // after a normal mapping, so later slots follow the changed normal.
  GPUNodeLink *orn = texco_norm;

  for (int tex_nr = 0; tex_nr < MAX_MTEX; tex_nr++) {
    // A set bit disables its slot: septex 5 (binary 101) turns off slots 0 and 2.
    if (ma->septex & (1 << tex_nr)) {
      continue;
    }
    MTex *mtex = ma->mtex[tex_nr];
    if (!mtex || !mtex->tex) {
      continue;
    }
    Tex *tex = mtex->tex;

    GPUNodeLink *texco = nullptr;
    switch (mtex->texco) {
    case TEXCO_ORCO:
      texco = texco_orco;
      break;
    case TEXCO_OBJECT:
      texco = texco_object;
      break;
    case TEXCO_NORM:
      texco = orn;
      break;
    case TEXCO_TANGENT:
      texco = texco_tangent;
      break;
    case TEXCO_GLOB:
      texco = texco_global;
      break;
    case TEXCO_REFL:
      texco = shi->ref;
      break;
    case TEXCO_UV:
      // Made inside the loop, unlike the other coordinates, because each slot names its own UV
      // layer.
      GPU_link(mat, "texco_uv", GPU_attribute(GPU_CD_MTFACE, mtex->uvname), &texco);
      break;
    default:
      // This continues the slot loop and not the switch: a slot with an unknown coordinate source
      // has no effect at all, not even on the stencil.
      continue;
    }

    /* For UV coordinates this would only undo the scaling of texco_uv. */
    if (mtex->texco != TEXCO_UV) {
      GPU_link(mat, "mtex_2d_mapping", texco, &texco);
    }
    if (mtex->size[0] != 1.0f || mtex->size[1] != 1.0f || mtex->size[2] != 1.0f) {
      GPU_link(mat, "mtex_mapping_size", texco, GPU_uniform(mtex->size), &texco);
    }
    // Scaling is meant to work about the centre 0.5. With size 2 and ofs 0 the offset is 0.5 - 1 =
    // -0.5, which brings 0.5 * 2 = 1 back to 0.5. With size 1 and ofs 0 it is 0, and the call is
    // left out.
    float ofs[3] = {mtex->ofs[0] + 0.5f - 0.5f * mtex->size[0],
                    mtex->ofs[1] + 0.5f - 0.5f * mtex->size[1], 0.0f};
    if (ofs[0] != 0.0f || ofs[1] != 0.0f) {
      GPU_link(mat, "mtex_mapping_ofs", texco, GPU_uniform(ofs), &texco);
    }

    if (tex->type != TEX_IMAGE || !tex->ima) {
      continue;
    }
    GPUNodeLink *tin = nullptr, *trgb = nullptr, *tnor = nullptr, *tcol = nullptr;
    GPU_link(mat, "mtex_image", texco, GPU_image(tex->ima, &tex->iuser), &tin, &trgb, &tnor);
    bool has_rgb = true;
    const bool talpha = (tex->imaflag & TEX_USEALPHA) != 0;

    // From here on has_rgb tells which link is current: trgb while it is true, tin once it is
    // false. Later steps must test it before reading either.
    if (mtex->texflag & MTEX_RGBTOINT) {
      GPU_link(mat, "mtex_rgbtoint", trgb, &tin);
      has_rgb = false;
    }
    if (mtex->texflag & MTEX_NEGATIVE) {
      if (has_rgb) {
        GPU_link(mat, "mtex_rgb_invert", trgb, &trgb);
      } else {
        GPU_link(mat, "mtex_value_invert", tin, &tin);
      }
    }
    // The stencil is updated before the mappings below, so this slot's own factors use the new
    // stencil as well as those of all later slots.
    if (mtex->texflag & MTEX_STENCIL) {
      if (has_rgb) {
        GPU_link(mat, "mtex_rgb_stencil", stencil, trgb, &stencil, &trgb);
      } else {
        GPU_link(mat, "mtex_value_stencil", stencil, tin, &stencil, &tin);
      }
    }

    // tin becomes the weight of the colour blend. When the slot also drives alpha, the stencil is
    // used instead of the image alpha, so that alpha does not weigh on the colour as well.
    if (mtex->mapto & (MAP_COL | MAP_COLSPEC)) {
      if (has_rgb) {
        GPU_link(mat, "set_rgba", trgb, &tcol);
        if (mtex->mapto & MAP_ALPHA) {
          GPU_link(mat, "set_value", stencil, &tin);
        } else if (talpha) {
          GPU_link(mat, "mtex_alpha_from_col", trgb, &tin);
        } else {
          GPU_link(mat, "set_value_one", &tin);
        }
      } else {
        // An intensity has no colour of its own, so the slot's colour is used and tin, the
        // intensity, remains the weight.
        GPU_link(mat, "set_rgb", GPU_uniform(&mtex->r), &tcol);
      }
      if (mtex->mapto & MAP_COL) {
        GPUNodeLink *colfac = gpu_slot_factor(mat, &mtex->colfac, stencil);
        texture_rgb_blend(mat, tcol, shi->rgb, tin, colfac, mtex->blendtype, &shi->rgb);
      }
      if (extra && (mtex->mapto & MAP_COLSPEC)) {
        GPUNodeLink *colspecfac = gpu_slot_factor(mat, &mtex->colspecfac, stencil);
        texture_rgb_blend(mat, tcol, shi->specrgb, tin, colspecfac, mtex->blendtype,
                          &shi->specrgb);
      }
    }

    if (extra && (mtex->mapto & MAP_NORM)) {
      if (tex->imaflag & TEX_NORMALMAP) {
        GPUNodeLink *newnor = nullptr;
        if (mtex->norfac < 0.0f) {
          GPU_link(mat, "mtex_negate_texnormal", tnor, &tnor);
        }
        if (mtex->normapspace == MTEX_NSPACE_TANGENT) {
          GPU_link(mat, "mtex_nspace_tangent", GPU_attribute(GPU_CD_TANGENT, ""), shi->vn, tnor,
                   &newnor);
        } else {
          newnor = tnor;
        }
        // The sign was used above to negate the normal; only the strength is left here, capped at
        // 1. A norfac of -0.4 blends the negated normal in at 0.4, and -2.5 replaces the normal by
        // the negated one in full.
        float norfac = fminf(fabsf(mtex->norfac), 1.0f);
        // Full strength replaces the normal without a blend, but only while the stencil is
        // constant; a changed stencil has to weigh the blend at each point.
        if (norfac == 1.0f && !GPU_link_changed(stencil)) {
          shi->vn = newnor;
        } else {
          GPUNodeLink *tnorfac = GPU_uniform(&norfac);
          if (GPU_link_changed(stencil)) {
            GPU_link(mat, "math_multiply", tnorfac, stencil, &tnorfac);
          }
          GPU_link(mat, "mtex_blend_normal", tnorfac, shi->vn, newnor, &shi->vn);
        }
      }
      // Everything derived from the normal is rebuilt here, or later slots using normal or
      // reflection coordinates would still see the old one.
      GPU_link(mat, "vec_math_negate", shi->vn, &orn);
      GPU_link(mat, "texco_refl", shi->vn, shi->view, &shi->ref);
    }

    // The bits above the low four are the mappings to single values.
    if (mtex->mapto & ~0xf) {
      // The colour blend may have overwritten tin with its own weight, so it is derived from trgb
      // again. Without colour, tin still holds the intensity and is kept.
      if (has_rgb) {
        GPU_link(mat, talpha ? "mtex_alpha_from_col" : "mtex_rgbtoint", trgb, &tin);
      }
      if (extra && (mtex->mapto & MAP_REF)) {
        GPUNodeLink *fac = gpu_slot_factor(mat, &mtex->difffac, stencil);
        // The slot's def_var is the value blended in, and the texture in tin only weighs it. The
        // other value mappings below work the same way, each with its own factor.
        texture_value_blend(mat, GPU_uniform(&mtex->def_var), shi->refl, tin, fac,
                            mtex->blendtype, &shi->refl);
        GPU_link(mat, "mtex_value_clamp_positive", shi->refl, &shi->refl);
      }
      if (extra && (mtex->mapto & MAP_SPEC)) {
        GPUNodeLink *fac = gpu_slot_factor(mat, &mtex->specfac, stencil);
        texture_value_blend(mat, GPU_uniform(&mtex->def_var), shi->spec, tin, fac,
                            mtex->blendtype, &shi->spec);
        GPU_link(mat, "mtex_value_clamp_positive", shi->spec, &shi->spec);
      }
      if (extra && (mtex->mapto & MAP_EMIT)) {
        GPUNodeLink *fac = gpu_slot_factor(mat, &mtex->emitfac, stencil);
        texture_value_blend(mat, GPU_uniform(&mtex->def_var), shi->emit, tin, fac,
                            mtex->blendtype, &shi->emit);
        GPU_link(mat, "mtex_value_clamp_positive", shi->emit, &shi->emit);
      }
      if (extra && (mtex->mapto & MAP_HAR)) {
        GPUNodeLink *fac = gpu_slot_factor(mat, &mtex->hardfac, stencil);
        // Hardness is scaled down for the blend and back up afterwards, because def_var is on the
        // smaller scale of the other values. The two calls belong together.
        GPU_link(mat, "mtex_har_divide", shi->har, &shi->har);
        texture_value_blend(mat, GPU_uniform(&mtex->def_var), shi->har, tin, fac,
                            mtex->blendtype, &shi->har);
        GPU_link(mat, "mtex_har_multiply_clamp", shi->har, &shi->har);
      }
      if (mtex->mapto & MAP_ALPHA) {
        GPUNodeLink *fac = gpu_slot_factor(mat, &mtex->alphafac, stencil);
        texture_value_blend(mat, GPU_uniform(&mtex->def_var), shi->alpha, tin, fac,
                            mtex->blendtype, &shi->alpha);
        GPU_link(mat, "mtex_value_clamp", shi->alpha, &shi->alpha);
      }
      if (extra && (mtex->mapto & MAP_AMB)) {
        GPUNodeLink *fac = gpu_slot_factor(mat, &mtex->ambfac, stencil);
        texture_value_blend(mat, GPU_uniform(&mtex->def_var), shi->amb, tin, fac,
                            mtex->blendtype, &shi->amb);
        GPU_link(mat, "mtex_value_clamp", shi->amb, &shi->amb);
      }
    }
  }
}

// Must run before GPU_shaderesult_set, which reads and rewrites these links. Every field starts as
// a plain copy of a material setting, so GPU_link_changed can later tell whether a texture has
// touched it. vn and view have to exist before ref, which is built from them.
void GPU_shadeinput_set(GPUMaterial *mat, Material *ma, GPUShadeInput *shi)
{
  memset(shi, 0, sizeof(*shi));
  shi->gpumat = mat;
  shi->mat = ma;

  float hard = float(ma->har);
  GPU_link(mat, "set_rgb", GPU_uniform(&ma->r), &shi->rgb);
  GPU_link(mat, "set_rgb", GPU_uniform(&ma->specr), &shi->specrgb);
  GPU_link(mat, "shade_norm", GPU_builtin(GPU_VIEW_NORMAL), &shi->vn);
  GPU_link(mat, "set_value", GPU_uniform(&ma->alpha), &shi->alpha);
  GPU_link(mat, "set_value", GPU_uniform(&ma->ref), &shi->refl);
  GPU_link(mat, "set_value", GPU_uniform(&ma->spec), &shi->spec);
  GPU_link(mat, "set_value", GPU_uniform(&ma->emit), &shi->emit);
  GPU_link(mat, "set_value", GPU_uniform(&hard), &shi->har);
  GPU_link(mat, "set_value", GPU_uniform(&ma->amb), &shi->amb);
  GPU_link(mat, "shade_view", GPU_builtin(GPU_VIEW_POSITION), &shi->view);
  GPU_link(mat, "vcol_attribute", GPU_attribute(GPU_CD_MCOL, ""), &shi->vcol);
  GPU_link(mat, "texco_refl", shi->vn, shi->view, &shi->ref);
}

// Builds the final colour from an input filled by GPU_shadeinput_set. The order is textures,
// emission, lamps, exposure, ambient, ramps, specular, object colour, mist and alpha; each step
// reads shr->combined as the previous one left it. It changes shi as well, so an input serves for
// one result.
void GPU_shaderesult_set(GPUShadeInput *shi, GPUShadeResult *shr)
{
  GPUMaterial *mat = shi->gpumat;
  Material *ma = shi->mat;
  World *world = mat->scene ? mat->scene->world : nullptr;
  memset(shr, 0, sizeof(*shr));
  // Before the textures, so that they are blended over the vertex colours and not replaced by
  // them.
  if (ma->mode & MA_VERTEXCOLP) {
    shi->rgb = shi->vcol;
  }
  do_material_tex(shi);
  if ((ma->mode & MA_TRANSP) && (ma->mode & MA_ZTRANSP)) {
    mat->alpha = 1;
  }

  // Without lighting, the textured base colour is the result. diff and spec are still given valid
  // links for whoever reads them.
  if (gpu_feature_off(mat, GPU_GAME_GLSL_NO_LIGHTS) || (ma->mode & MA_SHLESS)) {
    shr->combined = shi->rgb;
    shr->alpha = shi->alpha;
    GPU_link(mat, "set_rgb", shi->rgb, &shr->diff);
    GPU_link(mat, "set_rgb_zero", &shr->spec);
  } else {
    // Emission is the starting value of the diffuse sum, to which the lamps then add.
    if (GPU_link_changed(shi->emit) || ma->emit != 0.0f) {
      // Vertex colours count as extra light only when MA_VERTEXCOLP is off. With both flags set
      // they are already the base colour and would be counted twice.
      if ((ma->mode & (MA_VERTEXCOL | MA_VERTEXCOLP)) == MA_VERTEXCOL) {
        GPU_link(mat, "shade_add", shi->emit, shi->vcol, &shr->diff);
        GPU_link(mat, "shade_mul", shr->diff, shi->rgb, &shr->diff);
      } else {
        GPU_link(mat, "shade_mul_value", shi->emit, shi->rgb, &shr->diff);
      }
    } else {
      GPU_link(mat, "set_rgb_zero", &shr->diff);
    }
    GPU_link(mat, "set_rgb_zero", &shr->spec);

    material_lights(shi, shr);

    // Later corrections go to combined; shr->diff keeps the plain sum of emission and lamps.
    shr->combined = shr->diff;
    shr->alpha = shi->alpha;

    if (world) {
      // Exposure 0 with range 1 is the neutral setting and adds no calls.
      if (world->exp != 0.0f || world->range != 1.0f) {
        // With exp 0 and range 2, 0.5 to the power -10 is 1024, so linfac is 1025 and logfac is
        // ln(1024 / 1025) / 2, about -0.00049.
        float linfac = 1.0f + powf((2.0f * world->exp + 0.5f), -10);
        float logfac = logf((linfac - 1.0f) / linfac) / world->range;
        GPUNodeLink *fac_link = nullptr, *log_link = nullptr;
        GPU_link(mat, "set_value", GPU_uniform(&linfac), &fac_link);
        GPU_link(mat, "set_value", GPU_uniform(&logfac), &log_link);
        GPU_link(mat, "shade_exposure_correct", shr->combined, fac_link, log_link,
                 &shr->combined);
        GPU_link(mat, "shade_exposure_correct", shr->spec, fac_link, log_link, &shr->spec);
      }
      if ((world->ambr != 0.0f || world->ambg != 0.0f || world->ambb != 0.0f) &&
          (GPU_link_changed(shi->amb) || ma->amb != 0.0f)) {
        GPU_link(mat, "shade_maddf", shr->combined, GPU_uniform(&ma->amb),
                 GPU_uniform(&world->ambr), &shr->combined);
      }
    }

    // The diffuse ramp runs before the highlights are added, so its position depends on the
    // diffuse colour alone; the highlights have their own ramp.
    if (ma->mode & MA_RAMP_COL) {
      ramp_diffuse_result(shi, &shr->combined);
    }
    if (ma->mode & MA_RAMP_SPEC) {
      ramp_spec_result(shi, &shr->spec);
    }
    // With a constant zero specularity the lamps add no highlights, so the sum is left out.
    if (GPU_link_changed(shi->spec) || ma->spec != 0.0f) {
      GPU_link(mat, "shade_add", shr->combined, shr->spec, &shr->combined);
    }
  }

  // From here on the alpha travels inside combined, and the steps below work on it there.
  GPU_link(mat, "mtex_alpha_to_col", shr->combined, shr->alpha, &shr->combined);

  if (ma->shade_flag & MA_SHADE_OBCOLOR) {
    GPU_link(mat, "shade_obcolor", shr->combined, GPU_builtin(GPU_OBCOLOR), &shr->combined);
  }

  if (world && (world->mode & GPU_WO_MIST) && !(ma->mode & GPU_MA_NOMIST)) {
    float mistype = float(world->mistype);
    GPUNodeLink *mistfac = nullptr;
    GPU_link(mat, "shade_mist_factor", GPU_builtin(GPU_VIEW_POSITION), GPU_uniform(&world->miststa),
             GPU_uniform(&world->mistdist), GPU_uniform(&mistype), GPU_uniform(&world->misi),
             &mistfac);
    GPU_link(mat, "mix_blend", mistfac, shr->combined, GPU_uniform(&world->horr),
             &shr->combined);
  }

  // Materials without both transparency flags end up opaque. If their alpha is not a constant 1,
  // the world's horizon colour is mixed in first, while combined still carries the alpha that
  // shade_alpha_opaque then overwrites.
  if (!((ma->mode & MA_TRANSP) && (ma->mode & MA_ZTRANSP))) {
    if (world && (GPU_link_changed(shr->alpha) || ma->alpha != 1.0f)) {
      GPU_link(mat, "shade_world_mix", GPU_uniform(&world->horr), shr->combined, &shr->combined);
    }
    GPU_link(mat, "shade_alpha_opaque", shr->combined, &shr->combined);
  }

  // Has to follow the opaque step, which would otherwise overwrite the object colour's alpha.
  // obcolor_alpha records that the alpha now depends on the object.
  if (ma->shade_flag & MA_SHADE_OBCOLOR) {
    mat->obcolor_alpha = 1;
    GPU_link(mat, "shade_alpha_obcolor", shr->combined, GPU_builtin(GPU_OBCOLOR), &shr->combined);
  }
}
