/* Text layout: one pass over the decoded characters places each one and breaks lines at line
 * ends, at word boundaries inside bounded text boxes, and flows into the next box when a box is
 * full; then lines are aligned, the text is optionally bent along a path, the cursor and the
 * selection boxes are placed, and in mode 0 the glyph outlines and underlines are built. */
#include "QKE_text_layout.h"

#include "QKE_curve.h"
#include "curve_intern.h"

#include "QKE_object_eval_hooks.h"
#include "QKE_vfont.h"

#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_string_utf8.h"

#include "object_types.h"
#include "vfont_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/* The font of a character by its bold and italic bits; the regular font when that one is
 * missing. */
VFont *font_of(const Curve *cu, const CharInfo *info)
{
  VFont *font = nullptr;
  switch (info->flag & (CU_CHINFO_BOLD | CU_CHINFO_ITALIC)) {
    case CU_CHINFO_BOLD:
      font = cu->vfontb;
      break;
    case CU_CHINFO_ITALIC:
      font = cu->vfonti;
      break;
    case CU_CHINFO_BOLD | CU_CHINFO_ITALIC:
      font = cu->vfontbi;
      break;
  }
  // A style font that is not set falls back to the regular one, so the result is null only when
  // the regular font is null too.
  return font ? font : cu->vfont;
}

// Linear search of the character list that is loaded so far. Null means that the code is not in
// the list yet, which glyph_of takes as the signal to load it.
VFontChar *glyph_find(VFontData *vfd, unsigned int code)
{
  for (VFontChar *che = static_cast<VFontChar *>(vfd->characters.first); che; che = che->next) {
    if (unsigned(che->index) == code) {
      return che;
    }
  }
  return nullptr;
}

/* The glyph, loading it from the font file on first use (never for the built-in font, whose
 * characters are all read at once). */
VFontChar *glyph_of(VFont *font, VFontData *vfd, unsigned int code)
{
  VFontChar *che = glyph_find(vfd, code);
  if (!che && std::strcmp(font->name, QKE_VFONT_BUILTIN_NAME) != 0) {
    // The loader's result is not used. The list is searched again, and if the code is still not
    // there the caller gets null and treats the character as having no width and no outline.
    QKE_vfontchar_from_freetype(font, code);
    che = glyph_find(vfd, code);
  }
  return che;
}

// Width in layout units, before the multiplication by fsize. A font, font data or glyph that
// cannot be found counts as width 0, so callers need no check of their own.
float glyph_width(const Curve *cu, const CharInfo *info, unsigned int code)
{
  VFont *font = font_of(cu, info);
  VFontData *vfd = font ? QKE_vfont_get_data(font) : nullptr;
  VFontChar *che = vfd ? glyph_of(font, vfd, code) : nullptr;
  return che ? che->width : 0.0f;
}

// The terminating zero is not a line end here. Code that must also stop at the end of the text
// tests for it separately.
bool is_line_end(unsigned int c)
{
  return c == '\n' || c == '\r';
}

// Appends a closed four-point rectangle to the curve's nurb list. The corners arrive already
// multiplied by fsize, unlike the offsets that build_char takes. When memory runs out the
// underline is left out and the list stays as it was.
void build_underline(Curve *cu, float x1, float y1, float x2, float y2, int charidx, short matnr)
{
  Nurb *nu = MEM_calloc_struct<Nurb>("underline_nurb");
  if (!nu) {
    return;
  }
  nu->resolu = cu->resolu;
  nu->bezt = nullptr;
  nu->knotsu = nu->knotsv = nullptr;
  nu->flag = CU_2D;
  // Shifted by 1000 so that the index differs from the one build_char stores for the same
  // character.
  nu->charidx = charidx + 1000;
  // Character material numbers start at 1 and nurb material numbers at 0. Character number 3
  // becomes 2, and 0 leaves the zeroed default.
  if (matnr > 0) {
    nu->mat_nr = short(matnr - 1);
  }
  nu->pntsu = 4;
  nu->pntsv = 1;
  nu->orderu = 4;
  nu->orderv = 1;
  nu->flagu = CU_NURB_CYCLIC;
  BPoint *bp = MEM_calloc_array<BPoint>(4, "underline_bp");
  if (!bp) {
    MEM_free_block(nu);
    return;
  }
  nu->bp = bp;
  const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (int a = 0; a < 4; a++) {
    bp[a].vec[0] = corners[a][0];
    bp[a].vec[1] = corners[a][1];
    bp[a].vec[2] = 0.0f;
    bp[a].vec[3] = 1.0f;
  }
  QVI_list_push_back(&cu->nurb, nu);
}

// Copies the outlines of one glyph into the curve's nurb list, sheared, turned, moved and scaled.
// The offsets are in layout units and become final coordinates through the multiplication by fsize
// at the end.
void build_char(Curve *cu, unsigned int code, const CharInfo *info, float ofsx, float ofsy,
                float rot, int charidx)
{
  VFont *font = font_of(cu, info);
  VFontData *vfd = font ? QKE_vfont_get_data(font) : nullptr;
  // A plain lookup is enough because the layout pass already called glyph_of for the character. A
  // code that could not be loaded then is skipped here.
  VFontChar *che = vfd ? glyph_find(vfd, code) : nullptr;
  if (!che) {
    return;
  }
  const float si = std::sin(rot), co = std::cos(rot);
  for (const Nurb *src = static_cast<const Nurb *>(che->nurbsbase.first); src; src = src->next) {
    if (!src->bezt || src->pntsu <= 0) {
      continue;
    }
    Nurb *nu = MEM_calloc_struct<Nurb>("duplichar_nurb");
    if (!nu) {
      return;
    }
    *nu = *src;
    // The struct copy above also took over the glyph's list links and pointers. They are cleared
    // so that the new nurb neither stays chained into the font's list nor shares arrays with it.
    // The bezt array is replaced by an own copy below.
    nu->next = nu->prev = nullptr;
    nu->bp = nullptr;
    nu->knotsu = nu->knotsv = nullptr;
    nu->resolu = cu->resolu;
    nu->flag = CU_SMOOTH;
    nu->charidx = charidx;
    nu->mat_nr = info->mat_nr > 0 ? short(info->mat_nr - 1) : 0;
    nu->bezt = MEM_calloc_array<BezTriple>(size_t(src->pntsu), "duplichar_bezt2");
    if (!nu->bezt) {
      MEM_free_block(nu);
      return;
    }
    std::memcpy(nu->bezt, src->bezt, size_t(src->pntsu) * sizeof(BezTriple));
    for (int a = 0; a < nu->pntsu; a++) {
      // Both handles and the control point go through the same steps. The order matters: shear
      // works on the upright glyph, the turn is about the glyph's own origin, and only then is the
      // character's place added.
      for (float *v : {nu->bezt[a].vec[0], nu->bezt[a].vec[1], nu->bezt[a].vec[2]}) {
        if (cu->shear != 0.0f) {
          v[0] += cu->shear * v[1];
        }
        // A positive rot turns clockwise: with a quarter turn the point (1, 0) goes to (0, -1).
        // The cursor corners in the layout function use the same convention.
        if (rot != 0.0f) {
          const float x = v[0], y = v[1];
          v[0] = co * x + si * y;
          v[1] = co * y - si * x;
        }
        v[0] = cu->fsize * (v[0] + ofsx);
        v[1] = cu->fsize * (v[1] + ofsy);
      }
    }
    QVI_list_push_back(&cu->nurb, nu);
  }
}

/* Working arrays of one layout; released together. */
struct LayoutArrays {
  // The decoded characters with a closing zero, and one placement record for each of them
  // including that zero.
  unsigned short *mem = nullptr;
  CharTrans *chartrans = nullptr;
  // Values indexed by line number, not by character: used width, character count, box width and
  // number of spaces. They are needed up to the alignment step only.
  float *linewidth = nullptr, *linechars = nullptr, *boxwidth = nullptr, *linespaces = nullptr;

  // Pointers are reset after the release because free_all calls this again after the layout has
  // already dropped the line arrays. There is no destructor, so each early return of the layout
  // has to call free_all itself.
  void free_lines()
  {
    for (float **a : {&linewidth, &linechars, &boxwidth, &linespaces}) {
      curve_mem_free(*a);
      *a = nullptr;
    }
  }
  void free_all()
  {
    free_lines();
    curve_mem_free(mem);
    curve_mem_free(chartrans);
    mem = nullptr;
    chartrans = nullptr;
  }
};

/* Bends the laid-out characters along the path of the curve object that cu follows. */
void text_on_curve(Scene *scene, Object *ob, Curve *cu, const unsigned short *mem,
                   const CharInfo *infos, CharTrans *chartrans, int n)
{
  Object *follow = cu->textoncurve;
  Curve *fcu = static_cast<Curve *>(follow->data);
  if (!fcu) {
    return;
  }
  // The path flags are forced on while the path is built and sampled, and the saved value is put
  // back at the end. A return added between the two places would leave the followed curve changed.
  const short oldflag = fcu->flag;
  fcu->flag |= CU_PATH | CU_FOLLOW;
  if (!fcu->path) {
    QKE_curve_build_displists(scene, follow, 0);
  }
  // Without a path or without the two hooks the characters keep their straight layout.
  if (fcu->path && QKE_curve_data_hooks.path_measure && QKE_object_eval_hooks.curve_path_point_at) {
    float imat[4][4], follow3[3][3], inv3[3][3];
    QVI_m4_invert(imat, ob->obmat);
    QVI_m3_from_m4(inv3, imat);
    QVI_m3_from_m4(follow3, follow->obmat);
    /* First row of follow3 · inv3 with points as row vectors. */
    float row[3];
    for (int j = 0; j < 3; j++) {
      row[j] = follow3[0][0] * inv3[0][j] + follow3[0][1] * inv3[1][j] +
               follow3[0][2] * inv3[2][j];
    }
    const float lensq = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
    // Scale of the followed object as seen from the text object, divided by fsize because the
    // records are in layout units. With a followed object scaled by 2, an unscaled text and fsize
    // 2 the factor is 1.
    const float sizefac = (lensq > 1e-35f ? std::sqrt(lensq) : 0.0f) / cu->fsize;

    float minx = 1e20f, maxx = -1e20f;
    // Runs up to n, so the closing zero counts as well. Its record holds the end of the last line,
    // which makes the last character's width part of the extent.
    for (int i = 0; i <= n; i++) {
      minx = std::fmin(minx, chartrans[i].xof);
      maxx = std::fmax(maxx, chartrans[i].xof);
    }
    /* A text of one column has no extent to spread; it keeps unit extent. */
    const float extent = maxx > minx ? maxx - minx : 1.0f;
    int pathlen = 0;
    float totdist = 0.0f;
    QKE_curve_data_hooks.path_measure(fcu->path, &pathlen, &totdist);
    // Ratio of path length to text length. For a path of 20 and a text of 10 it is 2, so the text
    // covers 0.5 of the path: right alignment starts it at 0.5, middle at 0.25, and flush
    // stretches it over the whole path. A text longer than the path is squeezed onto all of it by
    // the factor 1.
    float distfac = sizefac * totdist / extent;
    float timeofs = 0.0f;
    if (distfac > 1.0f) {
      distfac = 1.0f / distfac;
      if (cu->spacemode == CU_RIGHT) {
        timeofs = 1.0f - distfac;
      }
      else if (cu->spacemode == CU_MIDDLE) {
        timeofs = (1.0f - distfac) / 2.0f;
      }
      else if (cu->spacemode == CU_FLUSH) {
        distfac = 1.0f;
      }
    }
    else {
      distfac = 1.0f;
    }
    // From here on the factor turns a distance in layout units into path time, where the whole
    // path runs from 0 to 1.
    distfac /= extent;
    // Subtracting minx below removes the curve's horizontal offset from the characters, so it is
    // added back here as a shift along the path.
    timeofs += distfac * cu->xof;

    for (int i = 0; i <= n; i++) {
      CharTrans *ct = &chartrans[i];
      const float width = glyph_width(cu, &infos[i], mem[i]);
      // Half the glyph's width in path time. The position is taken at the start of the character
      // but the direction at its middle, which lets a wide glyph lean evenly across a bend.
      const float dtime = distfac * 0.5f * width;
      float ctime = timeofs + distfac * (ct->xof - minx);
      // Characters that would start before or behind the path gather at its nearer end.
      ctime = std::fmin(std::fmax(ctime, 0.0f), 1.0f);
      float vec[4] = {0, 0, 0, 0}, dir[3] = {0, 0, 0}, rotvec[4] = {0, 0, 0, 0},
            rotdir[3] = {1, 0, 0};
      QKE_object_eval_hooks.curve_path_point_at(follow, ctime, vec, dir, nullptr, nullptr,
                                                nullptr);
      QKE_object_eval_hooks.curve_path_point_at(follow, ctime + dtime, rotvec, rotdir, nullptr,
                                                nullptr, nullptr);
      for (int k = 0; k < 3; k++) {
        vec[k] *= sizefac;
      }
      // A sampled direction of (-1, 0) gives a turn of about 0 and (1, 0) one of about pi. The
      // preset rotdir is what counts if the hook writes no direction.
      ct->rot = float(M_PI) - std::atan2(rotdir[1], rotdir[0]);
      const float si = std::sin(ct->rot), co = std::cos(ct->rot);
      // The pair (si, co) is the character's up direction after the turn. Moving along it by the
      // old height keeps further lines of text at their distance from the path.
      const float yof = ct->yof;
      ct->xof = vec[0] + si * yof;
      ct->yof = vec[1] + co * yof;
    }
  }
  fcu->flag = oldflag;
}

/* Stores the UTF-8 form of one character as the curve's whole text. */
void text_keep_one_char(Curve *cu, unsigned short c)
{
  // The new text is allocated before the old one is released, so a failed allocation leaves the
  // curve's text untouched. A 16-bit code needs at most three bytes in UTF-8, and the zeroed rest
  // ends the string.
  char *str = static_cast<char *>(MEM_alloc_block_zeroed(8, "str"));
  if (!str) {
    return;
  }
  QKE_utf8_from_wide_char(c, str);
  curve_mem_free(cu->str);
  cu->str = str;
}

}  // namespace

// Gives the selection as zero-based, inclusive character indices. Returns 1 for a forward
// selection, -1 for a backward one and 0 for none, in which case the outputs are not written.
int QKE_text_object_selection_range(Object *ob, int *first, int *last)
{
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return 0;
  }
  const Curve *cu = static_cast<const Curve *>(ob->data);
  if (!cu->editfont || cu->selstart == 0) {
    return 0;
  }
  // The stored ends count from 1. Forward, 3 to 5 gives the indices 2 to 4. Backward, 5 to 2 gives
  // 2 to 3. Backward from 3 to 2 gives 2 to 1, an empty range that the caller has to recognise by
  // last being smaller than first.
  if (cu->selstart <= cu->selend) {
    *first = cu->selstart - 1;
    *last = cu->selend - 1;
    return 1;
  }
  *first = cu->selend;
  *last = cu->selstart - 2;
  return -1;
}

// Runs the whole layout and, depending on mode, moves the cursor, rebuilds the outlines or hands
// out the records. Only FO_DUPLI returns an array, which the caller then owns. The other modes
// return null on success as well, so null does not signal an error there.
CharTrans *QKE_text_object_layout(Scene *scene, Object *ob, int mode)
{
  if (!ob || ob->type != OB_TEXT || !ob->data) {
    return nullptr;
  }
  Curve *cu = static_cast<Curve *>(ob->data);
  if (!cu->str || !cu->vfont) {
    return nullptr;
  }
  if (mode != FO_EDIT && mode != FO_LAYOUT && mode != FO_CURSUP && mode != FO_CURSDOWN &&
      mode != FO_DUPLI && mode != FO_PAGEUP && mode != FO_PAGEDOWN && mode != FO_SELCHANGE)
  {
    return nullptr;
  }

  LayoutArrays arrays;
  /* The decoder gives one code for each character qvilib steps over. */
  const int count = QVI_str_utf8_count(cu->str, int(std::strlen(cu->str)));
  arrays.mem = MEM_calloc_array<unsigned short>(size_t(count) + 1, "convertedmem");
  if (!arrays.mem) {
    return nullptr;
  }
  const int n = QKE_utf8_to_wide_string(arrays.mem, cu->str);
  unsigned short *mem = arrays.mem;

  // The default is written back to the curve, not just used for this call.
  if (cu->ulheight == 0.0f) {
    cu->ulheight = 0.05f;
  }
  if (!cu->strinfo) {
    cu->strinfo = MEM_calloc_array<CharInfo>(size_t(n) + 4, "strinfo compat");
  }
  // While the text is being edited the edit buffer's character infos are the current ones. The
  // stored infos serve otherwise.
  CharInfo *infos = cu->editfont && cu->editfont->textbufinfo ? cu->editfont->textbufinfo
                                                              : cu->strinfo;
  if (!cu->tb) {
    // Zeroed boxes have width and height 0, which the loop below reads as no wrapping and no
    // overflow into another box.
    cu->tb = MEM_calloc_array<TextBox>(256, "TextBox compat");
  }
  /* A stored document may hold fewer character infos than characters. */
  if (!infos || !cu->tb || MEM_block_length(infos) < (size_t(n) + 1) * sizeof(CharInfo)) {
    CharInfo *grown = MEM_calloc_array<CharInfo>(size_t(n) + 4, "strinfo compat");
    if (!grown || !cu->tb) {
      curve_mem_free(grown);
      arrays.free_all();
      return nullptr;
    }
    if (infos) {
      std::memcpy(grown, infos, std::min(MEM_block_length(infos), (size_t(n) + 4) * sizeof(CharInfo)));
    }
    // The pointer that owned the short array must receive the grown one. Otherwise the curve or
    // its edit data would keep an address that has just been released.
    if (infos == cu->strinfo) {
      curve_mem_free(cu->strinfo);
      cu->strinfo = grown;
    }
    else {
      curve_mem_free(cu->editfont->textbufinfo);
      cu->editfont->textbufinfo = grown;
    }
    infos = grown;
  }
  if (!QKE_vfont_get_data(cu->vfont)) {
    arrays.free_all();
    return nullptr;
  }

  // Stepping back for a word break stops at line ends and at records already marked as breaks, so
  // a closed line is not opened again. At most n + 1 lines can therefore be closed, which fits
  // even when n is 0.
  const size_t lines_room = 2 * size_t(n) + 1;
  arrays.chartrans = MEM_calloc_array<CharTrans>(size_t(n) + 1, "buildtext");
  arrays.linewidth = MEM_calloc_array<float>(lines_room, "buildtext2");
  arrays.linechars = MEM_calloc_array<float>(lines_room, "buildtext3");
  arrays.boxwidth = MEM_calloc_array<float>(lines_room, "buildtext4");
  arrays.linespaces = MEM_calloc_array<float>(lines_room, "buildtext5");
  if (!arrays.chartrans || !arrays.linewidth || !arrays.linechars || !arrays.boxwidth ||
      !arrays.linespaces)
  {
    arrays.free_all();
    return nullptr;
  }
  CharTrans *chartrans = arrays.chartrans;

  const float fsize = cu->fsize;
  const TextBox *boxes = cu->tb;
  // Positions are kept in units of the font size: box values are divided by fsize here, and
  // results are multiplied by it when they leave the layout.
  float x = boxes[0].x / fsize + cu->xof;
  float y = boxes[0].y / fsize + cu->yof;
  // Additional advance after each character: spacing 1 gives 0, spacing 2 gives 0.5.
  const float extra = 0.5f * cu->spacing - 0.5f;
  int lnr = 0, cnr = 0, wsnr = 0;
  int curbox = 0, boxcount = 1;
  // Wrap marks of the previous layout would otherwise survive a change of text or box width and
  // cut underlines short.
  for (int i = 0; i < n; i++) {
    infos[i].flag &= ~CU_CHINFO_WRAP;
  }

  curve_mem_free(cu->selboxes);
  cu->selboxes = nullptr;
  // The preset range is empty, so nothing is allocated without a selection. If the allocation
  // fails, selboxes stays null and the later steps skip it.
  int selfirst = 0, sellast = -1;
  if (QKE_text_object_selection_range(ob, &selfirst, &sellast) && sellast >= selfirst &&
      selfirst >= 0)
  {
    cu->selboxes = MEM_calloc_array<SelBox>(size_t(sellast - selfirst + 1), "font selboxes");
  }

  VFont *lastfont = nullptr;
  VFontData *vfd = nullptr;
  for (int i = 0; i <= n; i++) {
    const unsigned int c = mem[i];
    CharInfo *info = &infos[i];
    CharTrans *ct = &chartrans[i];
    VFont *font = font_of(cu, info);
    if (!font) {
      break;
    }
    // Font data is fetched only when the font changes from one character to the next.
    if (font != lastfont) {
      vfd = QKE_vfont_get_data(font);
      lastfont = font;
    }
    if (!vfd) {
      arrays.free_all();
      return nullptr;
    }
    const VFontChar *che = glyph_of(font, vfd, c);
    const float twidth = che ? che->width : 0.0f;
    const TextBox &box = boxes[curbox];

    // With fsize 2 and a box width of 10 the limit is 5 units: x at 4.5 and a glyph of 0.6 make
    // 10.2, so the line must break. The dobreak test lets a chosen break pass without being
    // examined again, which would repeat the step back forever.
    if (box.w != 0.0f && ct->dobreak == 0 && (x - box.x / fsize + twidth) * fsize > box.w) {
      int j = i;
      // Looks back for the nearest space or hyphen on the current line. If there is none, nothing
      // is changed and a word wider than the box runs over its edge.
      for (; j > 0 && !is_line_end(mem[j]) && chartrans[j].dobreak == 0; j--) {
        if (mem[j] == ' ' || mem[j] == '-') {
          break;
        }
      }
      if (j > 0 && (mem[j] == ' ' || mem[j] == '-') && chartrans[j].dobreak == 0) {
        /* Resume directly at the break: record j holds where it was placed. */
        chartrans[j].dobreak = 1;
        infos[j].flag |= CU_CHINFO_WRAP;
        wsnr += mem[j] == ' ' ? -1 : 1;
        // The characters from j up to the one before i were already placed on this line. Position
        // and column go back to the values recorded for j, and the characters after the break are
        // placed anew on the next line.
        if (j < i) {
          x = chartrans[j].xof;
          cnr = chartrans[j].charnr;
        }
        // One less than j, because the loop's own increment follows the continue.
        i = j - 1;
        continue;
      }
    }

    // Closes a line at a line end, at the closing zero or at a chosen break. The record gets the
    // end position of the line, and the line arrays receive their values for the alignment below.
    if (c == '\n' || c == '\r' || c == 0 || ct->dobreak) {
      ct->xof = x;
      ct->yof = y;
      ct->linenr = short(lnr);
      ct->charnr = short(cnr);
      y -= cu->linedist;
      arrays.linewidth[lnr] = x - box.x / fsize;
      arrays.linechars[lnr] = float(cnr);
      arrays.boxwidth[lnr] = box.w / fsize;
      arrays.linespaces[lnr] = float(wsnr);
      // Tests whether the next line still fits. With fsize 1, box height 3, line distance 1 and a
      // start at 0, y is -1, -2 and -3 after the lines: 2 < 1 and 2 < 2 fail, 2 < 3 holds, so the
      // box takes three lines. The last box has no successor and simply goes on.
      if (box.h != 0.0f && (box.h / fsize) - (fsize * cu->linedist) < -(y - box.y / fsize) &&
          boxcount < cu->totbox)
      {
        boxcount++;
        curbox++;
        y = boxes[curbox].y / fsize + cu->yof;
      }
      lnr++;
      cnr = 0;
      wsnr = 0;
      x = boxes[curbox].x / fsize + cu->xof;
    }
    else if (c == '\t') {
      ct->xof = x;
      ct->yof = y;
      ct->linenr = short(lnr);
      ct->charnr = short(cnr++);
      // Tab stops lie 2 units apart, counted from the curve's offset. From 3 the tab goes to 4.
      // The added 0.01 makes a tab that starts on a stop move on, from 4 to 6.
      x = cu->xof + 2.0f * std::ceil(((x - cu->xof) + 0.01f) / 2.0f);
    }
    else {
      ct->xof = x;
      ct->yof = y;
      ct->linenr = short(lnr);
      ct->charnr = short(cnr++);
      SelBox *sb = nullptr;
      if (cu->selboxes && i >= selfirst && i <= sellast) {
        sb = &cu->selboxes[i - selfirst];
        sb->y = y * fsize - cu->linedist * fsize * 0.1f;
        sb->h = cu->linedist * fsize;
      }
      float wordscale = 1.0f;
      if (c == ' ') {
        wordscale = cu->wordspace;
        wsnr++;
      }
      // A kern value of 4 widens the advance by a tenth. Word spacing scales the glyph width of
      // spaces only, while the extra spacing is added unscaled.
      const float advance = twidth * wordscale * (1.0f + info->kern / 40.0f) + extra;
      x += advance;
      if (sb) {
        sb->w = advance * fsize;
      }
    }
  }

  // Counts the closed lines plus the last one, so a text without any line end or break has one
  // line.
  cu->lines = 1;
  for (int i = 0; i <= n; i++) {
    if (is_line_end(mem[i]) || chartrans[i].dobreak) {
      cu->lines++;
    }
  }

  const float *lw = arrays.linewidth, *lc = arrays.linechars, *bw = arrays.boxwidth;
  if (cu->spacemode == CU_MIDDLE || cu->spacemode == CU_RIGHT) {
    // Shifts a line by its free width. A line of 4 in a box of 10 moves by 6 for right and by 3
    // for middle. With box width 0 it moves by -4 or -2, which aligns it to the origin instead.
    const float part = cu->spacemode == CU_MIDDLE ? 0.5f : 1.0f;
    for (int i = 0; i <= n; i++) {
      const int l = chartrans[i].linenr;
      chartrans[i].xof += (bw[l] - lw[l]) * part;
    }
  }
  else if (cu->spacemode == CU_FLUSH && boxes[0].w != 0.0f) {
    for (int i = 0; i <= n; i++) {
      const int l = chartrans[i].linenr;
      // Five characters with 2 units to spare get steps of 0.5, so the fifth, number 4, moves by
      // the full 2. A line of one character is left alone, as the divisor would be 0.
      if (lc[l] > 1.0f) {
        chartrans[i].xof += chartrans[i].charnr * (bw[l] - lw[l]) / (lc[l] - 1.0f);
      }
    }
  }
  else if (cu->spacemode == CU_JUSTIFY && boxes[0].w != 0.0f) {
    float curofs = 0.0f;
    int j = -1; /* the end of the line holding i */
    for (int i = 0; i <= n; i++) {
      if (j < i) {
        j = i;
        while (j < n && mem[j] && !is_line_end(mem[j]) && !chartrans[j].dobreak) {
          j++;
        }
      }
      const int l = chartrans[i].linenr;
      // Only lines ended by a word break are spread, so the last line of a paragraph keeps its
      // natural width. With 3 units to spare and two spaces, each space pushes everything behind
      // it by another 1.5.
      if (mem[i] == ' ' && chartrans[j].dobreak && !is_line_end(mem[j]) &&
          arrays.linespaces[l] > 0.0f)
      {
        curofs += (bw[l] - lw[l]) / arrays.linespaces[l];
      }
      chartrans[i].xof += curofs;
      if (is_line_end(mem[i]) || chartrans[i].dobreak) {
        curofs = 0.0f;
      }
    }
  }

  if (cu->textoncurve && cu->textoncurve->type == OB_CURVE) {
    text_on_curve(scene, ob, cu, mem, infos, chartrans, n);
  }

  // Done after alignment and bending so that the boxes follow the final positions. The widths and
  // heights set during placement stay. The bound n covers a selection that reaches past the text.
  if (cu->selboxes) {
    for (int i = selfirst; i <= sellast && i <= n; i++) {
      cu->selboxes[i - selfirst].x = chartrans[i].xof * fsize;
      cu->selboxes[i - selfirst].y = chartrans[i].yof * fsize;
    }
  }

  const int pos = std::min<int>(std::max<int>(cu->pos, 0), n);
  if (mode == FO_CURSUP || mode == FO_CURSDOWN || mode == FO_PAGEUP || mode == FO_PAGEDOWN) {
    const CharTrans *ct = &chartrans[pos];
    const bool up = mode == FO_CURSUP || mode == FO_PAGEUP;
    if (!up || ct->linenr != 0) {
      const int step = (mode == FO_CURSUP || mode == FO_CURSDOWN) ? 1 : 10;
      const int target = ct->linenr + (up ? -step : step);
      const int column = ct->charnr;
      int i = 0;
      for (; i < n; i++) {
        if (chartrans[i].linenr == target) {
          // Stops at the same column, or at the last record of the target line when that line is
          // shorter.
          if (chartrans[i].charnr == column || chartrans[i + 1].linenr > target) {
            break;
          }
        }
        else if (chartrans[i].linenr > target) {
          break;
        }
      }
      cu->pos = short(i);
    }
  }

  if (cu->editfont) {
    // The position is read again because the cursor may just have moved.
    const CharTrans *ct = &chartrans[std::min<int>(std::max<int>(cu->pos, 0), n)];
    const float s = std::sin(ct->rot), k = std::cos(ct->rot);
    float(*f)[2] = cu->editfont->textcurs;
    // A bar 0.2 wide and 0.8 high in layout units, standing on the baseline and turned with the
    // character.
    const float corners[4][2] = {{ct->xof - 0.1f * k, ct->yof + 0.1f * s},
                                 {ct->xof + 0.1f * k, ct->yof - 0.1f * s},
                                 {ct->xof + 0.8f * s + 0.1f * k, ct->yof + 0.8f * k - 0.1f * s},
                                 {ct->xof + 0.8f * s - 0.1f * k, ct->yof + 0.8f * k + 0.1f * s}};
    for (int a = 0; a < 4; a++) {
      f[a][0] = corners[a][0] * fsize;
      f[a][1] = corners[a][1] * fsize;
    }
  }

  arrays.free_lines();
  // A changed selection needs only the boxes and the cursor computed above, so the existing
  // outlines stay.
  if (mode == FO_SELCHANGE) {
    arrays.free_all();
    return nullptr;
  }

  if (mode == FO_EDIT) {
    QKE_nurb_list_free(&cu->nurb);
    if (cu->sepchar == 0) {
      for (int i = 0; i < n; i++) {
        const unsigned int c = mem[i];
        CharInfo *info = &infos[i];
        const CharTrans *ct = &chartrans[i];
        // A material number beyond the object's slots is reset in the stored info too, not only
        // for this outline.
        if (info->mat_nr > ob->totcol) {
          info->mat_nr = 0;
        }
        if (is_line_end(c)) {
          continue;
        }
        build_char(cu, c, info, ct->xof, ct->yof, ct->rot, i);
        if ((info->flag & CU_CHINFO_UNDERLINE) && !cu->textoncurve) {
          float overlap = 0.0f;
          // The underline is lengthened to close the gap to the next character on the same line.
          // It is not lengthened before a line end, a wrap point or a space that is not underlined
          // itself.
          if (i < n - 1 && !is_line_end(mem[i + 1]) &&
              (mem[i + 1] != ' ' || (infos[i + 1].flag & CU_CHINFO_UNDERLINE)) &&
              !(infos[i + 1].flag & CU_CHINFO_WRAP))
          {
            overlap = extra + 0.1f;
          }
          const float twidth = glyph_width(cu, info, c);
          const float x1 = ct->xof * fsize;
          const float y1 = (ct->yof + cu->ulpos - 0.05f) * fsize;
          const float x2 = x1 + (twidth * (1.0f + info->kern / 40.0f) + overlap) * fsize;
          const float y2 = y1 - cu->ulheight * fsize;
          build_underline(cu, x1, y1, x2, y2, i, info->mat_nr);
        }
      }
    }
    else if (cu->sepchar <= n) {
      // A sepchar above 0 counts characters from 1 and reduces the object to that one. The object
      // is moved to where the character stood, and its info moves to the front. No outlines are
      // built in this call, although the old ones are already released; resetting sepchar makes
      // the next FO_EDIT call build them.
      const int k = cu->sepchar - 1;
      if (k >= 0) {
        const float local[3] = {chartrans[k].xof, chartrans[k].yof, 0.0f};
        float world[3];
        for (int j = 0; j < 3; j++) {
          world[j] = local[0] * ob->obmat[0][j] + local[1] * ob->obmat[1][j] +
                     local[2] * ob->obmat[2][j] + ob->obmat[3][j];
        }
        infos[0] = infos[k];
        text_keep_one_char(cu, mem[k]);
        cu->pos = 1;
        cu->len = 1;
        for (int j = 0; j < 3; j++) {
          ob->loc[j] = world[j];
        }
      }
      cu->sepchar = 0;
    }
  }

  if (mode == FO_DUPLI) {
    CharTrans *result = arrays.chartrans;
    // Cleared so that free_all does not release the array that now belongs to the caller.
    arrays.chartrans = nullptr;
    arrays.free_all();
    return result;
  }
  arrays.free_all();
  return nullptr;
}
