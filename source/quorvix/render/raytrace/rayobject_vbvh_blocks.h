/* The wide tree's nodes, its flattened child blocks and the tree object: the layout the build
 * writes and the walk reads, which its checks look into too. Static: each file that includes it
 * has its own copy, and may use only part of it. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "QVI_memarena.h"
#include "rayobject_intern.h"
#include "rayobject_vbvh_partition.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

/* A node: either a list of child nodes or one handle (a leaf). */
struct VBVHBox {
  float bb[6];
  VBVHBox *child;
  RayAccelObject *handle;
  VBVHBox *sibling;
  /* An inner node's block with the blocks of every node below it, in bytes (a multiple of 8).
   * The low bit marks a node of the threaded build's top, measured after the subtrees below. */
  size_t bytes;
};
/* A leaf's bytes: its prim (the place of its handle among the inserted ones, and of its face's
 * rows) times two, plus 1 for a face that is a quad. */

static int leaf_prim(const VBVHBox *leaf)
{
  return int(leaf->bytes >> 1);
}
static bool leaf_is_quad(const VBVHBox *leaf)
{
  return (leaf->bytes & 1) != 0;
}

/* The built tree copied for the walk into one allocation of child blocks: a node's children's
 * boxes side by side in six coordinate rows, so that one load tests them all at once and a pop
 * never waits on a child's own box. */
struct VBVHBlock {
  int count;
  /* Lanes rounded up to the vector width. */
  int lanes;
  /* Behind the header: the rows of six floats, then a word per child: a leaf's handle, whose kind
   * tag keeps its low bits apart from 0, or an inner child's block offset from the tree's block
   * base, a multiple of 16 above 0, with word_face_block set for a block of faces only. */
  /* The children that are triangles (bit per lane): behind the words, nine more rows hold their
   * third corner and its two edges, so that the walk tests them four at a time and calls the
   * exact face test only for those that pass the same arithmetic. */
  int face_lanes;
  /* 6 box rows, or 0 when every child is a face: such a block is only ever tested face by face,
   * which the box of a single face would merely repeat. */
  short box_rows;
  /* The faces that are quads: three rows more hold the edge to their fourth corner. */
  short quad_lanes;
};


static float *block_rows(VBVHBlock *block)
{
  return reinterpret_cast<float *>(block + 1);
}
static const float *block_rows(const VBVHBlock *block)
{
  return reinterpret_cast<const float *>(block + 1);
}
static uintptr_t *block_words(VBVHBlock *block)
{
  return reinterpret_cast<uintptr_t *>(block_rows(block) + block->box_rows * block->lanes);
}
static const uintptr_t *block_words(const VBVHBlock *block)
{
  return reinterpret_cast<const uintptr_t *>(block_rows(block) + block->box_rows * block->lanes);
}
static float *block_face_rows(VBVHBlock *block)
{
  return reinterpret_cast<float *>(block_words(block) + block->lanes);
}
static const float *block_face_rows(const VBVHBlock *block)
{
  return reinterpret_cast<const float *>(block_words(block) + block->lanes);
}
/* Behind the face rows, a row of each face's instance and one of its face: a hit is taken from
 * the block, where its record would be one more load from memory apart from the tree. */
struct VBVHFaceIds {
  ObjectInstanceRen *const *instance;
  RenderFace *const *face;
};

static VBVHFaceIds block_face_ids(const float *face_rows, int lanes, int quad_lanes)
{
  const auto *instance = reinterpret_cast<ObjectInstanceRen *const *>(
      face_rows + (quad_lanes ? 12 : 9) * lanes);
  return {instance, reinterpret_cast<RenderFace *const *>(instance + lanes)};
}
static size_t block_size(int count, int face_rows = 0, bool boxes = true)
{
  const size_t lanes = size_t((count + 3) & ~3);
  return sizeof(VBVHBlock) + lanes * ((boxes ? 6 : 0) * sizeof(float) + sizeof(uintptr_t)) +
         lanes * size_t(face_rows) * sizeof(float) +
         (face_rows ? lanes * (sizeof(ObjectInstanceRen *) + sizeof(RenderFace *)) : 0);
}
/* A face the block's face rows can hold: a traced face (its corners kept in the record). */
static bool handle_is_face(const RayAccelObject *handle)
{
  return RE_rayaccel_kind(handle) == 1;
}
static bool handle_is_quad(const RayAccelObject *handle)
{
  return handle_is_face(handle) && RE_rayaccel_address<TraceFace>(handle)->quad;
}
static bool word_is_leaf(uintptr_t word)
{
  return (word & 3u) != 0;
}
/* An inner word's mark of a block of four lanes, every one a face: the walk takes its face test
 * from the word it holds, before the block's header is loaded. */
static constexpr uintptr_t word_face_block = 4;

static size_t word_offset(uintptr_t word)
{
  return word & ~word_face_block;
}
static bool block_is_face4(const VBVHBlock *block)
{
  return block->box_rows == 0 && block->lanes == 4;
}

static constexpr uint32_t prim_quad_bit = uint32_t(1) << 31;

static int prim_index(const VBVHPrim &p)
{
  return int(p.index & ~prim_quad_bit);
}

/* A traced face's rows for its block (the third corner, the edges to it from the first two,
 * and a quad's from its third) and its instance and face, made with its prim: the flatten then reads no face record, so
 * that the build's threads hold no copy of the records when the next fill rewrites them. */
struct VBVHFaceRows {
  float row[12];
  ObjectInstanceRen *instance;
  RenderFace *face;
};

struct VBVHObject {
  RayAccelObject header;
  VBVHBox *root;
  /* The root's child blocks; null for an empty tree or a single leaf (cast on root->handle). */
  char *blocks;
  /* The allocation that holds them. */
  void *blocks_mem;
  MemoryArena *arena;
  /* The nodes made by the build's other threads, an arena each. */
  MemoryArena **thread_arenas;
  int thread_arena_count;
  size_t block_bytes;
  float cost;
  /* The inserted handles; their prims are made when the build starts. */
  RayAccelObject **handles;
  int handle_count, handle_capacity;
  VBVHPrim *prims;
  void *prims_mem;
  int prim_count;
  /* By the handles' places; kept from the prims' fill to the flatten. */
  VBVHFaceRows *face_rows;
  void *face_rows_mem;
};

static VBVHObject *vbvh_of(RayAccelObject *object)
{
  return reinterpret_cast<VBVHObject *>(object);
}

#pragma GCC diagnostic pop
