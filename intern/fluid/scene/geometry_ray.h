/* A ray of the scene's inside tests, numbered by its globals' ray counter. */
#pragma once

#include "vector3.h"

class lbxSimGlobals;

class lbxRay {
 public:
  lbxRay(const lbxVec3f &origin, const lbxVec3f &direction, unsigned int depth, float weight,
         lbxSimGlobals *globals);
  /* Takes a fresh id, not the one of the ray it copies. */
  lbxRay(const lbxRay &other);
  lbxRay &operator=(const lbxRay &) = delete;

  const lbxVec3f &getOrigin() const { return origin; }
  const lbxVec3f &getDirection() const { return direction; }
  int getId() const { return id; }
  /* Entry and exit distances of the box [start, end]; FLT_MAX for none. Either may be negative
   * (a plane behind the origin). */
  void intersectBox(const lbxVec3f &start, const lbxVec3f &end, float &r_entry,
                    float &r_exit) const;

  lbxVec3f origin, direction;
  lbxVec3f normal;
  unsigned int depth;
  float weight;
  lbxSimGlobals *mpGlob;
  bool flagA = false, flagB = false;
  int id = 0;
};
