/* How to build the Bullet collision shape of a game object: a primitive, a triangle mesh or a
 * convex hull taken from a game mesh, a compound of child descriptions, or a proxy for another
 * description. Controllers keep a counted reference and build their own Bullet shape from it;
 * the triangle arrays and the tree of a static mesh are shared, through a process-wide map from
 * game mesh to description. Per triangle the arrays also carry the game-mesh polygon it came
 * from and its corners' texture coordinates. */
#pragma once

#include "GuardedAllocation.h"
#include "RAS_MeshReference.h"

#include "LinearMath/btAlignedObjectArray.h"
#include "LinearMath/btTransform.h"

#include <vector>

class btBvhTriangleMeshShape;
class btCollisionShape;
class DV_GameObject;
class RAS_MeshObject;
struct DerivedMesh;

enum PHY_ShapeType {
  PHY_SHAPE_NONE = 0,
  PHY_SHAPE_BOX = 1,
  PHY_SHAPE_SPHERE = 2,
  PHY_SHAPE_CYLINDER = 3,
  PHY_SHAPE_CONE = 4,
  PHY_SHAPE_MESH = 5,
  PHY_SHAPE_POLYTOPE = 6,
  PHY_SHAPE_COMPOUND = 7,
  PHY_SHAPE_PROXY = 8,
};

class CcdShapeDescription
{
public:
  GUARDED_CLASS_ALLOC("CcdShapeDescription")

  struct UVco {
    float uv[2];
  };

  CcdShapeDescription();
  CcdShapeDescription(const CcdShapeDescription &) = delete;
  CcdShapeDescription &operator=(const CcdShapeDescription &) = delete;

  CcdShapeDescription *AddRef()
  {
    m_refCount++;
    return this;
  }
  /* Destroys the description when no reference is left; the new count. */
  int Release();

  /* False, with every array emptied, without a mesh or a collider polygon. */
  bool SetMesh(RAS_MeshObject *meshobj, DerivedMesh *dm, bool polytope);
  /* Refills a mesh-kind description from the current state of an object's mesh. */
  bool UpdateMesh(DV_GameObject *gameobj, RAS_MeshObject *mesh);
  /* A new shape the caller owns, or null for kinds that cannot be built. */
  btCollisionShape *CreateBulletShape(btScalar margin, bool useGimpact = false, bool useBvh = true);
  /* The shared description of a static mesh, or null. */
  static CcdShapeDescription *FindMesh(RAS_MeshObject *mesh, DerivedMesh *dm, bool polytope);

  /* Adds one reference to the child. */
  void AddShape(CcdShapeDescription *shapeInfo);
  /* The target gets no reference here: the caller adds one. */
  bool SetProxy(CcdShapeDescription *other);
  int FindChildShape(CcdShapeDescription *shapeInfo, void *userData);
  bool RemoveChildShape(int index);
  CcdShapeDescription *GetChildShape(int i)
  {
    return (i < 0 || i >= int(m_shapeArray.size())) ? nullptr : m_shapeArray[size_t(i)];
  }
  int GetNumChildren() const { return int(m_shapeArray.size()); }

  void SetWeldingThreshold(float threshold) { m_weldingThreshold = threshold; }
  float GetWeldingThreshold() const { return m_weldingThreshold; }

  PHY_ShapeType m_shapeType = PHY_SHAPE_NONE;
  btScalar m_radius = 1.0f;
  btScalar m_height = 1.0f;
  btVector3 m_halfExtend{0.0f, 0.0f, 0.0f};
  btTransform m_childTrans;
  btVector3 m_childScale{1.0f, 1.0f, 1.0f};
  void *m_userData = nullptr;
  btAlignedObjectArray<btScalar> m_vertexArray;
  std::vector<int> m_polygonIndexArray;
  std::vector<int> m_triFaceArray;
  std::vector<UVco> m_triFaceUVcoArray;

  /* The game mesh it was made from; null once that mesh is gone (a freed library's). */
  RAS_MeshObject *GetMesh() const { return m_meshObject.Get(); }
  btBvhTriangleMeshShape *GetUnscaledShape() const { return m_unscaledShape; }
  CcdShapeDescription *GetProxyTarget() const { return m_shapeProxy; }
  int GetRefCount() const { return m_refCount; }

private:
  ~CcdShapeDescription();
  void ClearArrays();

  int m_refCount = 1;
  RAS_MeshReference m_meshObject{nullptr};
  btBvhTriangleMeshShape *m_unscaledShape = nullptr;
  std::vector<CcdShapeDescription *> m_shapeArray;
  bool m_forceReInstance = false;
  float m_weldingThreshold = 0.0f;
  CcdShapeDescription *m_shapeProxy = nullptr;
};
