/*
 * Numbers rays and measures where a ray's line enters and leaves an axis-aligned box. Both
 * constructors draw the id from the counter in the globals, so a copy advances it too.
 * intersectBox finds one candidate entry and exit plane per axis, takes the farthest entry and the
 * nearest exit, and keeps each only if its point lies on the box.
 */
#include "geometry_ray.h"

#include "sim_globals.h"

#include <cfloat>
#include <cmath>

static int next_id(lbxSimGlobals *globals)
{
  // Without globals the id is 0. With them the counter is raised first, so a count of 4 gives id
  // 5.
  if (!globals) {
    return 0;
  }
  return ++globals->rayCount();
}

lbxRay::lbxRay(const lbxVec3f &o, const lbxVec3f &d, unsigned int dep, float w,
               lbxSimGlobals *globals)
    : origin(o), direction(d), depth(dep), weight(w), mpGlob(globals), id(next_id(globals))
{
}

lbxRay::lbxRay(const lbxRay &other)
    : origin(other.origin), direction(other.direction), normal(other.normal),
      depth(other.depth), weight(other.weight), mpGlob(other.mpGlob), flagA(other.flagA),
      flagB(other.flagB), id(next_id(other.mpGlob))
{
}

static const float none = FLT_MAX;
static const float eps = 1e-5f;

/* The distance to the plane of axis a (none without a plane or along a parallel axis). */
static float plane_distance(const lbxVec3f &o, const lbxVec3f &d, int a, bool has, float plane)
{
  // The negated comparison also turns a NaN direction into none instead of a NaN distance.
  if (!has || !(std::fabs(d[a]) > eps)) {
    return none;
  }
  return (plane - o[a]) / d[a];
}

/* The point at distance t lies within the box on the two other axes. */
static bool within(const lbxVec3f &o, const lbxVec3f &d, float t, int axis, const lbxVec3f &s,
                   const lbxVec3f &e)
{
  const lbxVec3f q = o + d * t;
  for (int b = 0; b < 3; b++) {
    if (b != axis && (q[b] < s[b] - eps || q[b] > e[b] + eps)) {
      return false;
    }
  }
  return true;
}

void lbxRay::intersectBox(const lbxVec3f &s, const lbxVec3f &e, float &r_entry,
                          float &r_exit) const
{
  const lbxVec3f &o = origin, &d = direction;
  float entry[3], exit[3];
  for (int a = 0; a < 3; a++) {
    bool has = true;
    float plane = 0.0f;
    if (o[a] < s[a]) {
      plane = s[a];
    }
    else if (o[a] > e[a]) {
      plane = e[a];
    }
    else if (d[a] > 0.0f) {
      plane = s[a];
    }
    else if (d[a] < 0.0f) {
      plane = e[a];
    }
    else {
      has = false;
    }
    entry[a] = plane_distance(o, d, a, has, plane);

    has = true;
    if (o[a] < s[a]) {
      plane = e[a];
    }
    else if (o[a] > e[a]) {
      plane = s[a];
    }
    else if (d[a] > 0.0f) {
      plane = e[a];
    }
    else if (d[a] < 0.0f) {
      plane = s[a];
    }
    else {
      has = false;
    }
    exit[a] = plane_distance(o, d, a, has, plane);
  }

  // none is FLT_MAX and would win a search for the largest entry, so it is skipped here; the
  // search for the smallest exit needs no such test. A ray from (-1, 0.5, 0.5) along +x against
  // the unit box has planes on x only: entry 1, exit 2.
  int axis = 0;
  for (int a = 1; a < 3; a++) {
    if (entry[a] != none && (entry[a] > entry[axis] || entry[axis] == none)) {
      axis = a;
    }
  }
  r_entry = entry[axis] != none && within(o, d, entry[axis], axis, s, e) ? entry[axis] : none;

  axis = 0;
  for (int a = 1; a < 3; a++) {
    if (exit[a] < exit[axis]) {
      axis = a;
    }
  }
  r_exit = exit[axis] != none && within(o, d, exit[axis], axis, s, e) ? exit[axis] : none;
}
