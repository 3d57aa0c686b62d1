/* A named surface description; the fluid library only reads the name. */
#pragma once

#include "guarded_new.h"

#include "vector3.h"

#include <cstddef>
#include <string>
#include <vector>

#include "MEM_Allocator.h"

/* Plain data with public fields and no checks on the values. The list type below holds raw
   pointers, so destroying a list does not delete its materials. */
class lbxMaterial {
 public:
  lbxMaterial() = default;
  lbxMaterial(const std::string &name, const lbxVec3f &colour, const lbxVec3f &second,
              float s0, float s1, float s2, float s3, float s4, float s5, const lbxVec3f &third,
              int value)
      : mName(name), mColour(colour), mSecondColour(second), mSettings{s0, s1, s2, s3, s4, s5},
        mThirdColour(third), mValue(value)
  {
  }
  LBX_GUARDED_NEW("lbxMaterial")

  std::string mName = "default";
  /* The initialisers here apply to the default constructor; the long one sets every field from its
     arguments. */
  lbxVec3f mColour = lbxVec3f(0.5f);
  lbxVec3f mSecondColour;
  /* Filled from s0 to s5 in order. */
  float mSettings[6] = {0.0f, 0.0f, 0.0f, 0.0f, 1.05f, 0.0f};
  lbxVec3f mThirdColour;
  int mValue = 0;
};

using lbxMaterialList = std::vector<lbxMaterial *, MEM_Allocator<lbxMaterial *>>;
