/* Irregular shadow buffers: mapping view samples into the lamp buffer, the sample tree, testing
 * casting faces against it, and the per-thread results the lamp loop reads. */

#include "shadow_irregular.h"

#include "RE_database.h"
#include "RE_render_types.h"
#include "material_shade.h"
#include "render_lamp.h"
#include "shading_point.h"
#include "shadow_buffer.h"
#include "tile_shading.h"
#include "tile_view.h"
#include "zbuf.h"
#include "zbuf_shadow.h"
#include "zbuf_transp.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_matrix.h"
#include "QVI_memarena.h"
#include "QVI_rand.h"

#include "group_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "scene_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

/* ---- Mapping view samples ---- */

static bool isb_view_to_lamp(const RenderSession *re, const ShadowBuffer *shb, int instance,
                             int facenr, float x, float y, float zco[3])
{
  // Intersects the view ray through (x, y) with the plane of the face, in camera space, and
  // projects the hit into the lamp buffer. False means the sample has no place there: a bad index,
  // a plane seen edge on in perspective, or a point outside the lamp's volume. zco is then left
  // untouched.
  if (instance < 0 || instance >= re->instance_count) {
    return false;
  }
  const ObjectInstanceRen *obi = &re->instances[instance];
  ObjectRen *obr = obi->object_ren;
  // Face numbers count from 1, and the mask drops the bits above the number.
  const int index = (facenr - 1) & RE_FACE_NUMBER_MASK;
  if (!obr || index < 0 || index >= obr->totface) {
    return false;
  }
  const RenderFace *face = findOrAddVlak(obr, index);
  float n[3], v1[3];
  rdb_face_normal_for_instance(re, obi, face, n);
  // Copied because the transform below works in place and the vertex is shared with other faces
  // and instances.
  std::memcpy(v1, face->v1->co, sizeof(v1));
  if (obi->flag & R_INST_TRANSFORMED) {
    QVI_m4_transform_point(obi->mat, v1);
  }
  // Points p on the plane satisfy n . p = d, which both branches solve.
  const float d = n[0] * v1[0] + n[1] * v1[1] + n[2] * v1[2];
  float p[3];
  // In an orthographic view x and y come from undoing the window matrix and z from the plane
  // equation. A plane parallel to the view axis has no single z there, and 0 is used.
  if (re->settings.mode & R_ORTHO) {
    const float W = float(re->win_width), H = float(re->win_height);
    const float(*P)[4] = re->win_mat;
    const float fx = 2.0f / (W * P[0][0]), fy = 2.0f / (H * P[1][1]);
    p[0] = (x - 0.5f * W) * fx - P[3][0] / P[0][0];
    p[1] = (y - 0.5f * H) * fy - P[3][1] / P[1][1];
    p[2] = n[2] != 0.0f ? (d - n[0] * p[0] - n[1] * p[1]) / n[2] : 0.0f;
  }
  else {
    float view[3];
    pixel_view_vector(view, x, y);
    const float nv = n[0] * view[0] + n[1] * view[1] + n[2] * view[2];
    if (nv == 0.0f) {
      return false;
    }
    // The hit is the view vector scaled by d / nv. For the plane z = -5 with normal (0, 0, 1) and
    // view (0.1, 0, -1), d is -5 and nv is -1, so p is (0.5, 0, -5).
    for (int i = 0; i < 3; i++) {
      p[i] = view[i] * d / nv;
    }
  }
  float h[4] = {p[0], p[1], p[2], 1.0f};
  QVI_m4_transform_v4(shb->persmat, h);
  const float aw = std::fabs(h[3]);
  if (std::fabs(h[0]) > aw || std::fabs(h[1]) > aw || std::fabs(h[2]) > aw) {
    return false;
  }
  // Maps -1 .. 1 to pixel positions: with size 1024 the middle gives 511.5 and the far edge
  // 1023.5.
  zco[0] = 0.5f * float(shb->size) * (1.0f + h[0] / h[3]) - 0.5f;
  zco[1] = 0.5f * float(shb->size) * (1.0f + h[1] / h[3]) - 0.5f;
  // Depth is spread over the int range, and the bias pulls the sample towards the lamp, so that
  // surfaces at nearly the same depth do not shadow it.
  zco[2] = float(2147483648.0 * double(h[2]) / double(h[3]) - 0.05 * double(shb->bias));
  return true;
}

/* ---- The tree ---- */

static IrregularBranch *branch_new(MemoryArena *arena)
{
  // Relies on an arena in zeroed mode, as tree_start sets up: a new branch then has no children,
  // no samples and zero counts. Branches are released only with the arena.
  return static_cast<IrregularBranch *>(QVI_memarena_take(arena, sizeof(IrregularBranch)));
}

static IrregularSample **sample_array_new(MemoryArena *arena)
{
  return static_cast<IrregularSample **>(
      QVI_memarena_take(arena, sizeof(IrregularSample *) * ISB_LEAF_SAMPLES));
}

// The longer side of the box is cut; a square box is cut in y.
static short box_axis(const IrregularBox &b)
{
  return (b.ymax - b.ymin < b.xmax - b.xmin) ? 0 : 1;
}

// Needs axis and divider to be set. The children start from the parent's box and differ from it
// only in the side that touches the divider.
static void children_make(MemoryArena *arena, IrregularBranch *node)
{
  node->left = branch_new(arena);
  node->right = branch_new(arena);
  node->left->box = node->box;
  node->right->box = node->box;
  if (node->axis == 0) {
    node->left->box.xmax = node->right->box.xmin = node->divider[0];
  }
  else {
    node->left->box.ymax = node->right->box.ymin = node->divider[1];
  }
}

// Halves the box depth times to spread the samples from the start: depth 8 gives 2^8 = 256 leaves.
// Only leaves get a sample array, and a null left pointer is what marks a leaf elsewhere.
void isb_split_regular(MemoryArena *arena, IrregularBranch *node, int depth)
{
  if (depth <= 0) {
    node->samples = sample_array_new(arena);
    return;
  }
  node->divider[0] = 0.5f * (node->box.xmin + node->box.xmax);
  node->divider[1] = 0.5f * (node->box.ymin + node->box.ymax);
  node->axis = box_axis(node->box);
  children_make(arena, node);
  isb_split_regular(arena, node->left, depth - 1);
  isb_split_regular(arena, node->right, depth - 1);
}

// Turns a leaf into a branch, cut at the mean position of its samples. It reads exactly
// ISB_LEAF_SAMPLES pointers, so the leaf has to be full.
static void isb_split_leaf(MemoryArena *arena, IrregularBranch *leaf)
{
  float sx = 0.0f, sy = 0.0f;
  for (int i = 0; i < ISB_LEAF_SAMPLES; i++) {
    sx += leaf->samples[i]->zco[0];
    sy += leaf->samples[i]->zco[1];
  }
  leaf->divider[0] = sx * (1.0f / ISB_LEAF_SAMPLES);
  leaf->divider[1] = sy * (1.0f / ISB_LEAF_SAMPLES);
  leaf->axis = box_axis(leaf->box);
  IrregularSample **all = leaf->samples;
  children_make(arena, leaf);
  IrregularBranch *left = leaf->left, *right = leaf->right;
  left->samples = sample_array_new(arena);
  // The right child takes over the parent's array and is packed in place. nr never passes i, so no
  // pointer is overwritten before it is read.
  right->samples = all;
  const int axis = leaf->axis;
  const float div = leaf->divider[axis];
  int nl = 0, nr = 0;
  for (int i = 0; i < ISB_LEAF_SAMPLES; i++) {
    IrregularSample *s = all[i];
    const float c = s->zco[axis];
    // Samples exactly on the divider are dealt out by odd and even index. Otherwise samples at one
    // identical position would all go to the same child, and splitting would make no progress.
    const bool to_left = c < div || (c == div && (i & 1));
    if (to_left) {
      left->samples[nl++] = s;
    }
    else {
      all[nr++] = s;
    }
  }
  left->totsamp = short(nl);
  right->totsamp = short(nr);
  leaf->samples = nullptr;
  leaf->totsamp = 0;
}

// Returns 0 when the sample could not be kept, after which the callers give up the whole tree. The
// tree must have been through isb_split_regular, since a leaf needs its sample array.
int isb_insert(MemoryArena *arena, IrregularBranch *root, IrregularSample *sample)
{
  root->totsamp++;
  IrregularBranch *node = root;
  int depth = 0;
  while (node->left) {
    node = sample->zco[node->axis] <= node->divider[node->axis] ? node->left : node->right;
    depth++;
  }
  // Reached if an earlier split sent all samples to one side and so left that child full.
  if (node->totsamp >= ISB_LEAF_SAMPLES) {
    std::printf("error in bsp branch\n");
    return 0;
  }
  node->samples[node->totsamp++] = sample;
  // A leaf is split as soon as it fills up, so that the next sample normally finds a free slot.
  if (node->totsamp == ISB_LEAF_SAMPLES) {
    if (depth >= ISB_MAX_DEPTH) {
      // At the depth limit the new sample is taken out again, which keeps the leaf below its
      // capacity.
      node->totsamp = ISB_LEAF_SAMPLES - 1;
      return 0;
    }
    isb_split_leaf(arena, node);
  }
  return 1;
}

// Shrinks the leaf boxes to the extent of their samples, depth included, for the early tests in
// isb_face_visit. Inner boxes are left alone, so the root keeps the box made by widen, which
// isb_fill_faces reads right afterwards.
static void isb_recalc_boxes(IrregularBranch *node)
{
  if (node->left) {
    isb_recalc_boxes(node->left);
    isb_recalc_boxes(node->right);
    return;
  }
  // An empty leaf keeps this inverted box and is turned away by its sample count instead.
  IrregularBox b = {1000000.0f, 0.0f, 1000000.0f, 0.0f, 2147483648.0f, -2147483648.0f};
  for (int i = 0; i < node->totsamp; i++) {
    const float *z = node->samples[i]->zco;
    b.xmin = std::min(b.xmin, z[0]);
    b.xmax = std::max(b.xmax, z[0]);
    b.ymin = std::min(b.ymin, z[1]);
    b.ymax = std::max(b.ymax, z[1]);
    b.zmin = std::min(b.zmin, z[2]);
    b.zmax = std::max(b.zmax, z[2]);
  }
  node->box = b;
}

/* ---- Testing faces ---- */

namespace
{
// A casting face in buffer space, prepared once and then tested against many samples. The fields
// from half_width on are filled only for strands, which have kind 1.
struct IrregularFace {
  IrregularBox box;
  float v[4][3];
  int nverts;
  int obi, facenr;
  int kind;
  short amount;
  bool is_full;
  float half_width, width_along, inv_len2;
  float mid_start[3], mid_end[3], axis_vec[3];
};

// Reaches the fill callbacks through the span's pixel_handle. shad_alpha is rewritten before each
// face is drawn, so it belongs to the face in progress.
struct FillContext {
  IrregularBranch *root;
  float shad_alpha;
  int osa;
};
}  // namespace

// Solves for barycentric u and v in the buffer plane, then compares depth. With corners (0, 0,
// 10), (4, 0, 10), (0, 4, 10) and p at (1, 1, 12), det is 16 and u = v = 0.25; the face lies at
// 10, nearer than 12, so p is shadowed. Dividing by the signed det accepts both windings, and
// points on an edge count as inside.
static bool isb_behind_triangle(const float *v1, const float *v2, const float *v3, const float *p)
{
  const float a[2] = {v2[0] - v1[0], v2[1] - v1[1]};
  const float c[2] = {v3[0] - v1[0], v3[1] - v1[1]};
  const float det = a[0] * c[1] - a[1] * c[0];
  if (det == 0.0f) {
    return false;
  }
  const float h[2] = {p[0] - v1[0], p[1] - v1[1]};
  const float u = (h[0] * c[1] - h[1] * c[0]) / det;
  const float v = (a[0] * h[1] - a[1] * h[0]) / det;
  if (u < 0.0f || v < 0.0f || u + v > 1.0f) {
    return false;
  }
  return (1.0f - u - v) * v1[2] + u * v2[2] + v * v3[2] <= p[2];
}

// Treats the strand piece as a line with a width. lambda runs from 0 at its start to 1 at its end,
// and width_along lengthens both ends by half the width: with length 8 and half width 1, lambda
// may go from -0.125 to 1.125.
static bool isb_behind_strand(const IrregularFace &f, const float *p)
{
  const float dx = p[0] - f.mid_start[0], dy = p[1] - f.mid_start[1];
  // A piece without length in the buffer plane has no direction, so the distance to its start
  // decides. The caller has already checked the sample's depth against the nearest depth of the
  // face.
  if (f.inv_len2 == 0.0f) {
    return std::sqrt(dx * dx + dy * dy) < f.half_width;
  }
  const float lambda = (f.axis_vec[0] * dx + f.axis_vec[1] * dy) * f.inv_len2;
  if (!(-f.width_along < lambda && lambda < 1.0f + f.width_along)) {
    return false;
  }
  const float ex = p[0] - (f.mid_start[0] + lambda * f.axis_vec[0]);
  const float ey = p[1] - (f.mid_start[1] + lambda * f.axis_vec[1]);
  return std::sqrt(ex * ex + ey * ey) < f.half_width &&
         f.mid_start[2] + lambda * f.axis_vec[2] < p[2];
}

static bool face_hits(const IrregularFace &f, const float *p)
{
  if (f.kind) {
    return isb_behind_strand(f, p);
  }
  if (isb_behind_triangle(f.v[0], f.v[1], f.v[2], p)) {
    return true;
  }
  // A quad is tested as the triangles 0 1 2 and 0 2 3. Stopping at the first hit keeps a point on
  // their shared diagonal from being shaded twice.
  return f.nverts == 4 && isb_behind_triangle(f.v[0], f.v[2], f.v[3], p);
}

// Carries a face down to the leaves it may cover and adds its shade to the samples behind it. A
// face that crosses a divider goes into both children.
static void isb_face_visit(IrregularBranch *node, const IrregularFace &f)
{
  if (node->left) {
    const float lo = node->axis == 0 ? f.box.xmin : f.box.ymin;
    const float hi = node->axis == 0 ? f.box.xmax : f.box.ymax;
    if (lo <= node->divider[node->axis]) {
      isb_face_visit(node->left, f);
    }
    if (hi > node->divider[node->axis]) {
      isb_face_visit(node->right, f);
    }
    return;
  }
  // Skips a leaf that is empty, has all samples in full shadow, lies wholly nearer to the lamp
  // than the face, or does not overlap it in x or y.
  if (node->totsamp == 0 || node->full == node->totsamp || node->box.zmax < f.box.zmin ||
      f.box.xmax < node->box.xmin || f.box.xmin > node->box.xmax ||
      f.box.ymax < node->box.ymin || f.box.ymin > node->box.ymax) {
    return;
  }
  for (int i = node->totsamp - 1; i >= 0; i--) {
    IrregularSample *s = node->samples[i];
    // A null shadow pointer marks a finished sample. The face a sample lies on must not shadow it;
    // both numbers are kept without the quad bit, so either half of a quad is recognised.
    if (!s->shadow || (s->facenr == f.facenr && s->obi == f.obi)) {
      continue;
    }
    const float *p = s->zco;
    if (!(f.box.zmin < p[2]) || p[0] < f.box.xmin || p[0] > f.box.xmax || p[1] < f.box.ymin ||
        p[1] > f.box.ymax) {
      continue;
    }
    if (face_hits(f, p)) {
      *s->shadow = short(*s->shadow + f.amount);
      // More casters cannot darken a finished sample, so it is retired and counted, and the leaf
      // can be skipped once all are retired. An opaque face retires the sample after one hit, even
      // though amount is just one antialiasing sample's share.
      if (*s->shadow >= ISB_FULL || f.is_full) {
        node->full++;
        s->shadow = nullptr;
      }
    }
  }
}

// Fills what faces and strands have in common; the caller still has to set kind before the tree is
// visited.
static void face_start(IrregularFace &f, const FillContext *ctx, int obi, int zvlnr,
                       const float *v1, const float *v2, const float *v3, const float *v4)
{
  f.obi = obi;
  f.facenr = zvlnr & ~ZB_QUAD_SECOND;
  const float a = ISB_FULL * ctx->shad_alpha;
  // With antialiasing, the samples of one visible face add into a shared count, so a hit adds only
  // a share: alpha 0.5 with 4 samples gives an eighth of ISB_FULL, rounded up. Sums can therefore
  // end slightly above ISB_FULL, and isb_lookup allows for that.
  f.amount = short(std::ceil(ctx->osa ? a / float(ctx->osa) : a));
  f.is_full = ctx->shad_alpha == 1.0f;
  const float *vs[4] = {v1, v2, v3, v4};
  f.nverts = v4 ? 4 : 3;
  f.box = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
  for (int i = 0; i < f.nverts; i++) {
    std::memcpy(f.v[i], vs[i], sizeof(float[3]));
    f.box.xmin = std::min(f.box.xmin, vs[i][0]);
    f.box.xmax = std::max(f.box.xmax, vs[i][0]);
    f.box.ymin = std::min(f.box.ymin, vs[i][1]);
    f.box.ymax = std::max(f.box.ymax, vs[i][1]);
    f.box.zmin = std::min(f.box.zmin, vs[i][2]);
    f.box.zmax = std::max(f.box.zmax, vs[i][2]);
  }
}

// Serves as the polygon callback of the face span: no pixels are filled, and the clipped polygon
// goes straight into the tree search.
static void isb_test_face(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                          const float *v3, const float *v4)
{
  const FillContext *ctx = static_cast<const FillContext *>(zspan->pixel_handle);
  IrregularFace f;
  face_start(f, ctx, obi, zvlnr, v1, v2, v3, v4);
  f.kind = 0;
  isb_face_visit(ctx->root, f);
}

// Takes v1 to v2 as the width of the strand at its start and v3 to v4 as its other end. The middle
// line between the two ends then stands for the strand.
static void isb_test_strand(ZSpan *zspan, int obi, int zvlnr, const float *v1, const float *v2,
                            const float *v3, const float *v4)
{
  const FillContext *ctx = static_cast<const FillContext *>(zspan->pixel_handle);
  IrregularFace f;
  face_start(f, ctx, obi, zvlnr, v1, v2, v3, v4);
  f.kind = 1;
  f.half_width = 0.5f * std::hypot(v1[0] - v2[0], v1[1] - v2[1]);
  for (int i = 0; i < 3; i++) {
    f.mid_start[i] = 0.5f * (v1[i] + v2[i]);
    // A triangle has a single corner at this end, which is used as it is.
    f.mid_end[i] = v4 ? 0.5f * (v3[i] + v4[i]) : v3[i];
    f.axis_vec[i] = f.mid_end[i] - f.mid_start[i];
  }
  const float len2 = f.axis_vec[0] * f.axis_vec[0] + f.axis_vec[1] * f.axis_vec[1];
  f.width_along = 0.0f;
  f.inv_len2 = 0.0f;
  // Without length both factors stay 0, the case isb_behind_strand looks for.
  if (len2 != 0.0f) {
    f.width_along = f.half_width / std::sqrt(len2);
    f.inv_len2 = 1.0f / len2;
  }
  isb_face_visit(ctx->root, f);
}

// One bit for each side of m that the point is beyond. The limits are multiplied by w, so nothing
// is divided and a w of 0 does no harm.
static int outcode(const float h[4], const IrregularBox &m)
{
  int c = 0;
  if (h[0] > m.xmax * h[3]) {
    c |= 1;
  }
  if (h[0] < m.xmin * h[3]) {
    c |= 2;
  }
  if (h[1] > m.ymax * h[3]) {
    c |= 4;
  }
  if (h[1] < m.ymin * h[3]) {
    c |= 8;
  }
  return c;
}

// Projects the casting faces into the buffer and sends them through the span functions, whose
// callbacks search the tree. All samples must be inserted by then, because the leaf boxes are
// taken from them here.
static void isb_fill_faces(const RenderSession *re, const RenderLamp *lar,
                           const ShadowBuffer *shb, IrregularBranch *root, int osa)
{
  isb_recalc_boxes(root);
  const float size = float(shb->size);
  IrregularBox m;
  // The area holding samples, in clip units and one pixel wider on each side: with size 1024 and
  // xmin 256 the limit is (512 - 1024 - 2) / 1024 = -0.502.
  m.xmin = (2.0f * root->box.xmin - size - 2.0f) / size;
  m.xmax = (2.0f * root->box.xmax - size + 2.0f) / size;
  m.ymin = (2.0f * root->box.ymin - size - 2.0f) / size;
  m.ymax = (2.0f * root->box.ymax - size + 2.0f) / size;
  const unsigned int lay = (lar->mode & (RE_LA_LAYER | RE_LA_LAYER_SHADOW)) ? unsigned(lar->lay)
                                                                             : ~0u;
  FillContext ctx = {root, 1.0f, osa};
  ZSpan faces, strands;
  std::memset(&faces, 0, sizeof(faces));
  zspan_create_edges(&faces, shb->size, shb->size, re->clip_crop);
  faces.scale_x = faces.scale_y = size / 2.0f;
  faces.offset_x = faces.offset_y = -0.5f;
  faces.pixel_handle = &ctx;
  strands = faces;
  // The copy above still points at the edge buffers of faces. strands needs its own, as both spans
  // are freed at the end.
  zspan_create_edges(&strands, shb->size, shb->size, re->clip_crop);
  faces.fill_polygon = isb_test_face;
  strands.fill_polygon = isb_test_strand;

  for (int i = 0; i < re->instance_count; i++) {
    const ObjectInstanceRen *obi = &re->instances[i];
    ObjectRen *obr = obi->object_ren;
    if (!obr || !(obi->lay & lay)) {
      continue;
    }
    float mat[4][4];
    if (obi->flag & R_INST_TRANSFORMED) {
      QVI_m4_mul(mat, obi->mat, shb->persmat);
    }
    else {
      std::memcpy(mat, shb->persmat, sizeof(mat));
    }
    for (int v = 0; v < obr->totface; v++) {
      const RenderFace *face = obr->vlaknodes[v >> 8].vlak + (v & 255);
      const Material *ma = face->mat;
      if (!ma || !(ma->mode & MA_SHADBUF) || ma->material_type == MA_TYPE_WIRE) {
        continue;
      }
      // Has to be set before drawing, because face_start reads it through the span's handle.
      ctx.shad_alpha = ma->shad_alpha;
      float ho[4][4];
      const RenderVertex *vs[4] = {face->v1, face->v2, face->v3, face->v4};
      const int nv = face->v4 ? 4 : 3;
      int all = ~0;
      for (int k = 0; k < nv; k++) {
        project_point(vs[k]->co, mat, ho[k]);
        // A bit survives the AND only if all corners are beyond the same side, and such a face
        // cannot cover a sample.
        all &= outcode(ho[k], m);
      }
      if (all) {
        continue;
      }
      int c[4] = {0, 0, 0, 0};
      for (int k = 0; k < nv; k++) {
        c[k] = clip_code(ho[k]);
      }
      if (face->v4) {
        ZSpan *zs = (face->flag & R_FACE_STRAND) ? &strands : &faces;
        // i and v + 1 follow the numbering stored in the samples, on which the own-face test in
        // isb_face_visit depends.
        draw_quad_clipped(zs, i, v + 1, ho[0], ho[1], ho[2], ho[3], c[0], c[1], c[2], c[3]);
      }
      else {
        draw_triangle_clipped(&faces, i, v + 1, ho[0], ho[1], ho[2], c[0], c[1], c[2]);
      }
    }
  }
  zspan_free_edges(&faces);
  zspan_free_edges(&strands);
}

/* ---- Building a part's result ---- */

static int bit_count(unsigned int mask, int samples)
{
  // Counts only the lowest bits, one for each antialiasing sample in use.
  int n = 0;
  for (int s = 0; s < samples; s++) {
    n += (mask >> s) & 1u;
  }
  return n;
}

// Turns a summed count into a shade relative to the samples the face really covers. With 8 samples
// and a face on 4 of them, all behind opaque casters, count is about ISB_FULL / 2 and amount is
// 0.5 * 8 / 4 = 1. Without antialiasing samples is not read, so 0 may be passed.
static void isb_add_result(IrregularShadowResult *res, int pixel, int obi, int facenr, int count,
                           int samples, int osa)
{
  IrregularFaceShadow *fs = static_cast<IrregularFaceShadow *>(
      QVI_memarena_take(res->list_arena, sizeof(IrregularFaceShadow)));
  fs->obi = obi;
  fs->facenr = facenr & ~ZB_QUAD_SECOND;
  fs->amount = osa ? float(count) * float(osa) / (float(ISB_FULL) * float(samples))
                   : float(count) / float(ISB_FULL);
  fs->next = res->face_lists[pixel];
  res->face_lists[pixel] = fs;
}

namespace
{
// The arena owns the branches and sample arrays, and for transparent parts the samples as well.
// failed is set when a sample could not be inserted.
struct TreeBuild {
  MemoryArena *arena;
  IrregularBranch *root;
  bool failed;
};
}  // namespace

// A box minimum equal to size is the mark for no samples: mapped positions reach size - 0.5 at
// most, so the first call of widen lowers it. The maxima start at 0 from the zeroed arena.
static void tree_start(TreeBuild &t, int size)
{
  t.arena = QVI_memarena_create(sizeof(IrregularBranch) * 32768, "isb arena");
  QVI_memarena_zeroed_on(t.arena);
  t.root = branch_new(t.arena);
  t.root->box.xmin = t.root->box.ymin = float(size);
  t.failed = false;
}

static void widen(IrregularBranch *root, const float zco[3])
{
  root->box.xmin = std::min(root->box.xmin, zco[0]);
  root->box.xmax = std::max(root->box.xmax, zco[0]);
  root->box.ymin = std::min(root->box.ymin, zco[1]);
  root->box.ymax = std::max(root->box.ymax, zco[1]);
}

// A full leaf is cut at the mean of the samples that arrived first, so inserting row by row would
// give lopsided cuts. Fixed seeds make the order the same on each run. The caller frees both
// arrays.
static void shuffled_orders(int rectx, int recty, int **xcos, int **ycos)
{
  *xcos = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(rectx), "xcos"));
  *ycos = static_cast<int *>(MEM_alloc_block(sizeof(int) * size_t(recty), "ycos"));
  for (int i = 0; i < rectx; i++) {
    (*xcos)[i] = i;
  }
  for (int i = 0; i < recty; i++) {
    (*ycos)[i] = i;
  }
  QVI_array_shuffle_seeded(*xcos, sizeof(int), rectx, 12345);
  QVI_array_shuffle_seeded(*ycos, sizeof(int), recty, 54321);
}

// Works on the visible solid faces of a part. All samples are mapped first, because the root box
// must be known before it is split; then come insertion, face tests and collection. The tree
// points into sample_bufs, which therefore have to outlive it.
static void isb_make_solid(RenderPart *pa, const RenderLamp *lar, ShadowBuffer *shb,
                           IrregularShadowResult *res)
{
  const RenderSession *re = render_active;
  const int osa = re->sample_count;
  const int samples = osa ? osa : 1;
  const int rectx = pa->width, recty = pa->height;
  const size_t n = size_t(rectx) * size_t(recty);
  res->minx = pa->disp_rect.xmin;
  res->miny = pa->disp_rect.ymin;
  res->rectx = rectx;
  res->recty = recty;
  TreeBuild t;
  tree_start(t, shb->size);
  IrregularSample *sample_bufs[RE_MAX_OSA];
  for (int s = 0; s < samples; s++) {
    sample_bufs[s] = MEM_calloc_array<IrregularSample>(n, "isb samplebuf");
  }
  // Without antialiasing a pixel shows one face, so a count per pixel is enough. Otherwise the
  // counts live in the PixStr entries and are turned into face lists later.
  if (!osa) {
    res->shadow_counts = MEM_calloc_array<short>(n, "isb shadfacs");
  }
  for (int y = 0; y < recty; y++) {
    for (int x = 0; x < rectx; x++) {
      const size_t i = size_t(y) * size_t(rectx) + size_t(x);
      const float X = float(pa->disp_rect.xmin + x), Y = float(pa->disp_rect.ymin + y);
      if (osa) {
        PixStr *list = pa->rect_pixlists ? static_cast<PixStr *>(pa->rect_pixlists[i]) : nullptr;
        for (int s = 0; s < samples; s++) {
          PixStr *ps = list;
          // The first entry whose mask has bit s is the face this sample sees.
          while (ps && !(ps->mask & (1u << s))) {
            ps = ps->next;
          }
          IrregularSample *smp = &sample_bufs[s][i];
          if (ps && ps->face > 0 &&
              isb_view_to_lamp(re, shb, ps->instance, ps->face, X + re->jitter[s][0],
                               Y + re->jitter[s][1], smp->zco)) {
            smp->obi = ps->instance;
            // A nonzero facenr also marks the slot as used; slots left at zero are passed over
            // during insertion.
            smp->facenr = ps->face & ~ZB_QUAD_SECOND;
            ps->shadow_count = 0;
            smp->shadow = reinterpret_cast<short *>(&ps->shadow_count);
            widen(t.root, smp->zco);
          }
        }
      }
      else if (pa->rectp && pa->rectp[i] > 0) {
        IrregularSample *smp = &sample_bufs[0][i];
        if (isb_view_to_lamp(re, shb, pa->recto[i], pa->rectp[i], X, Y, smp->zco)) {
          smp->obi = pa->recto[i];
          smp->facenr = pa->rectp[i] & ~ZB_QUAD_SECOND;
          smp->shadow = &res->shadow_counts[i];
          widen(t.root, smp->zco);
        }
      }
    }
  }
  // No sample fell into the lamp buffer. With the counts gone and no face lists made, isb_lookup
  // answers lit for the whole part.
  if (t.root->box.xmin == float(shb->size)) {
    if (res->shadow_counts) {
      MEM_free_block(res->shadow_counts);
      res->shadow_counts = nullptr;
    }
  }
  else {
    isb_split_regular(t.arena, t.root, 8);
    int *xcos, *ycos;
    shuffled_orders(rectx, recty, &xcos, &ycos);
    for (int s = 0; s < samples && !t.failed; s++) {
      for (int yi = 0; yi < recty && !t.failed; yi++) {
        for (int xi = 0; xi < rectx; xi++) {
          IrregularSample *smp = &sample_bufs[s][size_t(ycos[yi]) * size_t(rectx) +
                                                 size_t(xcos[xi])];
          if (smp->facenr && !isb_insert(t.arena, t.root, smp)) {
            t.failed = true;
          }
        }
      }
    }
    MEM_free_block(xcos);
    MEM_free_block(ycos);
    // A tree that lacks samples is not tested at all, so no caster adds to the counts.
    if (!t.failed) {
      isb_fill_faces(re, lar, shb, t.root, osa);
    }
    if (osa) {
      res->face_lists = MEM_calloc_array<IrregularFaceShadow *>(n, "isb shadfacs");
      res->list_arena = QVI_memarena_create(sizeof(IrregularFaceShadow) * 32768, "isb arena");
      QVI_memarena_zeroed_on(res->list_arena);
      // The next lamp uses the same PixStr entries, so this lamp's shades are copied into lists of
      // its own.
      for (size_t i = 0; i < n && pa->rect_pixlists; i++) {
        for (PixStr *ps = static_cast<PixStr *>(pa->rect_pixlists[i]); ps; ps = ps->next) {
          if (ps->shadow_count) {
            isb_add_result(res, int(i), ps->instance, ps->face, short(ps->shadow_count),
                           bit_count(ps->mask, samples), osa);
          }
        }
      }
    }
  }
  // Comes after the face tests, as the arena holds the branches they walk.
  QVI_memarena_delete(t.arena);
  for (int s = 0; s < samples; s++) {
    MEM_free_block(sample_bufs[s]);
  }
  if (t.failed) {
    std::printf("error in filling bsp\n");
  }
}

namespace
{
// Transparent pixels can show several faces at one sample position, so the samples are chained and
// not kept in a single slot.
struct IrregularSampleList {
  IrregularSample sample;
  IrregularSampleList *next;
};
}  // namespace

// Takes the same course as isb_make_solid, but for the layered faces in apixbuf. The chained
// samples come from the tree's arena and are released with it.
static void isb_make_transp(RenderPart *pa, const RenderLamp *lar, ShadowBuffer *shb,
                            IrregularShadowResult *res, APixStr *apixbuf)
{
  const RenderSession *re = render_active;
  const int osa = re->sample_count;
  const int samples = osa ? osa : 1;
  const int rectx = pa->width, recty = pa->height;
  const size_t n = size_t(rectx) * size_t(recty);
  res->minx = pa->disp_rect.xmin;
  res->miny = pa->disp_rect.ymin;
  res->rectx = rectx;
  res->recty = recty;
  TreeBuild t;
  tree_start(t, shb->size);
  IrregularSampleList **heads[RE_MAX_OSA];
  for (int s = 0; s < samples; s++) {
    heads[s] = MEM_calloc_array<IrregularSampleList *>(n, "isb alpha samplebuf");
  }
  for (int y = 0; y < recty; y++) {
    for (int x = 0; x < rectx; x++) {
      const size_t i = size_t(y) * size_t(rectx) + size_t(x);
      const float X = float(pa->disp_rect.xmin + x), Y = float(pa->disp_rect.ymin + y);
      for (APixStr *ap = apixbuf + i; ap; ap = ap->next) {
        for (int k = 0; k < 4 && ap->p[k]; k++) {
          // Cleared before any mapping, because isb_create runs lamp after lamp over the same
          // buffer and an old count would pass for this lamp's shade.
          ap->shadow_count[k] = 0;
          for (int s = 0; s < samples; s++) {
            // Without antialiasing the mask is not consulted, and one sample without jitter stands
            // for the pixel.
            if (osa && !(ap->mask[k] & (1u << s))) {
              continue;
            }
            // Mapped into a local first, so that rejected positions take no arena memory.
            float zco[3];
            const float jx = osa ? re->jitter[s][0] : 0.0f, jy = osa ? re->jitter[s][1] : 0.0f;
            if (!isb_view_to_lamp(re, shb, ap->obi[k], ap->p[k], X + jx, Y + jy, zco)) {
              continue;
            }
            IrregularSampleList *e = static_cast<IrregularSampleList *>(
                QVI_memarena_take(t.arena, sizeof(IrregularSampleList)));
            std::memcpy(e->sample.zco, zco, sizeof(zco));
            e->sample.obi = ap->obi[k];
            e->sample.facenr = ap->p[k] & ~ZB_QUAD_SECOND;
            e->sample.shadow = reinterpret_cast<short *>(&ap->shadow_count[k]);
            e->next = heads[s][i];
            heads[s][i] = e;
            widen(t.root, zco);
          }
        }
      }
    }
  }
  if (t.root->box.xmin != float(shb->size)) {
    isb_split_regular(t.arena, t.root, 8);
    int *xcos, *ycos;
    shuffled_orders(rectx, recty, &xcos, &ycos);
    for (int s = 0; s < samples && !t.failed; s++) {
      for (int yi = 0; yi < recty && !t.failed; yi++) {
        for (int xi = 0; xi < rectx && !t.failed; xi++) {
          for (IrregularSampleList *e =
                   heads[s][size_t(ycos[yi]) * size_t(rectx) + size_t(xcos[xi])];
               e; e = e->next) {
            if (!isb_insert(t.arena, t.root, &e->sample)) {
              t.failed = true;
              break;
            }
          }
        }
      }
    }
    MEM_free_block(xcos);
    MEM_free_block(ycos);
    if (!t.failed) {
      isb_fill_faces(re, lar, shb, t.root, osa);
    }
    // Needed here even without antialiasing, since a pixel can hold several faces and the lookup
    // has to tell them apart.
    res->face_lists = MEM_calloc_array<IrregularFaceShadow *>(n, "isb shadfacs");
    res->list_arena = QVI_memarena_create(sizeof(IrregularFaceShadow) * 32768, "isb arena");
    for (size_t i = 0; i < n; i++) {
      for (const APixStr *ap = apixbuf + i; ap; ap = ap->next) {
        for (int k = 0; k < 4 && ap->p[k]; k++) {
          if (ap->shadow_count[k]) {
            isb_add_result(res, int(i), ap->obi[k], ap->p[k], short(ap->shadow_count[k]),
                           osa ? bit_count(ap->mask[k], samples) : 0, osa);
          }
        }
      }
    }
  }
  QVI_memarena_delete(t.arena);
  for (int s = 0; s < samples; s++) {
    MEM_free_block(heads[s]);
  }
  if (t.failed) {
    std::printf("error in filling bsp\n");
  }
}

/* ---- Per part and lookups ---- */

static bool irregular_lamp(const RenderLamp *lar)
{
  // A null lamp gives false, so go->lampren can be passed unchecked.
  return lar && lar->type == LA_SPOT && lar->shadow_buffer &&
         lar->buftype == LA_SHADBUF_IRREGULAR;
}

// Stores one result per lamp and thread, so parts rendered at the same time stay apart. isb_free
// must run before the same thread's next part, or the pointer to the earlier result is
// overwritten.
void isb_create(RenderPart *part, void *transp_apixbuf)
{
  for (GroupObject *go = static_cast<GroupObject *>(render_active->lights.first); go;
       go = go->next) {
    RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
    if (!irregular_lamp(lar)) {
      continue;
    }
    IrregularShadowResult *res = MEM_calloc_struct<IrregularShadowResult>("isb data");
    lar->shadow_buffer->irregular_results[part->thread] = res;
    if (transp_apixbuf) {
      isb_make_transp(part, lar, lar->shadow_buffer, res, static_cast<APixStr *>(transp_apixbuf));
    }
    else {
      isb_make_solid(part, lar, lar->shadow_buffer, res);
    }
  }
}

// Relies on part->thread being the same as in isb_create, since that number selects the slot.
void isb_free(RenderPart *part)
{
  for (GroupObject *go = static_cast<GroupObject *>(render_active->lights.first); go;
       go = go->next) {
    RenderLamp *lar = static_cast<RenderLamp *>(go->lampren);
    if (!irregular_lamp(lar)) {
      continue;
    }
    // Held by reference, so that clearing it below reaches the shadow buffer and a later lookup
    // finds null and not freed memory.
    void *&slot = lar->shadow_buffer->irregular_results[part->thread];
    IrregularShadowResult *res = static_cast<IrregularShadowResult *>(slot);
    if (!res) {
      continue;
    }
    if (res->shadow_counts) {
      MEM_free_block(res->shadow_counts);
    }
    if (res->face_lists) {
      MEM_free_block(res->face_lists);
    }
    if (res->list_arena) {
      QVI_memarena_delete(res->list_arena);
    }
    MEM_free_block(res);
    slot = nullptr;
  }
}

// Answers 1, fully lit, wherever no result applies: shading at a depth other than 0, a thread
// number without a slot, an empty result or a pixel outside the part.
float isb_lookup(const ShadingPoint *shi, const ShadowBuffer *shb)
{
  if (shi->depth != 0 || shi->thread < 0 || shi->thread >= RE_MAX_THREADS) {
    return 1.0f;
  }
  const IrregularShadowResult *res = static_cast<const IrregularShadowResult *>(
      shb->irregular_results[shi->thread]);
  if (!res || (!res->shadow_counts && !res->face_lists)) {
    return 1.0f;
  }
  const int x = shi->pixel_x - res->minx, y = shi->pixel_y - res->miny;
  if (x < 0 || y < 0 || x >= res->rectx || y >= res->recty) {
    return 1.0f;
  }
  const size_t i = size_t(y) * size_t(res->rectx) + size_t(x);
  // The count belongs to the pixel's one visible face, so no face is compared. A quarter of
  // ISB_FULL gives a light factor of 0.75.
  if (res->shadow_counts) {
    const int c = res->shadow_counts[i];
    return c >= ISB_FULL ? 0.0f : 1.0f - float(c) / float(ISB_FULL);
  }
  // Stored results use instance numbers, so the pointer is turned into an index; -1 matches no
  // entry.
  const int obi = shi->instance ? int(shi->instance - render_active->instances) : -1;
  for (const IrregularFaceShadow *fs = res->face_lists[i]; fs; fs = fs->next) {
    // face_index counts from 0, while facenr counts from 1.
    if (fs->facenr == shi->face_index + 1 && fs->obi == obi) {
      // Shares rounded up in face_start can lift amount above 1, which would make the factor
      // negative.
      return fs->amount >= 1.0f ? 0.0f : 1.0f - fs->amount;
    }
  }
  return 1.0f;
}

float lamp_isb_lookup(RenderLamp *lar, ShadingPoint *shi)
{
  // The lamp needs a shadow buffer, as isb_lookup does not check for null.
  return isb_lookup(shi, lar->shadow_buffer);
}
