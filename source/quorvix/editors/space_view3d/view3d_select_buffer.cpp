/*
 * Finds what lies under a screen position, a rectangle or a lasso in the 3D view.
 * ED_view3d_opengl_select() draws in GL select mode under numeric names, which stay in
 * Base::selcol so that hits can be matched to bases afterwards. view3d_backbuf_draw() instead
 * paints the active object in index colours, and the read functions turn pixels back into element
 * numbers, redrawing first when the view's dirty flag is set. The lasso part works on projected
 * integer coordinates and sets selection flags directly.
 */
#include "ED_view3d_select.h"
#include "ED_editmesh_index.h"
#include "ED_view3d.h"
#include "view3d_intern.h"
#include "HOOK_registry.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "QKE_context.h"
#include "QKE_duplilist.h"
#include "QKE_global.h"
#include "QKE_paint.h"
#include "QKE_scene.h"

#include "WM_draw_api.h"
#include "WM_notifier_api.h"

#include "MEM_guardedalloc.h"
#include "QVI_editmesh_types.h"
#include "QVI_math_matrix.h"

#include "armature_types.h"
#include "bone_types.h"
#include "dupli_types.h"
#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "pose_types.h"
#include "rect_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "view3d_types.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>

// A slot may be empty: pick_draw() then draws the active base itself, and view3d_select_invoke()
// counts an empty edit-mode slot as nothing picked. Test a new slot for null before calling it.
ED_View3DSelectHooks ED_view3d_select_hooks;
HOOK_TABLE_BEGIN(ED_View3DSelectHooks, ED_view3d_select_hooks)
  HOOK_SLOT(sketch_pick_draw)
  HOOK_SLOT(curve_select_pick)
  HOOK_SLOT(mball_select_pick)
  HOOK_SLOT(lattice_select_pick)
  HOOK_SLOT(armature_select_pick)
  HOOK_SLOT(pose_select_from_hits)
HOOK_TABLE_END(ED_view3d_select_hooks)

unsigned int backbuf_edge_offset = 0, backbuf_vert_offset = 0, backbuf_end_offset = 0;

// These bits are tested against Object::mode, so they have to keep the values that field uses.
static constexpr int MODE_VERTEX_PAINT = 0x4, MODE_WEIGHT_PAINT = 0x8,
                     MODE_TEXTURE_PAINT = 0x10, MODE_PARTICLE_EDIT = 0x20, MODE_POSE = 0x40;
static constexpr short IMAGEPAINT_PROJECT_DISABLE = 0x8;

/* ---- Base helpers ---- */

void ED_object_base_set_active(bContext *C, Base *base)
{
  Scene *scene = CTX_get_scene(C);
  if (!scene) {
    return;
  }
  // A null base is accepted: it leaves the scene without an active object, and no notifier is
  // sent.
  scene->basact = base;
  if (base) {
    WM_notifier_add(C, NOTIFY_SCENE | NDATA_ACTIVE_OBJECT, scene);
  }
}

/* ---- GL pick selection ---- */

static void pick_dupli_instances(Scene *scene, ARegion *region, View3D *v3d, Base *base)
{
  Object *duplicator = base->object;
  if (!QKE_scene_hooks.object_make_duplilist) {
    return;
  }
  ListBase *list = QKE_scene_hooks.object_make_duplilist(scene, duplicator);
  if (!list) {
    return;
  }
  // Instances are drawn through a copy of the duplicator's Base, so the scene's own Base keeps its
  // flag and object. No GL name is loaded here, so the one pick_draw() loaded for the duplicator
  // is still current while its instances are drawn.
  Base temp = *base;
  temp.flag |= BA_FROMDUPLI;
  for (DupliObject *dob = static_cast<DupliObject *>(list->first); dob; dob = dob->next) {
    Object *ob = dob->ob;
    if (!ob) {
      continue;
    }
    temp.object = ob;
    float saved_obmat[4][4];
    // The instance's object is borrowed: its matrix and draw settings are replaced for one draw
    // and put back right after. Without the restore it would stay at the place of the last
    // instance.
    QVI_m4_copy(saved_obmat, ob->obmat);
    const char saved_dt = ob->dt, saved_dtx = ob->dtx;
    QVI_m4_copy(ob->obmat, dob->mat);
    // An instance is drawn no higher than its duplicator's draw type: 5 under a duplicator of 3
    // gives 3, while 2 under 3 stays 2.
    ob->dt = std::min(ob->dt, duplicator->dt);
    ob->dtx = duplicator->dtx;
    view3d_object_draw_call(scene, region, v3d, &temp, OBDRAW_PICK | OBDRAW_FIXED_COLOUR);
    QVI_m4_copy(ob->obmat, saved_obmat);
    ob->dt = saved_dt;
    ob->dtx = saved_dtx;
  }
  if (QKE_scene_hooks.object_release_duplilist) {
    QKE_scene_hooks.object_release_duplilist(list);
  }
}

// Draws the candidates for a select pass. Metaball and armature edit mode draw only the active
// base (or the sketch) and assign no base names; otherwise each selectable base on the view's
// layers gets the next name.
static void pick_draw(ViewContext3D *vc)
{
  Scene *scene = vc->scene;
  ARegion *region = vc->region;
  View3D *v3d = vc->view3d;
  Object *obedit = vc->edit_object;
  const int flag = OBDRAW_PICK | OBDRAW_FIXED_COLOUR;
  if (obedit && obedit->type == OB_META) {
    if (scene->basact) {
      view3d_object_draw_call(scene, region, v3d, scene->basact, flag);
    }
    return;
  }
  if (obedit && obedit->type == OB_ARMATURE) {
    const bool drew =
        ED_view3d_select_hooks.sketch_pick_draw && ED_view3d_select_hooks.sketch_pick_draw(vc);
    if (!drew && scene->basact) {
      view3d_object_draw_call(scene, region, v3d, scene->basact, flag);
    }
    return;
  }
  const short saved_xray = v3d->xray;
  v3d->xray = 1;
  // Names start at 1 because 0 marks a base that cannot be selected. Bases on other layers are
  // skipped before selcol is written and keep their old value, so whoever looks up a name must
  // test the layer too.
  int code = 1;
  for (Base *base = static_cast<Base *>(scene->base.first); base; base = base->next) {
    if (!base->object || !(base->lay & v3d->lay)) {
      continue;
    }
    Object *ob = base->object;
    if (ob->restrictflag & OB_RESTRICT_SELECT) {
      base->selcol = 0;
      continue;
    }
    base->selcol = code;
    // The name has to be loaded before the draw call, since GL files each hit under the name
    // current at that moment.
    glLoadName(GLuint(code));
    view3d_object_draw_call(scene, region, v3d, base, flag);
    if ((ob->transflag & OB_DUPLI) && ob->dup_group) {
      pick_dupli_instances(scene, region, v3d, base);
    }
    code++;
  }
  v3d->xray = saved_xray;
}

// Returns the number of hit records written to buffer, not the number of integers, or a negative
// value when they did not fit. With a single name on the stack a record takes four integers: name
// count, nearest depth, farthest depth and name. The view matrices are narrowed to the input
// rectangle for the pass and restored afterwards.
short ED_view3d_opengl_select(ViewContext3D *vc, unsigned int *buffer, unsigned int buffer_len,
                              const rcti *input)
{
  ARegion *region = vc->region;
  View3D *v3d = vc->view3d;
  RegionView3D *rv3d = vc->region_view;
  QKE_globals.flags |= GLOBAL_FLAG_PICK_SELECT;

  rctf rect;
  // A rectangle without width is taken as a click and grown by 12 pixels each way: x 100 becomes
  // 88 to 112. Only the x sides are compared, and ymax is ignored in this case.
  if (input->xmin == input->xmax) {
    rect.xmin = float(input->xmin - 12);
    rect.xmax = float(input->xmin + 12);
    rect.ymin = float(input->ymin - 12);
    rect.ymax = float(input->ymin + 12);
  }
  else {
    rect.xmin = float(input->xmin);
    rect.xmax = float(input->xmax);
    rect.ymin = float(input->ymin);
    rect.ymax = float(input->ymax);
  }
  // This changes the projection to cover just the rectangle, so persmat must be recomputed from it
  // before anything is drawn. The same pair of calls with a null rectangle undoes it below.
  ED_view3d_window_matrix_set(region, v3d, &rect);
  QVI_m4_mul(rv3d->persmat, rv3d->viewmat, rv3d->winmat);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&rv3d->viewmat[0][0]);

  const bool depth = v3d->drawtype > 2;
  const bool clipping = (rv3d->rflag & RV3D_FLAG_CLIPPING) != 0;
  if (depth) {
    v3d->zbuf = 1;
    glEnable(GL_DEPTH_TEST);
  }
  if (clipping) {
    ED_view3d_clipping_enable(rv3d);
  }

  // GL demands this order: the buffer is given before select mode starts, and the name stack is
  // only set up once select mode is on.
  glSelectBuffer(GLsizei(buffer_len), buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  // glLoadName() replaces the top of the name stack and is an error on an empty one, so a
  // placeholder is pushed first.
  glPushName(GLuint(-1));
  pick_draw(vc);
  glPopName();
  // Leaving select mode is what delivers the hit count; it is -1 if the buffer overflowed.
  const GLint hits = glRenderMode(GL_RENDER);
  QKE_globals.flags &= ~GLOBAL_FLAG_PICK_SELECT;

  ED_view3d_window_matrix_set(region, v3d, nullptr);
  QVI_m4_mul(rv3d->persmat, rv3d->viewmat, rv3d->winmat);
  glMatrixMode(GL_MODELVIEW);
  if (depth) {
    v3d->zbuf = 0;
    glDisable(GL_DEPTH_TEST);
  }
  if (clipping) {
    ED_view3d_clipping_disable();
  }
  if (hits < 0) {
    std::printf("Too many objects in select buffer\n");
  }
  // Clamped because the return type is short: 40000 hits would otherwise wrap to -25536 and look
  // like an overflow.
  return short(std::clamp<GLint>(hits, -32768, 32767));
}

/* ---- Index back-buffer ---- */

static bool backbuf_needed(Scene *scene, View3D *v3d)
{
  // Decides whether anything will read indices. Edit mode and particle edit need them only when
  // solid drawing hides elements from selection; vertex paint, weight paint and the face mask need
  // them in every draw type.
  const bool occluded_solid = v3d->drawtype > 2 && (v3d->flag & V3D_ZBUF_SELECT);
  if (scene->obedit) {
    return occluded_solid;
  }
  Object *ob = scene->basact ? scene->basact->object : nullptr;
  if (!ob) {
    return false;
  }
  if ((ob->mode & (MODE_VERTEX_PAINT | MODE_WEIGHT_PAINT)) || QKE_paint_face_mask_enabled(ob)) {
    return true;
  }
  if ((ob->mode & MODE_TEXTURE_PAINT) && scene->toolsettings &&
      (scene->toolsettings->imapaint.flag & IMAGEPAINT_PROJECT_DISABLE)) {
    return true;
  }
  return (ob->mode & MODE_PARTICLE_EDIT) && occluded_solid;
}

// Paints the active object's index colours if they are needed and out of date. When they are not
// needed the dirty flag is cleared as well, so later validations return at once and the pixels are
// whatever was there before.
void view3d_backbuf_draw(Scene *scene, ARegion *region, View3D *v3d)
{
  RegionView3D *rv3d = static_cast<RegionView3D *>(region->regiondata);
  if (!backbuf_needed(scene, v3d)) {
    v3d->flag &= ~V3D_FLAG_BACKBUF_DIRTY;
    return;
  }
  if (!(v3d->flag & V3D_FLAG_BACKBUF_DIRTY)) {
    return;
  }
  /* The window manager keeps the colour depth from its first query; the element callbacks set
   * index colours inside glBegin, where the query would answer 0 bits. */
  wm_framebuffer_color_bits();
  const bool clipping = (rv3d->rflag & RV3D_FLAG_CLIPPING) != 0;
  v3d->zbuf = v3d->drawtype > 2 ? 1 : 0;
  // Dithering would alter colours slightly, and here a slightly different colour is a different
  // index.
  glDisable(GL_DITHER);
  glEnable(GL_SCISSOR_TEST);
  // glClear() obeys the scissor box, so this keeps the clear from wiping the other regions of the
  // window.
  glScissor(region->winrct.xmin, region->winrct.ymin, region->winx, region->winy);
  // Black reads back as index 0, which stands for no element.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  if (v3d->zbuf) {
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  else {
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
  }
  if (clipping) {
    ED_view3d_clipping_enable(rv3d);
  }
  QKE_globals.flags |= GLOBAL_FLAG_BACKBUF_SELECT;
  Base *base = scene->basact;
  if (base && base->object && (base->lay & v3d->lay)) {
    view3d_object_backbuf_draw(scene, v3d, rv3d, base->object);
  }
  // Cleared even when no base was drawn; the buffer then holds only background and every sample
  // gives 0.
  v3d->flag &= ~V3D_FLAG_BACKBUF_DIRTY;
  QKE_globals.flags &= ~GLOBAL_FLAG_BACKBUF_SELECT;
  v3d->zbuf = 0;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_DITHER);
  if (clipping) {
    ED_view3d_clipping_disable();
  }
}

// Has to run before pixels are read. It costs one flag test while the buffer is up to date.
void ED_view3d_backbuf_validate(ViewContext3D *vc)
{
  if (vc->view3d->flag & V3D_FLAG_BACKBUF_DIRTY) {
    view3d_backbuf_draw(vc->scene, vc->region, vc->view3d);
  }
}

// glReadPixels() stores bytes as R, G, B, A in memory, so the integer value depends on the
// machine. Bytes 1, 2, 3, 0 read as 0x00030201 on little endian and 0x01020300 on big endian; the
// swap turns the second into the first.
static unsigned int byte_order_fixed(unsigned int pixel)
{
  if constexpr (std::endian::native == std::endian::big) {
    return ((pixel & 0xFFu) << 24) | ((pixel & 0xFF00u) << 8) | ((pixel >> 8) & 0xFF00u) |
           (pixel >> 24);
  }
  return pixel;
}

// Takes region coordinates and returns the index there, or 0 for background and for positions
// outside the region.
unsigned int ED_view3d_backbuf_sample(ViewContext3D *vc, int x, int y)
{
  ARegion *region = vc->region;
  /* Negative positions are outside as well: reading there would return another region's
   * pixels. */
  if (x < 0 || y < 0 || x >= region->winx || y >= region->winy) {
    return 0;
  }
  ED_view3d_backbuf_validate(vc);
  unsigned int pixel = 0;
  glReadPixels(region->winrct.xmin + x, region->winrct.ymin + y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               &pixel);
  return WM_backbuf_color_to_index(byte_order_fixed(pixel));
}

/* Read colours to indices in place. */
static void backbuf_decode(unsigned int *px, size_t n, int bits)
{
  // With 8 bits per channel on little endian the colour value already is the index: 0xFF030201
  // becomes 0x030201. Other depths and big endian go through the slower conversion below.
  if (bits == 24 && std::endian::native == std::endian::little) {
    /* The index is the colour without its alpha byte: masked two pixels at a time. */
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
      uint64_t pair;
      // memcpy keeps the two-pixel access valid whatever the alignment and type of the pixel
      // array.
      std::memcpy(&pair, px + i, sizeof(pair));
      pair &= 0x00FFFFFF00FFFFFFull;
      std::memcpy(px + i, &pair, sizeof(pair));
    }
    for (; i < n; i++) {
      px[i] &= 0xFFFFFFu;
    }
    return;
  }
  for (size_t i = 0; i < n; i++) {
    // Background pixels are already 0, the index for nothing, and are skipped.
    if (px[i]) {
      px[i] = wm_backbuf_color_to_index_bits(byte_order_fixed(px[i]), bits);
    }
  }
}

/* ImBuf sizes are shorts. */
static constexpr int IMBUF_SIDE_MAX = 32767;

// Reads an inclusive rectangle of indices. A returned image has the requested size even if the
// rectangle sticks out of the region, so callers can address it by their own offsets. Null means
// an empty or too large request, no overlap with the region, or a failed allocation. The caller
// releases the image.
ImBuf *ED_view3d_backbuf_read(ViewContext3D *vc, int xmin, int ymin, int xmax, int ymax)
{
  ARegion *region = vc->region;
  const long req_w = long(xmax) - xmin + 1, req_h = long(ymax) - ymin + 1;
  if (req_w <= 0 || req_h <= 0 || req_w > IMBUF_SIDE_MAX || req_h > IMBUF_SIDE_MAX) {
    return nullptr;
  }
  // Only the part inside the region is read. For x from -3 to 6 the request is 10 wide, the
  // clipped part runs from 0 to 6 and is 7 wide, and it later lands at column 3 of the full image.
  const int xminc = std::max(xmin, 0), yminc = std::max(ymin, 0);
  const int xmaxc = std::min<int>(xmax, region->winx - 1),
            ymaxc = std::min<int>(ymax, region->winy - 1);
  if (xmaxc < xminc || ymaxc < yminc) {
    return nullptr;
  }
  const int w = xmaxc - xminc + 1, h = ymaxc - yminc + 1;
  /* Every pixel is read into it, so it is not cleared first. */
  ImBuf *ibuf = IMB_imbuf_create(w, h, 32, 0);
  if (!ibuf) {
    return nullptr;
  }
  ibuf->byte_pixels = static_cast<unsigned int *>(
      MEM_alloc_block(size_t(w) * size_t(h) * sizeof(unsigned int), "back-buffer indices"));
  if (!ibuf->byte_pixels) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  ibuf->kind_flags |= IMBUF_BYTE_PIXELS;
  ibuf->owned_flags |= IMBUF_BYTE_PIXELS;
  ED_view3d_backbuf_validate(vc);
  // RGBA bytes take four per pixel, so rows are packed without gaps under GL's default alignment
  // and the buffer can be decoded as one run.
  glReadPixels(region->winrct.xmin + xminc, region->winrct.ymin + yminc, w, h, GL_RGBA,
               GL_UNSIGNED_BYTE, ibuf->byte_pixels);
  backbuf_decode(ibuf->byte_pixels, size_t(w) * size_t(h), wm_framebuffer_color_bits());
  if (w == req_w && h == req_h) {
    return ibuf;
  }
  ImBuf *full = IMB_imbuf_create(int(req_w), int(req_h), 32, IMBUF_BYTE_PIXELS);
  if (!full) {
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  // Shifts the clipped part to where it belongs in the requested rectangle, row by row because the
  // two images differ in width.
  const int ox = xminc - xmin, oy = yminc - ymin;
  for (int y = 0; y < h; y++) {
    std::copy_n(ibuf->byte_pixels + size_t(y) * size_t(w), size_t(w),
                full->byte_pixels + size_t(y + oy) * size_t(req_w) + size_t(ox));
  }
  IMB_imbuf_release(ibuf);
  return full;
}

// Searches a square around the mouse in a spiral and returns the first index in the range from min
// up to but not including max, counted from 1: a pixel equal to min gives 1. Returns 0 if there is
// none, and r_distance is then left unwritten.
unsigned int ED_view3d_backbuf_sample_rect(ViewContext3D *vc, const short mouse[2], int size,
                                           unsigned int min, unsigned int max, int *r_distance,
                                           int strict, void *user_data,
                                           int (*test)(void *user_data, unsigned int index))
{
  if (size <= 0) {
    return 0;
  }
  const int h = (size - 1) / 2;
  const int mx = mouse[0], my = mouse[1];
  // The square is size pixels on each side. For size 8, h is 3 and x runs from mouse - 4 to mouse
  // + 3, so the start column 4 is the mouse itself.
  ImBuf *buf = ED_view3d_backbuf_read(vc, mx - h - 1, my - h - 1, mx + size - h - 2,
                                      my + size - h - 2);
  if (!buf) {
    return 0;
  }
  static const int DIRS[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  // The walk goes right, down, left and up with legs of 1, 1, 2, 2, 3, 3 and so on, which visits
  // pixels ring by ring from the centre.
  int cx = size / 2, cy = size / 2, dir = 0, steps = 0;
  unsigned int result = 0;
  for (int n = 1; n <= size && !result; n++) {
    for (int twice = 0; twice < 2 && !result; twice++) {
      for (int b = 0; b < n; b++, steps++) {
        const unsigned int index = buf->byte_pixels[size_t(cy) * size_t(size) + size_t(cx)];
        // test is consulted only when strict is set, and it receives the 1-based number, not the
        // raw index.
        if (index && index >= min && index < max &&
            (!strict || !test || test(user_data, index - min + 1))) {
          *r_distance = int(std::sqrt(float(steps)));
          result = index - min + 1;
          break;
        }
        cx += DIRS[dir][0];
        cy += DIRS[dir][1];
        // Stepping off the square ends the search; going on would index outside the image.
        if (cx < 0 || cy < 0 || cx >= size || cy >= size) {
          IMB_imbuf_release(buf);
          return 0;
        }
      }
      dir = (dir + 1) % 4;
    }
  }
  IMB_imbuf_release(buf);
  return result;
}

static void select_bit_set(unsigned char *f, int select)
{
  *f = select ? (*f | 0x1) : (*f & ~0x1);
}

// The vert at position n of the list has index backbuf_vert_offset + n. Hidden verts advance the
// index too, so the order and length of the list must not change between drawing and this call.
void ED_view3d_backbuf_select_verts(EditMesh *em, int select)
{
  unsigned int index = backbuf_vert_offset;
  for (EditMeshVert *eve = static_cast<EditMeshVert *>(em->verts.first); eve;
       eve = eve->next, index++) {
    if (!eve->hide && view3d_em_backbuf_check(index)) {
      select_bit_set(&eve->select, select);
    }
  }
}

// Edges count from backbuf_edge_offset in list order, again with hidden ones included.
void ED_view3d_backbuf_select_edges(EditMesh *em, int select)
{
  unsigned int index = backbuf_edge_offset;
  for (EditMeshEdge *eed = static_cast<EditMeshEdge *>(em->edges.first); eed;
       eed = eed->next, index++) {
    if (!eed->hide && view3d_em_backbuf_check(index)) {
      view3d_em_edge_select_set(eed, select);
    }
  }
}

// Faces count from 1, as 0 means background.
void ED_view3d_backbuf_select_faces(EditMesh *em, int select)
{
  unsigned int index = 1;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa;
       efa = efa->next, index++) {
    if (!efa->hide && view3d_em_backbuf_check(index)) {
      view3d_em_face_select_set(em, efa, select);
    }
  }
}

void ED_view3d_backbuf_select_paint_faces(Mesh *me, int select)
{
  if (!me->mface) {
    return;
  }
  for (int i = 0; i < me->totface; i++) {
    // The array position plus 1 is the index, matching the numbering of edit-mode faces.
    if (view3d_em_backbuf_check(unsigned(i) + 1)) {
      MFace *mf = &me->mface[i];
      mf->flag = select ? char(mf->flag | ME_FACE_SEL) : char(mf->flag & ~ME_FACE_SEL);
    }
  }
}

/* ---- Lasso geometry ---- */

void ED_view3d_lasso_bounds(rcti *r_rect, const short (*points)[2], int count)
{
  if (count <= 0) {
    *r_rect = {0, 0, 0, 0};
    return;
  }
  r_rect->xmin = r_rect->xmax = points[0][0];
  r_rect->ymin = r_rect->ymax = points[0][1];
  for (int i = 1; i < count; i++) {
    r_rect->xmin = std::min<int>(r_rect->xmin, points[i][0]);
    r_rect->xmax = std::max<int>(r_rect->xmax, points[i][0]);
    r_rect->ymin = std::min<int>(r_rect->ymin, points[i][1]);
    r_rect->ymax = std::max<int>(r_rect->ymax, points[i][1]);
  }
}

static void unit_from(float out[2], float px, float py, float x, float y)
{
  out[0] = px - x;
  out[1] = py - y;
  const float len = std::sqrt(out[0] * out[0] + out[1] * out[1]);
  // A lasso point exactly on the tested position has no direction; the vector stays zero instead
  // of being divided by zero.
  if (len > 0.0f) {
    out[0] /= len;
    out[1] /= len;
  }
}

int ED_view3d_lasso_contains(const short (*points)[2], int count, int x, int y)
{
  if (x == PROJECT_INVALID_SHORT || count <= 0) {
    return 0;
  }
  const float fx = float(x), fy = float(y);
  double total = 0.0;
  const short *p = points[count - 1];
  float v1[2], v2[2];
  unit_from(v1, p[0], p[1], fx, fy);
  for (int i = 0; i < count; i++) {
    const short *q = points[i];
    unit_from(v2, q[0], q[1], fx, fy);
    const float dot = v1[0] * v2[0] + v1[1] * v2[1];
    // Rounding can push the dot product just past 1 or -1, where acos() would return NaN and spoil
    // the total.
    const double angle = dot <= -1.0f ? M_PI : dot >= 1.0f ? 0.0 : std::acos(double(dot));
    const long side = long(p[0] - x) * long(p[1] - q[1]) + long(q[0] - p[0]) * long(p[1] - y);
    total += side < 0 ? -angle : angle;
    p = q;
    v1[0] = v2[0];
    v1[1] = v2[1];
  }
  return std::fabs(total) > 4.0;
}

/* The sign of the turn a, b, c: positive counter-clockwise, 0 on one line. */
static long turn(long ax, long ay, long bx, long by, long cx, long cy)
{
  const long v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return (v > 0) - (v < 0);
}

static bool within(long a, long b, long c)
{
  return std::min(a, b) <= c && c <= std::max(a, b);
}

/* Whether segments p0-p1 and q0-q1 meet, touching included. */
static bool segments_meet(long p0x, long p0y, long p1x, long p1y, long q0x, long q0y, long q1x,
                          long q1y)
{
  const long d1 = turn(q0x, q0y, q1x, q1y, p0x, p0y), d2 = turn(q0x, q0y, q1x, q1y, p1x, p1y);
  const long d3 = turn(p0x, p0y, p1x, p1y, q0x, q0y), d4 = turn(p0x, p0y, p1x, p1y, q1x, q1y);
  // Each segment has its ends strictly on opposite sides of the other, a plain crossing. The
  // checks below handle an end that lies on the other segment, including segments on one line.
  if (d1 * d2 < 0 && d3 * d4 < 0) {
    return true;
  }
  auto on = [](long d, long ax, long ay, long bx, long by, long cx, long cy) {
    return d == 0 && within(ax, bx, cx) && within(ay, by, cy);
  };
  return on(d1, q0x, q0y, q1x, q1y, p0x, p0y) || on(d2, q0x, q0y, q1x, q1y, p1x, p1y) ||
         on(d3, p0x, p0y, p1x, p1y, q0x, q0y) || on(d4, p0x, p0y, p1x, p1y, q1x, q1y);
}

int ED_view3d_lasso_edge_crosses(const short (*points)[2], int count, int x0, int y0, int x1,
                                 int y1)
{
  if (x0 == PROJECT_INVALID_SHORT || x1 == PROJECT_INVALID_SHORT || count <= 0) {
    return 0;
  }
  // Testing the ends first catches an edge lying wholly inside the lasso, which crosses none of
  // its sides.
  if (ED_view3d_lasso_contains(points, count, x0, y0) ||
      ED_view3d_lasso_contains(points, count, x1, y1)) {
    return 1;
  }
  // Starting from the last point includes the side that closes the lasso.
  const short *p = points[count - 1];
  for (int i = 0; i < count; i++) {
    const short *q = points[i];
    if (segments_meet(x0, y0, x1, y1, p[0], p[1], q[0], q[1])) {
      return 1;
    }
    p = q;
  }
  return 0;
}

// Returns 1 if the edge touches the rectangle, borders included. Ends beyond the same side are
// rejected early; what remains is decided by the corners.
int ED_view3d_edge_in_rect(const rcti *rect, int x0, int y0, int x1, int y1)
{
  auto inside = [&](int x, int y) {
    return x >= rect->xmin && x <= rect->xmax && y >= rect->ymin && y <= rect->ymax;
  };
  if (inside(x0, y0) && inside(x1, y1)) {
    return 1;
  }
  if ((x0 < rect->xmin && x1 < rect->xmin) || (x0 > rect->xmax && x1 > rect->xmax) ||
      (y0 < rect->ymin && y1 < rect->ymin) || (y0 > rect->ymax && y1 > rect->ymax)) {
    return 0;
  }
  const long corners[4][2] = {{rect->xmin, rect->ymin},
                              {rect->xmax, rect->ymin},
                              {rect->xmax, rect->ymax},
                              {rect->xmin, rect->ymax}};
  // The edge misses only if all four corners lie strictly on one side of its line. For a rectangle
  // from 0 to 10 and an edge from (-5, 8) to (5, 20), all four turns are negative, so the result
  // is 0.
  int positive = 0, negative = 0;
  for (const auto &c : corners) {
    const long t = turn(x0, y0, x1, y1, c[0], c[1]);
    positive += t > 0;
    negative += t < 0;
  }
  return (positive == 4 || negative == 4) ? 0 : 1;
}

/* ---- Lasso selection of objects and pose bones ---- */

void view3d_lasso_select_objects(ViewContext3D *vc, const short (*points)[2], int count,
                                 int select)
{
  for (Base *base = static_cast<Base *>(vc->scene->base.first); base; base = base->next) {
    Object *ob = base->object;
    if (!ob || !(base->lay & vc->view3d->lay) ||
        (ob->restrictflag & (OB_RESTRICT_VIEW | OB_RESTRICT_SELECT))) {
      continue;
    }
    short co[2] = {0, 0};
    ED_view3d_project_short_clipped(vc->region, ob->obmat[3], co);
    base->sx = co[0];
    base->sy = co[1];
    // Only objects whose origin is inside the lasso change; the rest keep their state, as nothing
    // is deselected beforehand. The object's flag is kept equal to its base's flag.
    if (ED_view3d_lasso_contains(points, count, co[0], co[1])) {
      ED_object_base_select_set(base, select);
      ob->flag = short(base->flag);
    }
    // Bones are tested even if the object's origin lies outside the lasso.
    if (ob->mode & MODE_POSE) {
      view3d_lasso_select_pose_bones(ob, vc, points, count, select);
    }
  }
}

void view3d_lasso_select_pose_bones(Object *ob, ViewContext3D *vc, const short (*points)[2],
                                    int count, int select)
{
  if (ob->type != OB_ARMATURE || !ob->pose) {
    return;
  }
  for (bPoseChannel *pchan = static_cast<bPoseChannel *>(ob->pose->chanbase.first); pchan;
       pchan = pchan->next) {
    if (!pchan->bone) {
      continue;
    }
    float head[3], tail[3];
    // Pose positions are relative to the armature object, so they go through its matrix before
    // projection.
    QVI_m4_transform_point_to(head, ob->obmat, pchan->pose_head);
    QVI_m4_transform_point_to(tail, ob->obmat, pchan->pose_tail);
    short s0[2] = {0, 0}, s1[2] = {0, 0};
    ED_view3d_project_short_clipped(vc->region, head, s0);
    ED_view3d_project_short_clipped(vc->region, tail, s1);
    if (ED_view3d_lasso_edge_crosses(points, count, s0[0], s0[1], s1[0], s1[1])) {
      pchan->bone->flag = select ? (pchan->bone->flag | BONE_SELECTED)
                                 : (pchan->bone->flag & ~BONE_SELECTED);
    }
  }
  bArmature *arm = static_cast<bArmature *>(ob->data);
  // An active bone must be selected, so it is dropped once its selected bit is gone.
  if (arm && arm->act_bone && !(arm->act_bone->flag & BONE_SELECTED)) {
    arm->act_bone = nullptr;
  }
}
