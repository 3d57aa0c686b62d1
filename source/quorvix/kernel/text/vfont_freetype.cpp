/* Glyph outlines of FreeType fonts as cyclic Bezier curves, in units of the font's bounding-box
 * height. Quadratic (TrueType) segments are raised to cubic handles at 2/3 of the control leg;
 * two conic controls in a row imply the on-curve point halfway between them (TrueType reference
 * manual, "Glyph outlines"). */
#include "QKE_vfont.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_math_geom.h"

#include "curve_types.h"
#include "packedfile_types.h"
#include "vfont_types.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

// Result of the latest FreeType call made here, 0 for success. It is also set to 1 by hand when a
// font has no usable temporary copy or no data; a failed allocation does not change it.
int QKE_freetype_error = 0;

/* No scaling, no bitmap: outlines in font units. */
static const FT_Int32 qke_ft_load_flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP;

/* Outline point tags, compared as whole bytes. */
static const int qke_tag_conic = 0;
static const int qke_tag_on = 1;
static const int qke_tag_cubic = 2;

static bool qke_pf_usable(const PackedFile *pf)
{
  return pf && pf->data && pf->size > 0;
}

// FreeType reads from the caller's buffer without copying it, so pf must stay alive until
// FT_Done_Face.
static FT_Face qke_ft_open(FT_Library library, const PackedFile *pf)
{
  FT_Face face = nullptr;
  QKE_freetype_error = FT_New_Memory_Face(library, static_cast<const FT_Byte *>(pf->data),
                                          FT_Long(pf->size), 0, &face);
  return QKE_freetype_error ? nullptr : face;
}

static float qke_len2(const float a[2], const float b[2])
{
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

/* The handle of on-point p towards neighbour q, and its type. */
static void qke_handle_from(const float p[2], const float q[2], int q_tag, float r_handle[2],
                            unsigned char *r_type)
{
  // With p at x = 0 and q at x = 3, a cubic control gives a handle at 3, a conic one at 2 and an
  // on-curve neighbour at 1. Type 2 marks the straight side, which the smoothing test in
  // QKE_freetype_char_convert leaves out.
  if (q_tag == qke_tag_cubic) {
    r_handle[0] = q[0];
    r_handle[1] = q[1];
    *r_type = 0;
  } else if (q_tag == qke_tag_conic) {
    r_handle[0] = (p[0] + 2.0f * q[0]) / 3.0f;
    r_handle[1] = (p[1] + 2.0f * q[1]) / 3.0f;
    *r_type = 0;
  } else {
    r_handle[0] = p[0] - (p[0] - q[0]) / 3.0f;
    r_handle[1] = p[1] - (p[1] - q[1]) / 3.0f;
    *r_type = 2;
  }
}

static void qke_set_point(BezTriple *bezt, int index, const float co[2])
{
  bezt->vec[index][0] = co[0];
  bezt->vec[index][1] = co[1];
  bezt->vec[index][2] = 0.0f;
}

// Appends one character to vfd without looking for an entry with the same code, so converting a
// code twice stores it twice. A code the font lacks yields glyph 0, the missing glyph. On a load
// error nothing is appended.
void QKE_freetype_char_convert(FT_Face face, unsigned long code, VFontData *vfd)
{
  const FT_Pos height = face->bbox.yMax - face->bbox.yMin;
  // With a box from -512 to 1536 the height is 2048, so an advance of 1024 becomes a width of 0.5.
  // A face with an empty box gets a fixed factor instead of a division by zero.
  const float scale = height != 0 ? 1.0f / float(height) : 0.001f;

  const FT_UInt glyph_index = FT_Get_Char_Index(face, code);
  QKE_freetype_error = FT_Load_Glyph(face, glyph_index, qke_ft_load_flags);
  if (QKE_freetype_error) {
    return;
  }
  const FT_GlyphSlot glyph = face->glyph;
  const FT_Outline &outline = glyph->outline;

  VFontChar *che = MEM_calloc_struct<VFontChar>("objfnt_char");
  if (!che) {
    return;
  }
  che->index = int(code);
  che->width = float(glyph->advance.x) * scale;
  // Linked before its contours are built, so a blank such as the space keeps its width, and
  // running out of memory below leaves a valid character with the contours made so far.
  QVI_list_push_back(&vfd->characters, che);

  if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return;
  }

  int start = 0;
  for (int c = 0; c < outline.n_contours; c++) {
    const int end = outline.contours[c];
    if (end < start || end >= outline.n_points) {
      break; /* a malformed contour table */
    }
    const auto *tags = outline.tags;
    int count = 0;
    // Sizes the array for the second loop, so both must test the same conditions. The tags on,
    // conic, conic, on need 3 triples: two real points and one implied between the conics. A lone
    // conic needs none, as it only shapes its neighbours' handles.
    for (int k = start; k <= end; k++) {
      if (tags[k] == qke_tag_on) {
        count++;
      } else if (k < end && tags[k] == qke_tag_conic && tags[k + 1] == qke_tag_conic) {
        count++;
      }
    }
    if (count == 0) {
      // The start index must move on even for a skipped contour, or the next one would begin with
      // this one's points.
      start = end + 1;
      continue;
    }

    Nurb *nu = MEM_calloc_struct<Nurb>("objfnt_nurb");
    BezTriple *bezt = MEM_calloc_array<BezTriple>(size_t(count), "objfnt_bezt");
    if (!nu || !bezt) {
      MEM_free_block(nu);
      MEM_free_block(bezt);
      return;
    }
    nu->type = 1;
    nu->flag = 8;
    nu->pntsu = short(count);
    nu->resolu = 8;
    nu->flagu = 1;
    nu->bezt = bezt;
    QVI_list_push_back(&che->nurbsbase, nu);

    auto point = [&](int k, float r_co[2]) {
      r_co[0] = float(outline.points[k].x) * scale;
      r_co[1] = float(outline.points[k].y) * scale;
    };

    for (int k = start; k <= end; k++) {
      float p[2];
      point(k, p);
      if (k < end && tags[k] == qke_tag_conic && tags[k + 1] == qke_tag_conic) {
        // For controls at x = 0 and x = 6 the implied point lies at 3, with handles at 1 and 5,
        // each two thirds of the way from it to its control.
        float n[2], m[2];
        point(k + 1, n);
        m[0] = (p[0] + n[0]) / 2.0f;
        m[1] = (p[1] + n[1]) / 2.0f;
        const float h1[2] = {(2.0f * p[0] + m[0]) / 3.0f, (2.0f * p[1] + m[1]) / 3.0f};
        const float h2[2] = {(m[0] + 2.0f * n[0]) / 3.0f, (m[1] + 2.0f * n[1]) / 3.0f};
        qke_set_point(bezt, 0, h1);
        qke_set_point(bezt, 1, m);
        qke_set_point(bezt, 2, h2);
        bezt->h1 = bezt->h2 = 3;
        bezt->radius = 1.0f;
        bezt++;
      } else if (tags[k] == qke_tag_on) {
        // The contour is cyclic, so the first point's previous neighbour is the last point and the
        // other way round.
        const int prev = k == start ? end : k - 1;
        const int next = k == end ? start : k + 1;
        float q[2], r[2], h1[2], h2[2];
        point(prev, q);
        point(next, r);
        qke_handle_from(p, q, tags[prev], h1, &bezt->h1);
        qke_handle_from(p, r, tags[next], h2, &bezt->h2);

        const float len1 = qke_len2(h1, p);
        const float len2 = qke_len2(h2, p);
        const float span = qke_len2(h1, h2);
        // Marks the point as smooth when both handles have length, neither side is straight, and
        // the point lies on the line between the handles. The span test demands opposite sides:
        // lengths 2 and 3 span 5 when opposed, but only 1 when both point the same way.
        if (QVI_v2_dist_point_line(p, h1, h2) < 0.001f && len1 > 0.0001f && len2 > 0.0001f &&
            span > 0.0002f && std::max(len1, len2) < span && bezt->h1 != 2 && bezt->h2 != 2) {
          bezt->h1 = bezt->h2 = 3;
        }
        qke_set_point(bezt, 0, h1);
        qke_set_point(bezt, 1, p);
        qke_set_point(bezt, 2, h2);
        bezt->radius = 1.0f;
        bezt++;
      }
    }
    start = end + 1;
  }
}

/* 1 when pf opens as a face whose 'A' is an outline glyph. */
static int qke_freetype_font_check(FT_Library library, const PackedFile *pf)
{
  FT_Face face = qke_ft_open(library, pf);
  if (!face) {
    return 0;
  }
  int ok = 0;
  QKE_freetype_error = FT_Load_Char(face, 'A', qke_ft_load_flags);
  if (!QKE_freetype_error && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    ok = 1;
  }
  FT_Done_Face(face);
  return ok;
}

// Converts the codes below 256 only; later ones are added singly through
// QKE_vfontchar_from_freetype. The caller owns the result.
static VFontData *qke_freetype_font_convert(FT_Library library, const PackedFile *pf)
{
  FT_Face face = qke_ft_open(library, pf);
  if (!face) {
    return nullptr;
  }
  VFontData *vfd = MEM_calloc_struct<VFontData>("FTVFontData");
  if (!vfd) {
    FT_Done_Face(face);
    return nullptr;
  }
  const char *ps_name = FT_Get_Postscript_Name(face);
  if (ps_name) {
    // The structure was allocated zeroed and the last byte is never written, so a name that is cut
    // stays terminated.
    strncpy(vfd->name, ps_name, sizeof(vfd->name) - 1);
  }

  FT_UInt glyph_index = 0;
  FT_ULong code = FT_Get_First_Char(face, &glyph_index);
  // A glyph index of 0 means the selected character map has no entries, so an Apple Roman map is
  // tried before giving up.
  if (glyph_index == 0) {
    FT_CharMap found = nullptr;
    for (int n = 0; n < face->num_charmaps; n++) {
      if (face->charmaps[n]->encoding == FT_ENCODING_APPLE_ROMAN) {
        found = face->charmaps[n];
        break;
      }
    }
    QKE_freetype_error = FT_Set_Charmap(face, found);
    if (QKE_freetype_error) {
      FT_Done_Face(face);
      VFont scratch = {};
      scratch.data = vfd;
      QKE_vfont_free_data(&scratch);
      return nullptr;
    }
    code = FT_Get_First_Char(face, &glyph_index);
  }

  while (code < 256) {
    QKE_freetype_char_convert(face, code, vfd);
    const FT_ULong next = FT_Get_Next_Char(face, code, &glyph_index);
    // FT_Get_Next_Char returns 0 after the last character, so a code that does not grow ends the
    // loop.
    if (next <= code) {
      break;
    }
    code = next;
  }
  FT_Done_Face(face);
  return vfd;
}

// Nothing in the result refers to pf, so the caller may free it straight away. Each call sets up
// and shuts down its own FreeType library.
VFontData *QKE_vfontdata_from_freetype(PackedFile *pf)
{
  if (!qke_pf_usable(pf)) {
    return nullptr;
  }
  FT_Library library = nullptr;
  QKE_freetype_error = FT_Init_FreeType(&library);
  if (QKE_freetype_error) {
    return nullptr;
  }
  VFontData *vfd = nullptr;
  if (qke_freetype_font_check(library, pf)) {
    vfd = qke_freetype_font_convert(library, pf);
  }
  FT_Done_FreeType(library);
  return vfd;
}

/* Converts one character of the font from its temporary copy into its cache. */
static int qke_vfontchar_from_freetype_face(FT_Library library, VFont *vfont, unsigned long code)
{
  const PackedFile *pf = QKE_vfont_find_temp(vfont);
  if (!qke_pf_usable(pf) || !vfont->data) {
    QKE_freetype_error = 1;
    return 0;
  }
  FT_Face face = qke_ft_open(library, pf);
  if (!face) {
    return 0;
  }
  // The conversion returns nothing, so a longer character list is the sign that it worked.
  const int before = QVI_list_count(&vfont->data->characters);
  QKE_freetype_char_convert(face, code, vfont->data);
  FT_Done_Face(face);
  return QVI_list_count(&vfont->data->characters) > before ? 1 : 0;
}

// Returns 1 when a character was added, else 0. The font needs its data loaded and an entry in the
// temporary list, so QKE_vfont_load or QKE_vfont_get_data has to come first.
int QKE_vfontchar_from_freetype(VFont *vfont, unsigned long code)
{
  if (!vfont) {
    return 0;
  }
  FT_Library library = nullptr;
  QKE_freetype_error = FT_Init_FreeType(&library);
  if (QKE_freetype_error) {
    return 0;
  }
  const int added = qke_vfontchar_from_freetype_face(library, vfont, code);
  FT_Done_FreeType(library);
  return added;
}
