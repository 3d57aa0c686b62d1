/*
 * Loads voxel grids from headed files, raw bytes, smoke simulations and image sequences, then
 * samples them through the texture lookup. File tests build their bytes in memory and pass them to
 * voxel_data_read_file, or go through voxel_data_load, which picks the source from the format,
 * path and frame. The grid ends up in vd.dataset, and the tests release it between loads. Smoke
 * density is the exception, because that pointer still belongs to the simulation.
 */
#include "RE_texture_caches.h"

#include "RE_render_types.h"
#include "RE_texture.h"

#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "image_types.h"
#include "texture_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Cell i of frame f, counted from 0, holds f * 100 + i, so a value tells where it came from: 107
// is cell 7 of the second frame. A declared_frames of 0 puts the real frame count in the header.
std::string headed_file(int32_t x, int32_t y, int32_t z, int frames, int32_t declared_frames = 0)
{
  std::string bytes(16, '\0');
  const int32_t header[4] = {x, y, z, declared_frames ? declared_frames : frames};
  std::memcpy(bytes.data(), header, sizeof(header));
  // Widened before multiplying. A zero or negative axis makes n zero or less, which leaves just
  // the header.
  const int64_t n = int64_t(x) * y * z;
  for (int f = 0; f < frames; f++) {
    for (int64_t i = 0; i < n; i++) {
      const float v = float(f * 100 + i);
      bytes.append(reinterpret_cast<const char *>(&v), sizeof(v));
    }
  }
  return bytes;
}

struct VoxelTest : testing::Test {
  Tex tex;
  VoxelData vd;
  TextureSampleResult res;
  void SetUp() override
  {
    std::memset(&tex, 0, sizeof(tex));
    std::memset(&vd, 0, sizeof(vd));
    tex.bright = tex.contrast = 1.0f;
    tex.rfac = tex.gfac = tex.bfac = 1.0f;
    tex.type = TEX_VOXELDATA;
    tex.vd = &vd;
    vd.int_multiplier = 1.0f;
    res = {};
  }
  void TearDown() override
  {
    // A test that frees the grid itself must also null the pointer, or it is freed a second time
    // here. Smoke grids are left to their test, since the density one was never allocated by this
    // side.
    if (vd.dataset && vd.file_format != TEX_VD_SMOKE) {
      MEM_free_block(vd.dataset);
    }
    RE_physics_texture_hooks = {};
  }
  // Takes the bytes by value because fmemopen wants a writable buffer, which must outlive the
  // stream. Returns 1 when a grid was read and 0 when the file was refused.
  int read(std::string bytes, int frame)
  {
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    EXPECT_NE(file, nullptr);
    const int ok = voxel_data_read_file(&vd, file, frame);
    std::fclose(file);
    return ok;
  }
  float lookup(float x, float y, float z)
  {
    const float co[3] = {x, y, z};
    // Voxel data reports no colour or normal flag, even though red is filled as well.
    EXPECT_EQ(voxel_data_lookup(&tex, co, &res), 0);
    return res.intensity;
  }
};

TEST_F(VoxelTest, HeadedFileReadsTheFrameAskedFor)
{
  vd.file_format = TEX_VD_QUORVIXVOXEL;
  // Frames count from 1, so 2 asks for the second.
  ASSERT_EQ(read(headed_file(2, 2, 2, 2), 2), 1);
  EXPECT_EQ(vd.resol[0], 2);
  EXPECT_EQ(vd.resol[2], 2);
  /* Frame 2 starts at byte 16 + 8·4 = 48, where the second frame's values begin. */
  EXPECT_EQ(vd.dataset[0], 100.0f);
  EXPECT_EQ(vd.dataset[7], 107.0f);
  MEM_free_block(vd.dataset);
  vd.dataset = nullptr;
  /* A frame past the end of the file reads as zero, one before the first as the first. */
  ASSERT_EQ(read(headed_file(2, 2, 2, 2), 5), 1);
  // Frame 5 would start at byte 16 + 4·32 = 144 of an 80-byte file, yet the read still returns 1.
  EXPECT_EQ(vd.dataset[3], 0.0f);
  MEM_free_block(vd.dataset);
  vd.dataset = nullptr;
  ASSERT_EQ(read(headed_file(2, 2, 2, 2), 0), 1);
  EXPECT_EQ(vd.dataset[3], 3.0f);
}

TEST_F(VoxelTest, HeadersThatCannotHoldTheirGridAreRefused)
{
  vd.file_format = TEX_VD_QUORVIXVOXEL;
  struct Case {
    std::string bytes;
    const char *why;
  };
  std::string huge = headed_file(1, 1, 1, 1);
  const int32_t big[3] = {65536, 65536, 65536}; /* 2^48 cells, 2^50 bytes */
  std::memcpy(huge.data(), big, sizeof(big));
  std::string overflow = headed_file(1, 1, 1, 1);
  // The cell count is near 2^93, so a product taken in 64 bits could wrap to something that looks
  // small enough.
  const int32_t wrap[3] = {0x7fffffff, 0x7fffffff, 0x7fffffff};
  std::memcpy(overflow.data(), wrap, sizeof(wrap));
  // The truncated file keeps 7 of its 8 values, 44 bytes where 48 are needed.
  const Case cases[] = {
      {std::string(10, '\0'), "short header"},
      {headed_file(0, 2, 2, 1), "zero axis"},
      {headed_file(-1, 2, 2, 0), "negative axis"},
      {headed_file(2, 2, 2, 1).substr(0, 16 + 7 * 4), "one value short"},
      {huge, "grid larger than the file"},
      {overflow, "size that overflows 64 bits"},
  };
  for (const Case &c : cases) {
    // Clears any size left by the previous case's header.
    vd.resol[0] = vd.resol[1] = vd.resol[2] = 0;
    EXPECT_EQ(read(c.bytes, 1), 0) << c.why;
    EXPECT_EQ(vd.dataset, nullptr) << c.why;
  }
  EXPECT_EQ(lookup(0.0f, 0.0f, 0.0f), 0.0f) << "no grid looks up 0";
}

TEST_F(VoxelTest, ByteFilesScaleBy256)
{
  vd.file_format = TEX_VD_RAW_8BIT;
  // Raw files have no header, so the size must be set beforehand. With 2 cells of one byte, the
  // four bytes below make two frames.
  vd.resol[0] = 2;
  vd.resol[1] = vd.resol[2] = 1;
  const std::string bytes = {char(128), char(255), char(0), char(64)};
  ASSERT_EQ(read(bytes, 2), 1);
  EXPECT_EQ(vd.dataset[0], 0.0f);
  // 64 / 256. Likewise a full byte gives 255 / 256 and stays below 1.
  EXPECT_EQ(vd.dataset[1], 0.25f);
  MEM_free_block(vd.dataset);
  ASSERT_EQ(read(bytes, 1), 1);
  EXPECT_EQ(vd.dataset[0], 0.5f);
  EXPECT_EQ(vd.dataset[1], 0.99609375f);
  MEM_free_block(vd.dataset);
  // The next read is refused and may store nothing, so a stale pointer would reach TearDown.
  vd.dataset = nullptr;
  vd.resol[0] = 5; /* the user's size is more than the file holds */
  EXPECT_EQ(read(bytes, 1), 0);
}

TEST_F(VoxelTest, LookupEdgesAndInterpolation)
{
  vd.file_format = TEX_VD_QUORVIXVOXEL;
  ASSERT_EQ(read(headed_file(2, 2, 2, 1), 1), 1);
  vd.interp_type = TEX_VD_NEARESTNEIGHBOR;
  tex.bright = 1.0f;
  /* Values above 1 are clamped by the intensity adjustment: scale them into 0..1. */
  vd.int_multiplier = 0.1f;
  EXPECT_FLOAT_EQ(lookup(-1.0f, -1.0f, -1.0f), 0.0f);
  // Coordinates -1..1 map to 0..1 and then to cells: 1 gives index 2, held at 1 on each axis,
  // which is cell 1 + 2 + 4 = 7.
  EXPECT_FLOAT_EQ(lookup(1.0f, 1.0f, 1.0f), 0.7f) << "indices clamp to the last cell";
  // x = 0.5 maps to 0.75, times 2 cells is 1.5, so cell 1; y and z fall in cell 0.
  EXPECT_FLOAT_EQ(lookup(0.5f, -0.5f, -0.5f), 0.1f);
  EXPECT_EQ(res.red, res.intensity);
  struct Case {
    short extend;
    float x, expect;
  };
  // x = 1.2 maps to 1.1, just past the grid: clipping gives 0, extending holds the last cell along
  // x.
  const Case cases[] = {{TEX_CLIP, 1.2f, 0.0f},
                        {TEX_EXTEND, 1.2f, 0.1f},
                        {TEX_REPEAT, 1.2f, 0.0f} /* 1.1 wraps to 0.1: cell 0 */};
  for (const Case &c : cases) {
    tex.extend = c.extend;
    EXPECT_FLOAT_EQ(lookup(c.x, -0.5f, -0.5f), c.expect) << c.extend;
  }
  tex.extend = TEX_EXTEND;
  vd.interp_type = TEX_VD_LINEAR;
  // Samples sit at cell centres: 0.5 * 2 - 0.5 = 0.5 between values 0 and 1, scaled by 0.1. In y
  // and z, -0.5 hits a centre exactly.
  EXPECT_NEAR(lookup(0.0f, -0.5f, -0.5f), 0.05f, 1e-6f) << "half way between cells 0 and 1";
  vd.interp_type = 7;
  EXPECT_EQ(lookup(0.5f, -0.5f, -0.5f), 0.0f) << "an unknown interpolation takes no sample";
}

const float smoke_heat[2] = {-2.0f, 2.0f};
// Each cell moves along one axis at most, so its speed is 0.1 or 0.2 whether components are summed
// or taken as a length.
const float smoke_vx[2] = {0.1f, 0.0f}, smoke_vy[2] = {0.0f, 0.2f}, smoke_vz[2] = {0.0f, 0.0f};
const float smoke_density[2] = {0.25f, 0.75f};

// Hands out pointers to the static arrays without copying; the return of 1 reports that grids
// exist.
int two_cell_smoke(Object *, RE_SmokeGrids *out)
{
  out->density = smoke_density;
  out->density_res[0] = 2;
  out->density_res[1] = out->density_res[2] = 1;
  out->heat = smoke_heat;
  out->velocity[0] = smoke_vx;
  out->velocity[1] = smoke_vy;
  out->velocity[2] = smoke_vz;
  out->res[0] = 2;
  out->res[1] = out->res[2] = 1;
  return 1;
}

TEST_F(VoxelTest, SmokeGridsComeFromThePhysicsHook)
{
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  vd.file_format = TEX_VD_SMOKE;
  vd.object = reinterpret_cast<Object *>(&vd); /* only passed on to the hook */
  voxel_data_load(re, &tex);
  EXPECT_EQ(vd.dataset, nullptr) << "no physics kernel, no grid";

  RE_physics_texture_hooks.smoke_grids = two_cell_smoke;
  vd.smoked_type = 1;
  voxel_data_load(re, &tex);
  ASSERT_NE(vd.dataset, nullptr);
  // Heat is rescaled from -2..2 to 0..1.
  EXPECT_EQ(vd.dataset[0], 0.0f);
  EXPECT_EQ(vd.dataset[1], 1.0f);
  MEM_free_block(vd.dataset);

  vd.smoked_type = 2;
  voxel_data_load(re, &tex);
  // Speed is scaled by 3: 0.1 becomes 0.3 and 0.2 becomes 0.6.
  EXPECT_FLOAT_EQ(vd.dataset[0], 0.3f);
  EXPECT_FLOAT_EQ(vd.dataset[1], 0.6f);
  MEM_free_block(vd.dataset);

  vd.smoked_type = 0;
  voxel_data_load(re, &tex);
  EXPECT_EQ(vd.dataset, smoke_density) << "density is the simulation's own grid";
  // The array is static, so it must not go to MEM_free_block.
  vd.dataset = nullptr;
  MEM_free_block(re);
}

TEST_F(VoxelTest, LoadingReadsTheCurrentOrTheStillFrame)
{
  char path[] = "/tmp/qrender_voxel_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string bytes = headed_file(1, 1, 2, 3);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  re->settings.cfra = 3;
  vd.file_format = TEX_VD_QUORVIXVOXEL;
  // vd was zeroed in SetUp, so leaving out the last byte keeps the path terminated.
  std::strncpy(vd.source_path, path, sizeof(vd.source_path) - 1);
  voxel_data_load(re, &tex);
  ASSERT_NE(vd.dataset, nullptr);
  // Current frame 3, cell 1: 2 * 100 + 1.
  EXPECT_EQ(vd.dataset[1], 201.0f);
  MEM_free_block(vd.dataset);
  // With this flag set, still_frame 2 wins over the session's frame 3.
  vd.flag = 1;
  vd.still_frame = 2;
  voxel_data_load(re, &tex);
  EXPECT_EQ(vd.dataset[1], 101.0f);
  MEM_free_block(vd.dataset);
  vd.dataset = nullptr;
  unlink(path);
  voxel_data_load(re, &tex);
  EXPECT_EQ(vd.dataset, nullptr) << "a missing file loads nothing";
  MEM_free_block(re);
}

TEST_F(VoxelTest, APipeOrDeviceIsRefusedWithoutWaiting)
{
  char dir[] = "/tmp/qrender_voxel_pipe_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string pipe = std::string(dir) + "/pipe.bvox";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  vd.file_format = TEX_VD_QUORVIXVOXEL;
  // The device opens at once but would supply zeros without end, so it covers a different hazard
  // from the pipe.
  for (const std::string &path : {pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // strncpy pads with zeros, so nothing of the longer pipe path remains behind the shorter
    // device path.
    std::strncpy(vd.source_path, path.c_str(), sizeof(vd.source_path) - 1);
    testing::internal::CaptureStderr();
    alarm(5); /* a pipe with no writer would block the open: fail instead of hanging */
    voxel_data_load(re, &tex);
    // Cancels the pending alarm, which would otherwise kill the process during a later test.
    alarm(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": not a regular file\n");
    EXPECT_EQ(vd.dataset, nullptr);
  }
  MEM_free_block(re);
  // The pipe has to go first, as rmdir removes only empty directories.
  unlink(pipe.c_str());
  rmdir(dir);
}

} // namespace

namespace
{

struct VoxelSequenceTest : VoxelTest {
  Image *ima = nullptr;
  void SetUp() override
  {
    // Must come first: it zeroes tex and vd and would wipe the image and format set below.
    VoxelTest::SetUp();
    QKE_globals_init();
    QKE_image_idtype_init();
    ima = QKE_image_alloc("slices", IMA_SRC_SEQUENCE, IMA_TYPE_IMAGE);
    tex.ima = ima;
    tex.iuser.frames = 3;
    tex.iuser.ok = 1;
    vd.file_format = TEX_VD_IMAGE_SEQUENCE;
  }
  void TearDown() override
  {
    // Releases the grid before the main database is destroyed; the pointer is then nulled so that
    // no later test finds a dead database.
    VoxelTest::TearDown();
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }
  void add_frame(int frame, int w, int h, float value)
  {
    ImBuf *ibuf = IMB_imbuf_create(w, h, 32, IMBUF_FLOAT_PIXELS);
    ASSERT_NE(ibuf, nullptr);
    for (int i = 0; i < w * h; i++) {
      float *p = ibuf->float_pixels + 4 * i;
      p[0] = p[1] = p[2] = value;
      p[3] = 1.0f;
    }
    // The image takes the buffer under this frame number, so it is not freed here.
    QKE_image_buffer_assign(ima, ibuf, frame, 0);
  }
};

TEST_F(VoxelSequenceTest, OneSlicePerFrame)
{
  add_frame(1, 2, 2, 0.5f);
  add_frame(2, 1, 1, 1.0f); /* smaller: fills only its corner of the slice */
  RenderSession *re = MEM_calloc_struct<RenderSession>("test session");
  voxel_data_load(re, &tex);
  ASSERT_NE(vd.dataset, nullptr);
  EXPECT_EQ(vd.resol[0], 2);
  EXPECT_EQ(vd.resol[2], 3);
  // The first frame sets the slice size of 2 x 2, so index 3 ends slice one, 4 starts slice two
  // and 8 starts slice three. A cell is (r + g + b) * 0.333 without alpha: 3 * 0.5 = 1.5 before
  // scaling.
  EXPECT_NEAR(vd.dataset[3], 1.5f * 0.333f, 1e-6f);
  EXPECT_NEAR(vd.dataset[4], 3.0f * 0.333f, 1e-6f);
  EXPECT_EQ(vd.dataset[5], 0.0f);
  EXPECT_EQ(vd.dataset[8], 0.0f) << "the loop ends at the first missing frame";
  EXPECT_EQ(vd.flag & 1, 1) << "a sequence reads as a still frame";
  MEM_free_block(vd.dataset);
  vd.dataset = nullptr;
  MEM_free_block(re);
}

} // namespace
