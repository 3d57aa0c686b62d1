/* The image library beside its peers in one run:
 * - box downscale of a 4096 x 4096 RGBA picture to 1000 x 1000: IMB_imbuf_scale against
 *   libswscale (SWS_AREA), OpenCV (INTER_AREA) and libvips (vips_shrink, its box filter);
 * - linear float to sRGB bytes of 2048 x 2048 pixels: IMB_float_to_byte_rect against a loop over a
 *   4096-entry lookup table;
 * - PNG decoding and encoding of a 1024 x 1024 RGBA picture in memory: the library against bare
 *   libpng (same settings) and libspng. */
#include "IMB_convert.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_scale.h"

#include "MEM_guardedalloc.h"
#include "QVI_math_color.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <png.h>
#include <spng.h>
#include <vips/vips.h>
extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

/* A picture with smooth gradients and some structure, so neither scaling nor compression has an
 * unusually easy case. */
std::vector<unsigned char> test_pixels(int w, int h)
{
  // Each pixel takes four bytes in RGBA order, and rows follow each other without padding, so
  // pixel (x, y) starts at 4 * (y * w + x).
  std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
  uint32_t seed = 12345;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      // The generator runs on unsigned 32-bit arithmetic, where overflow wraps by definition, and
      // starts from a fixed seed, so each call with the same size yields identical bytes.
      seed = seed * 1664525u + 1013904223u;
      unsigned char *p = &px[4 * (size_t(y) * size_t(w) + size_t(x))];
      // Scaling by the width keeps the ramp inside a byte: at w = 4096 the last column gives 4095
      // * 255 / 4096 = 254.
      p[0] = (unsigned char)((x * 255) / w);
      p[1] = (unsigned char)((y * 255) / h);
      // The XOR pattern gives 0 to 63 and three high bits of the generator add 0 to 7, so blue
      // stays at or below 70 and cannot wrap.
      p[2] = (unsigned char)(((x ^ y) & 0x3F) + ((seed >> 28) & 7));
      p[3] = (unsigned char)(200 + ((x + y) & 31));
    }
  }
  return px;
}

// The ratio is 4.096, not a whole number, so box edges fall inside source pixels and a scaler has
// to weight partial pixels.
constexpr int kBig = 4096, kSmall = 1000;

const std::vector<unsigned char> &big_pixels()
{
  // Built on the first call and then shared by the four downscale benchmarks. It takes 4096 * 4096
  // * 4 bytes, 64 MiB, and must stay unmodified because some peers read it in place.
  static const std::vector<unsigned char> px = test_pixels(kBig, kBig);
  return px;
}

void BM_BoxDownscale_Imbuf(benchmark::State &state)
{
  const std::vector<unsigned char> &src = big_pixels();
  for (auto _ : state) {
    // The scaler works on the picture it is handed, so every iteration needs a fresh full-size
    // one. Creating, filling and releasing it happen with the clock stopped, which leaves only the
    // scaling in the result.
    state.PauseTiming();
    ImBuf *ibuf = IMB_imbuf_create(kBig, kBig, 32, IMBUF_BYTE_PIXELS);
    std::memcpy(ibuf->byte_pixels, src.data(), src.size());
    state.ResumeTiming();
    IMB_imbuf_scale(ibuf, kSmall, kSmall);
    // The pointer is read from the picture after the call rather than kept from before it, so it
    // is the scaled result that the optimiser must treat as used.
    benchmark::DoNotOptimize(ibuf->byte_pixels);
    state.PauseTiming();
    IMB_imbuf_release(ibuf);
    state.ResumeTiming();
  }
}

void BM_BoxDownscale_Swscale(benchmark::State &state)
{
  const std::vector<unsigned char> &src = big_pixels();
  std::vector<unsigned char> dst(size_t(kSmall) * kSmall * 4);
  // The context, with its filter tables, is prepared once outside the loop, so the timing covers
  // only the scaling calls.
  SwsContext *ctx = sws_getContext(kBig, kBig, AV_PIX_FMT_RGBA, kSmall, kSmall, AV_PIX_FMT_RGBA,
                                   SWS_AREA, nullptr, nullptr, nullptr);
  const uint8_t *src_planes[1] = {src.data()};
  const int src_stride[1] = {kBig * 4};
  uint8_t *dst_planes[1] = {dst.data()};
  const int dst_stride[1] = {kSmall * 4};
  for (auto _ : state) {
    sws_scale(ctx, src_planes, src_stride, 0, kBig, dst_planes, dst_stride);
    benchmark::DoNotOptimize(dst.data());
  }
  sws_freeContext(ctx);
}

void BM_BoxDownscale_OpenCV(benchmark::State &state)
{
  const std::vector<unsigned char> &src = big_pixels();
  // This Mat is only a header over the shared pixels and copies nothing. The constructor wants a
  // non-const pointer, hence the cast; the resize only reads from it.
  cv::Mat in(kBig, kBig, CV_8UC4, const_cast<unsigned char *>(src.data()));
  cv::Mat out;
  for (auto _ : state) {
    // The first call allocates the output; later calls find the size and type already right and
    // reuse it. The zero factors make OpenCV derive the scale from the target size.
    cv::resize(in, out, cv::Size(kSmall, kSmall), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_BoxDownscale_Vips(benchmark::State &state)
{
  const std::vector<unsigned char> &src = big_pixels();
  for (auto _ : state) {
    // The image refers to the caller's memory without copying it, so the pixels must outlive it;
    // the static vector does.
    VipsImage *in =
        vips_image_new_from_memory(src.data(), src.size(), kBig, kBig, 4, VIPS_FORMAT_UCHAR);
    VipsImage *out = nullptr;
    // libvips evaluates lazily: this call only sets up the operation, and the pixels are computed
    // when the result is written to memory below. Timing the shrink call alone would miss the
    // work.
    if (vips_shrink(in, &out, double(kBig) / kSmall, double(kBig) / kSmall, nullptr) == 0) {
      size_t size = 0;
      void *mem = vips_image_write_to_memory(out, &size);
      benchmark::DoNotOptimize(mem);
      // The written buffer belongs to the caller and comes from GLib's allocator, so it goes back
      // through g_free. The image objects are reference counted and are dropped separately.
      g_free(mem);
      g_object_unref(out);
    }
    g_object_unref(in);
  }
}

constexpr int kFloatSide = 2048;

std::vector<float> float_pixels()
{
  std::vector<float> px(size_t(kFloatSide) * kFloatSide * 4);
  for (size_t i = 0; i < px.size(); i++) {
    // The remainder runs from 0 to 10006, so about a tenth of the values pass 1 and need clamping.
    // For i = 1 it is 8962, which gives about 0.996.
    px[i] = float((i * 2654435761u) % 10007u) / 9000.0f; /* 0 .. 1.11, some above 1 */
  }
  return px;
}

void BM_FloatToByte_Imbuf(benchmark::State &state)
{
  const std::vector<float> src = float_pixels();
  // Both pixel buffers are requested up front, the float one as the source and the byte one as the
  // destination of the conversion.
  ImBuf *ibuf =
      IMB_imbuf_create(kFloatSide, kFloatSide, 32, IMBUF_FLOAT_PIXELS | IMBUF_BYTE_PIXELS);
  std::memcpy(ibuf->float_pixels, src.data(), src.size() * sizeof(float));
  ibuf->colour_profile = 1;
  for (auto _ : state) {
    IMB_float_to_byte_rect(ibuf);
    benchmark::DoNotOptimize(ibuf->byte_pixels);
  }
  IMB_imbuf_release(ibuf);
}

/* The peer: the usual table of 4096 sRGB bytes indexed by the value scaled to 0..4095. */
void BM_FloatToByte_Lut4096(benchmark::State &state)
{
  const std::vector<float> src = float_pixels();
  std::vector<unsigned char> dst(src.size());
  unsigned char lut[4096];
  // Dividing by 4095 rather than 4096 puts the last entry exactly at 1.0, so full white maps to
  // the top of the table.
  for (int i = 0; i < 4096; i++) {
    lut[i] = IMB_unit_float_to_byte(QVI_color_linear_to_srgb(float(i) / 4095.0f));
  }
  // Clamping comes before the conversion to int, which keeps the index within the table for values
  // outside 0 to 1: 1.11 scales to about 4545 and becomes 4095. In between the fraction is cut
  // off, so 0.5 gives 2047.
  auto index = [](float v) {
    const float s = v * 4095.0f;
    return s <= 0.0f ? 0 : s >= 4095.0f ? 4095 : int(s);
  };
  for (auto _ : state) {
    const float *f = src.data();
    unsigned char *b = dst.data();
    for (size_t i = 0; i < src.size(); i += 4) {
      b[i] = lut[index(f[i])];
      b[i + 1] = lut[index(f[i + 1])];
      b[i + 2] = lut[index(f[i + 2])];
      // Alpha is a linear coverage value, so it skips the sRGB table and is only converted to a
      // byte.
      b[i + 3] = IMB_unit_float_to_byte(f[i + 3]);
    }
    benchmark::DoNotOptimize(dst.data());
  }
}

constexpr int kPngSide = 1024;

const std::vector<unsigned char> &png_source_pixels()
{
  static const std::vector<unsigned char> px = test_pixels(kPngSide, kPngSide);
  return px;
}

// Returns a new picture on each call, which the caller has to release.
ImBuf *png_source_imbuf()
{
  ImBuf *ibuf = IMB_imbuf_create(kPngSide, kPngSide, 32, IMBUF_BYTE_PIXELS);
  std::memcpy(ibuf->byte_pixels, png_source_pixels().data(), png_source_pixels().size());
  ibuf->file_type = IMBUF_FTYPE_PNG;
  return ibuf;
}

const std::vector<unsigned char> &png_file()
{
  // The file is encoded once, by the library itself, and all three decoders then read the same
  // bytes.
  static const std::vector<unsigned char> bytes = [] {
    ImBuf *ibuf = png_source_imbuf();
    IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED);
    // The encoded bytes are copied out before the release, because they hang off the picture.
    std::vector<unsigned char> b(ibuf->encoded_data, ibuf->encoded_data + ibuf->encoded_size);
    IMB_imbuf_release(ibuf);
    return b;
  }();
  return bytes;
}

// A read cursor over bytes it does not own; pos stays at or below size.
struct MemReader {
  const unsigned char *data;
  size_t size, pos;
};

void bare_read(png_structp png, png_bytep out, size_t n)
{
  MemReader *r = static_cast<MemReader *>(png_get_io_ptr(png));
  // Since pos cannot exceed size, the subtraction cannot wrap. png_error does not return: it jumps
  // back to the setjmp in bare_libpng_decode, so the copy below is not reached on a short file.
  if (r->size - r->pos < n) {
    png_error(png, "eof");
  }
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

void bare_write(png_structp png, png_bytep data, size_t n)
{
  auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// Nothing is buffered here, yet the function is needed: given a null flush callback, libpng falls
// back to one that treats the I/O pointer as a FILE.
void bare_flush(png_structp) {}

// The pixel and row vectors belong to the caller, so their storage is reused between calls and a
// jump out of libpng skips none of their destructors.
bool bare_libpng_decode(const std::vector<unsigned char> &file, std::vector<unsigned char> &px,
                        std::vector<png_bytep> &rows)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemReader reader = {file.data(), file.size(), 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, bare_read);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // No transformations are requested, so four bytes per pixel is right only for an 8-bit RGBA
  // file, which png_file provides.
  px.resize(size_t(w) * h * 4);
  rows.resize(h);
  for (png_uint_32 i = 0; i < h; i++) {
    // The row pointers run backwards, so the file's top row lands at the end of the buffer and the
    // picture is stored bottom row first. With h = 1024, row 0 starts at byte 1023 * 4096.
    rows[i] = px.data() + size_t(h - 1 - i) * w * 4;
  }
  png_read_image(png, rows.data());
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void BM_PngLoad_Imbuf(benchmark::State &state)
{
  const std::vector<unsigned char> &file = png_file();
  for (auto _ : state) {
    ImBuf *ibuf = ibImageFromMemory(file.data(), file.size(), IMBUF_BYTE_PIXELS);
    benchmark::DoNotOptimize(ibuf);
    IMB_imbuf_release(ibuf);
  }
}

void BM_PngLoad_BareLibpng(benchmark::State &state)
{
  const std::vector<unsigned char> &file = png_file();
  std::vector<unsigned char> px;
  std::vector<png_bytep> rows;
  for (auto _ : state) {
    bare_libpng_decode(file, px, rows);
    benchmark::DoNotOptimize(px.data());
  }
}

void BM_PngLoad_Spng(benchmark::State &state)
{
  const std::vector<unsigned char> &file = png_file();
  std::vector<unsigned char> px(size_t(kPngSide) * kPngSide * 4);
  for (auto _ : state) {
    // A context handles one image, so each iteration needs a new one. The file bytes are
    // referenced, not copied, and the rows come out in file order, without a flip.
    spng_ctx *ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    spng_decode_image(ctx, px.data(), px.size(), SPNG_FMT_RGBA8, 0);
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(px.data());
  }
}

void BM_PngSave_Imbuf(benchmark::State &state)
{
  ImBuf *ibuf = png_source_imbuf();
  for (auto _ : state) {
    IMB_imbuf_save_file(ibuf, nullptr, IMBUF_ENCODED);
    benchmark::DoNotOptimize(ibuf->encoded_data);
  }
  // The output size is reported beside the time, since a faster encoder may simply compress less.
  state.counters["bytes"] = double(ibuf->encoded_size);
  IMB_imbuf_release(ibuf);
}

void BM_PngSave_BareLibpng(benchmark::State &state)
{
  const std::vector<unsigned char> &px = png_source_pixels();
  std::vector<png_bytep> rows(kPngSide);
  for (int i = 0; i < kPngSide; i++) {
    // Rows are handed over in reverse, so the last row in memory becomes the top row of the file.
    // libpng takes non-const row pointers but only reads them here.
    rows[size_t(i)] =
        const_cast<unsigned char *>(px.data()) + size_t(kPngSide - 1 - i) * kPngSide * 4;
  }
  std::vector<unsigned char> out;
  for (auto _ : state) {
    // Clearing keeps the capacity, so after the first iteration the output vector hardly has to
    // grow.
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Errors in the libpng calls below land here. The write struct is destroyed before leaving,
    // and the loop is left because an iteration cannot continue after SkipWithError.
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_write_fn(png, &out, bare_write, bare_flush);
    png_set_IHDR(png, info, kPngSide, kPngSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(out.size());
}

void BM_PngSave_Spng(benchmark::State &state)
{
  const std::vector<unsigned char> &px = png_source_pixels();
  size_t size = 0;
  for (auto _ : state) {
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // This has to be set before encoding starts; spng then collects the file in a buffer of its
    // own.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr = {};
    ihdr.width = kPngSide;
    ihdr.height = kPngSide;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_FMT_PNG says the pixels already have the layout described in the header, and the
    // finalize flag also writes the closing chunk, without which the file would be incomplete.
    spng_encode_image(ctx, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    int error = 0;
    // Fetching the buffer passes ownership to the caller, so it is released with free, and it must
    // be fetched while the context still exists.
    void *png = spng_get_png_buffer(ctx, &size, &error);
    benchmark::DoNotOptimize(png);
    free(png);
    spng_ctx_free(ctx);
  }
  state.counters["bytes"] = double(size);
}

} // namespace

// The downscales are judged by wall-clock time, which also counts work a library does on threads
// other than the calling one. CPU time of the main thread would miss that.
BENCHMARK(BM_BoxDownscale_Imbuf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDownscale_Swscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDownscale_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxDownscale_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloatToByte_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatToByte_Lut4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_BareLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_Spng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_BareLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_Spng)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
  // libvips must be initialised before any of its functions is used, which is why this program has
  // its own main. A nonzero result means the start-up failed.
  if (VIPS_INIT(argv[0])) {
    return 1;
  }
  /* One thread for every peer: the library's passes are single-threaded. */
  vips_concurrency_set(1);
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Shut down only after the last benchmark has run and released its images.
  vips_shutdown();
  return 0;
}
