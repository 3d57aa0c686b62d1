/* COLLADA materials, common-profile effects with their textures, images, cameras and lights
 * as data blocks, entered in the Writer's maps for the node import. */
#include "collada_import_intern.h"

#include "COLLADAFWCamera.h"
#include "COLLADAFWEffect.h"
#include "COLLADAFWEffectCommon.h"
#include "COLLADAFWImage.h"
#include "COLLADAFWLight.h"
#include "COLLADAFWMaterial.h"
#include "COLLADAFWSampler.h"

#include "QKE_image.h"
#include "QKE_lamp_camera.h"
#include "QKE_material.h"
#include "QKE_texture.h"
#include "QVI_path.h"

#include "camera_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "texture_types.h"

#include <cstdio>
#include <cstring>

namespace
{

/* Only a colour with every component in [0, 1] counts. */
bool color_counts(const COLLADAFW::Color &c)
{
  for (double v : {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()}) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected along
    // with values below 0 or above 1. Alpha is tested too, so (0.5, 0.5, 0.5, 2.0) does not count.
    if (!(v >= 0.0 && v <= 1.0)) {
      return false;
    }
  }
  return true;
}

// Writes the three outputs only on success. When the channel holds no colour, or one that does not
// count, they keep what they had, so a material keeps the values it was created with.
bool set_color(const COLLADAFW::ColorOrTexture &cot, float *r, float *g, float *b)
{
  if (!cot.isColor() || !color_counts(cot.getColor())) {
    return false;
  }
  *r = float(cot.getColor().getRed());
  *g = float(cot.getColor().getGreen());
  *b = float(cot.getColor().getBlue());
  return true;
}

template <typename T> std::string name_or_id(const T *object)
{
  return object->getName().empty() ? object->getOriginalId() : object->getName();
}

} // namespace

// Enters the new material twice: under the effect it instantiates, where applyEffect looks it up,
// and under its own id, where the mesh bindings find it. It has to run before the effect arrives.
// Every path returns true, so a material that cannot be made is not reported to the caller as a
// failure.
bool Writer::makeMaterial(const COLLADAFW::Material *cmat)
{
  if (refused_) {
    return true;
  }
  Material *ma = QKE_material_add(cmat->getOriginalId().c_str());
  if (ma == nullptr) {
    return true;
  }
  effects_[cmat->getInstantiatedEffect()] = ma;
  materials_[cmat->getUniqueId()] = ma;
  return true;
}

bool Writer::applyEffect(const COLLADAFW::Effect *effect)
{
  if (refused_) {
    return true;
  }
  auto it = effects_.find(effect->getUniqueId());
  if (it == effects_.end()) {
    std::fprintf(stderr, "Couldn't find a material by UID.\n");
    return true;
  }
  const COLLADAFW::CommonEffectPointerArray &common = effect->getCommonEffects();
  if (common.getCount() < 1) {
    std::fprintf(stderr, "Couldn't find <profile_COMMON>.\n");
    return true;
  }
  /* The loader never saw the textures naming it. */
  auto broken = samplers_without_source_.find(effect->getOriginalId());
  if (broken != samplers_without_source_.end()) {
    std::fprintf(stderr,
                 "Effect %s: the sampler \"%s\" a texture names has no surface to sample; the "
                 "texture gets no slot\n",
                 effect->getOriginalId().c_str(), broken->second.c_str());
  }
  // Only the first common profile is used, and it is applied even after the sampler message above,
  // so colours and the other textures still reach the material.
  applyCommonProfile(*common[0], it->second);
  return true;
}

void Writer::applyCommonProfile(const COLLADAFW::EffectCommon &ef, Material *ma)
{
  switch (ef.getShaderType()) {
    case COLLADAFW::EffectCommon::SHADER_BLINN:
      ma->spec_shader = 2; /* Blinn */
      ma->spec = ef.getShininess().getFloatValue();
      break;
    case COLLADAFW::EffectCommon::SHADER_PHONG:
      ma->spec_shader = 1; /* Phong */
      // Scaled by four and cut to a whole number: a shininess of 12.6 gives 50.4 and is stored as
      // 50.
      ma->har = short(ef.getShininess().getFloatValue() * 4.0f);
      break;
    case COLLADAFW::EffectCommon::SHADER_LAMBERT:
      ma->diff_shader = 0; /* Lambert */
      break;
    default:
      ma->diff_shader = 0; /* Lambert */
      std::fprintf(stderr, "Current shader type is not supported.\n");
      break;
  }
  ma->ray_mirror = ef.getReflectivity().getFloatValue();
  ma->ang = ef.getIndexOfRefraction().getFloatValue();

  TextureTable table;
  int index = 0;
  // One row per effect channel. rgb points at the first of three floats and the other two are
  // reached by index, so the matching fields of Material must stay adjacent and in red, green,
  // blue order. A null rgb means a plain colour is ignored and only a texture is taken.
  struct Channel {
    const COLLADAFW::ColorOrTexture &cot;
    float *rgb;
    short mapto;
  };
  const Channel channels[] = {
      {ef.getDiffuse(), &ma->r, MAP_COL},
      {ef.getAmbient(), &ma->ambr, MAP_AMB},
      {ef.getSpecular(), &ma->specr, MAP_SPEC},
      {ef.getReflective(), &ma->mirr, MAP_REF},
      {ef.getEmission(), nullptr, MAP_EMIT},
  };
  for (const Channel &ch : channels) {
    if (ch.cot.isColor()) {
      if (ch.rgb) {
        set_color(ch.cot, &ch.rgb[0], &ch.rgb[1], &ch.rgb[2]);
      }
    }
    else if (ch.cot.isTexture() && index < MAX_MTEX) {
      MTex *mtex = addTextureSlot(ef, ch.cot.getTexture(), ma, index, table);
      if (mtex) {
        mtex->mapto = ch.mapto;
        if (ch.mapto == MAP_COL) {
          // Diffuse is the first row of the table, so if it gets a slot at all, that slot is 0.
          ma->texact = 0;
        }
        // Advances only when a slot was really filled, which keeps ma->mtex without gaps: if the
        // diffuse image is unknown and the specular one is found, the specular texture takes slot
        // 0.
        index++;
      }
    }
  }
  // Entered even when empty. The mesh import later uses this table to write UV layer names into
  // the slots, which is possible only once an object binds the material.
  texture_slots_[ma] = table;
}

MTex *Writer::addTextureSlot(const COLLADAFW::EffectCommon &ef, const COLLADAFW::Texture &texture,
                             Material *ma, int index, TextureTable &table)
{
  const COLLADAFW::SamplerPointerArray &samplers = ef.getSamplerPointerArray();
  const size_t sampler = texture.getSamplerId();
  // A sampler number past the array and an image that was never entered both end as images_.end(),
  // so one test below covers them.
  auto image = sampler < samplers.getCount() ? images_.find(samplers[sampler]->getSourceImage())
                                             : images_.end();
  if (image == images_.end()) {
    std::fprintf(stderr, "Couldn't find an image by UID.\n");
    return nullptr;
  }
  MTex *mtex = add_mtex();
  Tex *tex = QKE_texture_add("Texture");
  if (mtex == nullptr || tex == nullptr) {
    return nullptr;
  }
  ma->mtex[index] = mtex;
  mtex->texco = TEXCO_UV;
  tex->type = TEX_IMAGE;
  tex->imaflag &= ~TEX_USEALPHA;
  tex->ima = image->second;
  // The texture now refers to the image, so the image's user count goes up by one for each slot
  // made from it.
  image->second->id.us++;
  /* The slot's reference is the texture's one user from now on. */
  mtex->tex = tex;
  // Several channels may share one texture map id, so the table keeps a list of slots per id and a
  // later UV binding reaches them all.
  table[texture.getTextureMapId()].push_back(mtex);
  return mtex;
}

bool Writer::makeImage(const COLLADAFW::Image *cimage)
{
  if (refused_) {
    return true;
  }
  const std::string native = cimage->getImageURI().toNativePath();
  char path[240];
  // A relative path is taken from the directory of path_: with path_ "/work/scene.dae",
  // "tex/wood.png" becomes "/work/tex/wood.png". Absolute and empty paths go on unchanged.
  if (!native.empty() && native[0] != '/') {
    char dir[240];
    QVI_path_split_dir_file(path_.c_str(), dir, nullptr);
    QVI_path_join_dir_file(path, dir, native.c_str());
  }
  else {
    std::snprintf(path, sizeof(path), "%s", native.c_str());
  }
  Image *ima = QKE_image_load_or_reuse(path);
  if (ima == nullptr) {
    std::fprintf(stderr, "Cannot create image. \n");
    return true;
  }
  // An image that failed to load has no entry here, and a texture that samples it then gets no
  // slot.
  images_[cimage->getUniqueId()] = ima;
  return true;
}

bool Writer::makeCamera(const COLLADAFW::Camera *ccam)
{
  if (refused_) {
    return true;
  }
  Camera *cam = QKE_camera_create(name_or_id(ccam).c_str());
  if (cam == nullptr) {
    std::fprintf(stderr, "Cannot create camera. \n");
    return true;
  }
  /* The object that instantiates it will hold the one user. */
  cam->id.us--;
  cam->clipsta = float(ccam->getNearClippingPlane().getValue());
  cam->clipend = float(ccam->getFarClippingPlane().getValue());
  switch (ccam->getCameraType()) {
    case COLLADAFW::Camera::ORTHOGRAPHIC:
      cam->type = CAM_ORTHO;
      break;
    case COLLADAFW::Camera::PERSPECTIVE:
      cam->type = CAM_PERSP;
      break;
    default:
      // An unknown type still yields a usable perspective camera, which is entered below like the
      // others.
      cam->type = CAM_PERSP;
      std::fprintf(stderr, "Current camera type is not supported. \n");
      break;
  }
  cameras_[ccam->getUniqueId()] = cam;
  return true;
}

bool Writer::makeLamp(const COLLADAFW::Light *light)
{
  if (refused_) {
    return true;
  }
  Lamp *la = QKE_lamp_create(name_or_id(light).c_str());
  if (la == nullptr) {
    std::fprintf(stderr, "Cannot create lamp. \n");
    return true;
  }
  // As with cameras, the count is given back here for the instantiating object to take.
  la->id.us--;
  const COLLADAFW::Color &color = light->getColor();
  // A colour out of range leaves the lamp the colour it was created with.
  if (color_counts(color)) {
    la->r = float(color.getRed());
    la->g = float(color.getGreen());
    la->b = float(color.getBlue());
  }
  switch (light->getLightType()) {
    case COLLADAFW::Light::AMBIENT_LIGHT:
      la->type = LA_HEMI;
      break;
    case COLLADAFW::Light::DIRECTIONAL_LIGHT:
      la->type = LA_SUN;
      break;
    case COLLADAFW::Light::POINT_LIGHT:
      la->type = LA_LOCAL;
      // Linear and quadratic attenuation are carried over for point and spot lights only; the
      // constant term is not read for either.
      la->att1 = float(light->getLinearAttenuation().getValue());
      la->att2 = float(light->getQuadraticAttenuation().getValue());
      break;
    case COLLADAFW::Light::SPOT_LIGHT:
      la->type = LA_SPOT;
      la->falloff_type = LA_FALLOFF_SLIDERS;
      la->att1 = float(light->getLinearAttenuation().getValue());
      la->att2 = float(light->getQuadraticAttenuation().getValue());
      la->spotsize = float(light->getFallOffAngle().getValue());
      la->spotblend = float(light->getFallOffExponent().getValue());
      break;
    default:
      la->type = LA_LOCAL;
      std::fprintf(stderr, "Current lamp type is not supported. \n");
      break;
  }
  lamps_[light->getUniqueId()] = la;
  return true;
}
