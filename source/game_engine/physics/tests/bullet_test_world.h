/* What the Bullet glue's tests build on: a game mesh with the derived mesh it came from, and an
 * environment that makes box bodies and deletes them before itself. */
#pragma once

#include "CcdPhysicsController.h"
#include "CcdPhysicsEnvironment.h"
#include "DefaultMotionState.h"

#include "RAS_IPolyMaterial.h"
#include "RAS_MaterialBucket.h"
#include "RAS_MeshObject.h"
#include "RAS_Polygon.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "meshdata_types.h"

#include "btBulletDynamicsCommon.h"

#include <array>
#include <memory>
#include <vector>

/* A game mesh of polygons (corners are source vertices) and the derived mesh it came from. */
struct MeshSource {
  RAS_IPolyMaterial material;
  RAS_MaterialBucket bucket{&material};
  RAS_MeshObject mesh;
  DerivedMesh *dm = nullptr;

  MeshSource(const std::vector<std::array<float, 3>> &cos, const std::vector<std::array<int, 4>> &faces,
             const std::vector<bool> &collider, Mesh *document = nullptr, bool visible = false)
      : mesh(document)
  {
    mesh.SizeSharedVertexMap(int(cos.size()));
    for (size_t f = 0; f < faces.size(); f++) {
      const int n = faces[f][3] != 0 ? 4 : 3;
      RAS_Polygon *poly = mesh.AddPolygon(&bucket, n);
      poly->SetCollider(collider[f]);
      poly->SetVisible(visible);
      for (int c = 0; c < n; c++) {
        const std::array<float, 3> &p = cos[size_t(faces[f][size_t(c)])];
        mesh.AddVertex(poly, c, MT_Point3(p[0], p[1], p[2]), MT_Vector2{0, 0}, MT_Vector2{0, 0},
                       MT_Vector4(0, 0, 0, 0), 0xFFFFFFFFu, MT_Vector3(0, 0, 1), false, faces[f][size_t(c)]);
      }
    }
    dm = CDDM_new(int(cos.size()), 0, int(faces.size()));
    MVert *mv = CDDM_vert_array(dm);
    for (size_t i = 0; i < cos.size(); i++) {
      for (int c = 0; c < 3; c++) {
        mv[i].co[c] = cos[i][size_t(c)];
      }
    }
    MFace *mf = CDDM_face_array(dm);
    for (size_t i = 0; i < faces.size(); i++) {
      mf[i].v1 = faces[i][0];
      mf[i].v2 = faces[i][1];
      mf[i].v3 = faces[i][2];
      mf[i].v4 = faces[i][3];
    }
  }
  ~MeshSource() { dm->release(dm); }
};

const std::vector<std::array<float, 3>> quad_cos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
/* Corner 0 first would read as a triangle (v4 = 0 marks one): the quad starts at vertex 1. */
const std::vector<std::array<float, 3>> quad_cos_shifted = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

struct Env {
  CcdPhysicsEnvironment env;
  std::vector<std::unique_ptr<CcdPhysicsController>> ctrls;

  /* A box body; mass 0 makes it static (flag 1). */
  CcdPhysicsController *Box(const btVector3 &half, const btVector3 &pos, float mass, bool add = true,
                            short group = 1, short mask = 31, bool sensor = false)
  {
    CcdControllerSettings ci;
    ci.m_collisionShape = new btBoxShape(half);
    ci.m_collisionShape->setMargin(0.04f);
    DefaultMotionState *ms = new DefaultMotionState();
    ms->writePosition(pos.x(), pos.y(), pos.z());
    ci.m_MotionState = ms;
    ci.m_mass = mass;
    ci.m_collisionFlags = mass == 0.0f ? btCollisionObject::CF_STATIC_OBJECT : 0;
    ci.m_physicsEnv = &env;
    ci.m_collisionFilterGroup = group;
    ci.m_collisionFilterMask = mask;
    ci.m_bSensor = sensor;
    ci.m_bRigid = true;
    ctrls.push_back(std::make_unique<CcdPhysicsController>(ci));
    if (add) {
      env.addPhysicsController(ctrls.back().get());
    }
    return ctrls.back().get();
  }
  ~Env()
  {
    /* Controllers leave the world before it goes. */
    ctrls.clear();
  }
};
