/* The UV corners of the faces the image editor shows and the selected nodes of the node editor
 * as 2D transform elements, written back after each step. UVs move in units scaled by the
 * image's aspect, so that a square on screen stays square. */
#include "transform.h"
#include "transform_services.h"

#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QKE_customdata.h"
#include "QVI_editmesh_types.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "node_types.h"
#include "object_types.h"
#include "space_editors_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

/* SpaceImage.flag */
constexpr int TRANS_SI_CLIP_UV = 0x4;
constexpr int TRANS_SI_PIXEL_SNAP = 0x400;

/* Every 2D element: its location lives in the companion, turned about itself. */
static void trans_2d_element_init(TransData *td, TransData2D *td2d, float *target, bool selected)
{
  // loc points into the companion, so changes made through td->loc reach the flush functions,
  // which read td2d->loc. The caller must fill td2d->loc first, because the centre and the
  // starting position are copied from it.
  td->loc = td2d->loc;
  QVI_v3_copy(td->center, td->loc);
  QVI_v3_copy(td->loc_init, td->loc);
  td2d->target = target;
  QVI_m3_zero(td->axes);
  td->axes[2][2] = 1.0f;
  QVI_m3_identity(td->to_global);
  QVI_m3_identity(td->from_global);
  td->extension = nullptr;
  td->value = nullptr;
  if (selected) {
    td->flag |= TDF_SELECTED;
    td->prop_dist = 0.0f;
  }
  else {
    // Starts at the largest float, so that any distance measured for proportional editing is
    // smaller.
    td->prop_dist = FLT_MAX;
  }
}

// Allocates both zeroed blocks for t->count elements, which the caller must have set. On failure
// neither block is kept and the count is 0, so later loops over the elements do nothing.
static bool trans_2d_elements_alloc(TransInfo *t, const char *tag, const char *tag_2d)
{
  t->elements = static_cast<TransData *>(
      MEM_alloc_block_zeroed(sizeof(TransData) * size_t(t->count), tag));
  t->elements_2d = static_cast<TransData2D *>(
      MEM_alloc_block_zeroed(sizeof(TransData2D) * size_t(t->count), tag_2d));
  if (t->elements && t->elements_2d) {
    return true;
  }
  if (t->elements) {
    MEM_free_block(t->elements);
  }
  if (t->elements_2d) {
    MEM_free_block(t->elements_2d);
  }
  t->elements = nullptr;
  t->elements_2d = nullptr;
  t->count = 0;
  return false;
}

/* ---- UVs ---- */

static SpaceImage *trans_uv_space(const TransInfo *t)
{
  if (t->spacetype != SPACE_IMAGE) {
    return nullptr;
  }
  return static_cast<SpaceImage *>(trans_area_space(t));
}

// Both factors stay 1 when there is no image space or no hook, which leaves UVs unscaled.
static void trans_sima_aspect(SpaceImage *sima, float *r_x, float *r_y)
{
  *r_x = *r_y = 1.0f;
  if (sima && TRANS_service_hooks.image_uv_aspect) {
    TRANS_service_hooks.image_uv_aspect(sima, r_x, r_y);
  }
}

// The mesh being edited, or null when the object is not a mesh in edit mode or its faces carry no
// UV layer.
static EditMesh *trans_uv_edit_mesh(const TransInfo *t)
{
  const Object *obedit = t->obedit;
  if (!obedit || obedit->type != OB_MESH || !obedit->data) {
    return nullptr;
  }
  EditMesh *em = static_cast<const Mesh *>(obedit->data)->edit_mesh;
  if (!em || !CustomData_has_layer_type(&em->fdata, CDMTFace)) {
    return nullptr;
  }
  return em;
}

static int trans_face_corners(const EditMeshFace *efa)
{
  return efa->v4 ? 4 : 3;
}

// Stores the corner in aspect units while the target stays the raw UV. With an aspect of 2 by 1,
// UV (0.25, 0.5) becomes (0.5, 0.5), and trans_uv_flush divides by the same factors on the way
// back.
void trans_uv_element_fill(SpaceImage *sima, TransData *td, TransData2D *td2d, float *uv,
                           int selected)
{
  float ax, ay;
  trans_sima_aspect(sima, &ax, &ay);
  td2d->loc[0] = uv[0] * ax;
  td2d->loc[1] = uv[1] * ay;
  td2d->loc[2] = 0.0f;
  trans_2d_element_init(td, td2d, uv, selected != 0);
}

// Works in two passes: the first counts corners and remembers each visible face's UVs in efa->tmp,
// the second fills the elements. Each face corner is its own element, so a vertex shared by two
// visible faces can give two.
void trans_uv_create(bContext * /*C*/, TransInfo *t)
{
  EditMesh *em = trans_uv_edit_mesh(t);
  SpaceImage *sima = trans_uv_space(t);
  const auto visible = TRANS_service_hooks.uv_face_visible;
  const auto corner_selected = TRANS_service_hooks.uv_corner_selected;
  if (!em || !sima || !visible || !corner_selected) {
    return;
  }
  const bool prop = (t->flag & TF_PROP_EDIT) != 0;
  Image *image = sima->image;
  int selected = 0, all = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    auto *tf = static_cast<MTFace *>(
        CustomData_block_active_element(&em->fdata, efa->data, CDMTFace));
    if (!tf || !visible(t->scene, image, efa, tf)) {
      // Hidden faces must be cleared too, because the second pass trusts tmp and would otherwise
      // follow an old value.
      efa->tmp.p = nullptr;
      continue;
    }
    efa->tmp.p = tf;
    const int corners = trans_face_corners(efa);
    all += corners;
    for (int c = 0; c < corners; c++) {
      selected += corner_selected(t->scene, efa, tf, c) ? 1 : 0;
    }
  }
  // Proportional editing also needs at least one selected corner, even though it then takes all
  // visible ones.
  if (selected == 0) {
    return;
  }
  t->count = prop ? all : selected;
  if (!trans_2d_elements_alloc(t, "TransObData(UV Editing)", "TransObData2D(UV Editing)")) {
    return;
  }
  if (sima->flag & TRANS_SI_CLIP_UV) {
    t->flag |= TF_CLIP_UV;
  }
  int filled = 0;
  for (EditMeshFace *efa = static_cast<EditMeshFace *>(em->faces.first); efa; efa = efa->next) {
    auto *tf = static_cast<MTFace *>(efa->tmp.p);
    if (!tf) {
      continue;
    }
    const int corners = trans_face_corners(efa);
    for (int c = 0; c < corners && filled < t->count; c++) {
      const int sel = corner_selected(t->scene, efa, tf, c);
      if (!prop && !sel) {
        continue;
      }
      trans_uv_element_fill(sima, &t->elements[filled], &t->elements_2d[filled], tf->uv[c], sel);
      filled++;
    }
  }
  if ((sima->flag & TRANS_SI_LIVE_UNWRAP) && TRANS_service_hooks.live_unwrap_begin) {
    TRANS_service_hooks.live_unwrap_begin(t->scene, t->obedit);
  }
}

// Divides the aspect out again and writes the UVs through the targets, which point straight into
// the face data.
void trans_uv_flush(TransInfo *t)
{
  SpaceImage *sima = trans_uv_space(t);
  if (!sima || !t->elements_2d) {
    return;
  }
  float ax, ay;
  trans_sima_aspect(sima, &ax, &ay);
  int width = 0, height = 0;
  // Cancelling skips the snapping, since the starting UVs need not lie on pixel borders. Without a
  // known size, width and height stay 0 and nothing is snapped.
  if ((sima->flag & TRANS_SI_PIXEL_SNAP) && t->state != TRANS_CANCEL &&
      TRANS_service_hooks.image_size)
  {
    TRANS_service_hooks.image_size(sima, &width, &height);
  }
  for (int i = 0; i < t->count; i++) {
    TransData2D *td2d = &t->elements_2d[i];
    if (!td2d->target) {
      continue;
    }
    float u = td2d->loc[0] / ax;
    float v = td2d->loc[1] / ay;
    if (width > 0 && height > 0) {
      // Rounds to the nearest pixel border: at a width of 256, 0.3 becomes 76.8 pixels, then 77,
      // and is stored as about 0.3008.
      u = std::floor(u * float(width) + 0.5f) / float(width);
      v = std::floor(v * float(height) + 0.5f) / float(height);
    }
    td2d->target[0] = u;
    td2d->target[1] = v;
  }
}

/* The factor that keeps the furthest element of one axis inside [0, size] when the elements are
 * scaled about centre; 1 when that axis is not limited. */
static bool trans_uv_clip_resize_axis(float *factor, float centre, float lo, float hi, float size)
{
  // With centre 0.3 and lowest element -0.2 the factor is multiplied by 0.3 / 0.5 = 0.6, which
  // puts that element on 0. The conditions keep the divisor above zero.
  if (lo < 0.0f && centre > 0.0f && centre < size * 0.5f) {
    *factor *= centre / (centre - lo);
    return true;
  }
  // With size 1, centre 0.6 and highest element 1.4 the factor is multiplied by -0.4 / -0.8 = 0.5,
  // which puts that element on 1.
  if (hi > size && centre < size) {
    *factor *= (centre - size) / (centre - hi);
    return true;
  }
  return false;
}

// Takes the overshoot off the movement: with size 1, a delta of 0.5 that brings the highest
// element to 1.25 becomes 0.25. The low side is tested first, so when both stick out only that one
// is corrected.
static bool trans_uv_clip_translate_axis(float *delta, float lo, float hi, float size)
{
  if (lo < 0.0f) {
    *delta -= lo;
    return true;
  }
  if (hi > size) {
    *delta -= hi - size;
    return true;
  }
  return false;
}

// Measures the elements where the present vec has put them and corrects vec on the two UV axes.
// The elements themselves are not moved, so after a result of 1 the caller has to apply vec again.
int trans_uv_clip(TransInfo *t, float vec[3])
{
  if (!t->elements || t->count == 0) {
    return 0;
  }
  float ax, ay;
  trans_uv_aspect(t, &ax, &ay);
  // The bounds start as the allowed area itself, so elements that lie inside it cause no
  // correction.
  float lo[2] = {0.0f, 0.0f}, hi[2] = {ax, ay};
  for (int i = 0; i < t->count; i++) {
    const float *loc = t->elements[i].loc;
    for (int k = 0; k < 2; k++) {
      lo[k] = std::min(lo[k], loc[k]);
      hi[k] = std::max(hi[k], loc[k]);
    }
  }
  const float size[2] = {ax, ay};
  bool clipped = false;
  for (int k = 0; k < 2; k++) {
    if (t->mode == TFM_RESIZE) {
      clipped |= trans_uv_clip_resize_axis(&vec[k], t->center[k], lo[k], hi[k], size[k]);
    }
    else {
      clipped |= trans_uv_clip_translate_axis(&vec[k], lo[k], hi[k], size[k]);
    }
  }
  return clipped ? 1 : 0;
}

/* ---- Nodes ---- */

void trans_node_element_fill(TransData *td, TransData2D *td2d, bNode *node)
{
  td2d->loc[0] = node->locx;
  td2d->loc[1] = node->locy;
  td2d->loc[2] = 0.0f;
  /* locy follows locx, so the target is both. */
  trans_2d_element_init(td, td2d, &node->locx, true);
}

// Builds one selected element per selected node. The elements point at the nodes and not at the
// context list, so the list's links can be freed at the end.
void trans_node_create(bContext *C, TransInfo *t)
{
  ListBase nodes = {nullptr, nullptr};
  CTX_get_selected_nodes(C, &nodes);
  t->count = QVI_list_count(&nodes);
  if (t->count == 0 || !trans_2d_elements_alloc(t, "TransNode TransData", "TransNode TransData2D"))
  {
    t->count = 0;
    QVI_list_free_links(&nodes);
    return;
  }
  int filled = 0;
  for (auto *item = static_cast<ContextCollectionItem *>(nodes.first); item && filled < t->count;
       item = item->next)
  {
    if (auto *node = static_cast<bNode *>(item->ptr.data)) {
      trans_node_element_fill(&t->elements[filled], &t->elements_2d[filled], node);
      filled++;
    }
  }
  // Items without data were skipped, so the count shrinks to the elements really filled.
  t->count = filled;
  QVI_list_free_links(&nodes);
}

// Copies the locations straight to their targets, with no aspect or rounding. Elements with a null
// target, as sequencer strips have, are passed over.
void trans_2d_flush(TransInfo *t)
{
  if (!t->elements_2d) {
    return;
  }
  for (int i = 0; i < t->count; i++) {
    TransData2D *td2d = &t->elements_2d[i];
    if (td2d->target) {
      td2d->target[0] = td2d->loc[0];
      td2d->target[1] = td2d->loc[1];
    }
  }
}
