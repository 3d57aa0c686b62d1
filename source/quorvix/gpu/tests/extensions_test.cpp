/*
 * Checks how vendor and renderer strings become platform codes, how those codes are matched, how
 * floats become bytes, and how textures are created, bound and released. The TEST cases call plain
 * functions without a fixture, while the TEST_F cases build on GPUContextTest. The global
 * gpu_platform outlives a single test, so a test that changes it puts the value back. Texture
 * tests inspect the fields of the returned GPUTexture and then drop their reference with
 * GPU_texture_release.
 */
#include "GPU_extensions.h"

#include <GL/glew.h>

#include <vector>

#include "QKE_global.h"
#include "modifier_types.h"
#include "physics_types.h"
#include "gpu_intern.h"
#include "gpu_test_context.h"

// The second row has both ATI and NVIDIA in its vendor string and must come out as ATI, so the ATI
// check has to win over the NVIDIA one. In the Mesa DRI rows the vendor names no known maker and
// the renderer decides.
TEST(GPUPlatformClassify, FirstMatchingRowWins)
{
  struct Row {
    const char *name, *vendor, *renderer;
    int device, driver;
  };
  const Row rows[] = {
      {"ati", "ATI Technologies Inc.", "Radeon", GPU_DEVICE_ATI, GPU_DRIVER_OFFICIAL},
      {"ati before nvidia", "ATI NVIDIA", "x", GPU_DEVICE_ATI, GPU_DRIVER_OFFICIAL},
      {"nvidia", "NVIDIA Corporation", "GeForce", GPU_DEVICE_NVIDIA, GPU_DRIVER_OFFICIAL},
      {"intel vendor", "Intel Inc.", "x", GPU_DEVICE_INTEL, GPU_DRIVER_OFFICIAL},
      {"intel mesa dri", "Tungsten", "Mesa DRI Mobile Intel 965", GPU_DEVICE_INTEL,
       GPU_DRIVER_OFFICIAL},
      {"radeon mesa dri", "Tungsten", "Mesa DRI R300", GPU_DEVICE_ATI, GPU_DRIVER_OPENSOURCE},
      {"nouveau", "nouveau", "Gallium on Nouveau", GPU_DEVICE_NVIDIA, GPU_DRIVER_OPENSOURCE},
      {"mesa software", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", GPU_DEVICE_SOFTWARE,
       GPU_DRIVER_SOFTWARE},
      {"apple software", "Apple", "Apple Software Renderer", GPU_DEVICE_SOFTWARE,
       GPU_DRIVER_SOFTWARE},
      {"unrecognised", "Acme Graphics", "Acme 3000", GPU_DEVICE_UNKNOWN, GPU_DRIVER_UNKNOWN},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int device = 0, system = 0, driver = 0;
    gpu_platform_classify(row.vendor, row.renderer, &device, &system, &driver);
    EXPECT_EQ(device, row.device);
    EXPECT_EQ(system, 0x10000);
    EXPECT_EQ(driver, row.driver);
  }
}

TEST(GPUPlatformMatches, UnrecognisedVendorMatchesNoDriverBit)
{
  // Classification writes straight into the global below, so the whole struct is kept and put back
  // at the end; a failed EXPECT does not leave the test early.
  GPUPlatformState saved = gpu_platform;
  gpu_platform_classify("Acme", "Acme", &gpu_platform.device, &gpu_platform.system,
                        &gpu_platform.driver);
  EXPECT_EQ(GPU_platform_matches(0xFF, 0xFFFFFF, GPU_DRIVER_OFFICIAL), 0);
  EXPECT_EQ(GPU_platform_matches(GPU_DEVICE_UNKNOWN, GPU_SYSTEM_THIS, 0xFF0000), 1);
  // Differs from the passing call above only in the system mask: 0x20000 shares no bit with the
  // stored 0x10000, and one failed part is enough to refuse.
  EXPECT_EQ(GPU_platform_matches(GPU_DEVICE_UNKNOWN, 0x20000, 0xFF0000), 0);
  gpu_platform = saved;
}

TEST(GPUFloatToByte, Rounding)
{
  EXPECT_EQ(gpu_float_to_byte(1.0f), 255);
  // 0.998 * 255 is 254.49 and gives 254, while 0.5 * 255 is 127.5 and goes up to 128.
  EXPECT_EQ(gpu_float_to_byte(0.998f), 254);
  EXPECT_EQ(gpu_float_to_byte(-0.5f), 0);
  EXPECT_EQ(gpu_float_to_byte(0.0f), 0);
  EXPECT_EQ(gpu_float_to_byte(0.5f), 128);
}

using GPUPlatformTest = GPUContextTest;

TEST_F(GPUPlatformTest, LlvmpipeIsSoftware)
{
  const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
  ASSERT_NE(vendor, nullptr);
  EXPECT_EQ(gpu_platform.device, GPU_DEVICE_SOFTWARE) << vendor;
  EXPECT_EQ(gpu_platform.driver, GPU_DRIVER_SOFTWARE);
  EXPECT_EQ(GPU_platform_matches(GPU_DEVICE_SOFTWARE, GPU_SYSTEM_THIS, GPU_DRIVER_SOFTWARE), 1);
  EXPECT_EQ(GPU_has_full_color(), 1);
  EXPECT_GE(gpu_platform.maxtextures, 2);
  EXPECT_EQ(GPU_glsl_available(), 1);
  GPU_glsl_disable();
  EXPECT_EQ(GPU_glsl_available(), 0);
  // The flag sits in the shared gpu_platform and would keep GLSL unavailable for later tests.
  gpu_platform.glsl_disabled = 0;
}

using GPUTextureTest = GPUContextTest;

TEST_F(GPUTextureTest, PowerOfTwoRaisedAndPaddedWithZero)
{
  const int saved_npot = gpu_platform.has_npot;
  // Clearing the flag forces 5 up to 8 and 12 up to 16, whatever the driver supports.
  gpu_platform.has_npot = 0;
  std::vector<float> pixels(5 * 12 * 4, 1.0f);
  GPUTexture *tex = GPU_texture_new_2d(5, 12, pixels.data());
  // Restored ahead of the first ASSERT, which would return from the test and leave the flag at 0.
  gpu_platform.has_npot = saved_npot;
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width, 8);
  EXPECT_EQ(tex->height, 16);
  EXPECT_EQ(tex->unit, -1);
  EXPECT_EQ(tex->refcount, 1);

  // The filler 7 is neither 0 nor 255, so a texel that the read-back did not write cannot pass.
  std::vector<unsigned char> back(8 * 16 * 4, 7);
  glBindTexture(GL_TEXTURE_2D, tex->gl_name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 8; x++) {
      const unsigned char expected = (x < 5 && y < 12) ? 255 : 0;
      for (int c = 0; c < 4; c++) {
        ASSERT_EQ(back[(y * 8 + x) * 4 + c], expected) << "texel " << x << "," << y;
      }
    }
  }
  GPU_texture_release(tex);
}

TEST_F(GPUTextureTest, NonPowerOfTwoKeptWhenSupported)
{
  ASSERT_EQ(GPU_npot_textures_supported(), 1);
  GPUTexture *tex = GPU_texture_new_2d(5, 12, nullptr);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width, 5);
  EXPECT_EQ(tex->height, 12);
  GPU_texture_release(tex);

  GPUTexture *line = GPU_texture_new_1d(3, nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->target, unsigned(GL_TEXTURE_1D));
  EXPECT_EQ(line->height, 1);
  GPU_texture_release(line);
}

TEST_F(GPUTextureTest, BindUnits)
{
  GPUTexture *tex = GPU_texture_new_2d(4, 4, nullptr);
  ASSERT_NE(tex, nullptr);
  GPU_texture_bind(tex, -1);
  EXPECT_EQ(tex->unit, -1);
  GPU_texture_bind(tex, 1);
  EXPECT_EQ(tex->unit, 1);
  // A refused bind keeps the earlier unit: neither -1 nor maxtextures, one past the last unit,
  // changes the 1 set above.
  GPU_texture_bind(tex, -1);
  EXPECT_EQ(tex->unit, 1);
  GPU_texture_bind(tex, gpu_platform.maxtextures);
  EXPECT_EQ(tex->unit, 1);
  GPU_texture_unbind(tex);
  EXPECT_EQ(tex->unit, -1);
  GPU_texture_release(tex);
}

TEST_F(GPUTextureTest, DepthAnd3D)
{
  GPUTexture *depth = GPU_texture_new_depth(16, 16);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->depth, 1);
  GPU_texture_release(depth);

  // One float per voxel, 3 * 2 * 5 = 30, where a 2D texture takes four per texel.
  std::vector<float> voxels(3 * 2 * 5, 0.5f);
  GPUTexture *volume = GPU_texture_new_3d(3, 2, 5, voxels.data());
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->target, unsigned(GL_TEXTURE_3D));
  EXPECT_EQ(volume->depth, 5);
  EXPECT_EQ(volume->unit, -1);
  GPU_texture_release(volume);
}

TEST_F(GPUTextureTest, LastReferenceFrees)
{
  GPUTexture *tex = GPU_texture_new_2d(2, 2, nullptr);
  ASSERT_NE(tex, nullptr);
  // Stands in for a second owner, so the first release only counts down to 1 and tex may still be
  // read; after the second release it may not.
  tex->refcount = 2;
  GPU_texture_release(tex);
  EXPECT_EQ(tex->refcount, 1);
  GPU_texture_release(tex);
}

TEST_F(GPUTextureTest, SmokeTexturesWithoutPhysicsGrids)
{
  SmokeDomainSettings domain = {};
  SmokeModifierData smd = {};
  smd.type = 1;
  smd.domain = &domain;
  domain.res[0] = domain.res[1] = domain.res[2] = 2;
  float shadow[8] = {0};
  // Only the shadow grid is set, with 2 * 2 * 2 = 8 values to match res, so tex_shadow is created
  // and tex stays null.
  domain.shadow = shadow;
  GPU_smoke_textures_create(&smd, 0);
  EXPECT_EQ(domain.tex, nullptr);
  ASSERT_NE(domain.tex_shadow, nullptr);
  GPU_smoke_textures_free(&smd);
  EXPECT_EQ(domain.tex_shadow, nullptr);
}
