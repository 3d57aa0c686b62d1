/* Compositor node tests that read or write images: the image fixture with the node types
 * registered, and a temporary folder. */
#pragma once

#include "../../kernel/tests/image_fixture.h"
#include "QKE_node.h"
#include "QKE_node_type.h"

struct CompositeImageTest : ImageFixture {
  ImageTempDir dir;
  void SetUp() override
  {
    ImageFixture::SetUp();
    QKE_node_system_init();
  }
  void TearDown() override
  {
    QKE_node_system_free();
    ImageFixture::TearDown();
  }
};
