/*
 * Puts an image or an environment map onto one OpenGL texture unit and sets the fixed-function
 * state it is drawn with. A load may take its texture name from the image or from a registry
 * shared by all units, or else it generates and uploads one. BindToUnit then makes the unit
 * active, and must come before the coordinate generation and the combiner are set, as those two
 * act on whichever unit is active. The combiner is kept as a display list until the texture is
 * released.
 */
#include "QV_MaterialTexture.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include "image_types.h"
#include "texture_types.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "MEM_Allocator.h"
#include "MEM_guardedalloc.h"
#include "QKE_image.h"
#include "QV_MaterialDesc.h"
#include "RAS_GLCapabilities.h"

#include <cstdio>
#include <map>
#include <utility>

namespace
{
struct RegistryTag {
  static constexpr const char *name = "QV_MaterialTexture registry";
};
using TextureRegistry =
    std::map<const void *, std::pair<unsigned int, Image *>, std::less<const void *>,
             MEM_Allocator<std::pair<const void *const, std::pair<unsigned int, Image *>>,
                           RegistryTag>>;
/* Emptied whenever any unit deletes its texture. */
TextureRegistry *qv_registry()
{
  // The key is the address of an image's id.name, not its characters, so two images with equal
  // names get separate entries.
  static TextureRegistry registry;
  return &registry;
}
} // namespace

// A power of two has a single bit set, which n & (n - 1) clears: 8 & 7 is 0, while 12 & 11 is 8.
static bool qv_is_power_of_two(int n)
{
  return n > 0 && (n & (n - 1)) == 0;
}

// Largest power of two not above n: 300 gives 256, and 256 stays 256. For n below 1 the result is
// 1.
static int qv_power_of_two_below(int n)
{
  int p = 1;
  while (p * 2 <= n) {
    p *= 2;
  }
  return p;
}

// A name from glGenTextures counts as a texture only once it has been bound.
bool QV_MaterialTexture::CheckTexture() const
{
  return m_texture != 0 && glIsTexture(m_texture) == GL_TRUE;
}

int QV_MaterialTexture::RegistrySize()
{
  return int(qv_registry()->size());
}

void QV_MaterialTexture::SelectFirstUnit()
{
  if (RAS_GLCapabilities::HasMultitexture()) {
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

void QV_MaterialTexture::SelectUnit(int unit)
{
  if (RAS_GLCapabilities::HasMultitexture() && unit >= 0 && unit <= 8) {
    glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
  }
}

void QV_MaterialTexture::ResetAllUnits()
{
  for (int unit = 0; unit < 8; unit++) {
    SelectUnit(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  SelectFirstUnit();
}

// Tries the image's own bindcode, then the registry, then a fresh upload. A null or failed image
// gives false with m_texture set to 0.
bool QV_MaterialTexture::LoadImage(int unit, Image *image, bool mipmaps)
{
  m_ok = false;
  if (image == nullptr || image->ok == IMA_OK_FAILED) {
    m_texture = 0;
    return false;
  }
  ImBuf *ibuf = QKE_image_get_buffer(image, nullptr);
  if (ibuf == nullptr || ibuf->byte_pixels == nullptr) {
    /* Drawn untextured from now on: the unit keeps no name of an earlier texture. */
    printf("Game texture: cannot read the image \"%s\" (%s); it draws untextured\n",
           image->id.name + 2, image->name);
    // While this mark stays, later loads leave at the first test and the message is not repeated.
    image->ok = IMA_OK_FAILED;
    m_texture = 0;
    return false;
  }
  m_type = GL_TEXTURE_2D;
  m_unit = unit;
  m_texture = GLuint(image->bindcode);
  SelectUnit(m_unit);
  if (m_texture != 0) {
    glBindTexture(GL_TEXTURE_2D, m_texture);
    Revalidate();
    return m_ok;
  }
  TextureRegistry *registry = qv_registry();
  auto found = registry->find(image->id.name);
  // An earlier load stored a name for this image, so it is shared instead of uploaded twice; the
  // mipmaps argument then has no effect.
  if (found != registry->end() && found->second.first != 0) {
    m_texture = found->second.first;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    Revalidate();
    return m_ok;
  }

  // This object generates the name, so its ReleaseTexture is the one to delete it.
  m_owns_name = true;
  glGenTextures(1, &m_texture);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  const int x = ibuf->width, y = ibuf->height;
  // One unsuitable side is enough: 512 x 300 becomes 512 x 256.
  const bool scaled = !qv_is_power_of_two(x) || !qv_is_power_of_two(y);
  const int nx = scaled ? qv_power_of_two_below(x) : x;
  const int ny = scaled ? qv_power_of_two_below(y) : y;
  unsigned int *pixels = ibuf->byte_pixels;
  unsigned int *copy = nullptr;
  if (scaled) {
    copy = static_cast<unsigned int *>(
        MEM_alloc_block(sizeof(unsigned int) * size_t(nx) * size_t(ny), "QV_MaterialTexture scaled"));
    if (copy != nullptr) {
      gluScaleImage(GL_RGBA, x, y, GL_UNSIGNED_BYTE, pixels, nx, ny, GL_UNSIGNED_BYTE, copy);
    }
    // Taken even when the allocation failed: the original has rows of x pixels, not nx, and would
    // be garbled at the reduced size. Null skips the upload.
    pixels = copy;
  }
  if (pixels != nullptr) {
    if (mipmaps) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, nx, ny, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    else {
      // GL's default minifying filter expects mipmaps, and a texture with a single level would
      // count as incomplete under it.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nx, ny, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
  }
  if (copy != nullptr) {
    MEM_free_block(copy);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  (*registry)[image->id.name] = std::make_pair(m_texture, image);
  // The texture stays bound but disabled until BindToUnit enables it.
  glDisable(GL_TEXTURE_2D);
  SelectFirstUnit();
  Revalidate();
  return m_ok;
}

// Nulls each pointer it releases, so a second call does nothing and LoadCubeMap sees that the
// faces must be split again.
void QV_MaterialTexture::FreeFaces(EnvMap *cubemap)
{
  for (ImBuf *&face : cubemap->cube) {
    if (face != nullptr) {
      IMB_imbuf_release(face);
      face = nullptr;
    }
  }
}

// Cuts an image laid out as 3 columns by 2 rows of square faces into cube[0] to cube[5]. A 768 x
// 512 image gives dx = 256, and 3 * 256 equals the width; face 4 then starts at (256, 256). An
// image that fails this test leaves the existing faces in place and clears ok on the map and its
// image.
void QV_MaterialTexture::SplitFaces(ImBuf *ibuf, EnvMap *cubemap)
{
  const int dx = ibuf->height / 2;
  if (dx > 0 && 3 * dx == ibuf->width) {
    FreeFaces(cubemap);
    const int corners[6][2] = {{0, 0}, {dx, 0}, {2 * dx, 0}, {0, dx}, {dx, dx}, {2 * dx, dx}};
    for (int i = 0; i < 6; i++) {
      cubemap->cube[i] = IMB_imbuf_create(dx, dx, 24, IMBUF_BYTE_PIXELS);
      if (cubemap->cube[i] != nullptr) {
        IMB_rect_region_copy(cubemap->cube[i], ibuf, 0, 0, corners[i][0], corners[i][1], dx, dx);
      }
    }
    cubemap->ok = 2;
    return;
  }
  printf("Incorrect envmap size\n");
  cubemap->ok = 0;
  if (cubemap->ima != nullptr) {
    cubemap->ima->ok = 0;
  }
}

// Makes the faces ahead of time without touching GL; LoadCubeMap then uploads them and leaves them
// in the map.
void QV_MaterialTexture::SplitEnvironmentImage(EnvMap *cubemap)
{
  if (cubemap == nullptr || cubemap->ima == nullptr || cubemap->ima->ok == IMA_OK_FAILED) {
    return;
  }
  ImBuf *ibuf = QKE_image_get_buffer(cubemap->ima, nullptr);
  if (ibuf != nullptr && ibuf->byte_pixels != nullptr) {
    SplitFaces(ibuf, cubemap);
  }
}

bool QV_MaterialTexture::LoadCubeMap(int unit, EnvMap *cubemap)
{
  if (!RAS_GLCapabilities::HasCubeMap()) {
    printf("cubemaps not supported\n");
    return false;
  }
  if (cubemap == nullptr || cubemap->ima == nullptr || cubemap->ima->ok == IMA_OK_FAILED) {
    return false;
  }
  ImBuf *ibuf = QKE_image_get_buffer(cubemap->ima, nullptr);
  if (ibuf == nullptr || ibuf->byte_pixels == nullptr) {
    cubemap->ima->ok = IMA_OK_FAILED;
    return false;
  }
  m_owns_name = true;
  m_type = GL_TEXTURE_CUBE_MAP_ARB;
  m_texture = 0;
  m_unit = unit;
  SelectUnit(m_unit);

  TextureRegistry *registry = qv_registry();
  auto found = registry->find(cubemap->ima->id.name);
  // The stored image must match as well as the key before the name is reused.
  if (found != registry->end() && found->second.second == cubemap->ima &&
      found->second.first != 0) {
    m_texture = found->second.first;
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, m_texture);
    Revalidate();
    return m_ok;
  }
  glGenTextures(1, &m_texture);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, m_texture);
  (*registry)[cubemap->ima->id.name] = std::make_pair(m_texture, cubemap->ima);

  // Faces split here are released before the return, while faces the map already had stay with it.
  bool split_here = false;
  if (cubemap->cube[0] == nullptr) {
    printf("Re-Generating texture buffer\n");
    SplitFaces(ibuf, cubemap);
    split_here = true;
  }
  ImBuf *first = cubemap->cube[0];
  if (first == nullptr || !qv_is_power_of_two(first->width) ||
      !qv_is_power_of_two(first->height)) {
    printf("invalid envmap size please render with CubeRes @ power of two\n");
    if (split_here) {
      FreeFaces(cubemap);
    }
    m_ok = false;
    return false;
  }
  /* The 3 x 2 layout's faces in the order OpenGL's cube targets take them. */
  const int face_of_target[6] = {5, 3, 0, 1, 2, 4};
  // The six target constants are consecutive, so adding t walks +X, -X, +Y, -Y, +Z, -Z: +X takes
  // face 5, -X takes face 3 and +Y takes face 0.
  for (int t = 0; t < 6; t++) {
    ImBuf *face = cubemap->cube[face_of_target[t]];
    if (face != nullptr) {
      glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + t), 0, GL_RGBA, face->width,
                   face->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, face->byte_pixels);
    }
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping to the edge keeps filtering from pulling in border colour along the seams between
  // faces.
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (RAS_GLCapabilities::HasOpenGL12()) {
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  }
  if (split_here) {
    FreeFaces(cubemap);
  }
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  SelectFirstUnit();
  Revalidate();
  return m_ok;
}

void QV_MaterialTexture::BindToUnit()
{
  SelectUnit(m_unit);
  if (m_type == GL_TEXTURE_CUBE_MAP_ARB && RAS_GLCapabilities::HasCubeMap()) {
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, m_texture);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    return;
  }
  // With both enabled on a unit, the cube map would win over the 2D texture, so it is turned off
  // first.
  if (RAS_GLCapabilities::HasCubeMap()) {
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  }
  glBindTexture(GL_TEXTURE_2D, m_texture);
  glEnable(GL_TEXTURE_2D);
}

void QV_MaterialTexture::ResetUnit()
{
  SelectUnit(m_unit);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  if (RAS_GLCapabilities::HasCubeMap() && glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB)) {
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  }
  else if (glIsEnabled(GL_TEXTURE_2D)) {
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void QV_MaterialTexture::ReleaseTexture()
{
  if (m_owns_name && m_texture != 0) {
    glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_owns_name = false;
    m_ok = false;
  }
  if (m_env_list != 0) {
    glDeleteLists(m_env_list, 1);
    m_env_list = 0;
  }
  // Other units may share the deleted name, so every entry is dropped and later loads upload
  // afresh instead of binding a dead name.
  qv_registry()->clear();
}

/* Generates the first count of s, t, r and q in mode; the rest are not generated. */
static void qv_generate_coords(int count, GLint mode)
{
  const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                          GL_TEXTURE_GEN_Q};
  for (int i = 0; i < 4; i++) {
    if (i < count) {
      glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
      glEnable(gens[i]);
    }
    else {
      glDisable(gens[i]);
    }
  }
}

void QV_MaterialTexture::SetCoordGeneration(int mapping)
{
  if (!(mapping & QV_MappingDesc::USEREFL)) {
    qv_generate_coords(0, 0);
    return;
  }
  // A cube map is addressed by a three-part reflection vector, a sphere map by s and t alone.
  if (m_type == GL_TEXTURE_CUBE_MAP_ARB && RAS_GLCapabilities::HasCubeMap()) {
    qv_generate_coords(3, GL_REFLECTION_MAP_ARB);
    return;
  }
  qv_generate_coords(2, GL_SPHERE_MAP);
}

// The first call with a usable desc records the environment into a display list and runs it at
// once; later calls replay it. Changes made to desc after that show only once ReleaseTexture has
// dropped the list.
void QV_MaterialTexture::SetCombiner(const QV_MaterialDesc *desc, bool plain)
{
  if (desc == nullptr || plain || !RAS_GLCapabilities::HasTextureEnvCombine()) {
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return;
  }
  if (m_env_list != 0) {
    glCallList(m_env_list);
    return;
  }
  m_env_list = glGenLists(1);
  glNewList(m_env_list, GL_COMPILE_AND_EXECUTE);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  const unsigned int flags = desc->unit_flag[m_unit];
  const bool alpha_channel = flags & QV_MaterialDesc::TEXALPHA;
  const GLenum combiner = alpha_channel ? GL_COMBINE_ALPHA_ARB : GL_COMBINE_RGB_ARB;
  const GLenum source0 = alpha_channel ? GL_SOURCE0_ALPHA_ARB : GL_SOURCE0_RGB_ARB;
  const GLenum operand0 = alpha_channel ? GL_OPERAND0_ALPHA_ARB : GL_OPERAND0_RGB_ARB;
  const GLenum source1 = alpha_channel ? GL_SOURCE1_ALPHA_ARB : GL_SOURCE1_RGB_ARB;
  const GLenum operand1 = alpha_channel ? GL_OPERAND1_ALPHA_ARB : GL_OPERAND1_RGB_ARB;
  const GLenum source2 = alpha_channel ? GL_SOURCE2_ALPHA_ARB : GL_SOURCE2_RGB_ARB;
  const GLenum operand2 = alpha_channel ? GL_OPERAND2_ALPHA_ARB : GL_OPERAND2_RGB_ARB;
  const bool negate = flags & QV_MaterialDesc::TEXNEG;
  GLenum op = alpha_channel ? (negate ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                            : (negate ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
  bool using_alpha = false;
  GLenum alphaop = GL_ONE_MINUS_SRC_ALPHA;
  // USEALPHA weighs by 1 - alpha of the texture and USENEGALPHA by alpha; USEALPHA wins when both
  // are set.
  if (flags & QV_MaterialDesc::USEALPHA) {
    alphaop = GL_ONE_MINUS_SRC_ALPHA;
    using_alpha = true;
  }
  else if (flags & QV_MaterialDesc::USENEGALPHA) {
    alphaop = GL_SRC_ALPHA;
    using_alpha = true;
  }
  switch (desc->blend_mode[m_unit]) {
    case QV_MaterialDesc::BLEND_MIX: {
      // Interpolation gives previous * w + texture * (1 - w). Without texture alpha, w is 1 minus
      // the constant's alpha, which comes back to color_blend: 0.25 keeps a quarter of the
      // previous colour and takes three quarters of the texture. With USEALPHA, w is 1 - alpha, so
      // an opaque texel replaces the previous colour.
      if (!using_alpha) {
        const GLfloat base_col[4] = {0.0f, 0.0f, 0.0f, 1.0f - desc->color_blend[m_unit]};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, base_col);
      }
      glTexEnvf(GL_TEXTURE_ENV, combiner, GL_INTERPOLATE_ARB);
      glTexEnvf(GL_TEXTURE_ENV, source0, GL_PREVIOUS_ARB);
      glTexEnvf(GL_TEXTURE_ENV, operand0, op);
      glTexEnvf(GL_TEXTURE_ENV, source1, GL_TEXTURE);
      glTexEnvf(GL_TEXTURE_ENV, operand1, op);
      glTexEnvf(GL_TEXTURE_ENV, source2, using_alpha ? GL_TEXTURE : GL_CONSTANT_ARB);
      glTexEnvf(GL_TEXTURE_ENV, operand2, alphaop);
      break;
    }
    case QV_MaterialDesc::BLEND_ADD_SIGNED:
    case QV_MaterialDesc::BLEND_SUB:
    case QV_MaterialDesc::BLEND_MUL:
    case QV_MaterialDesc::BLEND_ADD: {
      const int mode = desc->blend_mode[m_unit];
      const GLenum kind = mode == QV_MaterialDesc::BLEND_ADD_SIGNED ? GL_ADD_SIGNED_ARB
                          : mode == QV_MaterialDesc::BLEND_SUB      ? GL_SUBTRACT_ARB
                          : mode == QV_MaterialDesc::BLEND_MUL      ? GL_MODULATE
                                                                    : GL_ADD;
      glTexEnvf(GL_TEXTURE_ENV, combiner, kind);
      glTexEnvf(GL_TEXTURE_ENV, source0, GL_PREVIOUS_ARB);
      glTexEnvf(GL_TEXTURE_ENV, operand0, op);
      glTexEnvf(GL_TEXTURE_ENV, source1, GL_TEXTURE);
      // Subtraction is previous minus texture and keeps op; the other three modes switch to the
      // texture's alpha when an alpha flag is set.
      glTexEnvf(GL_TEXTURE_ENV, operand1,
                (using_alpha && mode != QV_MaterialDesc::BLEND_SUB) ? alphaop : op);
      break;
    }
    default:
      break;
  }
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1.0f);
  glEndList();
}
