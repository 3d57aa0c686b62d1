/*
 * Turns one mesh face into a QV_MaterialDesc, combining its material, its texture face, the mesh's
 * UV layers and its corner colours. The material branch fills texture units from the slots, while
 * the branch without a material falls back on the face's own image. Both leave their results in
 * the descriptor and in the lit flag. The shared tail then derives blending, sorting, collision
 * and lighting flags from these. UV layers are matched last of the texture steps, because they
 * need the layer names the units recorded.
 */
#include "QV_MaterialDescFill.h"

#include "QV_GameMeshBuild.h"
#include "QV_GameSceneBuild.h"
#include "QV_MaterialDesc.h"
#include "QV_MaterialTexture.h"
#include "QV_MaterialTextureSlots.h"

#include "image_types.h"
#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "texture_types.h"

#include <cstring>

namespace
{

// The kFace bits are tested against the face mode, kImageReflection against Image::flag and the
// kTransparency values against transp. kFaceLight and kImageReflection are both 0x10 but belong to
// different fields, so they must not be swapped.
constexpr int kFaceCollision = 0x1;
constexpr int kFaceAlphaSort = 0x2;
constexpr int kFaceLight = 0x10;
constexpr int kFaceInvisible = 0x400;
constexpr int kFaceBitmapText = 0x4000;
constexpr int kImageReflection = 0x10;
constexpr int kTransparencyAdd = 1;
constexpr int kTransparencyAlpha = 2;
constexpr int kTransparencyClip = 4;

// Blend types without a case, such as 4 to 7, give 0.
int combine_mode(short blendtype)
{
  switch (blendtype) {
    case 0:
      return QV_MaterialDesc::BLEND_MIX;
    case 1:
      return QV_MaterialDesc::BLEND_MUL;
    case 2:
      return QV_MaterialDesc::BLEND_ADD_SIGNED;
    case 3:
      return QV_MaterialDesc::BLEND_SUB;
    case 8:
      return QV_MaterialDesc::BLEND_ADD;
    default:
      return 0;
  }
}

// Gives one value per texture coordinate source, which the caller ORs into the unit's mapping. An
// environment map unit therefore keeps USEENV next to it. Global and original coordinates share
// USEORCO.
int mapping_flags(const MTex *mtex)
{
  switch (mtex->texco) {
    case TEXCO_REFL:
      return QV_MappingDesc::USEREFL;
    case TEXCO_OBJECT:
      return QV_MappingDesc::USEOBJ;
    case TEXCO_NORM:
      return QV_MappingDesc::USENORM;
    case TEXCO_GLOB:
    case TEXCO_ORCO:
      return QV_MappingDesc::USEORCO;
    case TEXCO_UV:
      return QV_MappingDesc::USEUV;
    case TEXCO_TANGENT:
      return QV_MappingDesc::USETANG;
    default:
      return 0x80;
  }
}

// The bits come from four different fields: imaflag and flag on the texture, mapto and texflag on
// the slot. The same texture can therefore get different flags in two slots.
unsigned int image_unit_flags(const Tex *tex, const MTex *mtex)
{
  unsigned int flags = 0;
  if (tex->imaflag & TEX_MIPMAP) {
    flags |= QV_MaterialDesc::MIPMAP;
  }
  if (tex->imaflag & TEX_CALCALPHA) {
    flags |= 0x2;
  }
  if (tex->imaflag & TEX_USEALPHA) {
    flags |= QV_MaterialDesc::USEALPHA;
  }
  if (mtex->mapto & MAP_ALPHA) {
    flags |= QV_MaterialDesc::TEXALPHA;
  }
  if (mtex->texflag & MTEX_NEGATIVE) {
    flags |= QV_MaterialDesc::TEXNEG;
  }
  if (tex->flag & TEX_NEGALPHA) {
    flags |= QV_MaterialDesc::USENEGALPHA;
  }
  return flags;
}

// Fills unit 0 from the face's image instead of slot 0. tface must not be null, but its image may
// be, in which case the unit is still set up under the name "NULL". first may be null too.
void face_image_unit(QV_MaterialDesc *desc, MTFace *tface, const MTex *first)
{
  Image *image = tface->tpage;
  desc->img[0] = image;
  desc->texname[0] = image != nullptr ? image->id.name : "NULL";
  desc->imageId[0] = desc->texname[0];
  desc->unit_flag[0] = QV_MaterialDesc::MIPMAP;
  if (tface->transp & kTransparencyAlpha) {
    desc->unit_flag[0] |= QV_MaterialDesc::USEALPHA;
  }
  if (tface->transp & kTransparencyAdd) {
    desc->unit_flag[0] |= 0x2;
  }
  if (image != nullptr && (image->flag & kImageReflection)) {
    desc->mapping[0].mapping |= QV_MappingDesc::USEREFL;
  }
  else {
    desc->mapping[0].mapping |= QV_MappingDesc::USEUV;
    // Slot 0 still lends its UV layer name here, so the layer search at the end of
    // QV_FillMaterialDesc can find the UVs for the face image.
    if (first != nullptr && first->texco == TEXCO_UV) {
      desc->mapping[0].uvCoName = first->uvname;
    }
  }
}

} // namespace

// ma, tface, active_uv_name and mcol may each be null, and the result is true on every path. The
// descriptor stores the material, texture face and image pointers as given. face_index must be
// valid in each of the first layer_count layers, since it indexes their faces directly.
bool QV_FillMaterialDesc(QV_MaterialDesc *desc, Material *ma, MTFace *tface,
                         const char *active_uv_name, const MFace &face, int face_index,
                         const unsigned int *mcol, const QV_UVLayer *layers, int layer_count,
                         bool glsl)
{
  *desc = QV_MaterialDesc();
  // Set straight after the descriptor is reset, because the colour source and the alpha texture
  // test below both read it.
  desc->glslmat = ma != nullptr && glsl;
  desc->material_index = face.mat_nr;
  bool alpha_texture = false;
  int colour_source = 0;
  bool lit = true;

  if (ma != nullptr) {
    // The || binds before the ?:, so either vertex colour painting or GLSL selects source 0, and
    // other materials select 1.
    colour_source = (ma->mode & MA_VERTEXCOLP) || desc->glslmat ? 0 : 1;
    lit = !(ma->mode & MA_SHLESS);
    const int slots = CountTextureSlots(ma);
    const int units = slots > QV_MaterialDesc::MAXTEX ? QV_MaterialDesc::MAXTEX : slots;
    MTex *first = GetMaterialTextureSlot(ma, 0);
    const bool first_is_image = first != nullptr && first->tex != nullptr &&
                                first->tex->type == TEX_IMAGE && first->tex->ima != nullptr;
    int filled = 0;
    int unit = 0;
    // The face image takes unit 0 when the material asks for it or when slot 0 holds no usable
    // image. The face's light bit then replaces the material's shadeless setting, and the loop
    // starts at unit 1 so that slot 0 cannot overwrite the unit.
    if (tface != nullptr && ((ma->mode & MA_FACETEXTURE) || !first_is_image)) {
      face_image_unit(desc, tface, first);
      lit = (tface->mode & kFaceLight) != 0;
      filled = 1;
      unit = 1;
    }
    // Unit numbers equal slot numbers, so a skipped slot leaves a gap rather than moving later
    // textures down.
    for (; unit < units; unit++) {
      MTex *mtex = GetMaterialTextureSlot(ma, unit);
      if (mtex == nullptr || mtex->tex == nullptr) {
        continue;
      }
      Tex *tex = mtex->tex;
      QV_MappingDesc &mapping = desc->mapping[unit];
      if (tex->type == TEX_IMAGE && tex->ima != nullptr) {
        desc->mtexname[unit] = tex->id.name;
        desc->img[unit] = tex->ima;
        desc->texname[unit] = tex->ima->id.name;
        desc->imageId[unit] = desc->texname[unit];
        desc->unit_flag[unit] = image_unit_flags(tex, mtex);
        desc->color_blend[unit] = mtex->colfac;
        // With GLSL on, an alpha-mapped texture does not by itself turn on the ALPHA flag below.
        if ((mtex->mapto & MAP_ALPHA) && !desc->glslmat) {
          alpha_texture = true;
        }
      }
      else if (tex->type == TEX_ENVMAP && tex->env != nullptr && tex->env->stype == ENV_LOAD) {
        desc->mtexname[unit] = tex->id.name;
        // The image is split only while cube[0] is null, so materials sharing an environment map
        // whose faces exist do not split it again.
        if (tex->env->cube[0] == nullptr) {
          QV_MaterialTexture::SplitEnvironmentImage(tex->env);
        }
        desc->cubemap[unit] = tex->env;
        desc->texname[unit] = tex->env->ima != nullptr ? tex->env->ima->id.name : "NULL";
        desc->imageId[unit] = desc->texname[unit];
        mapping.mapping |= QV_MappingDesc::USEENV;
      }
      else {
        continue;
      }
      if (ma->ipo != nullptr) {
        desc->unit_flag[unit] |= 0x20;
      }
      mapping.mapping |= mapping_flags(mtex);
      if (mtex->texco == TEXCO_OBJECT && mtex->object != nullptr) {
        mapping.objconame = mtex->object->id.name;
      }
      if (mtex->texco == TEXCO_UV) {
        mapping.uvCoName = mtex->uvname;
      }
      for (int k = 0; k < 3; k++) {
        mapping.scale[k] = mtex->size[k];
        mapping.offsets[k] = mtex->ofs[k];
      }
      mapping.projplane[0] = mtex->projx;
      mapping.projplane[1] = mtex->projy;
      mapping.projplane[2] = mtex->projz;
      desc->blend_mode[unit] = combine_mode(mtex->blendtype);
      filled++;
      desc->num_enabled = unit + 1;
    }
    // num_enabled is the highest filled unit plus one, not a count: slots 0 and 2 filled give 3
    // although filled is 2. The maximum matters when only the face image was set, where the loop
    // left 0 and filled raises it to 1.
    desc->num_enabled = filled > desc->num_enabled ? filled : desc->num_enabled;
    desc->tface = desc->num_enabled == 0 ? -1 : (desc->num_enabled == 1 ? 1 : 3);
    desc->SetUserCount(ma->id.us);
    desc->speccolor[0] = ma->specr;
    desc->speccolor[1] = ma->specg;
    desc->speccolor[2] = ma->specb;
    // Scales the material's hardness to a quarter, so 50 becomes 12.5. The cast keeps the
    // fraction.
    desc->hard = float(ma->har) * 0.25f;
    desc->matcolor[0] = ma->r;
    desc->matcolor[1] = ma->g;
    desc->matcolor[2] = ma->b;
    desc->matcolor[3] = ma->alpha;
    desc->alpha = ma->alpha;
    desc->emit = ma->emit;
    desc->spec_f = ma->spec;
    desc->ref = ma->ref;
    desc->amb = ma->amb;
    if (ma->material_type == MA_TYPE_HALO) {
      desc->flag |= 0x40;
    }
  }
  else {
    if (tface != nullptr) {
      lit = tface->mode != 0;
      if (tface->tpage != nullptr) {
        desc->img[0] = tface->tpage;
        desc->texname[0] = tface->tpage->id.name;
        desc->imageId[0] = desc->texname[0];
        if (tface->tpage->flag & kImageReflection) {
          desc->mapping[0].mapping |= QV_MappingDesc::USEREFL;
        }
        if (tface->transp & kTransparencyAlpha) {
          desc->unit_flag[0] |= QV_MaterialDesc::USEALPHA;
        }
        if (tface->transp & kTransparencyAdd) {
          desc->unit_flag[0] |= 0x2;
        }
        desc->num_enabled = 1;
      }
    }
    desc->SetUserCount(-1);
    desc->tface = 0;
    desc->hard = 35.0f;
    desc->spec_f = 0.5f;
    desc->ref = 0.8f;
  }

  double uvs[4][2] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
  if (tface != nullptr) {
    if (!(tface->mode & kFaceInvisible)) {
      desc->flag |= 0x1; /* visible */
    }
    desc->alphablend = tface->transp;
    desc->tile = tface->tile;
    desc->mode = tface->mode;
    for (int i = 0; i < 4; i++) {
      uvs[i][0] = tface->uv[i][0];
      uvs[i][1] = tface->uv[i][1];
    }
    // Stored under the active layer's name for now. A layer named by a texture unit may replace
    // these UVs further down.
    desc->StoreFaceUVs(TextString(active_uv_name != nullptr ? active_uv_name : ""), uvs);
  }
  else {
    desc->mode = QV_DefaultFaceMode();
    desc->flag |= 0x1;
    desc->alphablend = 0;
    desc->tile = 0;
  }
  if (lit) {
    desc->flag |= QV_MaterialDesc::USE_LIGHT;
  }
  // Applies only where the face chose no blending of its own. A transparent material with Z
  // transparency on such a face goes from 0 to 2, and so passes the ALPHA test that follows. This
  // step must stay before it.
  if (ma != nullptr && (ma->mode & MA_TRANSP) && (ma->mode & MA_ZTRANSP) &&
      desc->alphablend == 0) {
    desc->alphablend = kTransparencyAlpha;
  }
  // Clip wins over an alpha texture: alphablend 4 with alpha_texture true sets neither ALPHA nor
  // ZSORT. Sorting is considered only for faces that blend.
  if ((desc->alphablend == kTransparencyAdd || desc->alphablend == kTransparencyAlpha ||
       alpha_texture) &&
      desc->alphablend != kTransparencyClip) {
    desc->flag |= QV_MaterialDesc::ALPHA;
    if (desc->mode & kFaceAlphaSort) {
      desc->flag |= QV_MaterialDesc::ZSORT;
    }
  }
  if (desc->mode & kFaceCollision) {
    desc->flag |= QV_MaterialDesc::COLLIDER;
  }
  // These bits have now been turned into descriptor flags, so they must be cleared after the tests
  // above and not before. The bitmap text bit, 0x4000, survives for the colour step below.
  desc->mode &= ~(kFaceCollision | kFaceAlphaSort | 0x4);

  if (ma != nullptr) {
    const char *first_layer = nullptr;
    for (int unit = 0; unit < desc->num_enabled; unit++) {
      QV_MappingDesc &mapping = desc->mapping[unit];
      if (mapping.uvCoName.Length() == 0) {
        continue;
      }
      // Only the first eight layers are searched, and a name without a match leaves the UVs stored
      // earlier in place.
      for (int l = 0; l < layer_count && l < 8; l++) {
        if (std::strcmp(layers[l].name, mapping.uvCoName.Text()) != 0) {
          continue;
        }
        const MTFace &layer_face = layers[l].faces[face_index];
        double layer_uvs[4][2];
        for (int i = 0; i < 4; i++) {
          layer_uvs[i][0] = layer_face.uv[i][0];
          layer_uvs[i][1] = layer_face.uv[i][1];
        }
        // The first layer matched becomes the main UV set. A unit naming the same layer again
        // changes nothing, while one naming another layer fills the second set and is marked
        // USECUSTOMUV.
        if (first_layer == nullptr) {
          first_layer = layers[l].name;
          desc->StoreFaceUVs(TextString(layers[l].name), layer_uvs);
        }
        else if (std::strcmp(first_layer, layers[l].name) != 0) {
          desc->StoreFaceUV2s(TextString(layers[l].name), layer_uvs);
          mapping.mapping |= QV_MappingDesc::USECUSTOMUV;
        }
        break;
      }
    }
  }

  unsigned int colours[4];
  // Painted colours, when present, force source 0. A v4 of zero marks the face as a triangle.
  QV_FaceCornerColours(mcol, mcol != nullptr ? 0 : colour_source, face.v4 != 0, ma, colours);
  if (ma != nullptr && colour_source == 1 && (desc->mode & kFaceBitmapText)) {
    for (unsigned int &colour : colours) {
      // Reverses the byte order of each packed colour, so 0x11223344 becomes 0x44332211. Copying
      // through memcpy avoids aliasing trouble.
      unsigned char bytes[4];
      std::memcpy(bytes, &colour, 4);
      const unsigned char reversed[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
      std::memcpy(&colour, reversed, 4);
    }
  }
  desc->StoreFaceColours(colours);
  desc->matname = ma != nullptr ? ma->id.name : "NoMaterial";
  desc->material = ma;
  desc->tface_data = tface;
  return true;
}
