/* The bunny of glmark2-data as a derived mesh of triangles and as an Embree scene, for checking
 * and timing the face trees against Embree. */
#pragma once

#include "bunny_mesh.h"

#include "QKE_DerivedMesh.h"
#include "QKE_cdderivedmesh.h"
#include "meshdata_types.h"

#include "embree_ray.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>

inline DerivedMesh *bunny_derived_mesh(const BunnyMesh &mesh)
{
  DerivedMesh *dm = CDDM_new(int(mesh.verts.size()), 0, int(mesh.tris.size()));
  MVert *mv = CDDM_vert_array(dm);
  for (size_t i = 0; i < mesh.verts.size(); i++) {
    std::copy(mesh.verts[i].begin(), mesh.verts[i].end(), mv[i].co);
  }
  MFace *mf = CDDM_face_array(dm);
  for (size_t i = 0; i < mesh.tris.size(); i++) {
    mf[i].v1 = int(mesh.tris[i][0]);
    mf[i].v2 = int(mesh.tris[i][1]);
    mf[i].v3 = int(mesh.tris[i][2]);
    mf[i].v4 = 0;
  }
  return dm;
}

/* A committed scene of one triangle geometry; the caller releases it. */
inline RTCScene bunny_embree_scene(RTCDevice device, const BunnyMesh &mesh)
{
  RTCScene scene = rtcNewScene(device);
  RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  float *vb = static_cast<float *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.verts.size()));
  for (size_t i = 0; i < mesh.verts.size(); i++) {
    std::copy(mesh.verts[i].begin(), mesh.verts[i].end(), vb + 3 * i);
  }
  unsigned *ib = static_cast<unsigned *>(rtcSetNewGeometryBuffer(
      geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.tris.size()));
  for (size_t i = 0; i < mesh.tris.size(); i++) {
    std::copy(mesh.tris[i].begin(), mesh.tris[i].end(), ib + 3 * i);
  }
  rtcCommitGeometry(geom);
  rtcAttachGeometry(scene, geom);
  rtcReleaseGeometry(geom);
  rtcCommitScene(scene);
  return scene;
}

/* Rays from a sphere around the mesh's bounds toward random points inside them: unit
 * directions, most hitting. */
struct BunnyRays {
  std::vector<std::array<float, 3>> origin, dir;
};

inline BunnyRays bunny_random_rays(const BunnyMesh &mesh, int count, unsigned seed)
{
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const auto &v : mesh.verts) {
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], v[size_t(a)]);
      hi[a] = std::max(hi[a], v[size_t(a)]);
    }
  }
  float centre[3], radius = 0.0f;
  for (int a = 0; a < 3; a++) {
    centre[a] = 0.5f * (lo[a] + hi[a]);
    radius += (hi[a] - lo[a]) * (hi[a] - lo[a]);
  }
  radius = std::sqrt(radius);
  /* A small linear congruential generator keeps the rays the same on every platform. */
  unsigned state = seed;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  };
  BunnyRays rays;
  for (int i = 0; i < count; i++) {
    std::array<float, 3> o, t, d;
    float len = 0.0f;
    do {
      len = 0.0f;
      for (size_t a = 0; a < 3; a++) {
        o[a] = next() * 2.0f - 1.0f;
        len += o[a] * o[a];
      }
    } while (len < 1e-4f || len > 1.0f);
    len = std::sqrt(len);
    for (size_t a = 0; a < 3; a++) {
      o[a] = centre[a] + o[a] / len * radius;
      t[a] = lo[a] + next() * (hi[a] - lo[a]);
    }
    len = 0.0f;
    for (size_t a = 0; a < 3; a++) {
      d[a] = t[a] - o[a];
      len += d[a] * d[a];
    }
    len = std::sqrt(len);
    for (size_t a = 0; a < 3; a++) {
      d[a] /= len;
    }
    rays.origin.push_back(o);
    rays.dir.push_back(d);
  }
  return rays;
}
