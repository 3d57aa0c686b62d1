/* Byte counts of the pointer arguments of wrapped OpenGL calls. */

#include "qgl_sizes.h"

#include <GL/gl.h>

#include <cstring>

// Works out how many values or bytes an OpenGL call touches through its pointer, so that a buffer
// can be measured against the call. Most functions are switches from an enum to a count, with a
// default for names they do not list. qgl_image_bytes, qgl_map_count and qgl_pixel_map_count can
// also query the current context, so they need one, and their answers hold only until that state
// changes. An image size is built from components and type size, and both map functions share one
// table of components per control point.
int qgl_get_count(unsigned pname)
{
  switch (pname) {
    case GL_DEPTH_RANGE:
    case GL_LINE_WIDTH_RANGE:
    case GL_MAP1_GRID_DOMAIN:
    case GL_MAP2_GRID_SEGMENTS:
    case GL_MAX_VIEWPORT_DIMS:
    case GL_POINT_SIZE_RANGE:
    case GL_POLYGON_MODE:
      return 2;
    case GL_CURRENT_NORMAL:
      return 3;
    case GL_ACCUM_CLEAR_VALUE:
    case GL_COLOR_CLEAR_VALUE:
    case GL_COLOR_WRITEMASK:
    case GL_CURRENT_COLOR:
    case GL_CURRENT_RASTER_COLOR:
    case GL_CURRENT_RASTER_POSITION:
    case GL_CURRENT_RASTER_TEXTURE_COORDS:
    case GL_CURRENT_TEXTURE_COORDS:
    case GL_FOG_COLOR:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_MAP2_GRID_DOMAIN:
    case GL_SCISSOR_BOX:
    case GL_VIEWPORT:
      return 4;
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
      return 16;
    default:
      return 1;
  }
}

static int qgl_format_components(unsigned format)
{
  switch (format) {
    case GL_COLOR_INDEX:
    case GL_STENCIL_INDEX:
    case GL_DEPTH_COMPONENT:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
      return 1;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB:
      return 3;
    default:
      /* RGBA and anything this table does not know: the widest. */
      return 4;
  }
}

// An unlisted type counts as 8 bytes, wider than each listed one, so the size errs towards asking
// for more. GL_BITMAP does not get here, because qgl_image_bytes handles it first.
static int qgl_pixel_type_size(unsigned type)
{
  switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
      return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
      return 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
      return 4;
    default:
      return 8;
  }
}

// Measures from the start of the buffer to the last byte touched, so the last row carries no
// padding. RGB bytes at 3 x 2 with alignment 8 take 9 bytes a row and a stride of 16, so 1 * 16 +
// 9 = 25 in all, not 32.
size_t qgl_image_bytes(int w, int h, unsigned format, unsigned type, bool pack)
{
  if (w <= 0 || h <= 0) {
    return 0;
  }
  GLint alignment = 4, row_length = 0, skip_rows = 0, skip_pixels = 0;
  glGetIntegerv(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, &row_length);
  glGetIntegerv(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, &skip_rows);
  glGetIntegerv(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, &skip_pixels);
  // Keeps the divisor of the stride rounding above zero.
  alignment = alignment > 0 ? alignment : 1;
  // A row length that is set replaces the width in the stride, but the last row still counts only
  // skip_pixels + w pixels.
  const size_t row_pixels = size_t(row_length > 0 ? row_length : w);
  if (type == GL_BITMAP) {
    // One bit per pixel, whatever the format: a width of 10 needs 2 bytes, which alignment 4 pads
    // to a stride of 4.
    const size_t row = (row_pixels + 7) / 8;
    const size_t stride = (row + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
    return (size_t(skip_rows) + size_t(h) - 1) * stride + (size_t(skip_pixels) + size_t(w) + 7) / 8;
  }
  const size_t pixel = size_t(qgl_format_components(format)) * size_t(qgl_pixel_type_size(type));
  const size_t stride = (row_pixels * pixel + size_t(alignment) - 1) / size_t(alignment) *
                        size_t(alignment);
  return (size_t(skip_rows) + size_t(h) - 1) * stride + (size_t(skip_pixels) + size_t(w)) * pixel;
}

int qgl_light_count(unsigned pname)
{
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
      return 4;
    case GL_SPOT_DIRECTION:
      return 3;
    default:
      return 1;
  }
}

int qgl_material_count(unsigned pname)
{
  switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
      return 4;
    case GL_COLOR_INDEXES:
      return 3;
    default:
      return 1;
  }
}

int qgl_texenv_count(unsigned pname)
{
  return pname == GL_TEXTURE_ENV_COLOR ? 4 : 1;
}

int qgl_fog_count(unsigned pname)
{
  return pname == GL_FOG_COLOR ? 4 : 1;
}

int qgl_light_model_count(unsigned pname)
{
  return pname == GL_LIGHT_MODEL_AMBIENT ? 4 : 1;
}

int qgl_texgen_count(unsigned pname)
{
  return pname == GL_OBJECT_PLANE || pname == GL_EYE_PLANE ? 4 : 1;
}

int qgl_texparameter_count(unsigned pname)
{
  return pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1;
}

static int qgl_map_components(unsigned target)
{
  switch (target) {
    case GL_MAP1_INDEX:
    case GL_MAP2_INDEX:
    case GL_MAP1_TEXTURE_COORD_1:
    case GL_MAP2_TEXTURE_COORD_1:
      return 1;
    case GL_MAP1_TEXTURE_COORD_2:
    case GL_MAP2_TEXTURE_COORD_2:
      return 2;
    case GL_MAP1_NORMAL:
    case GL_MAP2_NORMAL:
    case GL_MAP1_TEXTURE_COORD_3:
    case GL_MAP2_TEXTURE_COORD_3:
    case GL_MAP1_VERTEX_3:
    case GL_MAP2_VERTEX_3:
      return 3;
    default:
      return 4;
  }
}

// Finds where the last control point starts and adds its components. For glMap2 with strides 3 and
// 6, both orders 2 and 3 components, that is 3 + 6 + 3 = 12 values.
size_t qgl_map_values(unsigned target, bool two, int ustride, int uorder, int vstride, int vorder)
{
  const int k = qgl_map_components(target);
  if (uorder < 1 || ustride < k || (two && (vorder < 1 || vstride < k))) {
    return 0;
  }
  size_t last = size_t(uorder - 1) * size_t(ustride);
  if (two) {
    last += size_t(vorder - 1) * size_t(vstride);
  }
  return last + size_t(k);
}

int qgl_map_count(unsigned target, unsigned query)
{
  // The range test relies on the GL_MAP2_* targets having consecutive values.
  const bool two = target >= GL_MAP2_COLOR_4 && target <= GL_MAP2_VERTEX_4;
  if (query == GL_ORDER) {
    return two ? 2 : 1;
  }
  if (query == GL_DOMAIN) {
    return two ? 4 : 2;
  }
  // The zeros stay if GL rejects the target, and the count is then 0.
  GLint order[2] = {0, 0};
  glGetMapiv(target, GL_ORDER, order);
  const int points = two ? order[0] * order[1] : order[0];
  return (points > 0 ? points : 0) * qgl_map_components(target);
}

int qgl_pixel_map_count(unsigned map)
{
  GLint size = 0;
  /* The size queries sit 0x40 above the maps (GL_PIXEL_MAP_I_TO_I 0x0C70, its size 0x0CB0). */
  glGetIntegerv(map + 0x40, &size);
  return size > 0 ? size : 0;
}

int qgl_list_type_size(unsigned type)
{
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_2_BYTES:
      return 2;
    case GL_3_BYTES:
      return 3;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_4_BYTES:
      return 4;
    default:
      return 0;
  }
}

// Reads the name backwards from its final v. In glColor4ubv the b gives size 1, the u is stepped
// over and the 4 gives the count. glIndexdv and glRectfv have a letter where the digit belongs, so
// they return false and leave both outputs unwritten.
bool qgl_vector_call_shape(const char *name, int *r_count, int *r_size)
{
  const size_t len = std::strlen(name);
  if (len < 5 || name[len - 1] != 'v') {
    return false;
  }
  size_t type = len - 2;
  int size = 0;
  switch (name[type]) {
    case 'b':
      size = 1;
      break;
    case 's':
      size = 2;
      break;
    case 'i':
    case 'f':
      size = 4;
      break;
    case 'd':
      size = 8;
      break;
    default:
      return false;
  }
  /* The unsigned types: ub, us, ui. */
  if (name[type - 1] == 'u') {
    type--;
  }
  const char count = name[type - 1];
  if (count < '1' || count > '4') {
    return false;
  }
  *r_count = count - '0';
  *r_size = size;
  return true;
}
