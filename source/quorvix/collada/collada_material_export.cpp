/* Effects, materials and images export: one effect and material per used material, and the
 * images of its texture slots, copied next to the document. */
#include "collada_export_intern.h"
#include "collada_file_uri.h"

#include "COLLADASWEffectProfile.h"
#include "COLLADASWImage.h"
#include "COLLADASWSampler.h"
#include "COLLADASWTexture.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_material.h"

#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "customdata_types.h"
#include "image_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "object_types.h"
#include "scene_types.h"
#include "texture_types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static constexpr int TEX_TYPE_IMAGE = 8;


// Goes by the document id, not the pointer, and calls visit with the first object found to hold
// the material. Images, effects and materials all go through here, so they cover the same set in
// the same order.
void forEachUniqueMaterial(Scene *scene, const std::function<void(Material *, Object *)> &visit)
{
  std::vector<std::string> visited;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || ob->type != EXPORT_OB_MESH || !ob->data) {
      continue;
    }
    for (int slot = 1; slot <= ob->totcol; slot++) {
      Material *ma = QKE_object_material_get(ob, slot);
      if (!ma) {
        continue;
      }
      std::string id = documentId(&ma->id);
      if (std::find(visited.begin(), visited.end(), id) == visited.end()) {
        visited.push_back(std::move(id));
        visit(ma, ob);
      }
    }
  }
}

// Null when the slot, its texture or the image is missing, so a non-null result also vouches for
// mtex->tex.
static Image *slotImage(const MTex *mtex)
{
  return mtex && mtex->tex ? mtex->tex->ima : nullptr;
}

/* ---- Images ---- */

/* A relative path that climbs out of its folder would put the copy outside the export
 * folder: such images keep only their file name. */
static bool staysBelow(const char *rel)
{
  if (rel[0] == '/' || rel[0] == '\\') {
    return false;
  }
  const char *segment = rel;
  while (*segment) {
    const char *end = segment + std::strcspn(segment, "/\\");
    // Refuses a whole segment of two dots wherever it stands: a/../b.png fails although it stays
    // inside, while ..a/b.png passes.
    if (end - segment == 2 && segment[0] == '.' && segment[1] == '.') {
      return false;
    }
    segment = *end ? end + 1 : end;
  }
  return true;
}

void ImagesExporter::writeImages(Scene *scene)
{
  forEachUniqueMaterial(scene, [this](Material *ma, Object *) { visitMaterial(ma); });
}

void ImagesExporter::visitMaterial(Material *ma)
{
  char export_dir[QVI_DIR_MAX];
  if (!QVI_path_split_dir_file(file_path_, export_dir, nullptr)) {
    export_dir[0] = '\0';
  }
  const char *document = QKE_globals.document_path;
  // Takes a slot with an image whatever its texture type or mapping, so the images that the
  // effects refer to are among them.
  for (int slot = 0; slot < MAX_MTEX; slot++) {
    Image *ima = slotImage(ma->mtex[slot]);
    if (!ima) {
      continue;
    }
    const std::string key = documentId(&ima->id);
    char dest[QVI_PATH_MAX], rel[QVI_PATH_MAX];
    // A negative result is treated as failure; 1 asks for a copy from the image's file to dest.
    const int placed = QVI_path_rebase(dest, sizeof(dest), rel, sizeof(rel), document, ima->name,
                                       export_dir);
    if (placed > 0 && !staysBelow(rel)) {
      char file[QVI_FILE_MAX];
      // With rel ../tex/a.png, both rel and dest are cut down to a.png in the export folder. A
      // failed join empties dest, which the next test reports like a failed rebase.
      QVI_path_split_dir_file(rel, nullptr, file);
      QVI_str_copy_bounded(rel, file, sizeof(rel));
      if (!QVI_path_join_dir_file(dest, export_dir, file)) {
        dest[0] = '\0';
      }
    }
    if (placed < 0 || (placed > 0 && dest[0] == '\0')) {
      std::fprintf(stderr, "Cannot copy image to file's directory. \n");
    }
    else if (placed == 1) {
      char source[QVI_PATH_MAX];
      // Works on a copy, since the path is made absolute in place and ima->name has to stay as it
      // is.
      QVI_str_copy_bounded(source, ima->name, sizeof(source));
      QVI_path_make_absolute(source, document);
      if (!QVI_path_ensure_parent_dir(dest) || QVI_file_copy(source, dest) != 0) {
        std::fprintf(stderr, "Cannot copy image to file's directory. \n");
      }
    }
    /* placed 2: the image already is where the document refers to it. */

    if (std::find(written_.begin(), written_.end(), key) == written_.end()) {
      // Written even when the copy failed, with an empty path if the rebase failed, so that the
      // samplers naming this key still find an image. written_ outlasts the call, which keeps an
      // image shared by materials to one entry.
      COLLADASW::Image image(COLLADABU::URI(collada_file_uri(placed < 0 ? "" : rel)), key);
      addImage(image);
      written_.push_back(key);
    }
  }
}

/* ---- Effects ---- */

void EffectsExporter::writeEffects(Scene *scene)
{
  forEachUniqueMaterial(scene, [this](Material *ma, Object *ob) { visitMaterial(ma, ob); });
}

// Empty without a UV layer; that test comes first because the active index is used unchecked.
static std::string activeUvName(const Object *ob)
{
  const Mesh *me = static_cast<const Mesh *>(ob->data);
  if (!me || !CustomData_has_layer_type(&me->fdata, CDMTFace)) {
    return "";
  }
  return me->fdata.layers[CustomData_index_of_active_layer(&me->fdata, CDMTFace)].name;
}

// ob lends the name of its active UV layer to slots that name none. Other objects with the same
// material share this effect, so the first one found decides.
void EffectsExporter::visitMaterial(Material *ma, Object *ob)
{
  std::vector<int> slots;
  for (int i = 0; i < MAX_MTEX; i++) {
    const MTex *mtex = ma->mtex[i];
    /* An image texture that has no image yet has nothing to sample. */
    if (slotImage(mtex) && mtex->tex->type == TEX_TYPE_IMAGE && mtex->texco == TEXCO_UV) {
      // The loops below follow mtex->tex->ima without checks and rely on this selection.
      slots.push_back(i);
    }
  }

  const std::string id = documentId(&ma->id);
  openEffect(id + "-effect");
  COLLADASW::EffectProfile ep(mSW);
  ep.setProfileType(COLLADASW::EffectProfile::COMMON);
  ep.openProfile();

  bool lambert = false;
  if (ma->spec_shader == 2) {
    ep.setShaderType(COLLADASW::EffectProfile::BLINN);
    ep.setShininess(ma->spec);
  }
  else if (ma->spec_shader == 1) {
    ep.setShaderType(COLLADASW::EffectProfile::PHONG);
    ep.setShininess(double(ma->har / 4));
  }
  else {
    ep.setShaderType(COLLADASW::EffectProfile::LAMBERT);
    lambert = true;
  }
  // ang counts as the index of refraction just when this mode bit is set.
  ep.setIndexOfRefraction((ma->mode & 0x20000) ? ma->ang : 1.0);
  ep.setTransparency(ma->alpha);
  // Plain values go in first; the texture slots further down replace those of the channels they
  // map to.
  ep.setEmission(COLLADASW::ColorOrTexture(COLLADASW::Color(0, 0, 0, 1)));
  ep.setTransparent(COLLADASW::ColorOrTexture(COLLADASW::Color(0, 0, 0, 1)));
  ep.setDiffuse(COLLADASW::ColorOrTexture(COLLADASW::Color(ma->r, ma->g, ma->b, 1)));
  ep.setAmbient(COLLADASW::ColorOrTexture(COLLADASW::Color(ma->ambr, ma->ambg, ma->ambb, 1)));
  if (ma->mode & 0x40000) {
    ep.setReflective(COLLADASW::ColorOrTexture(COLLADASW::Color(ma->mirr, ma->mirg, ma->mirb, 1)));
    ep.setReflectivity(ma->ray_mirror);
  }
  else {
    ep.setReflective(COLLADASW::ColorOrTexture(COLLADASW::Color(0, 0, 0, 1)));
    ep.setReflectivity(0.0);
  }
  if (!lambert) {
    ep.setSpecular(COLLADASW::ColorOrTexture(COLLADASW::Color(ma->specr, ma->specg, ma->specb, 1)));
  }

  std::vector<COLLADASW::Sampler> samplers;
  // Position in samplers by image, so slots with one image share a sampler. An index survives the
  // vector's growth, a pointer would not.
  std::map<std::string, size_t> sampler_of;
  for (int i : slots) {
    const std::string key = documentId(&ma->mtex[i]->tex->ima->id);
    if (sampler_of.count(key) == 0) {
      COLLADASW::Sampler sampler(COLLADASW::Sampler::SAMPLER_TYPE_2D, key + "-sampler",
                                 key + "-surface");
      sampler.setImageId(key);
      sampler_of[key] = samplers.size();
      samplers.push_back(sampler);
    }
  }
  const std::string active_uv = activeUvName(ob);
  // Slots run upwards and a later set call replaces an earlier one: if slots 0 and 3 both map to
  // diffuse, slot 3 stays.
  for (int i : slots) {
    const MTex *mtex = ma->mtex[i];
    const std::string key = documentId(&mtex->tex->ima->id);
    COLLADASW::Texture texture(key);
    texture.setTexcoord(xmlText(mtex->uvname[0] ? std::string(mtex->uvname) : active_uv));
    texture.setSampler(samplers[sampler_of[key]]);
    const COLLADASW::ColorOrTexture value(texture);
    // The bits are independent: mapto 0x21 puts the texture in both diffuse and specular.
    if (mtex->mapto & 0x1) {
      ep.setDiffuse(value);
    }
    if (mtex->mapto & 0x800) {
      ep.setAmbient(value);
    }
    if (mtex->mapto & 0x20) {
      ep.setSpecular(value);
    }
    if (mtex->mapto & 0x40) {
      ep.setEmission(value);
    }
    if (mtex->mapto & 0x10) {
      ep.setReflective(value);
    }
    if (mtex->mapto & 0x80) {
      ep.setTransparent(value);
    }
  }
  /* The bump channel travels as an extra technique; the last bump slot wins. */
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
    const MTex *mtex = ma->mtex[*it];
    if (mtex->mapto & 0x2) {
      const std::string key = documentId(&mtex->tex->ima->id);
      COLLADASW::Texture texture(key);
      texture.setTexcoord(xmlText(mtex->uvname[0] ? std::string(mtex->uvname) : active_uv));
      texture.setSampler(samplers[sampler_of[key]]);
      texture.setProfileName("FCOLLADA");
      texture.setChildElementName("bump");
      // Has to come before addProfileElements, which writes out what has been set so far.
      ep.addExtraTechniqueColorOrTexture(COLLADASW::ColorOrTexture(texture));
      break;
    }
  }

  ep.addProfileElements();
  ep.closeProfile();
  closeEffect();
}

/* ---- Materials ---- */

void MaterialsExporter::writeMaterials(Scene *scene)
{
  forEachUniqueMaterial(scene, [this](Material *ma, Object *) {
    const std::string id = documentId(&ma->id);
    // Polylists and instance bindings refer to this id, and the effect reference below repeats the
    // suffix EffectsExporter gives its ids, so these must change together.
    openMaterial(id, xmlText(plainName(&ma->id)));
    addInstanceEffect(localUri(id + "-effect"));
    closeMaterial();
  });
}
