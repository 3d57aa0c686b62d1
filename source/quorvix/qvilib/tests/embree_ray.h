/* One Embree ray, nearest hit, for checking and timing the trees' ray casts against Embree. */
#pragma once

#include <embree3/rtcore.h>

#include <cmath>

struct EmbreeHit {
  int face; /* -1 for a miss */
  float dist, u, v;
};

inline EmbreeHit embree_cast_ray(RTCScene scene, const float o[3], const float d[3])
{
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rh;
  rh.ray.org_x = o[0];
  rh.ray.org_y = o[1];
  rh.ray.org_z = o[2];
  rh.ray.dir_x = d[0];
  rh.ray.dir_y = d[1];
  rh.ray.dir_z = d[2];
  rh.ray.tnear = 0.0f;
  rh.ray.tfar = INFINITY;
  rh.ray.time = 0.0f;
  rh.ray.mask = ~0u;
  rh.ray.id = 0;
  rh.ray.flags = 0;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.primID = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
    return {-1, 0.0f, 0.0f, 0.0f};
  }
  return {int(rh.hit.primID), rh.ray.tfar, rh.hit.u, rh.hit.v};
}
