/* Baking into the UV images of the selected objects: bake threads take faces one at a time,
 * scan each UV triangle into its image, shade every covered texel by the bake kind and write
 * it; afterwards the images grow a margin outwards from the baked texels. */
#include "RE_bake.h"
#include "RE_hooks.h"

#include "material_shade.h"
#include "render_intern.h"
#include "shading_point.h"
#include "zbuf.h"
#include "RE_database.h"
#include "RE_pipeline.h"
#include "RE_raytrace.h"
#include "RE_render_types.h"

#include "IMB_convert.h"
#include "IMB_imbuf_types.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"
#include "IMB_scale.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVI_math_color.h"
#include "QVI_math_matrix.h"
#include "QVI_math_vector.h"
#include "QVI_threads.h"

#include "image_types.h"
#include "material_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
/* ID.flag of images: not baked yet in this call. */
constexpr short id_not_baked = 0x400;
constexpr short ob_selected = 0x1;
// Reach of a bake ray when bake_maxdist is zero or negative, in effect unlimited.
constexpr float bake_far = 1e33f;
// Just under 254.5 / 255: a channel above it would round to 255 anyway.
constexpr float byte_threshold = 0.998039186f;

/* One list entry per image buffer that has a mask during a call. */
struct BakeMask {
  BakeMask *next, *prev;
  ImBuf *ibuf;
  char *mask;
};

// The state of one bake thread, also handed to bake_pixel as the scan's handle. bake_next_face
// fills in the face, bake_face the image, size and pixel pointers, and bake_pixel shades through
// samples. Nothing in it is shared while baking except what its pointers lead to, so threads use
// it without a lock.
struct BakeShade {
  ShadingSampleSet samples;
  ObjectInstanceRen *instance;
  RenderFace *face;
  int face_number;
  ZSpan *zspan;
  // The image of the previous face; bake_face compares against it to avoid rebuilding the scan
  // edges for every face.
  Image *image;
  ImBuf *image_buffer;
  int width, height;
  // 0 while the first triangle of the face is scanned, 1 for the second triangle of a quad.
  int quad;
  int bake_type;
  int faces_done;
  // Set to 1 by the thread as its last act; the main thread polls it before reading faces_done or
  // freeing anything.
  std::atomic<int> ready;
  float direction[3];
  Object *active_object;
  // rect_float wins when both are set; bake_write_texel writes just one of them.
  unsigned int *rect_bytes;
  float *rect_float;
  int use_mask;
  // One byte per texel: 0 untouched, 1 grown margin, 2 baked. Null when no mask is in use.
  char *mask;
  // Change of the surface position over half a texel in x and y, constant over a triangle.
  float dxco[3], dyco[3];
  short *update_flag;
};

/* Guarded by lock type 3. */
ObjectInstanceRen *bake_iter_instance = nullptr;
// The next face to hand out within bake_iter_instance; the two together are the shared cursor of
// all bake threads.
int bake_iter_face = 0;
ListBase bake_masks = {nullptr, nullptr};

// Without a test_break callback the bake cannot be interrupted.
int bake_test_break()
{
  return render_active->test_break && render_active->test_break(render_active->test_break_handle);
}

bool transformed(const ObjectInstanceRen *obi)
{
  return (obi->flag & (R_INST_TRANSFORMED | R_INST_ENV_TRANSFORMED)) != 0;
}

ImBuf *bake_image_buffer(Image *ima)
{
  return ima ? QKE_image_get_buffer(ima, nullptr) : nullptr;
}

// Float pixels must have four channels, because the writers step through them four floats a texel;
// a channel count of 0 is taken as four. Byte pixels alone have no such condition.
bool bake_buffer_usable(const ImBuf *ibuf)
{
  if (!ibuf || (!ibuf->byte_pixels && !ibuf->float_pixels)) {
    return false;
  }
  return !ibuf->float_pixels || ibuf->channel_count == 0 || ibuf->channel_count == 4;
}

/* Caller holds lock type 3. */
BakeMask *bake_mask_find(const ImBuf *ibuf)
{
  for (BakeMask *m = static_cast<BakeMask *>(bake_masks.first); m; m = m->next) {
    if (m->ibuf == ibuf) {
      return m;
    }
  }
  return nullptr;
}

// Finding and creating happen under one lock, so two threads baking into the same image get the
// same mask rather than one each. The pointer stays valid after the unlock because entries are
// freed only once the threads have ended.
char *bake_mask_get(ImBuf *ibuf)
{
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  BakeMask *m = bake_mask_find(ibuf);
  if (!m) {
    m = MEM_calloc_struct<BakeMask>("BakeMaskEntry");
    m->ibuf = ibuf;
    m->mask = MEM_calloc_array<char>(size_t(ibuf->width) * size_t(ibuf->height), "BakeMask");
    QVI_list_push_back(&bake_masks, m);
  }
  char *mask = m->mask;
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  return mask;
}

/* The face's corner positions for the current triangle: the first vertex and, for the first
 * triangle, the second and third, for the second one the third and fourth. */
void bake_triangle_positions(const BakeShade *bs, const float **p1, const float **p2,
                             const float **p3)
{
  const RenderFace *face = bs->face;
  *p1 = face->v1->co;
  *p2 = bs->quad ? face->v3->co : face->v2->co;
  *p3 = bs->quad ? face->v4->co : face->v3->co;
}

// Faces live in blocks of RE_BLOCK_SIZE, so the number is the block's index shifted up plus the
// offset in the block: the sixth face of block 2 is (2 << RE_BLOCK_SHIFT) + 5. Gives -1 when the
// face is in none of the object's blocks.
int bake_face_number_of(ObjectRen *obr, const RenderFace *face)
{
  for (int b = 0; b < obr->vlaknodeslen; b++) {
    const RenderFace *block = obr->vlaknodes[b].vlak;
    if (block && face >= block && face < block + RE_BLOCK_SIZE) {
      return (b << RE_BLOCK_SHIFT) + int(face - block);
    }
  }
  return -1;
}

// The query starts from zeroed memory, since the cast writes its results into the same struct. The
// face being baked is named as the origin, and the active object goes along in user_data for the
// bake check that skip turns on.
void bake_ray_query_init(RayQuery *q, const BakeShade *bs)
{
  std::memset(q, 0, sizeof(*q));
  q->mode = RE_RAY_TRACE;
  q->origin_instance = bs->instance;
  q->origin_face = bs->face;
  q->user_data = bs->active_object;
  q->skip = RE_SKIP_VLR_BAKE_CHECK | RE_SKIP_VLR_NEIGHBOUR;
  q->layer_mask = -1;
}

// Texels outside the image are dropped. Without keep_alpha the texel is written opaque and, in a
// byte image, without the sRGB conversion, so normals, displacement, shadow and occlusion are
// stored as plain values.
void bake_write_texel(BakeShade *bs, int x, int y, const float col[3], float alpha,
                      bool keep_alpha)
{
  if (x < 0 || y < 0 || x >= bs->width || y >= bs->height) {
    return;
  }
  // Computed in size_t, as width times height of a large image may not fit an int.
  const size_t i = size_t(y) * size_t(bs->width) + size_t(x);
  if (bs->rect_float) {
    float *p = bs->rect_float + 4 * i;
    QVI_v3_copy(p, col);
    p[3] = keep_alpha ? alpha : 1.0f;
  }
  else if (bs->rect_bytes) {
    float c[3];
    QVI_v3_copy(c, col);
    if (keep_alpha && (render_active->settings.color_mgt_flag & 0x1)) {
      QVI_color_linear_to_srgb_v3(c, col);
    }
    unsigned char *p = reinterpret_cast<unsigned char *>(bs->rect_bytes + i);
    for (int k = 0; k < 3; k++) {
      p[k] = bake_channel_to_byte(c[k]);
    }
    p[3] = keep_alpha ? bake_channel_to_byte(alpha) : 255;
  }
  if (bs->mask) {
    // 2 sets a baked texel apart from the 1 that bake_mask_extend gives the margin, so
    // bake_mask_clear can wipe the margin alone.
    bs->mask[i] = 2;
  }
}
} // namespace

// Rounds to the nearest byte: 0.5 gives int(127.5 + 0.5) = 128. The two early returns clamp the
// range, so very large values never reach the conversion to int.
unsigned char bake_channel_to_byte(float c)
{
  if (c <= 0.0f) {
    return 0;
  }
  if (c > byte_threshold) {
    return 255;
  }
  return static_cast<unsigned char>(int(255.0f * c + 0.5f));
}

// Prepares the shading point on a face at barycentric u, v. With isect 0 the face is the one being
// baked, with isect 1 it was hit by a ray. The two cases cut a quad differently: baking along
// corners 0 and 2, ray hits along 1 and 3, so the corners must be chosen by case or u and v would
// refer to the wrong triangle.
static void bake_shading_point_init(RenderFace *face, ObjectInstanceRen *obi, int quad,
                                    ShadingPoint *shi, int isect, int x, int y, float u, float v)
{
  ObjectRen *obr = obi->object_ren;
  if (isect == 1) {
    if (face->v4) {
      // For a ray hit, quad carries the hit's part number: 2 stands for the triangle of corners 2,
      // 1, 3, other values for 0, 1, 3.
      if (quad == 2) {
        shading_point_set_triangle(shi, obi, obr, face, 2, 1, 3);
      }
      else {
        shading_point_set_triangle(shi, obi, obr, face, 0, 1, 3);
      }
    }
    else {
      shading_point_set_triangle(shi, obi, obr, face, 0, 1, 2);
    }
  }
  else if (quad) {
    shading_point_set_triangle(shi, obi, obr, face, 0, 2, 3);
  }
  else {
    shading_point_set_triangle(shi, obi, obr, face, 0, 1, 2);
  }
  // Each thread counts in its own slot, so no lock is needed.
  shi->sample_number = render_active->shadow_sample_counters[shi->thread].value++;
  // The shading point keeps u and v negated; callers pass them positive, or already negated when
  // they come from a ray hit.
  shi->u = -u;
  shi->v = -v;
  shi->mask = 0xFFFF;
  shi->pixel_x = x;
  shi->pixel_y = y;
  shading_point_set_uv(shi);
  shading_point_set_normals(shi);
  if (shi->normal_flipped) {
    shading_point_flip_normals(shi);
  }
  // Copied after the flip, so that view and normal agree on the side being shaded.
  QVI_v3_copy(shi->view, shi->normal);
}

// Brings the normal into the chosen space and maps each component from -1..1 to 0..1, with green
// running against y: (0, 0, 1) becomes (0.5, 0.5, 1) and (0, 1, 0) becomes (0.5, 0, 0.5). Other
// space values keep the normal as it is.
static void bake_normal_to_colour(const BakeShade *bs, const ShadingPoint *shi, Object *ob,
                                  const float *tvn, const float *ttang, float col[3])
{
  float n[3];
  QVI_v3_copy(n, shi->normal);
  switch (render_active->settings.bake_normal_space) {
    case RE_BAKE_SPACE_WORLD: {
      float m[3][3];
      QVI_m3_from_m4(m, render_active->view_inv);
      QVI_m3_transform_v3(m, n);
      break;
    }
    case RE_BAKE_SPACE_OBJECT: {
      float m[3][3];
      QVI_m3_from_m4(m, ob->imat);
      QVI_m3_transform_v3(m, n);
      break;
    }
    case RE_BAKE_SPACE_TANGENT: {
      // tvn and ttang are the basis of the baked face, saved before a ray moved the shading point
      // to another surface; without both, the point's own normal and tangent serve.
      const float *nor = (tvn && ttang) ? tvn : shi->normal;
      const float *tang = (tvn && ttang) ? ttang : shi->normal_map_tangent;
      float m[3][3], inv[3][3];
      QVI_v3_copy(m[0], tang);
      QVI_v3_cross(m[1], nor, tang);
      QVI_v3_copy(m[2], nor);
      // A singular basis, such as one with a zero tangent, leaves the normal untransformed.
      if (QVI_m3_invert(inv, m)) {
        QVI_m3_transform_v3(inv, n);
      }
      break;
    }
    default:
      break;
  }
  (void)bs;
  // The matrices may scale, so the length is restored here. A normal too short to normalize
  // becomes zero, which is stored as middle grey.
  if (QVI_v3_len_sq(n) > 1e-35f) {
    QVI_v3_normalize(n);
  }
  else {
    QVI_v3_zero(n);
  }
  col[0] = 0.5f + 0.5f * n[0];
  col[1] = 0.5f - 0.5f * n[1];
  col[2] = 0.5f + 0.5f * n[2];
}

// Shades the prepared point by the bake kind and writes the texel. A point without a material
// writes nothing, so its texel keeps its old colour and is not marked in the mask.
static void bake_shade(ShadingPoint *shi, BakeShade *bs, Object *ob, int x, int y,
                       const float *tvn, const float *ttang)
{
  ShadingOutput *shr = &bs->samples.outputs[0];
  const Material *ma = shi->material;
  float col[3] = {0, 0, 0}, alpha = 1.0f;
  if (!ma) {
    return;
  }
  shade_material_values_load(shi);
  if (bs->bake_type == RE_BAKE_AO) {
    shading_point_ambient_occlusion(shi);
    // Normalized occlusion stores the occlusion itself; otherwise the light it lets through is
    // worked out by shade_env_apply, which starts from a cleared output.
    if (render_active->settings.bake_flag & RE_BAKE_NORMALIZE) {
      QVI_v3_copy(col, shi->ao);
    }
    else {
      std::memset(shr, 0, sizeof(*shr));
      shade_env_apply(shi, shr);
      QVI_v3_copy(col, shr->combined);
    }
  }
  else {
    if (bs->bake_type == RE_BAKE_SHADOW) {
      // A white surface keeps the material's own colour out of the shadow bake.
      shi->r = shi->g = shi->b = 1.0f;
    }
    shading_point_set_texco(shi);
    // These three kinds never read the combined colour, so the costly occlusion samples are
    // skipped for them.
    if (bs->bake_type != RE_BAKE_NORMALS && bs->bake_type != RE_BAKE_TEXTURE &&
        bs->bake_type != RE_BAKE_SHADOW) {
      shading_samples_ambient_occlusion(&bs->samples);
    }
    if (ma->nodetree && ma->use_nodes) {
      // With no node shader installed the output is cleared, so the texel comes out black rather
      // than holding the previous texel's result.
      if (RE_node_hooks.shader_tree_shade) {
        RE_node_hooks.shader_tree_shade(shi, shr);
      } else {
        std::memset(shr, 0, sizeof(*shr));
      }
      shi->material = bs->face->mat;
    }
    else {
      shade_material_loop(shi, shr);
    }
    if (bs->bake_type == RE_BAKE_NORMALS) {
      bake_normal_to_colour(bs, shi, ob, tvn, ttang, col);
    }
    else if (bs->bake_type == RE_BAKE_TEXTURE) {
      col[0] = shi->r;
      col[1] = shi->g;
      col[2] = shi->b;
      alpha = shi->alpha;
    }
    else if (bs->bake_type == RE_BAKE_SHADOW) {
      QVI_v3_copy(col, shr->shadow);
      alpha = shi->alpha;
    }
    else {
      QVI_v3_copy(col, shr->combined);
      alpha = shr->alpha;
    }
  }
  // Only the full and the texture bake store alpha; the alpha picked up for shadows above is
  // replaced by opaque.
  const bool keep_alpha = bs->bake_type == RE_BAKE_ALL || bs->bake_type == RE_BAKE_TEXTURE;
  bake_write_texel(bs, x, y, col, alpha, keep_alpha);
}

// Zero displacement is stored as 0.5. When normalized with bake_maxdist 2, distances -2, 0 and 2
// become 0, 0.5 and 1; a bake_maxdist of 0 takes the other path, as it would divide by zero.
static void bake_displacement_write(BakeShade *bs, int x, int y, float dist)
{
  const RenderData &r = render_active->settings;
  float value;
  if ((r.bake_flag & RE_BAKE_NORMALIZE) && r.bake_maxdist != 0.0f) {
    value = (dist + r.bake_maxdist) / (2.0f * r.bake_maxdist);
  }
  else {
    value = dist + 0.5f;
  }
  const float col[3] = {value, value, value};
  bake_write_texel(bs, x, y, col, 1.0f, false);
}

/* The ray from co along sign * n, started bias behind co; its reach is bake_maxdist (or 1e33)
 * plus the bias. On a hit: the hit position and its distance from co. */
static int bake_ray_cast(const float n[3], float hitco[3], RayQuery *q, const float co[3],
                         RayAccelObject *tree, float sign, float *dist)
{
  const RenderData &r = render_active->settings;
  const float bias = r.bake_biasdist;
  const float reach = (r.bake_maxdist > 0.0f ? r.bake_maxdist : bake_far) + bias;
  for (int k = 0; k < 3; k++) {
    q->start[k] = co[k] - bias * n[k];
    q->dir[k] = sign * reach * n[k];
  }
  // dir spans the whole reach instead of unit length, so a distance of 1 is the far end of the ray
  // and a hit lies at start + dist * dir. With bake_maxdist 2 and a bias of 0.1, dir is 2.1 long
  // for a unit normal.
  q->dist = 1.0f;
  // Without a ray tree nothing is ever hit, and the caller goes on as for a miss.
  if (!tree || !RE_rayaccel_cast(tree, q)) {
    return 0;
  }
  for (int k = 0; k < 3; k++) {
    hitco[k] = q->start[k] + q->dist * q->dir[k];
  }
  *dist = QVI_v3_dist(hitco, co);
  return 1;
}

// Called by scan_triangle_uv for each covered texel. Places the shading point on the baked face;
// with an active object it then looks for the nearest surface along the normal and shades that
// instead.
static void bake_pixel(void *handle, int x, int y, float u, float v)
{
  BakeShade *bs = static_cast<BakeShade *>(handle);
  // Once the user breaks, the rest of the triangle's texels fall through here quickly.
  if (bake_test_break()) {
    return;
  }
  ShadingPoint *shi = &bs->samples.points[0];
  ObjectInstanceRen *obi = bs->instance;
  const float *p1, *p2, *p3;
  bake_triangle_positions(bs, &p1, &p2, &p3);
  for (int k = 0; k < 3; k++) {
    // u weighs the first corner, v the second and the remainder the third, the same corner order
    // as given to the scan: u = 1, v = 0 is the first corner.
    shi->co[k] = u * p1[k] + v * p2[k] + (1.0f - u - v) * p3[k];
  }
  if (transformed(obi)) {
    QVI_m4_transform_point(obi->mat, shi->co);
  }
  QVI_v3_copy(shi->dco_dx, bs->dxco);
  QVI_v3_copy(shi->dco_dy, bs->dyco);
  shi->face_index = bs->face_number;
  bake_shading_point_init(bs->face, obi, bs->quad, shi, 0, x, y, u, v);

  float tvn[3], ttang[3];
  const float *ptvn = nullptr, *pttang = nullptr;
  // The tangent basis has to be copied now: a ray hit below overwrites the point's normal and
  // tangent with those of the other surface, while the stored normal must be relative to the baked
  // face.
  if (bs->bake_type == RE_BAKE_NORMALS &&
      render_active->settings.bake_normal_space == RE_BAKE_SPACE_TANGENT) {
    shading_point_set_texco(shi);
    QVI_v3_copy(tvn, shi->normal);
    QVI_v3_copy(ttang, shi->normal_map_tangent);
    ptvn = tvn;
    pttang = ttang;
  }

  if (bs->active_object) {
    // Kept apart from the shading point, so both rays use the baked face's normal.
    QVI_v3_copy(bs->direction, shi->normal);
    RayQuery best{}, q;
    float best_co[3] = {0, 0, 0}, best_dist = 0.0f, best_sign = 0.0f;
    bool hit = false;
    // One ray goes each way, as the other surface may lie on either side. The nearer hit wins, and
    // on a tie the first ray, against the normal, is kept.
    for (float sign : {-1.0f, 1.0f}) {
      float hitco[3], dist;
      bake_ray_query_init(&q, bs);
      if (!bake_ray_cast(bs->direction, hitco, &q, shi->co, render_active->ray_tree, sign,
                         &dist)) {
        continue;
      }
      if (!hit || QVI_v3_dist_sq(hitco, shi->co) < QVI_v3_dist_sq(best_co, shi->co)) {
        hit = true;
        best = q;
        QVI_v3_copy(best_co, hitco);
        best_dist = dist;
        best_sign = sign;
      }
    }
    if (bs->bake_type == RE_BAKE_DISPLACEMENT) {
      // A miss counts as zero displacement. A hit along the direction gives a negative distance,
      // one against it a positive distance.
      float d = 0.0f;
      if (hit) {
        d = best_sign > 0.0f ? -best_dist : best_dist;
      }
      bake_displacement_write(bs, x, y, d);
      return;
    }
    // After a miss the point still describes the baked face, which is then shaded itself.
    if (hit) {
      QVI_v3_copy(shi->co, best_co);
      shi->face_index = bake_face_number_of(best.hit_instance->object_ren, best.hit_face);
      // u and v are negated because bake_shading_point_init negates them again, so the point ends
      // up with the ray's own values.
      bake_shading_point_init(best.hit_face, best.hit_instance, best.hit_part, shi, 1, x, y,
                              -best.u, -best.v);
    }
  }
  // The object passed is the baked one even after a hit, so object space normals refer to it.
  bake_shade(shi, bs, obi->object, x, y, ptvn, pttang);
}

// Solves the linear map from texel to surface position. det is twice the signed UV area, and the
// 0.5 makes the result half a texel's step. For UV corners (0,0), (10,0), (0,10) det is 100 and k
// is 0.005; if the second position lies 1 unit along x from the first, dxco[0] is 0.05. Triangles
// with almost no UV area get zero steps instead of a division by nearly zero.
static void bake_face_derivatives(const float t1[2], BakeShade *bs, const float t2[2],
                                  const float t3[2])
{
  const float *p1, *p2, *p3;
  bake_triangle_positions(bs, &p1, &p2, &p3);
  const float det = (t3[1] - t1[1]) * (t2[0] - t1[0]) - (t3[0] - t1[0]) * (t2[1] - t1[1]);
  if (std::fabs(det) > 1.1920929e-7f) {
    const float k = 0.5f / det;
    for (int c = 0; c < 3; c++) {
      bs->dxco[c] = k * (p2[c] * (t3[1] - t1[1]) + p1[c] * (t2[1] - t3[1]) +
                         p3[c] * (t1[1] - t2[1]));
      bs->dyco[c] = k * (p2[c] * (t1[0] - t3[0]) + p1[c] * (t3[0] - t2[0]) +
                         p3[c] * (t2[0] - t1[0]));
    }
  }
  else {
    QVI_v3_zero(bs->dxco);
    QVI_v3_zero(bs->dyco);
  }
  if (transformed(bs->instance)) {
    // These are directions, so they take the 3x3 matrix, without the instance's translation.
    QVI_m3_transform_v3(bs->instance->normal_matrix, bs->dxco);
    QVI_m3_transform_v3(bs->instance->normal_matrix, bs->dyco);
  }
}

// Binds the face's image to the thread and scans its UV triangles, one for a triangle and two for
// a quad. The edge tables are as large as the image, so they are rebuilt whenever the image
// changes.
static void bake_face(BakeShade *bs)
{
  ObjectRen *obr = bs->instance->object_ren;
  RenderFace *face = bs->face;
  const MTFace *tface = rdb_face_uv(obr, face, obr->bake_uv_layer, nullptr, 0);
  if (!tface) {
    return;
  }
  Image *ima = tface->tpage;
  if (ima != bs->image) {
    bs->image = ima;
    bs->image_buffer = bake_image_buffer(ima);
    zspan_free_edges(bs->zspan);
    if (bs->image_buffer) {
      zspan_create_edges(bs->zspan, bs->image_buffer->width, bs->image_buffer->height,
                         render_active->clip_crop);
    }
  }
  ImBuf *ibuf = bs->image_buffer;
  if (!bake_buffer_usable(ibuf)) {
    return;
  }
  bs->width = ibuf->width;
  bs->height = ibuf->height;
  bs->rect_bytes = ibuf->byte_pixels;
  bs->rect_float = ibuf->float_pixels;
  bs->quad = 0;
  bs->mask = bs->use_mask ? bake_mask_get(ibuf) : nullptr;

  float t[4][2];
  for (int c = 0; c < 4; c++) {
    // Moves texel centres close to whole scan positions: u = 0.5 at width 256 gives 127.499. The
    // extra 0.001 and 0.002 keep texel-aligned UV edges off exact positions, and they differ
    // because with equal offsets a 45 degree diagonal could still run straight through the
    // positions.
    t[c][0] = tface->uv[c][0] * float(bs->width) - 0.501f;
    t[c][1] = tface->uv[c][1] * float(bs->height) - 0.502f;
  }
  int i1 = 0, i2 = 1, i3 = 2;
  // Lets the corner indices change for a face whose vertices are not corners 0, 1, 2 of its
  // original, so that each UV stays with its position.
  face_split_corner_indices(face, &i1, &i2, &i3);
  /* The scan takes three floats per corner. */
  float v1[3] = {t[i1][0], t[i1][1], 0}, v2[3] = {t[i2][0], t[i2][1], 0};
  float v3[3] = {t[i3][0], t[i3][1], 0};
  bake_face_derivatives(v1, bs, v2, v3);
  scan_triangle_uv(bs->zspan, bs, v1, v2, v3, bake_pixel);
  if (face->v4) {
    // Must be set before the derivatives and the scan, which both pick corner positions by it. The
    // UV corners 0, 2, 3 below match the vertices v1, v3, v4 it selects.
    bs->quad = 1;
    float w1[3] = {t[0][0], t[0][1], 0}, w2[3] = {t[2][0], t[2][1], 0};
    float w3[3] = {t[3][0], t[3][1], 0};
    bake_face_derivatives(w1, bs, w2, w3);
    scan_triangle_uv(bs->zspan, bs, w1, w2, w3, bake_pixel);
  }
}

/* Caller holds lock type 3. */
static bool bake_face_qualifies(const BakeShade *bs, ObjectRen *obr, RenderFace *face,
                                Image **ima_out, ImBuf **ibuf_out)
{
  Object *ob = obr->object;
  // With an active object only its faces are baked, whether selected or not; without one, the
  // faces of all selected objects are.
  if (bs->active_object ? ob != bs->active_object : !(ob && (ob->flag & ob_selected))) {
    return false;
  }
  const MTFace *tface = rdb_face_uv(obr, face, obr->bake_uv_layer, nullptr, 0);
  if (!tface || !tface->tpage) {
    return false;
  }
  ImBuf *ibuf = bake_image_buffer(tface->tpage);
  if (!bake_buffer_usable(ibuf)) {
    return false;
  }
  *ima_out = tface->tpage;
  *ibuf_out = ibuf;
  return true;
}

// Hands out the next face that qualifies, or returns 0 when none is left. Called with null it
// rewinds the cursor without locking, so that must happen before any thread runs.
static int bake_next_face(BakeShade *bs)
{
  if (!bs) {
    bake_iter_instance = static_cast<ObjectInstanceRen *>(render_active->instance_list.first);
    bake_iter_face = 0;
    return 0;
  }
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  for (; bake_iter_instance; bake_iter_instance = bake_iter_instance->next, bake_iter_face = 0) {
    ObjectRen *obr = bake_iter_instance->object_ren;
    for (; obr && bake_iter_face < obr->totface; bake_iter_face++) {
      RenderFace *face = findOrAddVlak(obr, bake_iter_face);
      Image *ima = nullptr;
      ImBuf *ibuf = nullptr;
      if (!face || !bake_face_qualifies(bs, obr, face, &ima, &ibuf)) {
        continue;
      }
      // The first face of an image prepares it. This runs under the lock before the face is handed
      // out, so no thread can have written a texel that the clear would wipe.
      if (ima->id.flag & id_not_baked) {
        ima->id.flag &= ~id_not_baked;
        if (ibuf->float_pixels && ibuf->byte_pixels) {
          // The bake writes only the float pixels; the stale bytes are dropped here and made again
          // from the floats in bake_image_finish.
          IMB_rect_free(ibuf);
        }
        if (render_active->settings.bake_flag & RE_BAKE_CLEAR) {
          const float clear[4] = {0, 0, 0, 0};
          IMB_rect_fill(ibuf, clear);
        }
        render_active->bake_image = ima;
      }
      bs->instance = bake_iter_instance;
      bs->face = face;
      bs->face_number = bake_iter_face;
      bs->faces_done++;
      // The return skips the loop's own increment, so without this step the next call would hand
      // out the same face again.
      bake_iter_face++;
      QVI_threads_unlock_global(QVI_LOCK_GENERAL);
      return 1;
    }
  }
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  return 0;
}

static void *bake_thread_main(void *data)
{
  BakeShade *bs = static_cast<BakeShade *>(data);
  while (bake_next_face(bs)) {
    bake_face(bs);
    if (bake_test_break()) {
      break;
    }
    if (bs->update_flag) {
      *bs->update_flag = 1;
    }
  }
  // The release store pairs with the acquire load in the main thread, making faces_done and the
  // written texels visible there once ready reads 1.
  bs->ready.store(1, std::memory_order_release);
  return nullptr;
}

// Sets untouched texels that have a marked neighbour to 1, leaving marked ones as they are. It
// reads from a copy, so texels set in this pass do not spread further within it: in an image one
// row high, 0 0 0 2 0 becomes 0 0 1 2 1.
void bake_mask_extend(int width, char *mask, int height)
{
  if (width <= 0 || height <= 0) {
    return;
  }
  const size_t size = size_t(width) * size_t(height);
  char *temprect = MEM_calloc_array<char>(size, "temp mask");
  if (!temprect) {
    return; /* the allocator reported it; the mask stays as it is */
  }
  std::memcpy(temprect, mask, size);
  for (int y = 0; y < height; y++) {
    const char *row = temprect + size_t(y) * size_t(width);
    // At the top and bottom edges the row stands in for its missing neighbour, which adds no marks
    // and keeps reads inside the copy.
    const char *above = y + 1 < height ? row + width : row;
    const char *below = y > 0 ? row - width : row;
    char *out = mask + size_t(y) * size_t(width);
    for (int x = 0; x < width; x++) {
      if (row[x] != 0) {
        continue;
      }
      bool near = false;
      if (x >= 1) {
        near = above[x] || below[x] || above[x - 1] || row[x - 1] || below[x - 1];
        if (x + 1 < width) {
          near = near || above[x + 1] || row[x + 1] || below[x + 1];
        }
      }
      else {
        near = above[x] || below[x] || row[x];
        if (x + 1 < width) {
          near = near || above[x + 1] || below[x + 1];
        }
        if (x + 2 < width) {
          near = near || above[x + 2] || row[x + 2] || below[x + 2];
        }
      }
      if (near) {
        out[x] = 1;
      }
    }
  }
  MEM_free_block(temprect);
}

// Zeroes colour and alpha of the texels whose mask equals value. Float pixels take precedence, as
// in bake_write_texel.
void bake_mask_clear(ImBuf *ibuf, char value, const char *mask)
{
  const size_t size = size_t(ibuf->width) * size_t(ibuf->height);
  for (size_t i = 0; i < size; i++) {
    if (mask[i] != value) {
      continue;
    }
    if (ibuf->float_pixels) {
      std::memset(ibuf->float_pixels + 4 * i, 0, 4 * sizeof(float));
    }
    else if (ibuf->byte_pixels) {
      ibuf->byte_pixels[i] = 0;
    }
  }
}

// Grows the margin of one baked image and brings its byte pixels up to date. Runs after the
// threads have ended, since it frees the mask they were writing to.
static void bake_image_finish(ImBuf *ibuf, int use_mask)
{
  const int filter = render_active->settings.bake_filter;
  QVI_threads_lock_global(QVI_LOCK_GENERAL);
  BakeMask *m = bake_mask_find(ibuf);
  if (m) {
    QVI_list_unlink(&bake_masks, m);
  }
  QVI_threads_unlock_global(QVI_LOCK_GENERAL);
  char *mask = m ? m->mask : nullptr;
  if (filter != 0) {
    if (use_mask && mask) {
      for (int a = 0; a < filter; a++) {
        bake_mask_extend(ibuf->width, mask, ibuf->height);
      }
      // The copy is grown two texels further than the mask, so a wider ring is cleared than the
      // margin covers: with a filter of 2, about 4 texels around the baked area. Old colours there
      // can then not bleed into the margin. Baked texels hold 2 and are spared.
      if (char *wide = static_cast<char *>(MEM_duplicate_block(mask))) {
        bake_mask_extend(ibuf->width, wide, ibuf->height);
        bake_mask_extend(ibuf->width, wide, ibuf->height);
        bake_mask_clear(ibuf, 1, wide);
        MEM_free_block(wide);
      }
    }
    for (int a = 0; a < filter; a++) {
      IMB_filter_extend(ibuf, mask);
    }
  }
  if (m) {
    MEM_free_block(m->mask);
    MEM_free_block(m);
  }
  ibuf->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;
  if (ibuf->float_pixels) {
    IMB_float_to_byte_rect(ibuf);
  }
}

// Bakes the qualifying faces and returns how many were handed out, blocking until all threads are
// done. A break ends it early, but the images touched so far still get their margin and the count
// includes their faces.
int RE_bake_shade_all_selected(RenderSession *re, int type, Object *actob, short *update_flag)
{
  render_session_activate(re);
  re->bake_image = nullptr;
  // Has to follow the activation, as the cursor is rewound to the active session's first instance.
  bake_next_face(nullptr);

  const RenderData &r = render_active->settings;
  // A mask is needed only when a margin is wanted and old image contents were kept; cleared images
  // have no old colours to wipe.
  const int use_mask = r.bake_filter != 0 && !(r.bake_flag & RE_BAKE_CLEAR);

  Main *main = re->main;
  ListBase *images = main ? &main->images : nullptr;
  if (images) {
    for (Image *ima = static_cast<Image *>(images->first); ima;
         ima = reinterpret_cast<Image *>(ima->id.next)) {
      // Marks every image as untouched; bake_next_face removes the mark, and the loop after the
      // bake finishes only images that lost it.
      ima->id.flag |= id_not_baked;
      ImBuf *ibuf = ima->ibufs.first ? bake_image_buffer(ima) : nullptr;
      if (ibuf && ibuf->float_pixels) {
        ibuf->colour_profile = 1;
      }
    }
  }

  // Also covers a thread setting of 0 or less, which gives one thread.
  const int count = std::clamp(int(r.threads), 1, RE_MAX_THREADS);
  ListBase threads = {nullptr, nullptr};
  QVI_threads_init(&threads, bake_thread_main, count);
  // The zeroed memory matters: each handle starts with a null image, so its first face sets up the
  // edges, and with ready and faces_done at 0.
  BakeShade *handles = MEM_calloc_array<BakeShade>(size_t(count), "BakeShade");
  for (int a = 0; a < count; a++) {
    BakeShade *bs = &handles[a];
    bs->samples.count = 1;
    ShadingPoint *shi = &bs->samples.points[0];
    shi->lay = unsigned(re->lay);
    shi->pass_flag = type == RE_BAKE_SHADOW ? RE_PASS_SHADOW : RE_PASS_COMBINED;
    shi->combined_flag = ~RE_PASS_SPEC;
    // Gives each handle its own index, which selects its shadow sample counter.
    shi->thread = short(a);
    bs->bake_type = type;
    bs->active_object = actob;
    // Holds no edges yet; bake_face creates them at the size of the first image.
    bs->zspan = MEM_calloc_struct<ZSpan>("zspan for bake");
    bs->use_mask = use_mask;
    bs->update_flag = update_flag;
    /* A thread that cannot start would never mark itself ready: its share runs here. */
    if (!QVI_threads_insert(&threads, bs)) {
      bake_thread_main(bs);
    }
  }

  while (true) {
    QVI_sleep_ms(50);
    bool all = true;
    for (int a = 0; a < count; a++) {
      // A handle whose work ran in this thread is ready already, so the loop ends for it as well.
      all = all && handles[a].ready.load(std::memory_order_acquire);
    }
    if (all) {
      break;
    }
  }
  QVI_threads_end(&threads);

  if (images) {
    for (Image *ima = static_cast<Image *>(images->first); ima;
         ima = reinterpret_cast<Image *>(ima->id.next)) {
      if (ima->id.flag & id_not_baked) {
        continue;
      }
      ImBuf *ibuf = bake_image_buffer(ima);
      if (ibuf) {
        bake_image_finish(ibuf, use_mask);
      }
    }
  }
  /* Masks of buffers no image lists any more. */
  while (BakeMask *m = static_cast<BakeMask *>(bake_masks.first)) {
    QVI_list_unlink(&bake_masks, m);
    MEM_free_block(m->mask);
    MEM_free_block(m);
  }

  int done = 0;
  for (int a = 0; a < count; a++) {
    done += handles[a].faces_done;
    // Frees the edges left from the thread's last image before the span that owns them.
    zspan_free_edges(handles[a].zspan);
    MEM_free_block(handles[a].zspan);
  }
  MEM_free_block(handles);
  return done;
}

// The image whose first face was handed out last in the latest bake, which need not be the one
// finished last; null when no face qualified.
Image *RE_bake_last_image(void)
{
  return render_active->bake_image;
}
