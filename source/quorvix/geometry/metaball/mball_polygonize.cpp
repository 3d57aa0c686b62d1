/* The metaball polygoniser: the family's field, an octal tree over the element bounds, seeds
 * along rays from each element, and a march over the lattice cubes the surface passes through,
 * faces from a 256-entry cube table. */
#include "QKE_mball.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "MEM_guardedalloc.h"
#include "QKE_displist.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_scene.h"
#include "QVI_listbase.h"
#include "QVI_math_matrix.h"
#include "QVI_math_rotation.h"
#include "mball_polygonize_intern.h"
#include "metaball_types.h"
#include "object_types.h"
#include "scene_types.h"

/* ---- Module state of one polygonisation ---- */

static int totelem = 0;
// Transformed copies of the family's elements, totelem of them in use. The array is a heap block,
// while the copies it points to live in the arena.
static MetaElem **mainb = nullptr;
static int mainb_capacity = 0;
// During a run this is the MetaBall's threshold plus the summed outside values of the elements, as
// QKE_metaball_elements_init leaves it, and not the plain user setting.
static float thresh = 0.0f;
static MetaballOctalTree *metaball_tree = nullptr;
static int *indices = nullptr; /* 4 per face */
// Faces stored and faces allocated. They restart at 0 for the next object because the finished
// array is handed to its display list.
static int totindex = 0, maxindex = 0;

/* Runaway lattices (huge families at small cube sizes) stop here instead of exhausting memory;
 * about 300 MB of lattice records at the vertex limit. */
int QKE_mball_vertex_limit = 1000000;
// Checked when the face array grows, which happens in steps of 256, so the array can end slightly
// above it: 2000000 is passed at 7813 * 256 = 2000128.
int QKE_mball_face_limit = 2000000;

float QKE_metaball_threshold(void)
{
  return thresh;
}

/* ---- Arena ---- */

constexpr int PGN_BLOCK_SIZE = 16384;

// Header of one arena block; PGN_BLOCK_SIZE bytes of records come straight after it.
struct PgnBlock {
  PgnBlock *next, *prev;
  /* data follows */
};

static ListBase pgn_blocks = {nullptr, nullptr};
// Starts at the block size, meaning full, so the first request allocates a block.
static int pgn_offset = PGN_BLOCK_SIZE;

// Bump allocator for lattice records and element copies. Records come zeroed and are not freed
// singly; a size of -1 releases the whole arena, after which every pointer it gave out is dead.
// Sizes outside 1 to 10000 return null with a message.
void *new_pgn_element(int size)
{
  if (size == -1) {
    PgnBlock *block = static_cast<PgnBlock *>(pgn_blocks.first);
    while (block) {
      PgnBlock *next = block->next;
      MEM_free_block(block);
      block = next;
    }
    pgn_blocks.first = pgn_blocks.last = nullptr;
    pgn_offset = PGN_BLOCK_SIZE;
    return nullptr;
  }
  if (size <= 0 || size > 10000) {
    printf("incorrect use of new_pgn_element\n");
    return nullptr;
  }
  /* Rounded to the pointer size (not 4): the records hold pointers. */
  size = (size + int(sizeof(void *)) - 1) & ~(int(sizeof(void *)) - 1);
  // A record has to fit in one block, so what is left of the current one is abandoned when it does
  // not. Rounded on 64-bit, a request for 20 bytes takes 24.
  if (!(pgn_offset + size < PGN_BLOCK_SIZE) || !pgn_blocks.last) {
    auto *block = static_cast<PgnBlock *>(
        MEM_alloc_block_zeroed(sizeof(PgnBlock) + PGN_BLOCK_SIZE, "metaball polygoniser arena"));
    QVI_list_push_back(&pgn_blocks, block);
    pgn_offset = 0;
  }
  char *data = reinterpret_cast<char *>(static_cast<PgnBlock *>(pgn_blocks.last) + 1);
  void *out = data + pgn_offset;
  pgn_offset += size;
  return out;
}

/* ---- Element density and the family field ---- */

static float shrink(float v, float e)
{
  // Pulls v towards 0 by e and flattens the middle: with e = 1, 1.5 becomes 0.5, -1.5 becomes -0.5
  // and 0.4 becomes 0. Distance is then measured from a segment, plate or box instead of from a
  // point.
  if (v > e) {
    return v - e;
  }
  if (v < -e) {
    return v + e;
  }
  return 0.0f;
}

/* Inline: the field of every lattice corner and normal sample runs through it. */
static inline float metaelem_density(const MetaElem *ml, float x, float y, float z)
{
  const float *m = ml->imat;
  // imat takes the point from the basis object's space into the element's own, with the
  // translation in entries 12 to 14. The shape is then centred on the origin and aligned with the
  // axes.
  float dx = x * m[0] + y * m[4] + z * m[8] + m[12];
  float dy = x * m[1] + y * m[5] + z * m[9] + m[13];
  float dz = x * m[2] + y * m[6] + z * m[10] + m[14];
  switch (ml->type) {
    case MB_BALL:
      break;
    case MB_TUBEX:
      dx = shrink(dx, ml->len);
      break;
    case MB_TUBEY:
      dy = shrink(dy, ml->len);
      break;
    case MB_TUBEZ:
      dz = shrink(dz, ml->len);
      break;
    case MB_TUBE:
      dx = shrink(dx, ml->expx);
      break;
    case MB_PLANE:
      dx = shrink(dx, ml->expx);
      dy = shrink(dy, ml->expy);
      break;
    case MB_ELIPSOID:
      // Scaling by the inverse extents turns the ellipsoid into a sphere. Zero extents are sorted
      // out earlier by metaelem_is_degenerate.
      dx *= 1.0f / ml->expx;
      dy *= 1.0f / ml->expy;
      dz *= 1.0f / ml->expz;
      break;
    case MB_CUBE:
      dx = shrink(dx, ml->expx);
      dy = shrink(dy, ml->expy);
      dz = shrink(dz, ml->expz);
      break;
    default:
      break;
  }
  const float dist = dx * dx + dy * dy + dz * dz;
  const bool negative = ml->flag & MB_NEGATIVE;
  /* At and beyond the radius d <= 0, where both branches give the outside value. */
  if (!(dist < ml->rad2)) {
    // The constant far from the element. The tree's baseline, ElementPointer.outside and the
    // threshold offset all build on these two values, so they have to change together.
    return negative ? 0.5f : -0.5f;
  }
  // Falls smoothly from s at the centre to 0 at the radius. With rad2 = 4, dist = 1 and s = 2, d
  // is 0.75, its cube 0.421875 and sd3 0.84375, giving 0.34375, or -0.34375 for a negative
  // element.
  const float d = 1.0f - dist / ml->rad2;
  const float sd3 = ml->s * d * d * d;
  return negative ? 0.5f - sd3 : sd3 - 0.5f;
}

float QKE_metaelem_density(const MetaElem *ml, float x, float y, float z)
{
  return metaelem_density(ml, x, y, z);
}

// The function whose zero level is the surface: below 0 inside, above 0 outside. It reads the
// module state, so elements, threshold and, for more than one element, the tree must be ready.
// Without a leaf it falls back to summing over the whole family.
float QKE_metaball_field(float x, float y, float z)
{
  float dens = 0.0f;
  if (totelem > 1) {
    MetaballOctalNode *node = QKE_octal_node_find(metaball_tree, x, y, z);
    if (node) {
      /* Every element starts at its outside value; those of the leaf whose support holds the
       * point add their difference from it. */
      dens = 0.5f * float(metaball_tree->neg - metaball_tree->pos);
      const ElementPointer *ep = node->packed;
      for (int a = 0; a < node->packed_count; a++, ep++) {
        const float dx = x - ep->centre[0], dy = y - ep->centre[1], dz = z - ep->centre[2];
        if (dx * dx + dy * dy + dz * dz < ep->radius2) {
          dens += metaelem_density(ep->ml, x, y, z) - ep->outside;
        }
      }
    } else {
      for (int a = 0; a < totelem; a++) {
        dens += metaelem_density(mainb[a], x, y, z);
      }
    }
  } else if (totelem == 1) {
    dens = metaelem_density(mainb[0], x, y, z);
  }
  return thresh - dens;
}

/* ---- Octal tree ---- */

/* Half extents, in element space, of the region where the element's field is not constant. */
static void metaelem_support(const MetaElem *ml, float h[3])
{
  // Has to follow the cases of metaelem_density. If a support is too small here, the element is
  // left out at points where it still counts, and the surface gets steps.
  const float r = ml->rad;
  h[0] = h[1] = h[2] = r;
  switch (ml->type) {
    case MB_TUBEX:
    case MB_TUBEY:
    case MB_TUBEZ:
      // Relies on the three tube types having consecutive values in x, y, z order.
      h[ml->type - MB_TUBEX] = std::fabs(ml->len) + r;
      break;
    case MB_TUBE:
      h[0] = std::fabs(ml->expx) + r;
      break;
    case MB_PLANE:
      h[0] = std::fabs(ml->expx) + r;
      h[1] = std::fabs(ml->expy) + r;
      break;
    case MB_ELIPSOID:
      h[0] = std::fabs(ml->expx) * r;
      h[1] = std::fabs(ml->expy) * r;
      h[2] = std::fabs(ml->expz) * r;
      break;
    case MB_CUBE:
      h[0] = std::fabs(ml->expx) + r;
      h[1] = std::fabs(ml->expy) + r;
      h[2] = std::fabs(ml->expz) + r;
      break;
    default:
      break;
  }
}

/* The support's bounding sphere through mat: the Frobenius norm of the 3x3 part bounds how far
 * mat can stretch any direction. */
static void metaelem_bounding_sphere(const MetaElem *ml, float centre[3], float *radius2)
{
  const float *m = ml->mat;
  float frob2 = 0.0f;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      frob2 += m[r * 4 + c] * m[r * 4 + c];
    }
  }
  float h[3];
  metaelem_support(ml, h);
  // For a ball the radius itself is enough; other shapes need the half diagonal of their support
  // box. A ball of radius 2 under an identity matrix has local2 = 4 and frob2 = 3, so radius2 is
  // about 12.
  const float local2 = ml->type == MB_BALL ? ml->rad * ml->rad : h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
  centre[0] = m[12];
  centre[1] = m[13];
  centre[2] = m[14];
  /* A little slack so that rounding never moves a point of the support outside. */
  *radius2 = local2 * frob2 * 1.0001f;
}

// Links an element into a node with its sphere and outside value worked out once, so that field
// lookups need not repeat it. The element is referenced, not copied.
static void octal_node_add(MetaballOctalNode *node, MetaElem *ml)
{
  auto *ep = MEM_calloc_struct<ElementPointer>("ElementPointer");
  ep->ml = ml;
  metaelem_bounding_sphere(ml, ep->centre, &ep->radius2);
  ep->outside = (ml->flag & MB_NEGATIVE) ? 0.5f : -0.5f;
  QVI_list_push_back(&node->elems, ep);
  node->count++;
  if (ml->flag & MB_NEGATIVE) {
    node->neg++;
  } else {
    node->pos++;
  }
}

// Splits a node into eight children, hands its elements down and goes on in children that received
// some. depth counts the levels still to make: 1 splits this node and stops. Element boxes must be
// filled in beforehand.
void QKE_octal_node_subdivide(MetaballOctalNode *node, float size_x, float size_y, float size_z,
                              int depth)
{
  const float hx = size_x / 2.0f, hy = size_y / 2.0f, hz = size_z / 2.0f;
  node->x = node->x_min + hx;
  node->y = node->y_min + hy;
  node->z = node->z_min + hz;
  for (int c = 0; c < 8; c++) {
    auto *child = MEM_calloc_struct<MetaballOctalNode>("MetaballOctalNode");
    child->parent = node;
    // Child numbering runs round the xy square: 0 low-low, 1 high x, 2 high both, 3 high y, then
    // the same with 4 added for high z. QKE_octal_node_find repeats this scheme and must match it.
    const bool high_x = c == 1 || c == 2 || c == 5 || c == 6;
    const bool high_y = c == 2 || c == 3 || c == 6 || c == 7;
    const bool high_z = c >= 4;
    child->x_min = high_x ? node->x : node->x_min;
    child->y_min = high_y ? node->y : node->y_min;
    child->z_min = high_z ? node->z : node->z_min;
    child->x_max = child->x_min + hx;
    child->y_max = child->y_min + hy;
    child->z_max = child->z_min + hz;
    child->x = child->x_min + size_x / 4.0f;
    child->y = child->y_min + size_y / 4.0f;
    child->z = child->z_min + size_z / 4.0f;
    node->nodes[c] = child;
  }
  for (ElementPointer *ep = static_cast<ElementPointer *>(node->elems.first); ep; ep = ep->next) {
    const float *lo = ep->ml->bb->vec[0];
    const float *hi = ep->ml->bb->vec[6];
    // An element goes to every child its box overlaps. A box from -1 to 1 around a centre at 0 is
    // both low and high, so it lands on both sides of that axis.
    const bool low[3] = {lo[0] < node->x, lo[1] < node->y, lo[2] < node->z};
    const bool high[3] = {hi[0] >= node->x, hi[1] >= node->y, hi[2] >= node->z};
    for (int c = 0; c < 8; c++) {
      const bool high_x = c == 1 || c == 2 || c == 5 || c == 6;
      const bool high_y = c == 2 || c == 3 || c == 6 || c == 7;
      const bool high_z = c >= 4;
      if ((high_x ? high[0] : low[0]) && (high_y ? high[1] : low[1]) &&
          (high_z ? high[2] : low[2])) {
        octal_node_add(node->nodes[c], ep->ml);
      }
    }
  }
  // Leaves now hold the links. The parent keeps its counts, which QKE_octal_tree_init has already
  // read from the root.
  QVI_list_free_links(&node->elems);
  if (depth - 1 > 0) {
    for (int c = 0; c < 8; c++) {
      if (node->nodes[c]->count > 0) {
        QKE_octal_node_subdivide(node->nodes[c], hx, hy, hz, depth - 1);
      }
    }
  }
}

/* The points found in a leaf are those of its box, reaching to infinity on the sides where the
 * leaf touches the root's bounds. */
static bool sphere_reaches_leaf(const ElementPointer *ep, const MetaballOctalNode *leaf,
                                const MetaballOctalNode *root)
{
  const float leaf_lo[3] = {leaf->x_min, leaf->y_min, leaf->z_min};
  const float leaf_hi[3] = {leaf->x_max, leaf->y_max, leaf->z_max};
  const float root_lo[3] = {root->x_min, root->y_min, root->z_min};
  const float root_hi[3] = {root->x_max, root->y_max, root->z_max};
  float d2 = 0.0f;
  for (int c = 0; c < 3; c++) {
    // Child bounds are sums of halved sizes and can miss the root's bounds by rounding, so
    // touching is tested with a tolerance relative to the root's extent.
    const float tolerance = 1e-4f * (root_hi[c] - root_lo[c]) + 1e-6f;
    const bool open_lo = leaf_lo[c] <= root_lo[c] + tolerance;
    const bool open_hi = leaf_hi[c] >= root_hi[c] - tolerance;
    float d = 0.0f;
    if (!open_lo && ep->centre[c] < leaf_lo[c]) {
      d = leaf_lo[c] - ep->centre[c];
    } else if (!open_hi && ep->centre[c] > leaf_hi[c]) {
      d = ep->centre[c] - leaf_hi[c];
    }
    // Squared distance from the sphere's centre to the leaf, axis by axis; an axis adds nothing
    // where the centre lies within the leaf or beyond an open side.
    d2 += d * d;
  }
  return d2 < ep->radius2 * 1.001f;
}

// Copies the elements of each leaf into one array, which the field walks instead of the linked
// list. Elements whose sphere misses the leaf are dropped, so packed_count can be below count.
static void octal_leaves_pack(MetaballOctalNode *node, const MetaballOctalNode *root)
{
  if (node->nodes[0]) {
    for (MetaballOctalNode *child : node->nodes) {
      octal_leaves_pack(child, root);
    }
    return;
  }
  if (node->count <= 0) {
    // An empty leaf keeps packed null and packed_count 0, and the field there is just the
    // baseline.
    return;
  }
  node->packed = static_cast<ElementPointer *>(
      MEM_alloc_block(sizeof(ElementPointer) * size_t(node->count), "metaball leaf"));
  node->packed_count = 0;
  for (ElementPointer *ep = static_cast<ElementPointer *>(node->elems.first); ep; ep = ep->next) {
    if (sphere_reaches_leaf(ep, node, root)) {
      node->packed[node->packed_count++] = *ep;
    }
  }
}

// Descends by comparing with the node centres and does not test the root's bounds, so a point
// outside still ends in a border leaf. Null comes back just when there is no tree.
MetaballOctalNode *QKE_octal_node_find(MetaballOctalTree *tree, float x, float y, float z)
{
  if (!tree) {
    return nullptr;
  }
  MetaballOctalNode *node = tree->first;
  while (node && node->nodes[0]) {
    // A point on a centre plane goes to the high side, in line with the >= used when the elements
    // were handed out.
    const bool hx = !(x < node->x), hy = !(y < node->y), hz = !(z < node->z);
    int c;
    if (!hy) {
      c = hx ? 1 : 0;
    } else {
      c = hx ? 2 : 3;
    }
    if (hz) {
      c += 4;
    }
    node = node->nodes[c];
  }
  return node;
}

// Frees the subtree, its links and packed arrays. The elements belong to the arena and are left
// alone.
void QKE_octal_node_free(MetaballOctalNode *node)
{
  for (int c = 0; c < 8; c++) {
    if (node->nodes[c]) {
      QKE_octal_node_free(node->nodes[c]);
    }
  }
  QVI_list_free_links(&node->elems);
  if (node->packed) {
    MEM_free_block(node->packed);
  }
  MEM_free_block(node);
}

static void octal_tree_free(void)
{
  if (metaball_tree) {
    QKE_octal_node_free(metaball_tree->first);
    MEM_free_block(metaball_tree);
    metaball_tree = nullptr;
  }
}

// Builds the tree over mainb, whose elements need their boxes and matrices by now. The order
// matters: bounds and root list first, then the split, and packing last because it works on
// finished leaves.
void QKE_octal_tree_init(int depth)
{
  metaball_tree = MEM_calloc_struct<MetaballOctalTree>("metaball_octal_tree");
  auto *root = MEM_calloc_struct<MetaballOctalNode>("metaball_octal_node");
  metaball_tree->first = root;
  metaball_tree->depth = depth;
  root->x_min = root->y_min = root->z_min = 1e30f;
  root->x_max = root->y_max = root->z_max = -1e30f;
  for (int a = 0; a < totelem; a++) {
    MetaElem *ml = mainb[a];
    const float *lo = ml->bb->vec[0];
    const float *hi = ml->bb->vec[6];
    root->x_min = std::fmin(root->x_min, lo[0]);
    root->y_min = std::fmin(root->y_min, lo[1]);
    root->z_min = std::fmin(root->z_min, lo[2]);
    root->x_max = std::fmax(root->x_max, hi[0]);
    root->y_max = std::fmax(root->y_max, hi[1]);
    root->z_max = std::fmax(root->z_max, hi[2]);
    octal_node_add(root, ml);
  }
  // Kept for the baseline in QKE_metaball_field: with 3 positive and 1 negative elements, 0.5 * (1
  // - 3) = -1 is the density where no element reaches.
  metaball_tree->pos = root->pos;
  metaball_tree->neg = root->neg;
  QKE_octal_node_subdivide(root, root->x_max - root->x_min, root->y_max - root->y_min,
                           root->z_max - root->z_min, depth);
  octal_leaves_pack(root, root);
}

/* ---- Elements of the family ---- */

static bool object_chain_has_zero_size(const Object *ob)
{
  // The parents count too, since their size feeds into the object's matrix, and a zero size leaves
  // a matrix without an inverse for imat.
  for (; ob; ob = ob->parent) {
    if (ob->size[0] == 0.0f || ob->size[1] == 0.0f || ob->size[2] == 0.0f) {
      return true;
    }
  }
  return false;
}

/* Elements whose field is undefined (no radius, an ellipsoid without an axis) add nothing. */
static bool metaelem_is_degenerate(const MetaElem *ml)
{
  // Written as a negation so that a radius that is not a number is rejected as well.
  if (!(ml->rad > 0.0f)) {
    return true;
  }
  return ml->type == MB_ELIPSOID && !(ml->expx != 0.0f && ml->expy != 0.0f && ml->expz != 0.0f);
}

static void mat4_point(float out[3], const float *mat, const float p[3])
{
  QVI_m4_transform_point_to(out, reinterpret_cast<const float(*)[4]>(mat), p);
}

// Fills mainb with transformed copies of the family's visible elements, settles totelem and shifts
// thresh. mainb, its capacity and the plain threshold must be set before. Returns the largest
// coordinate reached by the sampled element corners.
float QKE_metaball_elements_init(Scene *scene, Object *ob)
{
  float obinv[4][4];
  QVI_m4_invert(obinv, ob->obmat);
  char stem[32], other[32];
  int number = 0, other_number = 0;
  QKE_id_name_split(ob->id.name + 2, stem, &number);

  int filled = 0;
  if (QKE_scene_next_object(scene, 0, nullptr, nullptr) >= 0) {
    Base *base = nullptr;
    Object *bob = nullptr;
    while (QKE_scene_next_object(scene, 1, &base, &bob)) {
      if (!bob || bob->type != OB_META || !bob->data) {
        continue;
      }
      MetaBall *mb = static_cast<MetaBall *>(bob->data);
      ListBase *elems = mb->editelems ? mb->editelems : &mb->elems;
      MetaElem *ml = nullptr;
      // The object itself needs no name comparison. Its duplicates go through the stem test, which
      // they pass when the name matches.
      if (bob == ob && !(base->flag & BA_FROMDUPLI)) {
        ml = static_cast<MetaElem *>(elems->first);
      } else {
        QKE_id_name_split(bob->id.name + 2, other, &other_number);
        if (strcmp(other, stem) == 0) {
          ml = static_cast<MetaElem *>(elems->first);
        }
      }
      const bool zero_size = object_chain_has_zero_size(bob);
      for (; ml; ml = ml->next) {
        if (ml->flag & MB_HIDE) {
          continue;
        }
        // The capacity test guards the array if the scene walk yields more elements than the
        // earlier count did.
        if (zero_size || metaelem_is_degenerate(ml) || filled >= mainb_capacity) {
          totelem--;
          continue;
        }
        // Written to the element in the document, not just to the copy made below.
        if (ml->s > 10.0f) {
          ml->s = 10.0f;
        }
        float temp1[4][4];
        // Places the element in its object: rotation from the quaternion, position in the last
        // row.
        QVI_quat_to_m4(temp1, ml->quat);
        temp1[3][0] = ml->x;
        temp1[3][1] = ml->y;
        temp1[3][2] = ml->z;

        auto *copy = static_cast<MetaElem *>(new_pgn_element(int(sizeof(MetaElem))));
        *copy = *ml;
        // Cut off from the source list, since the copy carried its neighbours' pointers with it.
        copy->next = copy->prev = nullptr;
        copy->bb = static_cast<BoundBox *>(new_pgn_element(int(sizeof(BoundBox))));
        copy->mat = static_cast<float *>(new_pgn_element(int(sizeof(float) * 16)));
        copy->imat = static_cast<float *>(new_pgn_element(int(sizeof(float) * 16)));
        float obpart[4][4], mat[4][4], imat[4][4];
        // Goes through the member's object matrix and the inverse of ob's, so that elements of
        // different objects meet in the space of ob, where the surface is built.
        QVI_m4_mul(obpart, bob->obmat, obinv);
        QVI_m4_mul(mat, temp1, obpart);
        QVI_m4_invert(imat, mat);
        memcpy(copy->mat, mat, sizeof(mat));
        memcpy(copy->imat, imat, sizeof(imat));
        copy->rad2 = copy->rad * copy->rad;

        // Corner order of the element's extents; just the resulting minimum and maximum are kept,
        // in slots 0 and 6 of the box, which is where the tree looks for them.
        const float signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (const auto &sgn : signs) {
          const float p[3] = {sgn[0] * copy->expx, sgn[1] * copy->expy, sgn[2] * copy->expz};
          float q[3];
          QVI_m4_transform_point_to(q, mat, p);
          for (int c = 0; c < 3; c++) {
            lo[c] = std::fmin(lo[c], q[c]);
            hi[c] = std::fmax(hi[c], q[c]);
          }
        }
        for (int c = 0; c < 3; c++) {
          // With expx = 1, rad = 2 and an identity matrix, x runs from -1 to 1 over the corners
          // and the box from -3 to 3.
          copy->bb->vec[0][c] = lo[c] - copy->rad;
          copy->bb->vec[6][c] = hi[c] + copy->rad;
        }
        mainb[filled++] = copy;
      }
    }
  }
  /* The count of the basis search can only be trusted as far as elements were found. */
  totelem = filled;

  float size = 0.0f;
  for (int a = 0; a < totelem; a++) {
    const MetaElem *ml = mainb[a];
    const float far_corner[3] = {ml->x + ml->rad + ml->expx, ml->y + ml->rad + ml->expy,
                                 ml->z + ml->rad + ml->expz};
    const float near_corner[3] = {ml->x - ml->rad, ml->y - ml->rad, ml->z - ml->rad};
    float q[3];
    mat4_point(q, ml->mat, far_corner);
    for (float v : q) {
      size = std::fmax(size, std::fabs(v));
    }
    mat4_point(q, ml->mat, near_corner);
    for (float v : q) {
      size = std::fmax(size, std::fabs(v));
    }
  }
  for (int a = 0; a < totelem; a++) {
    // Adds each element's density at a distant point, normally its outside value, so that the
    // field there equals the user threshold. Two positive elements at 0.6 give 0.6 - 0.5 - 0.5 =
    // -0.4; far away the density is -1, and -0.4 + 1 is 0.6 again.
    thresh += QKE_metaelem_density(mainb[a], 2.0f * size, 2.0f * size, 2.0f * size);
  }
  return size;
}

/* ---- Faces and vertices ---- */

void QKE_mball_face_add(int i1, int i2, int i3, int i4)
{
  if (totindex == maxindex) {
    if (maxindex >= QKE_mball_face_limit) {
      return;
    }
    maxindex += 256;
    auto *grown =
        static_cast<int *>(MEM_alloc_block(sizeof(int) * 4 * size_t(maxindex), "mball faces"));
    if (indices) {
      memcpy(grown, indices, sizeof(int) * 4 * size_t(totindex));
      MEM_free_block(indices);
    }
    indices = grown;
  }
  int *cur = indices + 4 * totindex;
  cur[0] = i1;
  cur[1] = i2;
  cur[2] = i3;
  // A fourth index of 0 means a triangle and is stored as a repeated third: 7, 5, 4, 0 becomes 7,
  // 5, 4, 4. Vertex 0 is a real vertex too, so callers must not pass it last in a quad.
  cur[3] = i4 == 0 ? i3 : i4;
  totindex++;
}

// Capacity starts at 10 and doubles. Growth moves the array, so vertices are referred to by index
// and not by pointer.
void QKE_polygonize_vertex_add(PolygonizeVertices *v, const float co[3], const float no[3])
{
  if (v->count == v->max) {
    const int newmax = v->max == 0 ? 10 : v->max * 2;
    auto *grown = static_cast<PolygonizeVertex *>(
        MEM_alloc_block(sizeof(PolygonizeVertex) * size_t(newmax), "addvert"));
    if (v->ptr) {
      memcpy(grown, v->ptr, sizeof(PolygonizeVertex) * size_t(v->count));
      MEM_free_block(v->ptr);
    }
    v->ptr = grown;
    v->max = newmax;
  }
  PolygonizeVertex &out = v->ptr[v->count++];
  memcpy(out.co, co, sizeof(out.co));
  memcpy(out.no, no, sizeof(out.no));
}

/* ---- Lattice caches ---- */

static inline int lattice_hash(int i, int j, int k)
{
  // Keeps the low five bits of each coordinate, giving 0 to 32767; (33, 2, 3) gives 1024 + 64 + 3
  // = 1091. Cubes 32 apart share a bucket, so lookups compare the full coordinates.
  return ((i & 31) << 10) | ((j & 31) << 5) | (k & 31);
}

// Finds or creates the corner at a lattice point. The field is evaluated once at creation, and
// neighbouring cubes then share the record and its value.
PolygonizeCorner *QKE_polygonize_corner(int i, int j, int k, PolygonizeProcess *p)
{
  const int index = lattice_hash(i, j, k);
  for (PolygonizeCorner *c = p->corners[index]; c; c = c->next) {
    if (c->i == i && c->j == j && c->k == k) {
      return c;
    }
  }
  auto *c = static_cast<PolygonizeCorner *>(new_pgn_element(int(sizeof(PolygonizeCorner))));
  c->i = i;
  c->j = j;
  c->k = k;
  // Corners sit half a cube off the multiples of the size: with size 0.4, i = 1 lies at 0.2 and i
  // = 0 at -0.2. Cube i is therefore centred on i * size.
  c->x = (float(i) - 0.5f) * p->size;
  c->y = (float(j) - 0.5f) * p->size;
  c->z = (float(k) - 0.5f) * p->size;
  c->value = p->function(c->x, c->y, c->z);
  c->next = p->corners[index];
  p->corners[index] = c;
  return c;
}

// Marks a cube as seen and returns 1 if it already was. Testing this before a push keeps a cube
// from being processed twice.
int QKE_polygonize_center_set(CenterEntry **table, int i, int j, int k)
{
  const int index = lattice_hash(i, j, k);
  for (CenterEntry *e = table[index]; e; e = e->next) {
    if (e->i == i && e->j == j && e->k == k) {
      return 1;
    }
  }
  auto *e = static_cast<CenterEntry *>(new_pgn_element(int(sizeof(CenterEntry))));
  e->i = i;
  e->j = j;
  e->k = k;
  e->next = table[index];
  table[index] = e;
  return 0;
}

/* Orders the two lattice points so that the first is not greater (i, then j, then k). */
static void edge_order(int *i1, int *j1, int *k1, int *i2, int *j2, int *k2)
{
  if (*i1 > *i2 || (*i1 == *i2 && (*j1 > *j2 || (*j1 == *j2 && *k1 > *k2)))) {
    int t = *i1;
    *i1 = *i2;
    *i2 = t;
    t = *j1;
    *j1 = *j2;
    *j2 = t;
    t = *k1;
    *k1 = *k2;
    *k2 = t;
  }
}

// Remembers the vertex made on a lattice edge. It does not look for an existing entry;
// QKE_polygonize_vertex_id has done so before.
void QKE_polygonize_edge_set(EdgeEntry **table, int i1, int j1, int k1, int i2, int j2, int k2,
                             int vid)
{
  edge_order(&i1, &j1, &k1, &i2, &j2, &k2);
  // The sum of two hashes can reach 65534, which is why the edge table is allocated with twice the
  // buckets of the others.
  const int index = lattice_hash(i1, j1, k1) + lattice_hash(i2, j2, k2);
  auto *e = static_cast<EdgeEntry *>(new_pgn_element(int(sizeof(EdgeEntry))));
  e->i1 = i1;
  e->j1 = j1;
  e->k1 = k1;
  e->i2 = i2;
  e->j2 = j2;
  e->k2 = k2;
  e->vid = vid;
  e->next = table[index];
  table[index] = e;
}

int QKE_polygonize_edge_get(EdgeEntry **table, int i1, int j1, int k1, int i2, int j2, int k2)
{
  edge_order(&i1, &j1, &k1, &i2, &j2, &k2);
  const int index = lattice_hash(i1, j1, k1) + lattice_hash(i2, j2, k2);
  for (EdgeEntry *e = table[index]; e; e = e->next) {
    if (e->i1 == i1 && e->j1 == j1 && e->k1 == k1 && e->i2 == i2 && e->j2 == j2 && e->k2 == k2) {
      return e->vid;
    }
  }
  // Not 0, because 0 is a valid vertex index.
  return -1;
}

/* ---- Surface points and normals ---- */

void QKE_polygonize_converge(const float p1[3], const float p2[3], float v1, float v2,
                             float (*function)(float, float, float), float p[3],
                             const MetaBall *mb, int f)
{
  float pos[3], neg[3], positive, negative;
  // Sorts the ends so that neg is inside and pos outside. A value of exactly 0 at p1 puts p1 in
  // pos, and the interpolation below then lands on p1.
  if (v1 < 0) {
    memcpy(pos, p2, sizeof(pos));
    memcpy(neg, p1, sizeof(neg));
    positive = v2;
    negative = v1;
  } else {
    memcpy(pos, p1, sizeof(pos));
    memcpy(neg, p2, sizeof(neg));
    positive = v1;
    negative = v2;
  }
  const float d[3] = {pos[0] - neg[0], pos[1] - neg[1], pos[2] - neg[2]};
  int axis = -1;
  // Lattice edges run along one axis, so a single coordinate has to move. Other directions fall
  // through to the bisection in three dimensions.
  if (d[1] == 0.0f && d[2] == 0.0f) {
    axis = 0;
  } else if (d[0] == 0.0f && d[2] == 0.0f) {
    axis = 1;
  } else if (d[0] == 0.0f && d[1] == 0.0f) {
    axis = 2;
  }
  memcpy(p, neg, sizeof(float) * 3);
  if (axis >= 0 && mb->thresh > 0.2f && f == 1) {
    // Linear interpolation, without another field evaluation. From -0.1 at 0 to 0.3 at 0.2, the
    // result is 0.1 * 0.2 / 0.4 = 0.05.
    p[axis] = neg[axis] - negative * d[axis] / (positive - negative);
    return;
  }
  if (axis >= 0) {
    float lo = neg[axis], hi = pos[axis];
    // Twelve halvings narrow the crossing to 1/4096 of the edge.
    for (int n = 0; n < 12; n++) {
      p[axis] = 0.5f * (lo + hi);
      if (function(p[0], p[1], p[2]) > 0.0f) {
        hi = p[axis];
      } else {
        lo = p[axis];
      }
    }
    return;
  }
  for (int c = 0; c < 3; c++) {
    p[c] = 0.5f * (pos[c] + neg[c]);
  }
  for (int n = 0; n < 12; n++) {
    if (function(p[0], p[1], p[2]) > 0.0f) {
      memcpy(pos, p, sizeof(pos));
    } else {
      memcpy(neg, p, sizeof(neg));
    }
    for (int c = 0; c < 3; c++) {
      p[c] = 0.5f * (pos[c] + neg[c]);
    }
  }
}

// Normalised forward differences of the field. The field grows outwards, so the normal points away
// from the inside.
void QKE_polygonize_normal(const float point[3], PolygonizeProcess *p, float n[3])
{
  // A small fraction of a cube: at width 0.4, p->delta is about 0.00278 and the offset about
  // 0.00056.
  const float delta = 0.2f * p->delta;
  const float f = p->function(point[0], point[1], point[2]);
  n[0] = p->function(point[0] + delta, point[1], point[2]) - f;
  n[1] = p->function(point[0], point[1] + delta, point[2]) - f;
  n[2] = p->function(point[0], point[1], point[2] + delta) - f;
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A flat spot leaves the normal at zero rather than dividing by zero.
  if (len != 0.0f) {
    n[0] /= len;
    n[1] /= len;
    n[2] /= len;
  }
}

// Returns the surface vertex on the edge between two corners, making it on first use. Cubes that
// share the edge get the same index, which joins their faces.
int QKE_polygonize_vertex_id(PolygonizeCorner *c1, PolygonizeCorner *c2, PolygonizeProcess *p,
                             const MetaBall *mb)
{
  int vid = QKE_polygonize_edge_get(p->edges, c1->i, c1->j, c1->k, c2->i, c2->j, c2->k);
  if (vid != -1) {
    return vid;
  }
  if (p->vertices.count >= QKE_mball_vertex_limit) {
    p->overflow = 1;
    // Just a placeholder index; the caller has to check overflow before it builds a face from it.
    return 0;
  }
  const float a[3] = {c1->x, c1->y, c1->z}, b[3] = {c2->x, c2->y, c2->z};
  float v[3], no[3];
  QKE_polygonize_converge(a, b, c1->value, c2->value, p->function, v, mb, 1);
  QKE_polygonize_normal(v, p, no);
  QKE_polygonize_vertex_add(&p->vertices, v, no);
  vid = p->vertices.count - 1;
  QKE_polygonize_edge_set(p->edges, c1->i, c1->j, c1->k, c2->i, c2->j, c2->k, vid);
  return vid;
}

/* ---- Cube table ---- */

/* Corners of each edge, and the faces on its left and right going from the first corner. */
static const int edge_corner1[12] = {0, 2, 0, 1, 4, 6, 4, 5, 0, 1, 2, 3};
// Bit 2 of a corner number is the step in i, bit 1 in j and bit 0 in k. cube_push, the face tests
// and these tables all depend on that numbering.
static const int edge_corner2[12] = {1, 3, 2, 3, 5, 7, 6, 7, 4, 5, 6, 7};
static const int edge_left_face[12] = {2, 0, 0, 5, 1, 3, 4, 1, 4, 2, 3, 5};
// Faces are numbered low i, high i, low j, high j, low k, high k.
static const int edge_right_face[12] = {0, 3, 4, 0, 2, 1, 1, 5, 2, 5, 4, 3};

// Walks clockwise round a face: face 0 goes 0, 3, 1, 2 and back to 0. An edge lies on two faces,
// so one comparison picks between its two successors.
int QKE_cube_next_cw_edge(int edge, int face)
{
  switch (edge) {
    case 0:
      return face == 0 ? 3 : 8;
    case 1:
      return face == 0 ? 2 : 11;
    case 2:
      return face == 0 ? 0 : 10;
    case 3:
      return face == 0 ? 1 : 9;
    case 4:
      return face == 1 ? 6 : 9;
    case 5:
      return face == 1 ? 7 : 10;
    case 6:
      return face == 1 ? 5 : 8;
    case 7:
      return face == 1 ? 4 : 11;
    case 8:
      return face == 2 ? 4 : 2;
    case 9:
      return face == 2 ? 0 : 7;
    case 10:
      return face == 3 ? 1 : 6;
    case 11:
      return face == 3 ? 5 : 3;
    default:
      return 0;
  }
}

static CubePolygon *cubetable[256] = {};
static bool cubetable_built = false;

// For each of the 256 sign patterns, traces the closed polygons in which the surface cuts the
// cube, starting from crossing edges not yet visited.
void QKE_cube_table_build(void)
{
  for (int pattern = 0; pattern < 256; pattern++) {
    bool visited[12] = {};
    for (int e = 0; e < 12; e++) {
      const bool pos1 = (pattern >> edge_corner1[e]) & 1;
      const bool pos2 = (pattern >> edge_corner2[e]) & 1;
      if (visited[e] || pos1 == pos2) {
        continue;
      }
      auto *poly = MEM_calloc_struct<CubePolygon>("cubetable polygon");
      poly->next = cubetable[pattern];
      cubetable[pattern] = poly;
      int edge = e;
      // The starting side depends on which end is positive, which keeps the winding the same for
      // all polygons.
      int face = pos1 ? edge_right_face[e] : edge_left_face[e];
      for (;;) {
        edge = QKE_cube_next_cw_edge(edge, face);
        visited[edge] = true;
        const bool a = (pattern >> edge_corner1[edge]) & 1;
        const bool b = (pattern >> edge_corner2[edge]) & 1;
        // Pattern 1, with corner 0 alone positive, starts at edge 0 and crosses edges 2, 8 and 0
        // again: a triangle round that corner. Links are put in front, so the list reads 0, 8, 2.
        if (a != b) {
          auto *link = MEM_calloc_struct<CubeEdgeLink>("cubetable edge");
          link->edge = edge;
          link->next = poly->edges;
          poly->edges = link;
          poly->count++;
          if (edge == e) {
            break;
          }
          // At a crossing the surface passes into the neighbouring face, so the walk changes to
          // the other face of this edge.
          face = edge_left_face[edge] == face ? edge_right_face[edge] : edge_left_face[edge];
        }
      }
    }
  }
  cubetable_built = true;
}

void QKE_cube_table_free(void)
{
  for (CubePolygon *&head : cubetable) {
    while (head) {
      CubePolygon *next = head->next;
      while (head->edges) {
        CubeEdgeLink *link = head->edges->next;
        MEM_free_block(head->edges);
        // The next link is read before its predecessor is freed.
        head->edges = link;
      }
      MEM_free_block(head);
      head = next;
    }
  }
  cubetable_built = false;
}

const CubePolygon *QKE_cube_table_entry(int pattern)
{
  if (!cubetable_built) {
    QKE_cube_table_build();
  }
  // Patterns 0 and 255 have no crossing edge and give null.
  return cubetable[pattern & 255];
}

/* ---- Marching ---- */

static void cube_push(PolygonizeProcess *p, int i, int j, int k, PolygonizeCorner *const *given)
{
  auto *entry = static_cast<CubeStackEntry *>(new_pgn_element(int(sizeof(CubeStackEntry))));
  entry->cube.i = i;
  entry->cube.j = j;
  entry->cube.k = k;
  // Corners known from the neighbour are reused, which saves a hash lookup; the rest come from the
  // corner cache.
  for (int n = 0; n < 8; n++) {
    entry->cube.corners[n] =
        (given && given[n]) ? given[n]
                            : QKE_polygonize_corner(i + ((n >> 2) & 1), j + ((n >> 1) & 1),
                                                    k + (n & 1), p);
  }
  entry->next = p->cubes;
  p->cubes = entry;
}

// Pushes the unseen cubes of a block around (i, j, k), from i - 1 to i + n - 1 per axis: 8 cubes
// for n = 1 and 27 for n = 2.
void QKE_polygonize_cube_add(PolygonizeProcess *p, int i, int j, int k, int n)
{
  for (int a = i - 1; a < i + n; a++) {
    for (int b = j - 1; b < j + n; b++) {
      for (int c = k - 1; c < k + n; c++) {
        if (!QKE_polygonize_center_set(p->centers, a, b, c)) {
          cube_push(p, a, b, c, nullptr);
        }
      }
    }
  }
}

// Follows the surface into the neighbour across one face, given by four corners of the old cube.
// If those corners all have the same sign, the march does not go that way.
void QKE_polygonize_test_face(int i, int j, int k, const PolygonizeCube *old, int bit, int c1,
                              int c2, int c3, int c4, PolygonizeProcess *p)
{
  const bool pos = old->corners[c1]->value > 0.0f;
  if ((old->corners[c2]->value > 0.0f) == pos && (old->corners[c3]->value > 0.0f) == pos &&
      (old->corners[c4]->value > 0.0f) == pos) {
    return;
  }
  if (QKE_polygonize_center_set(p->centers, i, j, k)) {
    return;
  }
  PolygonizeCorner *given[8] = {};
  const int shared[4] = {c1, c2, c3, c4};
  for (int c : shared) {
    // Flipping the axis bit turns an old corner into the neighbour's: going towards lower i, old
    // corner 1 is the neighbour's corner 5.
    given[c ^ (1 << bit)] = old->corners[c];
  }
  cube_push(p, i, j, k, given);
}

// Turns one cube into faces: the corner signs form the table index, and each crossed edge gives a
// vertex.
void QKE_polygonize_cube(const PolygonizeCube *cube, PolygonizeProcess *p, const MetaBall *mb)
{
  int pattern = 0;
  for (int n = 0; n < 8; n++) {
    if (cube->corners[n]->value > 0.0f) {
      pattern |= 1 << n;
    }
  }
  for (const CubePolygon *poly = QKE_cube_table_entry(pattern); poly; poly = poly->next) {
    int id[12];
    int count = 0;
    for (const CubeEdgeLink *link = poly->edges; link && count < 12; link = link->next) {
      id[count++] = QKE_polygonize_vertex_id(cube->corners[edge_corner1[link->edge]],
                                             cube->corners[edge_corner2[link->edge]], p, mb);
    }
    // Leaves before any face of this polygon is stored, since the ids may hold the placeholder 0.
    if (p->overflow) {
      return;
    }
    switch (count) {
      case 3:
        QKE_mball_face_add(id[2], id[1], id[0], 0);
        break;
      case 4:
      case 5:
        // Index 0 in the last place would turn the quad into a triangle, so it is moved to the
        // front. The cyclic order, and with it the winding, is unchanged.
        if (id[0] == 0) {
          QKE_mball_face_add(id[0], id[3], id[2], id[1]);
        } else {
          QKE_mball_face_add(id[3], id[2], id[1], id[0]);
        }
        if (count == 5) {
          // A pentagon is one quad on ids 0 to 3 and a triangle on 4, 3 and 0.
          QKE_mball_face_add(id[4], id[3], id[0], 0);
        }
        break;
      case 6:
      case 7:
        if (id[0] == 0) {
          QKE_mball_face_add(id[0], id[3], id[2], id[1]);
          // The second quad shares the side from id 0 to id 3 with the first.
          QKE_mball_face_add(id[0], id[5], id[4], id[3]);
        } else {
          QKE_mball_face_add(id[3], id[2], id[1], id[0]);
          QKE_mball_face_add(id[5], id[4], id[3], id[0]);
        }
        if (count == 7) {
          QKE_mball_face_add(id[6], id[5], id[0], 0);
        }
        break;
      default:
        break;
    }
  }
}

// Finds starting cubes for the march by sampling the field along rays from the element's centre to
// points around its bounds. A piece of surface that no ray or march reaches is not built.
void QKE_metaelem_first_points(PolygonizeProcess *p, const MetaBall *mb, int a)
{
  const MetaElem *ml = mainb[a];
  // An element whose peak strength does not exceed the threshold seeds nothing: thresh 0.6 with s
  // 0.5 gives -0.2. The MetaBall's own threshold is used because the module's includes the outside
  // values.
  const float f = 1.0f - (mb->thresh / ml->s);
  if (!(f > 0.0f)) {
    return;
  }
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  float in[3];
  mat4_point(in, ml->mat, origin);
  const float in_v = p->function(in[0], in[1], in[2]);
  const int run[3] = {1, 0, -1};
  // Depends on the order of the type values, with the tube, plane, ellipsoid and cube types in one
  // run.
  const bool box = ml->type >= MB_TUBE && ml->type <= MB_CUBE;
  const bool deep = ml->type == MB_ELIPSOID || ml->type == MB_CUBE;
  for (int i : run) {
    for (int j : run) {
      for (int k : run) {
        float offset[3];
        if (ml->type == MB_BALL) {
          offset[0] = float(i) * ml->rad;
          offset[1] = float(j) * ml->rad;
        } else if (box) {
          offset[0] = float(i) * (ml->expx + ml->rad);
          offset[1] = float(j) * (ml->expy + ml->rad);
        } else {
          offset[0] = offset[1] = 0.0f;
        }
        offset[2] = deep ? float(k) * (ml->expz + ml->rad) : float(k) * ml->rad;
        float out[3];
        mat4_point(out, ml->mat, offset);
        const float span[3] = {out[0] - in[0], out[1] - in[1], out[2] - in[2]};
        int nmax = 0;
        for (float s : span) {
          // The axis with the longest span sets the number of steps: 1.05 at size 0.4 gives 2
          // steps of 0.525. A ray shorter than one cube, including the one with zero offset, is
          // skipped.
          const int steps = int(std::fabs(s / p->size));
          nmax = steps > nmax ? steps : nmax;
        }
        if (nmax == 0) {
          continue;
        }
        const float step[3] = {span[0] / float(nmax), span[1] / float(nmax),
                               span[2] / float(nmax)};
        const float length = std::sqrt(span[0] * span[0] + span[1] * span[1] + span[2] * span[2]);
        float pt[3] = {in[0], in[1], in[2]};
        float prev = in_v;
        for (;;) {
          const float w[3] = {pt[0] - in[0], pt[1] - in[1], pt[2] - in[2]};
          // Measured before the step, so the last sample may lie beyond the end point, where a
          // surface close to the bounds can still be caught.
          if (!(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) <= length)) {
            break;
          }
          for (int c = 0; c < 3; c++) {
            pt[c] += step[c];
          }
          const float v = p->function(pt[0], pt[1], pt[2]);
          // A change of sign in either direction marks the surface. The walk continues, as one ray
          // can cross it several times.
          if ((v < 0.0f && prev >= 0.0f) || (v > 0.0f && prev <= 0.0f)) {
            QKE_polygonize_cube_add(p, int(std::floor(pt[0] / p->size)),
                                    int(std::floor(pt[1] / p->size)),
                                    int(std::floor(pt[2] / p->size)),
                                    (ml->flag & MB_NEGATIVE) ? 2 : 1);
          }
          prev = v;
        }
      }
    }
  }
}

// Allocates the caches, seeds the stack from each element, then works through it. The caches and
// vertices stay allocated for the caller, who reads the vertices and then frees them.
void QKE_polygonize(PolygonizeProcess *p, const MetaBall *mb)
{
  p->vertices.count = p->vertices.max = 0;
  p->vertices.ptr = nullptr;
  p->centers = static_cast<CenterEntry **>(
      MEM_alloc_block_zeroed(sizeof(CenterEntry *) * MB_HASH_SIZE, "mball centers"));
  p->corners = static_cast<PolygonizeCorner **>(
      MEM_alloc_block_zeroed(sizeof(PolygonizeCorner *) * MB_HASH_SIZE, "mball corners"));
  p->edges = static_cast<EdgeEntry **>(
      MEM_alloc_block_zeroed(sizeof(EdgeEntry *) * 2 * MB_HASH_SIZE, "mball edges"));
  if (!cubetable_built) {
    QKE_cube_table_build();
  }
  for (int a = 0; a < totelem; a++) {
    QKE_metaelem_first_points(p, mb, a);
  }
  while (p->cubes) {
    // Stops the march at a limit but keeps what has been built so far.
    if (p->overflow || totindex >= QKE_mball_face_limit) {
      p->overflow = 1;
      break;
    }
    // Copied, and the entry popped below, before the face tests push new cubes; popping after them
    // would throw away a neighbour instead.
    const PolygonizeCube c = p->cubes->cube;
    QKE_polygonize_cube(&c, p, mb);
    p->cubes = p->cubes->next;
    // After the neighbour's position come the bit of the axis crossed (2 for i, 1 for j, 0 for k)
    // and the four corners of the shared face.
    QKE_polygonize_test_face(c.i - 1, c.j, c.k, &c, 2, 0, 1, 2, 3, p);
    QKE_polygonize_test_face(c.i + 1, c.j, c.k, &c, 2, 4, 5, 6, 7, p);
    QKE_polygonize_test_face(c.i, c.j - 1, c.k, &c, 1, 0, 1, 4, 5, p);
    QKE_polygonize_test_face(c.i, c.j + 1, c.k, &c, 1, 2, 3, 6, 7, p);
    QKE_polygonize_test_face(c.i, c.j, c.k - 1, &c, 0, 0, 2, 4, 6, p);
    QKE_polygonize_test_face(c.i, c.j, c.k + 1, &c, 0, 1, 3, 5, 7, p);
  }
}

/* ---- Entry ---- */

static void polygonize_state_free(PolygonizeProcess *p)
{
  if (p->centers) {
    MEM_free_block(p->centers);
  }
  if (p->corners) {
    MEM_free_block(p->corners);
  }
  if (p->edges) {
    MEM_free_block(p->edges);
  }
  // Releases the element copies along with the lattice records, so mainb's entries are dead from
  // here on.
  new_pgn_element(-1);
  if (p->vertices.ptr) {
    MEM_free_block(p->vertices.ptr);
  }
  if (mainb) {
    MEM_free_block(mainb);
    mainb = nullptr;
  }
  mainb_capacity = 0;
  totelem = 0;
}

// Builds the surface for a whole family on its basis object. QKE_mball_basis_of_family must have
// run for ob just before, since the element count comes from it. The early returns leave ob's
// display list as it is.
void QKE_metaball_polygonize(Scene *scene, Object *ob)
{
  MetaBall *mb = static_cast<MetaBall *>(ob->data);
  totelem = QKE_mball_family_element_count();
  if (!mb || totelem <= 0) {
    return;
  }
  if (!QKE_globals_rendering() && mb->flag == MB_UPDATE_NEVER) {
    return;
  }
  if (QKE_globals.moving && mb->flag == MB_UPDATE_FAST) {
    return;
  }

  QKE_displist_free_list(&ob->disp);
  totindex = 0;
  // Set before QKE_metaball_elements_init, which adds the outside values to it.
  thresh = mb->thresh;
  mainb = static_cast<MetaElem **>(
      MEM_alloc_block_zeroed(sizeof(MetaElem *) * size_t(totelem), "mainb"));
  mainb_capacity = totelem;

  PolygonizeProcess process = {};
  const float size = QKE_metaball_elements_init(scene, ob);
  (void)size;

  octal_tree_free();
  // A single element is evaluated directly. Larger families get a deeper tree: 100 elements give
  // depth 2, 600 give depth 4.
  if (totelem > 1) {
    const int depth = totelem <= 64    ? 1
                      : totelem <= 128  ? 2
                      : totelem <= 512  ? 3
                      : totelem <= 1024 ? 4
                                        : 5;
    QKE_octal_tree_init(depth);
    const MetaballOctalNode *root = metaball_tree->first;
    const float extent[3] = {root->x_max - root->x_min, root->y_max - root->y_min,
                             root->z_max - root->z_min};
    for (int c = 0; c < 3; c++) {
      // An object tiny next to its family's extent would stretch the surface enormously in its own
      // space, so nothing is built. With an extent of 100 the limit is a size of 0.01.
      if (ob->size[c] <= 0.0001f * extent[c]) {
        octal_tree_free();
        polygonize_state_free(&process);
        return;
      }
    }
  }

  float width = QKE_globals_rendering() ? mb->rendersize : mb->wiresize;
  if (QKE_globals.moving && mb->flag == MB_UPDATE_HALFRES) {
    width *= 2.0f;
  }
  /* A cube size near zero (or negative) from a document would make the lattice endless. */
  if (!(width >= 0.001f)) {
    width = 0.001f;
  }
  process.function = QKE_metaball_field;
  process.size = width;
  process.delta = width / 144.0f;
  process.cubes = nullptr;
  QKE_polygonize(&process, mb);
  if (process.overflow) {
    fprintf(stderr, "%s: metaball surface stopped at %d vertices and %d faces\n", ob->id.name + 2,
            process.vertices.count, totindex);
  }

  octal_tree_free();

  // Without faces no display list is added, and ob->disp stays empty.
  if (totindex) {
    DisplayList *dl = QKE_displist_new(DL_QUADS);
    dl->points = process.vertices.count;
    dl->parts = totindex;
    dl->index = indices;
    // The display list owns the array now; clearing the pointer keeps the cleanup below from
    // freeing it.
    indices = nullptr;
    dl->verts = static_cast<float *>(
        MEM_alloc_block(sizeof(float) * 3 * size_t(dl->points), "mballverts"));
    dl->normals = static_cast<float *>(
        MEM_alloc_block(sizeof(float) * 3 * size_t(dl->points), "mballnormals"));
    for (int a = 0; a < dl->points; a++) {
      // Positions and normals are copied out because the vertex array is freed with the rest of
      // the state.
      memcpy(dl->verts + 3 * a, process.vertices.ptr[a].co, sizeof(float) * 3);
      memcpy(dl->normals + 3 * a, process.vertices.ptr[a].no, sizeof(float) * 3);
    }
    QVI_list_push_back(&ob->disp, dl);
  }
  if (indices) {
    MEM_free_block(indices);
    indices = nullptr;
  }
  // Both go back to 0 with the array gone, so the next face added allocates a new one.
  totindex = maxindex = 0;
  polygonize_state_free(&process);
}
