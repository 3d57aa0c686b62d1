/* Vertex paint: colours painted into the mesh's face-corner colour layer, the colour mixing
 * tools, the face sampling and per-vertex brush weight shared with weight painting, and the
 * operators of the mode. */
#include "paint_vertex_weight.h"

#include "ED_screen.h"
#include "ED_sculpt.h"
#include "ED_view3d.h"
#include "ED_view3d_select.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_brush.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QKE_depsgraph.h"
#include "QKE_DerivedMesh.h"
#include "QKE_mesh.h"
#include "QKE_modifier_stack.h"
#include "QKE_paint.h"
#include "QVI_math_matrix.h"
#include "RNA_access.h"
#include "RNA_define.h"
#include "WM_cursors.h"
#include "WM_handler_api.h"
#include "WM_notifier_api.h"
#include "WM_operator_api.h"
#include "WM_radial_control_api.h"
#include "WM_types.h"
#include "paint_stroke.h"

#include "IMB_imbuf_types.h"
#include "brush_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "notifier_codes.h"
#include "object_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "space_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>

/* Colour words: byte 0 alpha, 1 blue, 2 green, 3 red, in memory order. */
static inline void color_bytes(unsigned int word, unsigned char out[4])
{
  // Copying the raw bytes keeps the memory order, so index 3 is red whatever the byte order of the
  // machine.
  std::memcpy(out, &word, 4);
}

static inline unsigned int color_word(const unsigned char in[4])
{
  unsigned int word;
  std::memcpy(&word, in, 4);
  return word;
}

// Takes the pointer by reference, so the owner's own field becomes null and a second call does
// nothing.
template <typename T> static void free_and_clear(T *&block)
{
  if (block) {
    MEM_free_block(block);
    block = nullptr;
  }
}

/* ---- Shared helpers ---- */

int *paint_face_index_array(Mesh *me)
{
  // The extra entry is needed because paint_backbuf_faces_in_square uses the block as a table of
  // flags indexed by face number, counted from 1 to totface. The block is not zeroed, and the
  // caller owns it.
  return static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(me->totface + 1), "vertexpaint"));
}

/* A corner coordinate of the brush square, clipped to one pixel around the region: a script's
 * radial control can make the brush as wide as the int range, and the read takes no square wider
 * than 32767 pixels. No face lies outside the region, so the faces found stay the same. */
static int square_side_clip(long long v, int region_side)
{
  return int(std::clamp<long long>(v, -1, region_side));
}

// Collects the distinct faces drawn inside the square, using indices first as a flag table and
// then as the result list. The results are face numbers counted from 1, in rising order, and
// indices must hold face_count + 1 entries.
int paint_backbuf_faces_in_square(int *indices, ViewContext3D *vc, int face_count, int x, int y,
                                  int size)
{
  const ARegion *region = vc->region;
  // The 1LL factor makes each sum 64 bits wide, so a very large size cannot overflow int before
  // the clip is applied.
  ImBuf *ibuf = ED_view3d_backbuf_read(vc, square_side_clip(1LL * x - size, region->winx),
                                       square_side_clip(1LL * y - size, region->winy),
                                       square_side_clip(1LL * x + size, region->winx),
                                       square_side_clip(1LL * y + size, region->winy));
  if (!ibuf) {
    return 0;
  }
  std::memset(indices, 0, sizeof(int) * size_t(face_count + 1));
  const unsigned int *px = ibuf->byte_pixels;
  const size_t pixels = size_t(ibuf->width) * size_t(ibuf->height);
  for (size_t i = 0; i < pixels; i++) {
    const unsigned int index = px[i];
    // Pixel values outside 1 to face_count, zero included, name no face and are passed over. A
    // face that covers many pixels just sets the same flag again.
    if (index >= 1 && index <= unsigned(face_count)) {
      indices[index] = 1;
    }
  }
  IMB_imbuf_release(ibuf);
  int count = 0;
  // Packs the list in place. With flags set at 3 and 7, entries 0 and 1 become 3 and 7 and the
  // count is 2. The write position stays below i, so no flag is overwritten before it has been
  // read.
  for (int i = 1; i <= face_count; i++) {
    if (indices[i]) {
      indices[count++] = i;
    }
  }
  return count;
}

// Turns a recorded dab into the faces it may touch, as numbers counted from 1. r_mouse is filled
// even when the result is 0, and is relative to the region, while the item stores window
// coordinates.
int paint_stroke_item_faces(const VPaint *vp, const Brush *brush, ViewContext3D *vc, int face_count,
                            PointerRNA *item, int *indices, float r_mouse[2])
{
  float mouse_item[2];
  RNA_float_get_array(item, "mouse", mouse_item);
  r_mouse[0] = mouse_item[0] - float(vc->region->winrct.xmin);
  r_mouse[1] = mouse_item[1] - float(vc->region->winrct.ymin);
  // With VP_ALL_FACES the whole brush square is searched. It is only a coarse choice, because
  // paint_vertex_alpha later drops the vertices outside the circle. Without the flag, only the
  // face under the pointer is taken.
  if (vp->flag & VP_ALL_FACES) {
    return paint_backbuf_faces_in_square(indices, vc, face_count, int(r_mouse[0]),
                                         int(r_mouse[1]), brush ? brush->size : 0);
  }
  const unsigned int index = ED_view3d_backbuf_sample(vc, int(r_mouse[0]), int(r_mouse[1]));
  if (index >= 1 && index <= unsigned(face_count)) {
    indices[0] = int(index);
    return 1;
  }
  return 0;
}

// Gives the strength of one dab on one vertex, from 0 for untouched upward. It multiplies brush
// alpha and falloff, then pressure and the facing of the normal if their flags are set. co_no
// holds the position in its first three floats and the normal in the next three.
float paint_vertex_alpha(VPaint *vp, ViewContext3D *vc, const float inv_view_rot[3][3],
                         const float co_no[6], const float mouse[2], float pressure)
{
  Brush *brush = QKE_paint_active_brush(&vp->paint);
  if (!brush) {
    return 0.0f;
  }
  float projected[2];
  ED_view3d_project_float_noclip(vc->region, co_no, projected);
  // A NaN would pass the distance test below, since comparisons with NaN are false, and would end
  // up in the caller's conversion to int.
  if (!std::isfinite(projected[0]) || !std::isfinite(projected[1])) {
    return 0.0f;
  }
  const float dx = mouse[0] - projected[0];
  const float dy = mouse[1] - projected[1];
  // Pressure scales the radius in pixels: size 40 at pressure 0.5 reaches 20 pixels, so a vertex
  // 25 pixels away gets nothing.
  const float size = (brush->flag & BRUSH_SIZE_PRESSURE) ? float(brush->size) * pressure
                                                          : float(brush->size);
  // Squared distances are compared so that the square root is taken only for vertices inside the
  // circle.
  const float dist_sq = dx * dx + dy * dy;
  if (dist_sq > size * size) {
    return 0.0f;
  }
  float alpha = brush->alpha * QKE_brush_falloff_clamped(brush, std::sqrt(dist_sq), size);
  alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  if (brush->flag & BRUSH_ALPHA_PRESSURE) {
    alpha *= pressure;
  }
  if (vp->flag & VP_NORMALS) {
    const float *no = co_no + 3;
    // The depth part of the normal in view space. Zero or less means that the surface is edge-on
    // or turned away, so it gets no paint.
    const float fz = inv_view_rot[2][0] * no[0] + inv_view_rot[2][1] * no[1] +
                     inv_view_rot[2][2] * no[2];
    if (fz <= 0.0f) {
      return 0.0f;
    }
    const float fx = inv_view_rot[0][0] * no[0] + inv_view_rot[0][1] * no[1] +
                     inv_view_rot[0][2] * no[2];
    const float fy = inv_view_rot[1][0] * no[0] + inv_view_rot[1][1] * no[1] +
                     inv_view_rot[1][2] * no[2];
    // Dividing by the length leaves the cosine of the angle to the view axis: a rotated normal of
    // (0, 0.6, 0.8) scales alpha by 0.8. The length cannot be zero here, because fz is above zero.
    alpha *= fz / std::sqrt(fx * fx + fy * fy + fz * fz);
  }
  return alpha;
}

/* ---- Colours ---- */

static unsigned char channel_of(float value)
{
  // Rounds down, so 0.5 becomes 127 and only values of 1.0 or more reach 255. Values outside the
  // range are clamped before the cast.
  const float v = std::floor(255.0f * value);
  return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : static_cast<unsigned char>(v));
}

unsigned int vpaint_color_pack(float r, float g, float b, float a)
{
  const unsigned char bytes[4] = {channel_of(a), channel_of(b), channel_of(g), channel_of(r)};
  return color_word(bytes);
}

unsigned int vpaint_brush_color(VPaint *vp)
{
  // Without settings or an active brush the colour falls back to opaque white, so callers need no
  // check of their own.
  Brush *brush = vp ? QKE_paint_active_brush(&vp->paint) : nullptr;
  if (!brush) {
    return vpaint_color_pack(1.0f, 1.0f, 1.0f, 1.0f);
  }
  return vpaint_color_pack(brush->rgb[0], brush->rgb[1], brush->rgb[2], 1.0f);
}

// Mixes one channel, where f is the strength from 0 to 255. The result must lie within 0 to 255,
// because mix_channels narrows it to a byte.
typedef int (*ChannelFn)(int c1, int c2, int f);

// Runs fn on blue, green and red but not on alpha. At strength 0 the first colour comes back
// untouched, alpha included; at other strengths alpha becomes 255.
static unsigned int mix_channels(unsigned int c1, unsigned int c2, int f, ChannelFn fn)
{
  if (f == 0) {
    return c1;
  }
  unsigned char a[4], b[4], out[4];
  color_bytes(c1, a);
  color_bytes(c2, b);
  out[0] = 255;
  for (int i = 1; i < 4; i++) {
    out[i] = static_cast<unsigned char>(fn(a[i], b[i], f));
  }
  return color_word(out);
}

static int mix_channel(int c1, int c2, int f)
{
  // Linear blend in integers, rounded down. Mixing 100 with 200 at f 128 gives (12700 + 25600) /
  // 255 = 150.
  return (c1 * (255 - f) + c2 * f) / 255;
}

static int channel_sum(unsigned int c)
{
  unsigned char b[4];
  color_bytes(c, b);
  return b[1] + b[2] + b[3];
}

unsigned int vpaint_mix_color(unsigned int c1, unsigned int c2, int f)
{
  // Full strength returns the second colour as it is, with its own alpha byte.
  if (f >= 255) {
    return c2;
  }
  return mix_channels(c1, c2, f, mix_channel);
}

unsigned int vpaint_tool_mix(int tool, unsigned int c1, unsigned int c2, int f)
{
  switch (tool) {
    case VP_ADD:
      // Adds the scaled paint and stops at 255, so 200 plus 100 at full strength gives 255 instead
      // of wrapping round in the byte.
      return mix_channels(c1, c2, f, [](int a, int b, int k) {
        const int v = a + b * k / 255;
        return v > 255 ? 255 : v;
      });
    case VP_SUB:
      return mix_channels(c1, c2, f, [](int a, int b, int k) {
        const int v = a - b * k / 255;
        return v < 0 ? 0 : v;
      });
    case VP_MUL:
      // Blends from a towards the product a * b / 255. With a 200 and b 128 the product is 100, so
      // strength 255 gives 100 and strength 128 gives 149.
      return mix_channels(c1, c2, f,
                          [](int a, int b, int k) { return (a * (255 - k) + k * (b * a / 255)) / 255; });
    case VP_LIGHTEN:
      if (f >= 255) {
        return c2;
      }
      // The colours are compared as a whole by their channel sums, not channel by channel. With
      // sums of 300 for c1 and 450 for c2 the mix goes ahead; with the sums swapped, c1 is kept.
      return channel_sum(c2) >= channel_sum(c1) ? vpaint_mix_color(c1, c2, f) : c1;
    case VP_DARKEN:
      if (f >= 255) {
        return c2;
      }
      return channel_sum(c1) >= channel_sum(c2) ? vpaint_mix_color(c1, c2, f) : c1;
    default:
      // Tools without a case of their own mix plainly. Blur is one of them: vpaint_paint_face has
      // already put the face's average colour in place of the paint.
      return vpaint_mix_color(c1, c2, f);
  }
}

static Brush *vpaint_brush(VPaint *vp)
{
  return vp ? QKE_paint_active_brush(&vp->paint) : nullptr;
}

// Applies the tool to one corner. Without VP_SPRAY, the result is then held between the corner's
// colour at the start of the stroke and what one dab at full brush alpha would make of that
// colour, so repeated dabs do not build up. vp must not be null.
void vpaint_apply_color(VPaint *vp, unsigned int *colour, const unsigned int *start,
                        unsigned int paint, int f)
{
  Brush *brush = vpaint_brush(vp);
  const int tool = brush ? int(brush->vertexpaint_tool) : int(VP_MIX);
  *colour = vpaint_tool_mix(tool, *colour, paint, f);
  if (vp->flag & VP_SPRAY) {
    return;
  }
  const int full = int((brush ? brush->alpha : 1.0f) * 255.0f);
  // The limit for the whole stroke. For a channel that starts at 0, with paint 200 and alpha 0.5,
  // full is 127 and the limit is 99. A second full dab would reach 149 and is brought back to 99.
  const unsigned int test = vpaint_tool_mix(tool, *start, paint, full);
  unsigned char c[4], t[4], s[4];
  color_bytes(*colour, c);
  color_bytes(test, t);
  color_bytes(*start, s);
  for (int i = 0; i < 4; i++) {
    // The limit can lie above or below the start, depending on the tool and the colours, so the
    // bounds are ordered for each byte.
    const unsigned char lo = t[i] < s[i] ? t[i] : s[i];
    const unsigned char hi = t[i] < s[i] ? s[i] : t[i];
    c[i] = c[i] < lo ? lo : (c[i] > hi ? hi : c[i]);
  }
  *colour = color_word(c);
}

unsigned int vpaint_face_average(const unsigned int colours[4], int is_quad)
{
  if (is_quad) {
    return vpaint_mix_color(vpaint_mix_color(colours[0], colours[1], 128),
                            vpaint_mix_color(colours[2], colours[3], 128), 128);
  }
  // 170 is two thirds of 255, so the average of corners 0 and 1 counts for two thirds and corner 2
  // for one third, giving the three corners about equal weight.
  return vpaint_mix_color(colours[2], vpaint_mix_color(colours[0], colours[1], 128), 170);
}

static bool face_counts_for_sharing(const Mesh *me, int face)
{
  // Without the paint mask each face takes part. With it, only faces whose texture face has
  // VP_TF_SHAREDCOL do, and none if the mesh has no mtface layer.
  if (!(me->editflag & QKE_ME_EDIT_PAINT_MASK)) {
    return true;
  }
  return me->mtface && (me->mtface[face].mode & VP_TF_SHAREDCOL);
}

// Gives the corners that meet at a vertex one common colour. A first walk sums the channels per
// vertex, the sums become averages, and a second walk writes them back. Alpha bytes are left
// alone.
void vpaint_average_shared_colors(Mesh *me)
{
  if (!me->mcol || me->totvert <= 0 || me->totface <= 0) {
    return;
  }
  /* Per vertex: blue, green, red sums and the count. */
  int *sums = static_cast<int *>(MEM_alloc_block_zeroed(sizeof(int) * 4 * size_t(me->totvert), "colmain"));
  unsigned char *cols = reinterpret_cast<unsigned char *>(me->mcol);
  // Both walks go through this one visitor, so the corners written are exactly those that were
  // summed. Each face has four colours of four bytes, hence the offset (a * 4 + c) * 4.
  auto each_corner = [&](auto &&fn) {
    for (int a = 0; a < me->totface; a++) {
      if (!face_counts_for_sharing(me, a)) {
        continue;
      }
      const MFace &mf = me->mface[a];
      const unsigned int v[4] = {unsigned(mf.v1), unsigned(mf.v2), unsigned(mf.v3), unsigned(mf.v4)};
      for (int c = 0; c < (mf.v4 ? 4 : 3); c++) {
        // The indices are unsigned, so this single comparison also rejects negative ones. v4 of
        // zero marks a triangle, whose fourth colour is skipped.
        if (v[c] < unsigned(me->totvert)) {
          fn(sums + size_t(v[c]) * 4, cols + (size_t(a) * 4 + size_t(c)) * 4);
        }
      }
    }
  };
  each_corner([](int *s, const unsigned char *col) {
    s[0] += col[1];
    s[1] += col[2];
    s[2] += col[3];
    s[3]++;
  });
  for (int i = 0; i < me->totvert; i++) {
    int *s = sums + size_t(i) * 4;
    // A count of 0 must not be divided by, and a count of 1 is already its own average. Three
    // corners with red 10, 20 and 40 give 70 / 3 = 23.
    if (s[3] > 1) {
      s[0] /= s[3];
      s[1] /= s[3];
      s[2] /= s[3];
    }
  }
  each_corner([](const int *s, unsigned char *col) {
    col[1] = static_cast<unsigned char>(s[0]);
    col[2] = static_cast<unsigned char>(s[1]);
    col[3] = static_cast<unsigned char>(s[2]);
  });
  MEM_free_block(sums);
}

static Mesh *object_mesh(Object *ob)
{
  return ob && ob->type == OB_MESH ? static_cast<Mesh *>(ob->data) : nullptr;
}

// Returns 1 once the mesh has a colour layer, adding a white one if needed. Linked objects and
// meshes in edit mode are refused with 0, even if they already have a layer.
int vpaint_ensure_color_layer(Object *ob)
{
  Mesh *me = object_mesh(ob);
  if (!me || ob->id.lib || me->edit_mesh) {
    return 0;
  }
  if (!me->mcol) {
    CustomData_add_layer_of_type(&me->fdata, CDMCol, CD_DEFAULT, nullptr, me->totface);
    // mcol is a shortcut into fdata, so it must be refreshed after a layer is added and before it
    // is tested or written.
    QKE_mesh_refresh_layer_pointers(me);
    if (!me->mcol) {
      return 0;
    }
    std::memset(me->mcol, 255, sizeof(MCol) * 4 * size_t(me->totface));
    DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  }
  return 1;
}

void vpaint_fill_faces(Object *ob, unsigned int colour)
{
  Mesh *me = object_mesh(ob);
  if (!me || me->totface == 0 || !vpaint_ensure_color_layer(ob)) {
    return;
  }
  const bool masked = (me->editflag & QKE_ME_EDIT_PAINT_MASK) != 0;
  unsigned int *words = reinterpret_cast<unsigned int *>(me->mcol);
  for (int a = 0; a < me->totface; a++) {
    if (masked && !(me->mface[a].flag & ME_FACE_SEL)) {
      continue;
    }
    // All four corners are written, for triangles too, so the unused fourth colour also holds a
    // defined value.
    for (int c = 0; c < 4; c++) {
      words[size_t(a) * 4 + size_t(c)] = colour;
    }
  }
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
}

/* ---- Polls ---- */

int vpaint_mode_poll(bContext *C)
{
  Object *ob = CTX_get_active_object(C);
  // This is an equality test, not a bit test: the poll fails while any other mode bit is set as
  // well.
  return ob && ob->mode == OB_MODE_VERTEX_PAINT;
}

static VPaint *vpaint_settings(bContext *C)
{
  ToolSettings *ts = CTX_get_tool_settings(C);
  return ts ? ts->vpaint : nullptr;
}

static bool vpaint_stroke_poll(bContext *C)
{
  VPaint *vp = vpaint_settings(C);
  if (!vpaint_mode_poll(C) || !vpaint_brush(vp)) {
    return false;
  }
  ScrArea *area = CTX_get_area(C);
  ARegion *region = CTX_get_region(C);
  // A stroke needs the main region of a 3D view, because the dabs are projected through that
  // region. The brush circle is drawn under the same poll.
  return area && area->spacetype == SPACE_VIEW3D && region && region->regiontype == RGN_TYPE_WINDOW;
}

static bool vpaint_mode_poll_b(bContext *C)
{
  return vpaint_mode_poll(C) != 0;
}

static bool paint_toggle_poll(bContext *C)
{
  return !CTX_get_edit_object(C) && CTX_get_active_object(C);
}

/* ---- Stroke ---- */

struct VPaintData {
  // A copy of the stroke's view context, not a pointer to it.
  ViewContext3D vc;
  // Set once from the brush when the data is made; the blur tool overwrites it for each face.
  unsigned int paintcol;
  int *indexar;
  // Six floats per mesh vertex, position then normal in object space. This block and indexar
  // belong to the stroke and are freed in vpaint_stroke_finish.
  float *vertexcosnos;
  float vpimat[3][3];
};

struct MappedFill {
  float *co_no;
  int count;
};

// Stores one evaluated vertex in its original vertex's slot; a later call for the same index
// replaces the earlier one. Float normals are preferred, and short ones are scaled so that 32767
// becomes 1.0.
static void mapped_vert(void *user, int index, const float co[3], const float no_f[3],
                        const short no_s[3])
{
  MappedFill *fill = static_cast<MappedFill *>(user);
  if (index < 0 || index >= fill->count) {
    return;
  }
  float *out = fill->co_no + size_t(index) * 6;
  out[0] = co[0];
  out[1] = co[1];
  out[2] = co[2];
  for (int i = 0; i < 3; i++) {
    out[3 + i] = no_f ? no_f[i] : float(no_s[i]) / 32767.0f;
  }
}

/* Positions and normals of the evaluated mesh on the mesh's own vertices; vertices the evaluation
 * does not map keep their stored ones. */
float *paint_mapped_co_no(Scene *scene, Object *ob)
{
  // The mesh is used without a check, so ob must be a mesh object. The returned block belongs to
  // the caller.
  Mesh *me = object_mesh(ob);
  float *co_no = static_cast<float *>(
      MEM_alloc_block(sizeof(float) * 6 * size_t(me->totvert > 0 ? me->totvert : 1), "vertexcosnos map"));
  // The stored vertices go in first and the evaluated ones are written over them. The reverse
  // order would lose the evaluated positions.
  for (int i = 0; i < me->totvert; i++) {
    const short no[3] = {me->mvert[i].no[0], me->mvert[i].no[1], me->mvert[i].no[2]};
    MappedFill fill = {co_no, me->totvert};
    mapped_vert(&fill, i, me->mvert[i].co, nullptr, no);
  }
  DerivedMesh *dm = scene ? QKE_object_final_derived(scene, ob, CD_MASK_BAREMESH) : nullptr;
  if (dm && dm->forEachMappedVert) {
    MappedFill fill = {co_no, me->totvert};
    dm->forEachMappedVert(dm, mapped_vert, &fill);
  }
  return co_no;
}

// The inverse of the combined object and view matrix, cut to 3x3. paint_vertex_alpha uses its rows
// to turn object-space normals into view space.
void paint_inverse_view_rotation(Object *ob, RegionView3D *rv3d, float r_mat[3][3])
{
  float mat[4][4], imat[4][4];
  QVI_m4_mul(mat, ob->obmat, rv3d->viewmat);
  QVI_m4_invert(imat, mat);
  QVI_m3_from_m4(r_mat, imat);
}

// This can run on many events before the stroke starts. The colour layer is made here so that it
// exists before the first dab reads or copies it.
static int vpaint_stroke_start_test(bContext *C, wmOperator * /*op*/, const wmEvent * /*event*/)
{
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  VPaint *vp = vpaint_settings(C);
  if (!me || me->totface == 0 || !vp) {
    return 0;
  }
  if (!me->mcol && !vpaint_ensure_color_layer(ob)) {
    return 0;
  }
  return 1;
}

static void vpaint_stroke_step(bContext *C, PaintStroke *stroke, PointerRNA *item);
static void vpaint_stroke_finish(bContext *C, PaintStroke *stroke);

/* The mode data is made on the first step: the start test has no stroke to store it in. */
static VPaintData *vpaint_data_ensure(bContext *C, PaintStroke *stroke)
{
  VPaintData *vpd = static_cast<VPaintData *>(paint_stroke_mode_ptr(stroke));
  if (vpd) {
    return vpd;
  }
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  VPaint *vp = vpaint_settings(C);
  vpd = MEM_calloc_struct<VPaintData>("VPaintData");
  // The pointer is stored on the stroke straight away, so later steps reuse this data and
  // vpaint_stroke_finish can free it.
  paint_stroke_store_mode_ptr(stroke, vpd);
  vpd->vc = *paint_stroke_get_view(stroke);
  vpd->vertexcosnos = paint_mapped_co_no(CTX_get_scene(C), ob);
  vpd->indexar = paint_face_index_array(me);
  vpd->paintcol = vpaint_brush_color(vp);
  // The settings own the snapshot, not the stroke data, so one that is still there must be freed
  // before it is replaced.
  if (vp->vpaint_prev) {
    MEM_free_block(vp->vpaint_prev);
  }
  vp->vpaint_prev = static_cast<int *>(
      MEM_alloc_block(sizeof(MCol) * 4 * size_t(me->totface), "vpaint_prev"));
  // Keeps the colours from before the first dab. vpaint_apply_color measures its limits against
  // them, so the copy must be made before any face is painted.
  std::memcpy(vp->vpaint_prev, me->mcol, sizeof(MCol) * 4 * size_t(me->totface));
  vp->tot = me->totface;
  if (vpd->vc.region_view) {
    paint_inverse_view_rotation(ob, vpd->vc.region_view, vpd->vpimat);
  }
  return vpd;
}

static void vpaint_paint_face(VPaint *vp, VPaintData *vpd, Object *ob, int face,
                              const float mouse[2], float pressure)
{
  Mesh *me = object_mesh(ob);
  const MFace &mf = me->mface[face];
  // actcol counts from 1 and mat_nr from 0, so active slot 2 paints the faces with mat_nr 1. With
  // the paint mask on, unselected faces are skipped too.
  if (((vp->flag & VP_AREA) && mf.mat_nr != ob->actcol - 1) ||
      ((me->editflag & QKE_ME_EDIT_PAINT_MASK) && !(mf.flag & ME_FACE_SEL))) {
    return;
  }
  Brush *brush = vpaint_brush(vp);
  unsigned int *cols = reinterpret_cast<unsigned int *>(me->mcol) + size_t(face) * 4;
  const unsigned int *start =
      reinterpret_cast<const unsigned int *>(vp->vpaint_prev) + size_t(face) * 4;
  // The average is taken before any corner changes, so the corners of the face all blend towards
  // the same colour.
  if (brush && brush->vertexpaint_tool == VP_BLUR) {
    vpd->paintcol = vpaint_face_average(cols, mf.v4 != 0);
  }
  const unsigned int verts[4] = {unsigned(mf.v1), unsigned(mf.v2), unsigned(mf.v3), unsigned(mf.v4)};
  const int n = mf.v4 ? 4 : 3;
  for (int c = 0; c < n; c++) {
    if (verts[c] >= unsigned(me->totvert)) {
      continue;
    }
    const float alpha = paint_vertex_alpha(vp, &vpd->vc, vpd->vpimat,
                                           vpd->vertexcosnos + size_t(verts[c]) * 6, mouse, pressure);
    if (alpha != 0.0f) {
      // An alpha below 1/255 truncates to strength 0, which leaves the mixed colour as it was.
      vpaint_apply_color(vp, &cols[c], &start[c], vpd->paintcol, int(alpha * 255.0f));
    }
  }
}

// Applies one dab. It finds the faces near the pointer, paints their corners one by one, and asks
// for a redraw and a new evaluation of the mesh. The stroke data is made on the first call.
static void vpaint_stroke_step(bContext *C, PaintStroke *stroke, PointerRNA *item)
{
  VPaint *vp = vpaint_settings(C);
  Object *ob = CTX_get_active_object(C);
  Mesh *me = object_mesh(ob);
  if (!vp || !me || !me->mcol || me->totface == 0) {
    return;
  }
  VPaintData *vpd = vpaint_data_ensure(C, stroke);
  ViewContext3D *vc = &vpd->vc;
  Brush *brush = vpaint_brush(vp);
  view3d_operator_needs_opengl(C);
  float mouse[2];
  const int count =
      paint_stroke_item_faces(vp, brush, vc, me->totface, item, vpd->indexar, mouse);
  const float pressure = RNA_float_get(item, "pressure");
  RegionView3D *rv3d = vc->region_view;
  float persmat[4][4];
  QVI_m4_copy(persmat, rv3d->persmat);
  // The vertex positions are in object space, so the object matrix is combined into the view's
  // matrix while the faces are painted. The view is shared, so the saved matrix must be put back
  // after the loop, and an early return in between would leave it altered.
  QVI_m4_mul(rv3d->persmat, ob->obmat, persmat);
  for (int i = 0; i < count; i++) {
    const int index = vpd->indexar[i];
    // The list counts faces from 1, while vpaint_paint_face expects an index from 0.
    if (index >= 1 && index <= me->totface) {
      vpaint_paint_face(vp, vpd, ob, index - 1, mouse, pressure);
    }
  }
  QVI_m4_copy(rv3d->persmat, persmat);
  if (brush && brush->vertexpaint_tool == VP_BLUR) {
    // Each face was blurred on its own, so averaging at the shared vertices is what carries colour
    // across face borders. It runs after the loop and covers the whole mesh, not only the faces
    // under the brush.
    vpaint_average_shared_colors(me);
  }
  ED_region_mark_redraw(vc->region);
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
}

static void vpaint_stroke_finish(bContext *C, PaintStroke *stroke)
{
  VPaint *vp = vpaint_settings(C);
  VPaintData *vpd = static_cast<VPaintData *>(paint_stroke_mode_ptr(stroke));
  // There is no data if the stroke ended before its first dab.
  if (vpd) {
    free_and_clear(vpd->vertexcosnos);
    free_and_clear(vpd->indexar);
    MEM_free_block(vpd);
    paint_stroke_store_mode_ptr(stroke, nullptr);
  }
  if (vp) {
    // The snapshot lives in the tool settings, so it is released separately, and tot is reset with
    // it to match.
    free_and_clear(vp->vpaint_prev);
    vp->tot = 0;
  }
}

// Starts a modal stroke for a paint mode. The custom data must be set before on_modal runs, and
// the event that invoked the operator is passed on at once, so it is not lost to the stroke. Any
// result other than finished is reported as running.
int paint_stroke_invoke(bContext *C, wmOperator *op, const wmEvent *event,
                        int (*start)(bContext *, wmOperator *, const wmEvent *),
                        void (*step)(bContext *, PaintStroke *, PointerRNA *),
                        void (*done)(bContext *, PaintStroke *))
{
  op->customdata = paint_stroke_create(C, nullptr, start, step, done);
  WM_event_add_modal_op_handler(C, op);
  const int result = op->type->on_modal(C, op, event);
  return result == OPERATOR_FINISHED ? OPERATOR_FINISHED : OPERATOR_RUNNING_MODAL;
}

static int vpaint_invoke(bContext *C, wmOperator *op, const wmEvent *event)
{
  return paint_stroke_invoke(C, op, event, vpaint_stroke_start_test, vpaint_stroke_step,
                             vpaint_stroke_finish);
}

static void PAINT_OT_vertex_paint(wmOperatorType *ot)
{
  ot->ui_name = "Vertex Paint";
  ot->idname = "PAINT_OT_vertex_paint";
  ot->on_invoke = vpaint_invoke;
  ot->on_modal = paint_stroke_on_event;
  ot->on_poll = vpaint_stroke_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
  // The collection that holds the recorded dabs; vpaint_stroke_step receives its items.
  RNA_def_collection_runtime_prop(ot->props_struct, "stroke", paint_stroke_element_struct(),
                                  "Stroke", "");
}

/* ---- Mode toggle ---- */

static int vpaint_toggle_exec(bContext *C, wmOperator *op)
{
  Object *ob = CTX_get_active_object(C);
  Scene *scene = CTX_get_scene(C);
  Mesh *me = object_mesh(ob);
  // Objects without a local mesh cannot be painted. The mode bit is still cleared, so such an
  // object does not stay in vertex paint mode.
  if (!me || me->id.lib) {
    if (ob) {
      ob->mode &= ~OB_MODE_VERTEX_PAINT;
    }
    return OPERATOR_PASS_THROUGH;
  }
  if (!me->mcol) {
    vpaint_ensure_color_layer(ob);
  }
  if (ob->mode & OB_MODE_VERTEX_PAINT) {
    ob->mode &= ~OB_MODE_VERTEX_PAINT;
  }
  else {
    ob->mode |= OB_MODE_VERTEX_PAINT;
    // The two paint modes exclude each other, and vpaint_mode_poll would fail if the weight paint
    // bit stayed set.
    if (ob->mode & OB_MODE_WEIGHT_PAINT) {
      wpaint_mode_toggle(C, op);
    }
    ToolSettings *ts = scene ? scene->toolsettings : nullptr;
    if (ts) {
      // The settings are made the first time the mode is entered and are kept on leaving it, so
      // the user's flags survive later toggles.
      if (!ts->vpaint) {
        ts->vpaint = MEM_calloc_struct<VPaint>("VPaint");
        ts->vpaint->flag = VP_ALL_FACES | VP_SPRAY;
      }
      paint_brush_cursor_ensure(C, vpaint_stroke_poll);
      const unsigned char colour[3] = {255, 255, 255};
      QKE_paint_setup(&ts->vpaint->paint, colour);
    }
  }
  DAG_tag_id_and_flush(&me->id, OB_RECALC_DATA);
  WM_notifier_add(C, NOTIFY_SCENE | NDATA_MODE, scene);
  return OPERATOR_FINISHED;
}

static void PAINT_OT_vertex_paint_toggle(wmOperatorType *ot)
{
  ot->ui_name = "Vertex Paint Mode";
  ot->idname = "PAINT_OT_vertex_paint_toggle";
  ot->on_exec = vpaint_toggle_exec;
  ot->on_poll = paint_toggle_poll;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

/* ---- Radial control ---- */

int paint_radial_invoke(bContext *C, wmOperator *op, const wmEvent *event, VPaint *vp)
{
  wmWindowManager *wm = CTX_get_window_manager(C);
  if (vp && vp->paint.paint_cursor && wm) {
    // Takes the brush circle away while the radial control is in use. Clearing the pointer
    // afterwards avoids a dangling reference and lets paint_radial_modal install the cursor again.
    WM_paint_cursor_remove(wm, static_cast<wmPaintCursor *>(vp->paint.paint_cursor));
  }
  if (vp) {
    vp->paint.paint_cursor = nullptr;
    if (Brush *brush = vpaint_brush(vp)) {
      QKE_brush_radial_control_begin(op, brush, 1.0f);
    }
  }
  return WM_radial_control_begin(C, op, event);
}

int paint_radial_modal(bContext *C, wmOperator *op, const wmEvent *event,
                       bool (*poll)(bContext *C))
{
  const int result = WM_radial_control_step(C, op, event);
  // Anything but running means that the control has ended, whether confirmed or cancelled, so the
  // brush circle is put back in both cases.
  if (result != OPERATOR_RUNNING_MODAL) {
    paint_brush_cursor_ensure(C, poll);
  }
  return result;
}

// Applies the operator's stored radial value to the brush without any pointer input; without a
// brush it is cancelled.
int paint_radial_exec(bContext *C, wmOperator *op, VPaint *vp)
{
  Brush *brush = vpaint_brush(vp);
  if (!brush) {
    return OPERATOR_CANCELLED;
  }
  const int result = QKE_brush_radial_control_apply(op, brush, 1.0f);
  WM_notifier_add(C, NOTIFY_BRUSH | NOTIFY_ACTION_EDITED, brush);
  return result;
}

static void PAINT_OT_vertex_paint_radial_control(wmOperatorType *ot)
{
  WM_op_props_define_radial_control(ot);
  ot->ui_name = "Vertex Paint Radial Control";
  ot->idname = "PAINT_OT_vertex_paint_radial_control";
  paint_radial_control_callbacks<vpaint_settings, vpaint_stroke_poll>(ot);
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO | OPTYPE_BLOCKING;
}

/* ---- Set vertex colours ---- */

static int vertex_color_set_exec(bContext *C, wmOperator * /*op*/)
{
  // Fills with the brush colour, or with white if there is no brush. With the paint mask on,
  // vpaint_fill_faces changes only the selected faces.
  vpaint_fill_faces(CTX_get_active_object(C), vpaint_brush_color(vpaint_settings(C)));
  if (ARegion *region = CTX_get_region(C)) {
    ED_region_mark_redraw(region);
  }
  return OPERATOR_FINISHED;
}

static void PAINT_OT_vertex_color_set(wmOperatorType *ot)
{
  ot->ui_name = "Set Vertex Colors";
  ot->idname = "PAINT_OT_vertex_color_set";
  ot->on_exec = vertex_color_set_exec;
  ot->on_poll = vpaint_mode_poll_b;
  ot->flag = OPTYPE_REGISTER | OPTYPE_UNDO;
}

void ED_paint_vertex_register_operators(void)
{
  WM_operatortype_register(PAINT_OT_vertex_paint_radial_control);
  WM_operatortype_register(PAINT_OT_vertex_paint_toggle);
  WM_operatortype_register(PAINT_OT_vertex_paint);
  WM_operatortype_register(PAINT_OT_vertex_color_set);
}
