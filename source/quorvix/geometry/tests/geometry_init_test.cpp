/*
 * Runs the kernel init and then the geometry init, and checks that the mesh and shape-key types
 * end up with free and copy callbacks.
 */
#include "QKE_geometry.h"

#include "QKE_idtype.h"
#include "QKE_kernel.h"
#include "QKE_texture_hooks.h"

#include "id_types.h"

#include <gtest/gtest.h>

namespace {

TEST(GeometryInit, FillsTheKernelSlotsItOwns)
{
  QKE_kernel_init();
  QKE_geometry_init();
  for (short code : {ID_ME, ID_KE}) {
    SCOPED_TRACE(code);
    EXPECT_NE(QKE_idtype_ops(code)->free, nullptr);
    EXPECT_NE(QKE_idtype_ops(code)->copy, nullptr);
  }
}

} // namespace
