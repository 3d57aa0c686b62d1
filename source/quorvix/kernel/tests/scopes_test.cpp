/*
 * Checks what QKE_scopes_update derives from an image buffer: histogram, waveform points,
 * vectorscope points and channel ranges. The fixture initialises one Scopes before a test and
 * frees it afterwards, so a test has just its own image to release. Pixels are written straight
 * into the buffer, the waveform mode and sampling are set as fields of the Scopes, and the results
 * are read back from that same struct. Once ok is set, a further update leaves the results as they
 * are.
 */
#include "QKE_colortools.h"

#include "IMB_imbuf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/* A 2 x 2 byte picture: red, red (bottom row), green, blue (top row). */
ImBuf *four_pixels()
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_BYTE_PIXELS);
  const unsigned char pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
  std::memcpy(ibuf->byte_pixels, pixels, sizeof(pixels));
  return ibuf;
}

struct ScopesTest : testing::Test {
  Scopes scopes = {};
  void SetUp() override { QKE_scopes_init(&scopes); }
  void TearDown() override { QKE_scopes_free(&scopes); }
};

} // namespace

TEST_F(ScopesTest, InitDefaults)
{
  EXPECT_EQ(scopes.accuracy, 30.0f);
  EXPECT_EQ(scopes.wavefrm_height, 100);
  EXPECT_EQ(scopes.vecscope_height, 100);
  EXPECT_FLOAT_EQ(scopes.wavefrm_alpha, 0.3f);
  EXPECT_FLOAT_EQ(scopes.vecscope_alpha, 0.3f);
  EXPECT_EQ(scopes.hist.height, 100);
  EXPECT_EQ(scopes.hist.mode, HISTO_MODE_RGB);
  EXPECT_EQ(scopes.ok, 0);
  EXPECT_EQ(scopes.waveform_1, nullptr);
}

TEST_F(ScopesTest, HistogramIsNormalisedToTheLargestCount)
{
  ImBuf *ibuf = four_pixels();
  scopes.wavefrm_mode = SCOPES_WAVEFRM_RGB;
  scopes.sample_full = 1;
  QKE_scopes_update(&scopes, ibuf, 0);
  EXPECT_EQ(scopes.ok, 1);
  EXPECT_EQ(scopes.hist.ymax, 1.0f);
  EXPECT_EQ(scopes.hist.channels, 3);
  EXPECT_EQ(scopes.hist.x_resolution, 256);
  /* Counts: red 255 x2 and 0 x2, green and blue 0 x3 and 255 x1; the largest is 3. */
  EXPECT_FLOAT_EQ(scopes.hist.data_r[255], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(scopes.hist.data_g[0], 1.0f);
  EXPECT_FLOAT_EQ(scopes.hist.data_b[255], 1.0f / 3.0f);
  /* Luma 0.299 (x2), 0.587, 0.114 fall into bins 76, 149 and 29. */
  EXPECT_FLOAT_EQ(scopes.hist.data_luma[76], 1.0f);
  // The luma bins are scaled by their own largest count, the 2 in bin 76, not by the 3 of the
  // colour channels, so one pixel gives 0.5. The bin index is cut, not rounded: 0.587 * 255 =
  // 149.7 goes to bin 149.
  EXPECT_FLOAT_EQ(scopes.hist.data_luma[149], 0.5f);
  EXPECT_FLOAT_EQ(scopes.hist.data_luma[29], 0.5f);
  EXPECT_EQ(scopes.minmax[0][0], 0.0f);
  EXPECT_EQ(scopes.minmax[0][1], 1.0f);

  ASSERT_EQ(scopes.waveform_tot, 4) << "sample_full: every pixel";
  EXPECT_FLOAT_EQ(scopes.waveform_1[0], 0.0f);
  EXPECT_FLOAT_EQ(scopes.waveform_1[1], 1.0f) << "red of the first pixel";
  EXPECT_FLOAT_EQ(scopes.waveform_1[2], 0.5f) << "x / width";
  // A waveform array holds an x and a value for each point, so the value of pixel i is at 2 * i +
  // 1.
  EXPECT_FLOAT_EQ(scopes.waveform_2[2 * 2 + 1], 1.0f) << "green of the third pixel";
  EXPECT_FLOAT_EQ(scopes.waveform_3[2 * 3 + 1], 1.0f) << "blue of the fourth pixel";

  /* Up to date: a changed picture is not looked at. */
  std::memset(ibuf->byte_pixels, 0, 16);
  QKE_scopes_update(&scopes, ibuf, 0);
  EXPECT_FLOAT_EQ(scopes.hist.data_r[255], 2.0f / 3.0f);
  IMB_imbuf_release(ibuf);
}

TEST_F(ScopesTest, AccuracySamplesPartOfTheRows)
{
  ImBuf *ibuf = IMB_imbuf_create(4, 8, 32, IMBUF_FLOAT_PIXELS);
  for (int i = 0; i < 4 * 8 * 4; i++) {
    ibuf->float_pixels[i] = 0.5f;
  }
  scopes.accuracy = 50.0f;
  scopes.wavefrm_mode = SCOPES_WAVEFRM_YCC_JPEG;
  QKE_scopes_update(&scopes, ibuf, 0);
  EXPECT_EQ(scopes.sample_lines, 2) << "(50%)^2 of 8 rows";
  // Two sampled rows of four pixels each.
  EXPECT_EQ(scopes.waveform_tot, 8);
  /* JPEG YCbCr of grey 0.5: Y = 0.5, Cb = Cr = 128/255. */
  EXPECT_NEAR(scopes.waveform_1[1], 0.5f, 1e-3f);
  EXPECT_NEAR(scopes.waveform_2[1], 128.0f / 255.0f, 1e-3f);
  EXPECT_NEAR(scopes.minmax[0][0], 0.5f, 1e-3f) << "min and max in YCbCr";
  EXPECT_NEAR(scopes.vecscope[0], 0.0f, 1e-4f) << "grey has no chroma";
  IMB_imbuf_release(ibuf);
}

TEST_F(ScopesTest, OnlyThreeOrFourChannels)
{
  ImBuf *ibuf = IMB_imbuf_create(2, 2, 32, IMBUF_FLOAT_PIXELS);
  // A single channel is refused before the waveform arrays are allocated, and ok stays 0.
  ibuf->channel_count = 1;
  QKE_scopes_update(&scopes, ibuf, 0);
  EXPECT_EQ(scopes.ok, 0);
  EXPECT_EQ(scopes.waveform_1, nullptr);
  QKE_scopes_update(&scopes, nullptr, 0);
  EXPECT_EQ(scopes.ok, 0);
  IMB_imbuf_release(ibuf);
}
