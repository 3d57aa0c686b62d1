/* Faces of the modeller's working mesh: triangles from the input, quads only from
 * splitting and merging. Corners are vertex indices into the working mesh. Sides count
 * from 1: side k joins corner k to the next one. */
#pragma once

#include "BOP_BBox.h"
#include "BOP_Plane.h"
#include "BOP_Tag.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

using BOP_Index = uint32_t;

class BOP_Mesh;

class BOP_Face {
public:
  virtual ~BOP_Face();
  /* Stores the side whose two ends are v1 and v2 (either order). */
  virtual bool getEdgeIndex(BOP_Index v1, BOP_Index v2, unsigned int &side) const = 0;
  /* Replaces the first corner holding oldIndex. */
  virtual void replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex) = 0;
  virtual bool containsVertex(BOP_Index v) const = 0;

  /* A face is made either in a guarded block of its own or, by new (mesh), in the runs of
   * records the mesh keeps until it goes; delete takes either kind. */
  static void *operator new(std::size_t size) noexcept;
  static void *operator new(std::size_t size, BOP_Mesh &mesh);
  static void operator delete(BOP_Face *face, std::destroying_delete_t) noexcept;
  /* only for a constructor that throws: an own block is freed, a record stays with the mesh */
  static void operator delete(void *block) noexcept;
  static void operator delete(void *, BOP_Mesh &) noexcept {}

  BOP_TAG getTag() const { return m_tag; }
  void setTag(BOP_TAG tag) { m_tag = tag; }
  const BOP_Plane &getPlane() const { return m_plane; }
  int getSourceFace() const { return m_sourceFace; }
  unsigned int size() const { return m_size; }
  BOP_Index getVertex(unsigned int i) const { return m_indices[i]; }
  unsigned int getSplit() const { return m_splitIndex; }
  void setSplit(unsigned int i) { m_splitIndex = i; }
  /* Set on first need; null before. */
  const BOP_BBox *getBBox() const { return m_hasBox ? &m_box : nullptr; }
  void setBBox(const MT_Point3 &p1, const MT_Point3 &p2, const MT_Point3 &p3);
  void freeBBox();
  /* Swaps the first and the third corner; the plane is kept. */
  void invert();
  /* The working list the face was put in, so membership needs no scan; null when unknown
   * (a list filled by hand), listNone() once it left its list. */
  const std::vector<BOP_Face *> *getList() const { return m_list; }
  void setList(const std::vector<BOP_Face *> *list) { m_list = list; }
  static const std::vector<BOP_Face *> *listNone();
  /* The face this one was split from; null for input faces and merged ones. */
  const BOP_Face *getParent() const { return m_parent; }
  void setParent(const BOP_Face *parent) { m_parent = parent; }

protected:
  BOP_Face(const BOP_Index *indices, unsigned int size, const BOP_Plane &plane, int sourceFace);
  BOP_Face(const BOP_Face &) = delete;
  BOP_Face &operator=(const BOP_Face &) = delete;

  BOP_TAG m_tag = UNCLASSIFIED;
  BOP_Plane m_plane;
  int m_sourceFace;
  BOP_Index m_indices[4] = {0, 0, 0, 0};
  unsigned int m_size;
  unsigned int m_splitIndex = 0;
  bool m_hasBox = false;
  BOP_BBox m_box{};
  const std::vector<BOP_Face *> *m_list = nullptr;
  const BOP_Face *m_parent = nullptr;
};

class BOP_Face3 : public BOP_Face {
public:
  BOP_Face3(BOP_Index a, BOP_Index b, BOP_Index c, const BOP_Plane &plane, int sourceFace);
  bool getEdgeIndex(BOP_Index v1, BOP_Index v2, unsigned int &side) const override;
  /* A replacement that would repeat a corner tags the face DISCARDED first. */
  void replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex) override;
  bool containsVertex(BOP_Index v) const override;
  /* The corners before and after v in winding order. */
  bool getNeighbours(BOP_Index v, BOP_Index &prev, BOP_Index &next) const;
};

class BOP_Face4 : public BOP_Face {
public:
  BOP_Face4(BOP_Index a, BOP_Index b, BOP_Index c, BOP_Index d, const BOP_Plane &plane,
            int sourceFace);
  bool getEdgeIndex(BOP_Index v1, BOP_Index v2, unsigned int &side) const override;
  void replaceVertexIndex(BOP_Index oldIndex, BOP_Index newIndex) override;
  bool containsVertex(BOP_Index v) const override;
  bool getNeighbours(BOP_Index v, BOP_Index &prev, BOP_Index &next, BOP_Index &opp) const;
};
