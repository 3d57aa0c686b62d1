/*
 * Stores a polygon's corner indices, plane and tag, and decides where that polygon's memory comes
 * from. A face sits either in a block of its own or in a run owned by a mesh, and a small prefix
 * ahead of it records which, so one delete expression serves both. Corner queries for triangles
 * and quads share loops that treat the first n indices as a closed ring.
 */
#include "BOP_Face.h"
#include "BOP_Mesh.h"
#include "BOP_ThreadPool.h"

#include "MEM_guardedalloc.h"

#include <array>
#include <mutex>
#include <new>

/* Ahead of each face, what holds it: its own block, or the mesh's runs. */
static constexpr size_t FACE_PREFIX = 16;
static constexpr uint32_t OWN_BLOCK = 0, MESH_RUN = 1;

static void *face_after_prefix(void *record, uint32_t kind)
{
  *static_cast<uint32_t *>(record) = kind;
  return static_cast<char *>(record) + FACE_PREFIX;
}

// As this is noexcept, a null return makes the new expression yield null without running the
// constructor.
void *BOP_Face::operator new(std::size_t size) noexcept
{
  void *block = MEM_alloc_block(FACE_PREFIX + size, "BOP_Face");
  return block ? face_after_prefix(block, OWN_BLOCK) : nullptr;
}

void *BOP_Face::operator new(std::size_t size, BOP_Mesh &mesh)
{
  return face_after_prefix(mesh.faceRecord(FACE_PREFIX + size), MESH_RUN);
}

// Delete expressions pick the destroying form below; this one is for a constructor that throws
// after the plain new.
void BOP_Face::operator delete(void *block) noexcept
{
  if (block) {
    MEM_free_block(static_cast<char *>(block) - FACE_PREFIX);
  }
}

void BOP_Face::operator delete(BOP_Face *face, std::destroying_delete_t) noexcept
{
  if (!face) {
    return;
  }
  // The kind sits ahead of the object, so it can still be read once the destructor has run. A face
  // in a mesh run is only destroyed; its memory stays with the mesh.
  face->~BOP_Face();
  void *record = reinterpret_cast<char *>(face) - FACE_PREFIX;
  if (*static_cast<const uint32_t *>(record) == OWN_BLOCK) {
    /* a mesh lets its faces go side by side */
    BOP_lockedFree(record);
  }
}

BOP_Face::BOP_Face(const BOP_Index *indices, unsigned int size, const BOP_Plane &plane,
                   int sourceFace)
    : m_plane(plane), m_sourceFace(sourceFace), m_size(size)
{
  for (unsigned int i = 0; i < size; i++) {
    m_indices[i] = indices[i];
  }
}

BOP_Face::~BOP_Face() = default;

void BOP_Face::setBBox(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3)
{
  m_box = BOP_BBox(p1, p2, p3);
  m_hasBox = true;
}

const std::vector<BOP_Face *> *BOP_Face::listNone()
{
  static const std::vector<BOP_Face *> none;
  return &none;
}

void BOP_Face::freeBBox()
{
  m_hasBox = false;
}

void BOP_Face::invert()
{
  // Swapping corners 0 and 2 reverses the ring for both sizes: a, b, c becomes c, b, a and a, b,
  // c, d becomes c, b, a, d.
  const BOP_Index t = m_indices[0];
  m_indices[0] = m_indices[2];
  m_indices[2] = t;
}

/* Shared by both forms: sides close the loop of the first n corners. */
static bool face_edge_index(const BOP_Index *idx, unsigned int n, BOP_Index v1, BOP_Index v2,
                            unsigned int &side)
{
  for (unsigned int k = 0; k < n; k++) {
    const BOP_Index a = idx[k], b = idx[(k + 1) % n];
    if ((a == v1 && b == v2) || (a == v2 && b == v1)) {
      // Sides count from 1: side k + 1 runs from corner k to the next. With corners 7, 4, 9,
      // asking for 9 and 7 matches at k = 2 and gives side 3. On false, side is left as it was.
      side = k + 1;
      return true;
    }
  }
  return false;
}

static bool face_contains(const BOP_Index *idx, unsigned int n, BOP_Index v)
{
  for (unsigned int k = 0; k < n; k++) {
    if (idx[k] == v) {
      return true;
    }
  }
  return false;
}

static void face_replace(BOP_Index *idx, unsigned int n, BOP_Index oldIndex, BOP_Index newIndex)
{
  for (unsigned int k = 0; k < n; k++) {
    if (idx[k] == oldIndex) {
      idx[k] = newIndex;
      return;
    }
  }
}

BOP_Face3::BOP_Face3(BOP_Index a, BOP_Index b, BOP_Index c, const BOP_Plane &plane,
                     int sourceFace)
    : BOP_Face(std::array<BOP_Index, 3>{a, b, c}.data(), 3, plane, sourceFace)
{
}

bool BOP_Face3::getEdgeIndex(BOP_Index v1, BOP_Index v2, unsigned int &side) const
{
  return face_edge_index(m_indices, 3, v1, v2, side);
}

void BOP_Face3::replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex)
{
  // A triangle holding both indices would end with the same corner twice and no area, so it is
  // discarded. This has to be tested before the replacement removes oldIndex.
  if (containsVertex(oldIndex) && containsVertex(newIndex)) {
    m_tag = DISCARDED;
  }
  face_replace(m_indices, 3, oldIndex, newIndex);
}

bool BOP_Face3::containsVertex(BOP_Index v) const
{
  return face_contains(m_indices, 3, v);
}

bool BOP_Face3::getNeighbours(BOP_Index v, BOP_Index &prev, BOP_Index &next) const
{
  for (unsigned int k = 0; k < 3; k++) {
    if (m_indices[k] == v) {
      // Adding 2 modulo 3 steps back one corner without an unsigned k going below 0.
      prev = m_indices[(k + 2) % 3];
      next = m_indices[(k + 1) % 3];
      return true;
    }
  }
  return false;
}

BOP_Face4::BOP_Face4(BOP_Index a, BOP_Index b, BOP_Index c, BOP_Index d,
                     const BOP_Plane &plane, int sourceFace)
    : BOP_Face(std::array<BOP_Index, 4>{a, b, c, d}.data(), 4, plane, sourceFace)
{
}

bool BOP_Face4::getEdgeIndex(BOP_Index v1, BOP_Index v2, unsigned int &side) const
{
  return face_edge_index(m_indices, 4, v1, v2, side);
}

void BOP_Face4::replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex)
{
  face_replace(m_indices, 4, oldIndex, newIndex);
}

bool BOP_Face4::containsVertex(BOP_Index v) const
{
  return face_contains(m_indices, 4, v);
}

bool BOP_Face4::getNeighbours(BOP_Index v, BOP_Index &prev, BOP_Index &next,
                              BOP_Index &opp) const
{
  for (unsigned int k = 0; k < 4; k++) {
    if (m_indices[k] == v) {
      prev = m_indices[(k + 3) % 4];
      next = m_indices[(k + 1) % 4];
      opp = m_indices[(k + 2) % 4];
      return true;
    }
  }
  return false;
}
