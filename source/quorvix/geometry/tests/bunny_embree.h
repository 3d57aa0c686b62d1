/* The bunny of glmark2-data as a derived mesh of triangles and as an Embree scene, for checking
 * and timing the face trees against Embree. */
#pragma once

#include "bunny_mesh.h"

#include "QKE_DerivedMesh.h"
#include "QVI_kdopbvh.h"
#include "QKE_cdderivedmesh.h"
#include "meshdata_types.h"

#include "embree_ray.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <string>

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

/* Barycentric coordinates of a hit within this of an edge: a ray that two triangles may both
 * claim, where the two tracers may differ. */
constexpr float bunny_graze = 1e-4f;

inline bool bunny_near_edge(float u, float v)
{
  return u < bunny_graze || v < bunny_graze || 1.0f - u - v < bunny_graze;
}

/* Barycentric (u, v) of point p on face f relative to its corners 1 and 2. */
inline void bunny_face_uv(const DerivedMesh *dm, int f, const float p[3], float *u, float *v)
{
  DerivedMesh *m = const_cast<DerivedMesh *>(dm);
  const MFace &face = CDDM_face_array(m)[f];
  const MVert *mv = CDDM_vert_array(m);
  const float *a = mv[face.v1].co, *b = mv[face.v2].co, *c = mv[face.v3].co;
  float e0[3], e1[3], d[3];
  for (int i = 0; i < 3; i++) {
    e0[i] = b[i] - a[i];
    e1[i] = c[i] - a[i];
    d[i] = p[i] - a[i];
  }
  const float d00 = e0[0] * e0[0] + e0[1] * e0[1] + e0[2] * e0[2];
  const float d01 = e0[0] * e1[0] + e0[1] * e1[1] + e0[2] * e1[2];
  const float d11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
  const float d20 = d[0] * e0[0] + d[1] * e0[1] + d[2] * e0[2];
  const float d21 = d[0] * e1[0] + d[1] * e1[1] + d[2] * e1[2];
  const float den = d00 * d11 - d01 * d01;
  *u = (d11 * d20 - d01 * d21) / den;
  *v = (d00 * d21 - d01 * d20) / den;
}

/* Whether a face tree's hit on the bunny (hit.co on face hit.index) lies where Embree's hit (ref)
 * or its own is within the graze band of an edge: there the two tests may pick either face, or
 * neither. */
inline bool bunny_hit_grazes(const DerivedMesh *dm, const BVHRayResult &hit, const EmbreeHit &ref)
{
  if (ref.face >= 0 && bunny_near_edge(ref.u, ref.v)) {
    return true;
  }
  if (hit.index >= 0) {
    float u, v;
    bunny_face_uv(dm, hit.index, hit.co, &u, &v);
    return bunny_near_edge(u, v);
  }
  return false;
}

/* Whether the face tree and Embree agree on one ray away from the graze band: the same face (or
 * both none) at the same distance, up to the rounding of two different exact tests. */
inline bool bunny_same_hit(const BVHRayResult &hit, const EmbreeHit &ref)
{
  if (hit.index != ref.face) {
    return false;
  }
  return ref.face < 0 || std::fabs(hit.dist - ref.dist) <= 1e-4f * ref.dist;
}
