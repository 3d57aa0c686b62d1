/*
 * Turns a description of a collision shape, from a simple box to a compound or a proxy, into
 * Bullet shapes. SetMesh and UpdateMesh fill flat vertex and triangle arrays from the collider
 * polygons of a game mesh, and CreateBulletShape builds shapes that may read those arrays in
 * place, so the description has to outlive them. Triangle meshes made from a mesh's own data are
 * entered in a map through which FindMesh lets objects share one description. Lifetime runs on a
 * reference count: AddShape takes a reference, SetProxy takes one over, and the destructor gives
 * them back and drops the map entry.
 */
#include "CcdShapeDescription.h"

#include "RAS_MeshObject.h"
#include "RAS_MeshVertex.h"
#include "RAS_Polygon.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "QKE_customdata.h"
#include "meshdata_types.h"

#include "btBulletCollisionCommon.h"
#include "BulletCollision/Gimpact/btGImpactShape.h"

#include <algorithm>
#include <map>

namespace
{

/* Static meshes shared between objects; entries hold no reference. */
std::map<RAS_MeshObject *, CcdShapeDescription *> &mesh_shape_map()
{
  static std::map<RAS_MeshObject *, CcdShapeDescription *> map;
  return map;
}

/* By value: the mesh it was entered under may be gone already. */
void stop_sharing(const CcdShapeDescription *description)
{
  std::erase_if(mesh_shape_map(), [description](const auto &entry) {
    return entry.second == description;
  });
}

/* The game-mesh polygon a derived face stands for. */
int face_origin(const int *index_layer, int face)
{
  return index_layer != nullptr ? index_layer[face] : face;
}

bool face_used(RAS_MeshObject *mesh, const int *index_layer, int face)
{
  // A derived face may have no origin (a negative index) or one past the polygon list. Both count
  // as unused, and the range test has to come before GetPolygon.
  const int origin = face_origin(index_layer, face);
  return origin >= 0 && origin < mesh->NumPolygons() && mesh->GetPolygon(origin)->IsCollider();
}

} // namespace

CcdShapeDescription::CcdShapeDescription()
{
  m_childTrans.setIdentity();
}

CcdShapeDescription::~CcdShapeDescription()
{
  for (CcdShapeDescription *child : m_shapeArray) {
    child->Release();
  }
  m_shapeArray.clear();
  // Bullet's mesh shape does not delete the interface it was given, so that is freed by hand, and
  // first, while the shape can still return it.
  if (m_unscaledShape != nullptr) {
    delete m_unscaledShape->getMeshInterface();
    delete m_unscaledShape;
  }
  m_vertexArray.clear();
  // Without this, FindMesh would hand out a pointer to a deleted description.
  if (m_shapeType == PHY_SHAPE_MESH) {
    stop_sharing(this);
  }
  if (m_shapeType == PHY_SHAPE_PROXY && m_shapeProxy != nullptr) {
    m_shapeProxy->Release();
  }
}

// Returns the references left. At 0 the object has deleted itself and the caller must not touch it
// again.
int CcdShapeDescription::Release()
{
  if (--m_refCount > 0) {
    return m_refCount;
  }
  delete this;
  return 0;
}

void CcdShapeDescription::ClearArrays()
{
  m_vertexArray.clear();
  m_polygonIndexArray.clear();
  m_triFaceArray.clear();
  m_triFaceUVcoArray.clear();
}

// Looks for a description that can be shared. Hulls and shapes from a given derived mesh are not
// entered by SetMesh, so such requests get null at once. No reference is added for the caller.
CcdShapeDescription *CcdShapeDescription::FindMesh(RAS_MeshObject *mesh, DerivedMesh *dm, bool polytope)
{
  if (polytope || dm != nullptr) {
    return nullptr;
  }
  auto it = mesh_shape_map().find(mesh);
  if (it == mesh_shape_map().end()) {
    return nullptr;
  }
  /* Entered under a mesh that went, whose address the asked one now has. */
  if (it->second->GetMesh() != mesh) {
    mesh_shape_map().erase(it);
    return nullptr;
  }
  return it->second;
}

// Fills the arrays from the used faces, either as bare hull points or as indexed triangles.
// Triangles take two passes: the first numbers the used vertices and counts triangles, the second
// writes into arrays of the final size. On false the arrays are empty and the type is
// PHY_SHAPE_NONE, for which CreateBulletShape returns null.
bool CcdShapeDescription::SetMesh(RAS_MeshObject *meshobj, DerivedMesh *dm, bool polytope)
{
  m_shapeType = PHY_SHAPE_NONE;
  m_meshObject.Reset(nullptr);
  bool has_collider = false;
  for (int i = 0; meshobj != nullptr && i < meshobj->NumPolygons(); i++) {
    has_collider |= meshobj->GetPolygon(i)->IsCollider();
  }
  if (!has_collider) {
    ClearArrays();
    return false;
  }
  // A derived mesh made here is released here; one passed in stays the caller's.
  const bool free_dm = dm == nullptr;
  if (free_dm) {
    if (meshobj->GetMesh() == nullptr) {
      ClearArrays();
      return false;
    }
    dm = CDDM_from_mesh(meshobj->GetMesh(), nullptr);
  }
  MVert *mvert = dm->vertArray(dm);
  MFace *mface = dm->faceArray(dm);
  const int numfaces = dm->faceCount(dm);
  const int numverts = dm->vertCount(dm);
  const int *index_layer = static_cast<const int *>(dm->faceLayerArray(dm, CDOrigIndex));
  const MTFace *tface = static_cast<const MTFace *>(dm->faceLayerArray(dm, CDMTFace));

  m_shapeType = polytope ? PHY_SHAPE_POLYTOPE : PHY_SHAPE_MESH;
  /* Each used face with its corners (v4 0 makes a triangle); corners outside the vertex array
   * (a damaged document) leave the face out. */
  auto for_used_faces = [&](auto &&visit) {
    for (int p = 0; p < numfaces; p++) {
      const MFace &f = mface[p];
      const unsigned v[4] = {unsigned(f.v1), unsigned(f.v2), unsigned(f.v3), unsigned(f.v4)};
      const int n = f.v4 ? 4 : 3;
      bool valid = true;
      for (int c = 0; c < n; c++) {
        // As unsigned, a negative index becomes a huge number and fails this same test.
        valid &= v[c] < unsigned(numverts);
      }
      if (valid && face_used(meshobj, index_layer, p)) {
        visit(p, v, n);
      }
    }
  };
  // Maps a mesh vertex to its place in m_vertexArray, -1 while unused. Places follow first use:
  // faces (5, 2, 9) and (9, 2, 7) give 5, 2, 9 and 7 the places 0, 1, 2 and 3, so vertices of
  // unused faces take no room.
  std::vector<int> new_index(size_t(numverts), -1);
  if (polytope) {
    int count = 0;
    m_vertexArray.clear();
    for_used_faces([&](int, const unsigned *v, int n) {
      for (int c = 0; c < n; c++) {
        if (new_index[v[c]] == -1) {
          new_index[v[c]] = count++;
          m_vertexArray.push_back(mvert[v[c]].co[0]);
          m_vertexArray.push_back(mvert[v[c]].co[1]);
          m_vertexArray.push_back(mvert[v[c]].co[2]);
        }
      }
    });
  }
  else {
    int count = 0;
    int tris = 0;
    for_used_faces([&](int, const unsigned *v, int n) {
      for (int c = 0; c < n; c++) {
        if (new_index[v[c]] == -1) {
          new_index[v[c]] = count++;
        }
      }
      tris += n == 4 ? 2 : 1;
    });
    m_vertexArray.resize(count * 3);
    m_polygonIndexArray.resize(size_t(tris));
    m_triFaceArray.resize(size_t(tris) * 3);
    if (tface != nullptr) {
      m_triFaceUVcoArray.resize(size_t(tris) * 3);
    }
    else {
      m_triFaceUVcoArray.clear();
    }
    std::vector<bool> written(size_t(count), false);
    int tri = 0;
    // The slot is the corner's place in m_triFaceArray. UVs are stored by slot and not by vertex,
    // since neighbouring faces can have different UVs at a shared vertex.
    auto put_corner = [&](unsigned vert, int slot, const float *uv) {
      const int ni = new_index[vert];
      m_triFaceArray[size_t(slot)] = ni;
      if (!written[size_t(ni)]) {
        written[size_t(ni)] = true;
        for (int k = 0; k < 3; k++) {
          m_vertexArray[ni * 3 + k] = mvert[vert].co[k];
        }
      }
      if (tface != nullptr) {
        m_triFaceUVcoArray[size_t(slot)].uv[0] = uv[0];
        m_triFaceUVcoArray[size_t(slot)].uv[1] = uv[1];
      }
    };
    // Gives the pointers a target when there is no texture layer; put_corner does not read them
    // then.
    static const float no_uv[2] = {0.0f, 0.0f};
    for_used_faces([&](int p, const unsigned *v, int n) {
      const float *uv[4] = {no_uv, no_uv, no_uv, no_uv};
      if (tface != nullptr) {
        for (int c = 0; c < 4; c++) {
          uv[c] = tface[p].uv[c];
        }
      }
      // A quad is cut along its 0-2 diagonal and both halves keep its winding. If its first half
      // is triangle 10, the quad fills slots 30 to 35 and triangles 10 and 11 record the same
      // polygon.
      static const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (int t = 0; t < (n == 4 ? 2 : 1); t++) {
        for (int c = 0; c < 3; c++) {
          put_corner(v[corners[t][c]], tri * 3 + c, uv[corners[t][c]]);
        }
        m_polygonIndexArray[size_t(tri)] = face_origin(index_layer, p);
        tri++;
      }
    });
  }
  if (free_dm) {
    dm->release(dm);
  }
  m_meshObject.Reset(meshobj);
  // An existing entry for the mesh is left alone by insert; this description then works unshared.
  if (!polytope && free_dm) {
    mesh_shape_map().insert(std::make_pair(meshobj, this));
  }
  return true;
}

// Rebuilds the triangle arrays from the current vertex positions of the given mesh, or of the one
// already held when it is null. Descriptions of another type than a triangle mesh are refused.
bool CcdShapeDescription::UpdateMesh(DV_GameObject * /*gameobj*/, RAS_MeshObject *meshobj)
{
  if (meshobj == nullptr) {
    meshobj = GetMesh();
  }
  if (meshobj == nullptr || m_shapeType != PHY_SHAPE_MESH) {
    return false;
  }
  /* The game mesh's own vertices: deformers hand no derived mesh to the physics side. */
  const int numverts = meshobj->SharedVertexMapSize();
  std::vector<int> new_index(size_t(numverts > 0 ? numverts : 0), -1);
  int count = 0;
  int tris = 0;
  for (int p = 0; p < meshobj->NumPolygons(); p++) {
    RAS_Polygon *poly = meshobj->GetPolygon(p);
    if (!poly->IsCollider()) {
      continue;
    }
    for (int c = 0; c < poly->GetNumVertex(); c++) {
      const int orig = poly->GetVertex(c)->getOrigIndex();
      if (orig >= 0 && orig < numverts && new_index[size_t(orig)] == -1) {
        new_index[size_t(orig)] = count++;
      }
    }
    tris += poly->GetNumVertex() == 4 ? 2 : 1;
  }
  m_vertexArray.resize(count * 3);
  m_triFaceArray.resize(size_t(tris) * 3);
  // CreateBulletShape takes its triangle count from the size of this array, so the size matters
  // even though the values end up as -1.
  m_polygonIndexArray.resize(size_t(tris));
  std::vector<bool> written(size_t(count), false);
  int tri = 0;
  for (int p = 0; p < meshobj->NumPolygons(); p++) {
    RAS_Polygon *poly = meshobj->GetPolygon(p);
    if (!poly->IsCollider()) {
      continue;
    }
    static const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < (poly->GetNumVertex() == 4 ? 2 : 1); t++) {
      for (int c = 0; c < 3; c++) {
        const int orig = poly->GetVertex(corners[t][c])->getOrigIndex();
        const int ni = (orig >= 0 && orig < numverts) ? new_index[size_t(orig)] : 0;
        m_triFaceArray[size_t(tri * 3 + c)] = ni;
        if (ni < count && !written[size_t(ni)]) {
          written[size_t(ni)] = true;
          const float *co = meshobj->GetSharedVertexPosition(orig);
          for (int k = 0; k < 3; k++) {
            m_vertexArray[ni * 3 + k] = co != nullptr ? co[k] : poly->GetVertex(corners[t][c])->getXYZ()[k];
          }
        }
      }
      tri++;
    }
  }
  /* The rebuilt triangles are not traced back to their polygons: ray tests report none. */
  std::fill(m_polygonIndexArray.begin(), m_polygonIndexArray.end(), -1);
  // The unscaled shape may hold pointers into the arrays just resized, so the next
  // CreateBulletShape has to rebuild it. If there is none yet, the first request builds it anyway.
  if (m_unscaledShape != nullptr) {
    m_forceReInstance = true;
  }
  /* No longer that mesh's shape, and the entry would outlive this description. */
  if (meshobj != GetMesh()) {
    stop_sharing(this);
  }
  m_meshObject.Reset(meshobj);
  return true;
}

// Returns a new shape for the caller to own, or null when there is nothing to build. A proxy
// passes the call on and a compound builds its children by recursion. A triangle mesh gives either
// a separate GImpact shape per call or a light wrapper around the one m_unscaledShape.
btCollisionShape *CcdShapeDescription::CreateBulletShape(btScalar margin, bool useGimpact, bool useBvh)
{
  btCollisionShape *shape = nullptr;
  switch (m_shapeType) {
    case PHY_SHAPE_PROXY:
      return m_shapeProxy != nullptr ? m_shapeProxy->CreateBulletShape(margin, useGimpact, useBvh) : nullptr;
    case PHY_SHAPE_BOX:
      shape = new btBoxShape(m_halfExtend);
      shape->setMargin(margin);
      return shape;
    case PHY_SHAPE_CYLINDER:
      shape = new btCylinderShapeZ(m_halfExtend);
      shape->setMargin(margin);
      return shape;
    case PHY_SHAPE_CONE:
      shape = new btConeShapeZ(m_radius, m_height);
      shape->setMargin(margin);
      return shape;
    case PHY_SHAPE_SPHERE:
      shape = new btSphereShape(m_radius);
      shape->setMargin(margin);
      return shape;
    case PHY_SHAPE_POLYTOPE:
      // The points are packed x, y, z: 24 scalars are 8 points, three scalars apart. The hull
      // copies them, so later changes to the array do not reach it.
      shape = new btConvexHullShape(&m_vertexArray[0], m_vertexArray.size() / 3, 3 * sizeof(btScalar));
      shape->setMargin(margin);
      return shape;
    case PHY_SHAPE_MESH: {
      if (m_polygonIndexArray.empty()) {
        return nullptr;
      }
      if (useGimpact) {
        btTriangleIndexVertexArray *indexVertexArrays = new btTriangleIndexVertexArray(
            int(m_polygonIndexArray.size()), m_triFaceArray.data(), 3 * sizeof(int),
            m_vertexArray.size() / 3, &m_vertexArray[0], 3 * sizeof(btScalar));
        btGImpactMeshShape *gimpactShape = new btGImpactMeshShape(indexVertexArrays);
        gimpactShape->setMargin(margin);
        gimpactShape->updateBound();
        /* The mesh interface goes with the shape when the controller deletes it. */
        return gimpactShape;
      }
      if (m_unscaledShape == nullptr || m_forceReInstance) {
        btStridingMeshInterface *meshData;
        // Without welding, Bullet reads the description's arrays in place. With a threshold,
        // btTriangleMesh copies the triangles and merges close vertices as they are added.
        if (m_weldingThreshold == 0.0f) {
          meshData = new btTriangleIndexVertexArray(int(m_polygonIndexArray.size()), m_triFaceArray.data(),
                                                    3 * sizeof(int), m_vertexArray.size() / 3,
                                                    &m_vertexArray[0], 3 * sizeof(btScalar));
        }
        else {
          btTriangleMesh *collisionMeshData = new btTriangleMesh(true, false);
          collisionMeshData->m_weldingThreshold = m_weldingThreshold;
          for (size_t i = 0; i + 2 < m_triFaceArray.size(); i += 3) {
            const btScalar *a = &m_vertexArray[m_triFaceArray[i] * 3];
            const btScalar *b = &m_vertexArray[m_triFaceArray[i + 1] * 3];
            const btScalar *c = &m_vertexArray[m_triFaceArray[i + 2] * 3];
            collisionMeshData->addTriangle(btVector3(a[0], a[1], a[2]), btVector3(b[0], b[1], b[2]),
                                           btVector3(c[0], c[1], c[2]), true);
          }
          meshData = collisionMeshData;
        }
        if (m_unscaledShape != nullptr) {
          /* Rebuilt in place: scaled shapes made before point at this object. */
          delete m_unscaledShape->getMeshInterface();
          // Placement new needs the old object ended first, or the memory held by its tree would
          // leak.
          m_unscaledShape->~btBvhTriangleMeshShape();
          new (m_unscaledShape) btBvhTriangleMeshShape(meshData, true, useBvh);
        }
        else {
          m_unscaledShape = new btBvhTriangleMeshShape(meshData, true, useBvh);
        }
        m_forceReInstance = false;
      }
      else if (useBvh && m_unscaledShape->getOptimizedBvh() == nullptr) {
        // The shape was first built for a caller that wanted no tree. The opposite case needs no
        // work: a shape with a tree is reused as it is.
        m_unscaledShape->buildOptimizedBvh();
      }
      // Scaling is set on this wrapper, so users of one description can have different scales over
      // the same triangles.
      shape = new btScaledBvhTriangleMeshShape(m_unscaledShape, btVector3(1.0f, 1.0f, 1.0f));
      shape->setMargin(margin);
      return shape;
    }
    case PHY_SHAPE_COMPOUND: {
      if (m_shapeArray.empty()) {
        return nullptr;
      }
      btCompoundShape *compoundShape = new btCompoundShape();
      // A child that yields no shape is skipped, so positions in the compound can differ from
      // those in m_shapeArray: if the second of three is skipped, the third becomes compound child
      // 1.
      for (CcdShapeDescription *child : m_shapeArray) {
        btCollisionShape *childShape = child->CreateBulletShape(margin, useGimpact, useBvh);
        if (childShape != nullptr) {
          // Scale first: addChildShape measures the child to extend the compound's own bounds.
          childShape->setLocalScaling(child->m_childScale);
          compoundShape->addChildShape(child->m_childTrans, childShape);
        }
      }
      return compoundShape;
    }
    default:
      return nullptr;
  }
}

// The child gains a reference of its own, given back by RemoveChildShape or the destructor; the
// caller keeps the one it had.
void CcdShapeDescription::AddShape(CcdShapeDescription *shapeInfo)
{
  m_shapeArray.push_back(shapeInfo);
  shapeInfo->AddRef();
}

// Takes over the caller's reference: there is no AddRef here, yet the destructor releases the
// target. Null is refused and changes nothing.
bool CcdShapeDescription::SetProxy(CcdShapeDescription *other)
{
  if (other == nullptr) {
    return false;
  }
  m_shapeProxy = other;
  m_shapeType = PHY_SHAPE_PROXY;
  return true;
}

// Matches a child that is shapeInfo itself or a proxy pointing straight at it; proxies of proxies
// are not followed. A null userData accepts any child. Returns -1 when nothing fits.
int CcdShapeDescription::FindChildShape(CcdShapeDescription *shapeInfo, void *userData)
{
  if (shapeInfo == nullptr) {
    return -1;
  }
  for (size_t i = 0; i < m_shapeArray.size(); i++) {
    CcdShapeDescription *child = m_shapeArray[i];
    if ((userData == nullptr || userData == child->m_userData) &&
        (child == shapeInfo ||
         (child->m_shapeType == PHY_SHAPE_PROXY && child->m_shapeProxy == shapeInfo)))
    {
      return int(i);
    }
  }
  return -1;
}

// Moves the last child into the gap, so indices found earlier go stale: removing 1 from A, B, C, D
// leaves A, D, C.
bool CcdShapeDescription::RemoveChildShape(int i)
{
  if (i < 0 || i >= int(m_shapeArray.size())) {
    return false;
  }
  m_shapeArray[size_t(i)]->Release();
  if (i < int(m_shapeArray.size()) - 1) {
    m_shapeArray[size_t(i)] = m_shapeArray.back();
  }
  m_shapeArray.pop_back();
  return true;
}
