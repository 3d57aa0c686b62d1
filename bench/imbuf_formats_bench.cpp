/* The image library's file formats beside the bare libraries, in one run:
 * - JPEG decoding from memory and encoding to a file of a 1024 x 1024 picture (quality 90, 2x1
 *   sampling): the loader and saver against libturbojpeg's tjDecompress2 / tjCompress2;
 * - OpenEXR loading from memory and saving of 1024 x 1024 float RGBA (ZIP): against OpenEXR's
 *   InputFile / OutputFile with the same channels;
 * - TIFF loading from memory and saving of 1024 x 1024 RGBA (Deflate): against libtiff's
 *   TIFFReadRGBAImage over a memory client and a TIFFWriteEncodedStrip of the same strip;
 * - an MJPEG AVI of 30 frames of 640 x 480, written from RGB and read back to RGB: the AVI
 *   library against libavformat with libavcodec's MJPEG codec and libswscale. */
#include "IMB_avi.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "formats/formats_intern.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <jpeglib.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kSize = 1024;
// One movie frame as RGB is 640 * 480 * 3 = 921,600 bytes.
constexpr int kMovieW = 640, kMovieH = 480, kFrames = 30;

std::string scratch(const char *name)
{
  // The process id keeps two runs at the same time from overwriting each other's files. Within one
  // run the name alone tells them apart, so each benchmark uses its own.
  return "/tmp/qv_formats_bench_" + std::to_string(getpid()) + "_" + name;
}

// Reads in blocks of 64 KiB until fread returns 0. A file that cannot be opened gives an empty
// vector, the same as an empty file.
std::vector<unsigned char> read_all(const std::string &path)
{
  std::vector<unsigned char> bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  unsigned char buf[65536];
  size_t n;
  while (f && (n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
  }
  if (f) {
    std::fclose(f);
  }
  return bytes;
}

/* Smooth gradients with some structure, so compression has no unusually easy case. */
ImBuf *test_picture(bool floats, int planes = 32)
{
  // The byte pixels are always requested, the float ones only on demand. The loops below write
  // four bytes per pixel whatever the plane count, so a 24-plane picture gets its fourth byte
  // filled too.
  ImBuf *ibuf = IMB_imbuf_create(kSize, kSize, (unsigned char)planes,
                                 IMBUF_BYTE_PIXELS | (floats ? IMBUF_FLOAT_PIXELS : 0));
  // byte_pixels counts in whole pixels, so it is viewed as single bytes to set the channels one by
  // one.
  unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  uint32_t seed = 12345;
  for (int y = 0; y < kSize; y++) {
    for (int x = 0; x < kSize; x++, p += 4) {
      // The fixed seed and wrapping unsigned arithmetic give the same picture on each call, so the
      // library and its peers compress identical content.
      seed = seed * 1664525u + 1013904223u;
      p[0] = (unsigned char)((x * 255) / kSize);
      p[1] = (unsigned char)((y * 255) / kSize);
      p[2] = (unsigned char)(((x ^ y) & 0x3F) + ((seed >> 28) & 7));
      p[3] = (unsigned char)(200 + ((x + y) & 31));
      if (floats) {
        for (int c = 0; c < 4; c++) {
          // The float copy is the byte value divided by 255, with no colour curve applied: an
          // alpha of 231 becomes about 0.906.
          ibuf->float_pixels[(size_t(y) * kSize + x) * 4 + c] = p[c] / 255.0f;
        }
      }
    }
  }
  return ibuf;
}

/* A file of the format saved by the library, as bytes. */
std::vector<unsigned char> saved_file(int file_type, bool floats, const char *name,
                                      int planes = 32)
{
  // The bytes take a detour over a scratch file: the picture is saved, released, read back and the
  // file removed, so the result depends on nothing left on disk.
  ImBuf *ibuf = test_picture(floats, planes);
  // The value holds more than the format: callers also put options in its low bits, such as the
  // JPEG quality.
  ibuf->file_type = file_type;
  const std::string path = scratch(name);
  IMB_imbuf_save_file(ibuf, path.c_str(), 0);
  IMB_imbuf_release(ibuf);
  std::vector<unsigned char> bytes = read_all(path);
  unlink(path.c_str());
  return bytes;
}

void ensure_formats()
{
  // The comma expression turns the initialisation call into a value for a static, so it runs on
  // the first call only, however many benchmarks ask for it.
  static const bool started = (IMB_formats_init(), true);
  (void)started;
}

// Shared by the JPEG, OpenEXR and TIFF loaders. The caller's file is already built when the loop
// starts, so only decoding and releasing the picture are timed.
void load_bench(benchmark::State &state, const std::vector<unsigned char> &file)
{
  ensure_formats();
  for (auto _ : state) {
    ImBuf *ibuf = ibImageFromMemory(file.data(), file.size(), IMBUF_BYTE_PIXELS);
    benchmark::DoNotOptimize(ibuf);
    IMB_imbuf_release(ibuf);
  }
  // The rate counts 4 MiB of RGBA bytes per picture, not the compressed file size, so formats with
  // different compression can be compared.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void save_bench(benchmark::State &state, int file_type, bool floats, const char *name,
                int planes = 32)
{
  ensure_formats();
  // The picture is made once and saved again in each iteration to the same path, replacing the
  // previous file. Writing to the file system is part of the measured time.
  ImBuf *ibuf = test_picture(floats, planes);
  ibuf->file_type = file_type;
  const std::string path = scratch(name);
  for (auto _ : state) {
    benchmark::DoNotOptimize(IMB_imbuf_save_file(ibuf, path.c_str(), 0));
  }
  // Removed once after the loop, so deleting the file is not timed.
  unlink(path.c_str());
  IMB_imbuf_release(ibuf);
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

/* JPEG. */

const std::vector<unsigned char> &jpeg_file()
{
  // Quality 90 and a 24-plane picture; the same bytes then serve all three JPEG load benchmarks.
  static const std::vector<unsigned char> f =
      saved_file(IMBUF_FTYPE_JPG | 0x100 | 90, false, "in.jpg", 24);
  return f;
}

void BM_Jpeg_Load_Imbuf(benchmark::State &state)
{
  load_bench(state, jpeg_file());
}

void BM_Jpeg_Load_TurboJpeg(benchmark::State &state)
{
  const std::vector<unsigned char> &file = jpeg_file();
  // The decompressor handle is set up once and reused; only the output buffer is new in each
  // iteration.
  tjhandle tj = tjInitDecompress();
  for (auto _ : state) {
    /* A new picture each time, as a loader makes. */
    std::vector<unsigned char> out(size_t(kSize) * kSize * 4);
    // A pitch of 0 means tightly packed rows, here 4096 bytes. The bottom-up flag stores the
    // picture's last row first in memory.
    if (tjDecompress2(tj, file.data(), (unsigned long)file.size(), out.data(), kSize, 0, kSize,
                      TJPF_RGBA, TJFLAG_BOTTOMUP) != 0) {
      state.SkipWithError(tjGetErrorStr2(tj));
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

/* libjpeg's own interface with the loader's settings: float DCT, rows straight into RGBA. */
void BM_Jpeg_Load_LibJpegFloatDct(benchmark::State &state)
{
  const std::vector<unsigned char> &file = jpeg_file();
  for (auto _ : state) {
    std::vector<unsigned char> out(size_t(kSize) * kSize * 4);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal error, so this path needs no jump
    // buffer.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header fills in default decoding settings, so these two choices have to come
    // after it and before decompression starts.
    cinfo.dct_method = JDCT_FLOAT;
    // With this libjpeg-turbo colour space the decoder writes four bytes per pixel itself, so no
    // separate pass is needed to widen RGB rows.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // The row address is worked out anew each time from output_scanline, which the read call
      // advances. Scanline 0 goes to row 1023 and the last to row 0, giving bottom-up storage.
      JSAMPROW row = out.data() + size_t(kSize - 1 - cinfo.output_scanline) * kSize * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_Jpeg_Save_Imbuf(benchmark::State &state)
{
  // Uses the same type value and plane count as the file for the load benchmarks.
  save_bench(state, IMBUF_FTYPE_JPG | 0x100 | 90, false, "out.jpg", 24);
}

void BM_Jpeg_Save_TurboJpeg(benchmark::State &state)
{
  ImBuf *ibuf = test_picture(false);
  tjhandle tj = tjInitCompress();
  const std::string path = scratch("tj.jpg");
  for (auto _ : state) {
    // A null pointer and a size of 0 make the library allocate the output buffer, which is why it
    // is given back with tjFree.
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // The X in the pixel format makes the encoder skip the fourth byte. TJSAMP_422 halves the
    // chroma horizontally only, which is the 2x1 sampling, and 90 is the quality.
    tjCompress2(tj, reinterpret_cast<unsigned char *>(ibuf->byte_pixels), kSize, 0, kSize,
                TJPF_RGBX, &jpeg, &size, TJSAMP_422, 90, TJFLAG_BOTTOMUP);
    // The result is written to a file inside the timed loop, because the library's saver is
    // measured with its file writing too.
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(jpeg, 1, size, f);
    std::fclose(f);
    tjFree(jpeg);
  }
  unlink(path.c_str());
  tjDestroy(tj);
  IMB_imbuf_release(ibuf);
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

/* OpenEXR. */

const std::vector<unsigned char> &exr_file()
{
  // The picture is made with float pixels, so the saver has float data to store.
  static const std::vector<unsigned char> f = saved_file(IMBUF_FTYPE_OPENEXR | 2, true, "in.exr");
  return f;
}

// Lets OpenEXR read from a vector held by reference; the vector must outlive the stream. The
// current position is the only state, moved by both reading and seeking.
class BenchIStream : public Imf::IStream {
 public:
  BenchIStream(const std::vector<unsigned char> &d) : IStream("bench"), d_(d) {}
  bool read(char c[], int n) override
  {
    std::memcpy(c, d_.data() + pos_, size_t(n));
    pos_ += uint64_t(n);
    // The result says whether bytes remain after this read, so the read that ends exactly at the
    // end of the data returns false.
    return pos_ < d_.size();
  }
  uint64_t tellg() override { return pos_; }
  void seekg(uint64_t p) override { pos_ = p; }

 private:
  const std::vector<unsigned char> &d_;
  uint64_t pos_ = 0;
};

void BM_Exr_Load_Imbuf(benchmark::State &state)
{
  load_bench(state, exr_file());
}

void BM_Exr_Load_OpenEXR(benchmark::State &state)
{
  for (auto _ : state) {
    std::vector<float> rgba(size_t(kSize) * kSize * 4);
    // Declared before the InputFile so that it is destroyed after it; the file uses the stream for
    // as long as it lives.
    BenchIStream stream(exr_file());
    Imf::InputFile file(stream);
    Imf::FrameBuffer fb;
    const char *names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; c++) {
      // All four channels share one interleaved buffer. Each starts c floats in, steps 16 bytes
      // from pixel to pixel and 16,384 bytes from row to row, so the library scatters its separate
      // channels straight into RGBA.
      fb.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(rgba.data() + c),
                                     sizeof(float) * 4, sizeof(float) * 4 * kSize));
    }
    file.setFrameBuffer(fb);
    // Both scan line numbers are inclusive, so 0 to 1023 covers the whole picture.
    file.readPixels(0, kSize - 1);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_Exr_Save_Imbuf(benchmark::State &state)
{
  save_bench(state, IMBUF_FTYPE_OPENEXR | 2, true, "out.exr");
}

void BM_Exr_Save_OpenEXR(benchmark::State &state)
{
  ImBuf *ibuf = test_picture(true);
  const std::string path = scratch("openexr.exr");
  for (auto _ : state) {
    Imf::Header header(kSize, kSize);
    header.compression() = Imf::ZIP_COMPRESSION;
    const char *names[4] = {"R", "G", "B", "A"};
    Imf::FrameBuffer fb;
    for (int c = 0; c < 4; c++) {
      // Each channel must appear in the header as well as in the frame buffer: the header decides
      // what the file contains, the frame buffer where the samples come from.
      header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
      fb.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(ibuf->float_pixels + c),
                                     sizeof(float) * 4, sizeof(float) * 4 * kSize));
    }
    // The header has to be complete at this point, because the constructor writes it to the file.
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(fb);
    // Writes the next 1024 scan lines. The file is finished by the destructor at the end of the
    // iteration, so that cost is inside the measurement.
    file.writePixels(kSize);
  }
  unlink(path.c_str());
  IMB_imbuf_release(ibuf);
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

/* TIFF. */

const std::vector<unsigned char> &tiff_file()
{
  // Saving happens while the static below is being built, so the formats have to be initialised
  // first.
  ensure_formats();
  static const std::vector<unsigned char> f = saved_file(IMBUF_FTYPE_TIFF, false, "in.tif");
  return f;
}

// The state behind the libtiff callbacks: a file in memory that is not owned, and a read position
// that may lie past its end.
struct TiffMem {
  const std::vector<unsigned char> *d;
  toff_t pos;
};

tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t n)
{
  TiffMem *m = static_cast<TiffMem *>(h);
  // Testing the position first keeps the unsigned subtraction from wrapping when a seek went past
  // the end; such a read returns 0 bytes. With 100 bytes and position 90, a request for 20 returns
  // 10.
  const toff_t left = m->pos < m->d->size() ? m->d->size() - m->pos : 0;
  const tsize_t c = toff_t(n) < left ? n : tsize_t(left);
  std::memcpy(buf, m->d->data() + m->pos, size_t(c));
  m->pos += toff_t(c);
  return c;
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t)
{
  // The client is read-only, so a write reports failure.
  return -1;
}
toff_t tiff_seek(thandle_t h, toff_t off, int whence)
{
  TiffMem *m = static_cast<TiffMem *>(h);
  // Anything other than SEEK_SET and SEEK_CUR counts from the end. The offset type is unsigned, so
  // a negative offset arrives wrapped, and the addition wraps it back to the intended position.
  m->pos = whence == SEEK_SET ? off : (whence == SEEK_CUR ? m->pos + off : m->d->size() + off);
  return m->pos;
}
int tiff_close(thandle_t)
{
  // Nothing to close: the bytes belong to the static vector and are used again by the next
  // iteration.
  return 0;
}
toff_t tiff_size(thandle_t h)
{
  return static_cast<TiffMem *>(h)->d->size();
}
int tiff_map(thandle_t, tdata_t *, toff_t *)
{
  // Returning 0 refuses memory mapping, so libtiff fetches the data through tiff_read and the
  // unmap callback has nothing to undo.
  return 0;
}
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

void BM_Tiff_Load_Imbuf(benchmark::State &state)
{
  load_bench(state, tiff_file());
}

void BM_Tiff_Load_LibTiff(benchmark::State &state)
{
  const std::vector<unsigned char> &file = tiff_file();
  for (auto _ : state) {
    std::vector<uint32_t> raster(size_t(kSize) * kSize);
    TiffMem m = {&file, 0};
    // The name serves only for messages. Opening already reads the header and first directory
    // through the callbacks, so m must be at position 0 and stay alive until TIFFClose.
    TIFF *t = TIFFClientOpen("bench", "r", &m, tiff_read, tiff_write, tiff_seek, tiff_close,
                             tiff_size, tiff_map, tiff_unmap);
    // The raster is filled with the bottom row first, one packed 32-bit RGBA value per pixel. The
    // last argument asks libtiff to carry on after a decoding error rather than stop.
    TIFFReadRGBAImage(t, kSize, kSize, raster.data(), 0);
    TIFFClose(t);
    benchmark::DoNotOptimize(raster.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_Tiff_Save_Imbuf(benchmark::State &state)
{
  save_bench(state, IMBUF_FTYPE_TIFF, false, "out.tif");
}

void BM_Tiff_Save_LibTiff(benchmark::State &state)
{
  ImBuf *ibuf = test_picture(false);
  const std::string path = scratch("libtiff.tif");
  std::vector<unsigned char> strip(size_t(kSize) * kSize * 4);
  for (auto _ : state) {
    /* The same top-row-first strip the saver builds. */
    for (int y = 0; y < kSize; y++) {
      // The picture is stored bottom row first, so memory row y goes to strip row 1023 - y. The
      // source offset counts pixels and the destination offset bytes, hence the factor 4 on one
      // side only.
      std::memcpy(strip.data() + size_t(kSize - 1 - y) * kSize * 4,
                  ibuf->byte_pixels + size_t(y) * kSize, size_t(kSize) * 4);
    }
    TIFF *t = TIFFOpen(path.c_str(), "w");
    // Declares the fourth sample as alpha already multiplied into the colours. This only labels
    // the data; the pixel values are written unchanged.
    const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSize);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSize);
    // One strip spans the full height, so the single write of strip 0 below holds the complete
    // picture.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kSize);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The tags above must be in place before this call, since the strip is compressed according to
    // them. TIFFClose then writes the directory that makes the file readable.
    TIFFWriteEncodedStrip(t, 0, strip.data(), tmsize_t(strip.size()));
    TIFFClose(t);
  }
  unlink(path.c_str());
  IMB_imbuf_release(ibuf);
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

/* MJPEG AVI. */

std::vector<unsigned char> movie_frame(int f)
{
  std::vector<unsigned char> rgb(size_t(kMovieW) * kMovieH * 3);
  for (int y = 0; y < kMovieH; y++) {
    for (int x = 0; x < kMovieW; x++) {
      unsigned char *p = &rgb[(size_t(y) * kMovieW + x) * 3];
      // The cast keeps the low eight bits, so the ramps repeat every 256 pixels and shift with the
      // frame number. At x = 255 in frame 1 the sum 258 becomes 2.
      p[0] = (unsigned char)(x + f * 3);
      p[1] = (unsigned char)(y + f);
      p[2] = (unsigned char)((x * y) >> 8);
    }
  }
  return rgb;
}

// Writes the whole movie: open with one MJPEG stream, set size and quality, add the frames in
// order, close. It also produces the input file for both read benchmarks.
void write_ours(const std::string &path, const std::vector<std::vector<unsigned char>> &frames)
{
  AviMovieHandle movie;
  avi_writer_open(path.c_str(), &movie, 1, int(AVI_FORMAT_MJPEG));
  int w = kMovieW, h = kMovieH, q = 90;
  // Options are passed by address, so the values sit in local variables. They are set before the
  // first frame, which is encoded with them.
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &w);
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &h);
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_QUALITY, &q);
  for (int f = 0; f < kFrames; f++) {
    // Each frame is handed over in a block of its own that is not freed here, while the shared
    // frames in movie_frames stay untouched for later runs. The allocation and copy are part of
    // the measured time.
    void *copy = MEM_alloc_block(frames[size_t(f)].size(), "bench frame");
    std::memcpy(copy, frames[size_t(f)].data(), frames[size_t(f)].size());
    avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB24), copy, frames[size_t(f)].size());
  }
  avi_writer_close(&movie);
}

const std::vector<std::vector<unsigned char>> &movie_frames()
{
  // The 30 frames, about 27.6 MB, are generated once and shared by all writers.
  static std::vector<std::vector<unsigned char>> frames = [] {
    std::vector<std::vector<unsigned char>> v;
    for (int f = 0; f < kFrames; f++) {
      v.push_back(movie_frame(f));
    }
    return v;
  }();
  return frames;
}

void BM_MjpegAvi_Write_Imbuf(benchmark::State &state)
{
  const std::string path = scratch("ours.avi");
  for (auto _ : state) {
    write_ours(path, movie_frames());
  }
  unlink(path.c_str());
  // Items are frames, so the reported rate is frames per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void write_libav(const std::string &path, const std::vector<std::vector<unsigned char>> &frames)
{
  AVFormatContext *fmt = nullptr;
  avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str());
  const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  AVStream *st = avformat_new_stream(fmt, nullptr);
  AVCodecContext *ctx = avcodec_alloc_context3(codec);
  ctx->width = kMovieW;
  ctx->height = kMovieH;
  // Full-range YUV with chroma halved horizontally, so the RGB frames need a conversion before
  // encoding.
  ctx->pix_fmt = AV_PIX_FMT_YUVJ422P;
  ctx->time_base = AVRational{1, 25};
  // This flag selects a fixed quantiser instead of a target bit rate. The quality is given in
  // lambda units, so the quantiser 3 is multiplied by FF_QP2LAMBDA.
  ctx->flags |= AV_CODEC_FLAG_QSCALE;
  ctx->global_quality = FF_QP2LAMBDA * 3;
  avcodec_open2(ctx, codec, nullptr);
  // Copied after the codec is opened, so the stream header also gets whatever the encoder filled
  // in while opening.
  avcodec_parameters_from_context(st->codecpar, ctx);
  // Only a request: writing the header may replace the stream's time base, which is why packets
  // are rescaled before they are written.
  st->time_base = ctx->time_base;
  avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (avformat_write_header(fmt, nullptr) < 0) {
    return;
  }
  // Source and target have the same size, so this context only converts the pixel format.
  SwsContext *sws = sws_getContext(kMovieW, kMovieH, AV_PIX_FMT_RGB24, kMovieW, kMovieH,
                                   AV_PIX_FMT_YUVJ422P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  AVFrame *frame = av_frame_alloc();
  frame->format = ctx->pix_fmt;
  frame->width = kMovieW;
  frame->height = kMovieH;
  // Format and size must be set before this call, which derives the plane sizes from them.
  av_frame_get_buffer(frame, 0);
  AVPacket *pkt = av_packet_alloc();
  // Takes every packet the encoder has ready and stops when it wants more input or is finished.
  // The write call takes over the packet's data and leaves pkt blank for the next round.
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(fmt, pkt);
    }
  };
  for (int f = 0; f < kFrames; f++) {
    // The encoder may still hold a reference to the buffer of the previous frame. This call gives
    // the frame a buffer of its own in that case, so filling it cannot change a picture in use.
    av_frame_make_writable(frame);
    const uint8_t *src[1] = {frames[size_t(f)].data()};
    const int stride[1] = {kMovieW * 3};
    sws_scale(sws, src, stride, 0, kMovieH, frame->data, frame->linesize);
    // Timestamps count in the codec time base of 1/25 second, so consecutive frame numbers give 25
    // frames per second.
    frame->pts = f;
    frame->quality = ctx->global_quality;
    avcodec_send_frame(ctx, frame);
    drain();
  }
  // A null frame tells the encoder that no more input follows; the second drain collects what it
  // still held back. Both must happen before the trailer, which completes the file.
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_write_trailer(fmt);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  sws_freeContext(sws);
  avcodec_free_context(&ctx);
  // The output is closed only after the trailer has been written, and before the format context
  // that holds its pointer is freed.
  avio_closep(&fmt->pb);
  avformat_free_context(fmt);
}

void BM_MjpegAvi_Write_LibAV(benchmark::State &state)
{
  const std::string path = scratch("libav.avi");
  for (auto _ : state) {
    write_libav(path, movie_frames());
  }
  unlink(path.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_MjpegAvi_Read_Imbuf(benchmark::State &state)
{
  const std::string path = scratch("read_ours.avi");
  // The movie is written once before the loop; each iteration then opens it, reads all frames in
  // order and closes it.
  write_ours(path, movie_frames());
  for (auto _ : state) {
    AviMovieHandle movie;
    avi_movie_open(path.c_str(), &movie);
    for (int f = 0; f < kFrames; f++) {
      void *rgb = avi_movie_read_frame(&movie, AVI_FORMAT_RGB24, f, 0);
      benchmark::DoNotOptimize(rgb);
      // Each frame comes back in a block that the caller has to free.
      MEM_free_block(rgb);
    }
    avi_movie_close(&movie);
  }
  unlink(path.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_MjpegAvi_Read_LibAV(benchmark::State &state)
{
  const std::string path = scratch("read_libav.avi");
  // The input comes from the same writer as in the other read benchmark, so both readers decode
  // the same content.
  write_ours(path, movie_frames());
  std::vector<unsigned char> rgb(size_t(kMovieW) * kMovieH * 3);
  for (auto _ : state) {
    // A null context makes avformat_open_input allocate one, so it must be reset in each
    // iteration.
    AVFormatContext *fmt = nullptr;
    avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
    avformat_find_stream_info(fmt, nullptr);
    // The file has a single video stream, so stream 0 is the one to decode.
    const AVCodec *codec = avcodec_find_decoder(fmt->streams[0]->codecpar->codec_id);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[0]->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *sws = nullptr;
    while (av_read_frame(fmt, pkt) == 0) {
      avcodec_send_packet(ctx, pkt);
      // Sending and receiving are separate steps: one packet may yield no frame or several, so the
      // inner loop runs until the decoder has nothing ready.
      while (avcodec_receive_frame(ctx, frame) == 0) {
        // The source format is known only once a frame is decoded. The first call creates the
        // context from null; later ones return the same context as long as size and format do not
        // change.
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                   kMovieW, kMovieH, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                                   nullptr, nullptr);
        uint8_t *dst[1] = {rgb.data()};
        const int stride[1] = {kMovieW * 3};
        sws_scale(sws, frame->data, frame->linesize, 0, kMovieH, dst, stride);
        benchmark::DoNotOptimize(rgb.data());
      }
      // Each packet holds a reference to its data that must be dropped before the next read reuses
      // the struct.
      av_packet_unref(pkt);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
  unlink(path.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
} // namespace

// Each library benchmark is registered next to its bare counterparts, so the results to compare
// appear together, all in milliseconds.
BENCHMARK(BM_Jpeg_Load_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Load_TurboJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Load_LibJpegFloatDct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Save_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Save_TurboJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exr_Load_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exr_Load_OpenEXR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exr_Save_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exr_Save_OpenEXR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff_Load_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff_Load_LibTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff_Save_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiff_Save_LibTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpegAvi_Write_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpegAvi_Write_LibAV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpegAvi_Read_Imbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpegAvi_Read_LibAV)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
