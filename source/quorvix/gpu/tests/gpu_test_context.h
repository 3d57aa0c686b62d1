/* A GL context for the GPU layer's tests: one hidden GLX window on the private Xvfb (Mesa
 * llvmpipe), made current once per program, with the platform state initialised. */
#pragma once

#include <gtest/gtest.h>

#include <string>

/* False with a reason when no X server or GLX context can be had. */
bool gpu_test_context_require(std::string *reason);

struct GPUOffScreen;
/* A bound size x size off-screen buffer cleared to black, identity matrices, no lighting or
 * depth test; null when none can be made. */
GPUOffScreen *gpu_test_offscreen_begin(int size);

class GPUContextTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
  }
};
