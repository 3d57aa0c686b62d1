/* Another fixture with a bound Size x Size off-screen buffer made after it is set up and freed
 * before it is torn down; the test is skipped where no GL context can be had. */
#pragma once

#include "GPU_extensions.h"

#include "gpu_test_context.h"

#include <gtest/gtest.h>

#include <string>

template <class Fixture, int Size> class GPUOffscreenFixture : public Fixture
{
protected:
  static constexpr int kSize = Size;
  GPUOffScreen *ofs = nullptr;

  void SetUp() override
  {
    std::string reason;
    if (!gpu_test_context_require(&reason)) {
      GTEST_SKIP() << "no GL context: " << reason;
    }
    Fixture::SetUp();
    ofs = gpu_test_offscreen_begin(Size);
    ASSERT_NE(ofs, nullptr);
  }
  void TearDown() override
  {
    if (testing::Test::IsSkipped()) {
      return;
    }
    if (ofs) {
      GPU_offscreen_unbind(ofs);
      GPU_offscreen_free(ofs);
    }
    Fixture::TearDown();
  }
};
