/* The image library's own decoders beside OpenImageIO's readers, in one run, on real files from
 * Debian packages (unpacked into the build folder's package cache) where they exist:
 * - Radiance HDR (castle-game-engine-src's Tigers.hdr, run-length), BMP (x/image's 24-bit and
 *   top-down 32-bit files; the 1-bit and bit-field ones are refused by design), SGI Iris
 * (crrcsim-data, verbatim and run-length), DDS (Tigers.dds, DXT1): IMB_imbuf_load_file against
 * ImageInput::open + read_image of the same file, float for the float formats, bytes for the
 * others;
 * - DPX and Cineon, of which no real files exist: a 1024 x 1024 picture written by the library;
 * - DXT1 and DXT5 blocks of a 1024 x 1024 texture in memory: the DDS loader against libsquish's
 *   DecompressImage, held to one thread (it decodes with OpenMP) like the loader. */
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "debian_package.h"
#include "formats/formats_intern.h"

#include "MEM_guardedalloc.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <OpenImageIO/imageio.h>
#include <squish.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct CorpusFile {
  std::string name, path;
  bool floats;
};

void own_load(benchmark::State &state, const CorpusFile &file)
{
  const int flags = file.floats ? 0 : IMBUF_BYTE_PIXELS;
  for (auto _ : state) {
    ImBuf *ibuf = IMB_imbuf_load_file(file.path.c_str(), flags);
    if (!ibuf) {
      state.SkipWithError(("cannot load " + file.path).c_str());
      return;
    }
    benchmark::DoNotOptimize(ibuf->byte_pixels);
    IMB_imbuf_release(ibuf);
  }
}

void oiio_load(benchmark::State &state, const CorpusFile &file)
{
  std::vector<unsigned char> pixels;
  for (auto _ : state) {
    auto in = OIIO::ImageInput::open(file.path);
    if (!in) {
      state.SkipWithError(("OpenImageIO cannot open " + file.path).c_str());
      return;
    }
    const OIIO::ImageSpec &spec = in->spec();
    const OIIO::TypeDesc type = file.floats ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::UINT8;
    pixels.resize(size_t(spec.width) * spec.height * spec.nchannels * type.size());
    if (!in->read_image(0, 0, 0, spec.nchannels, type, pixels.data())) {
      state.SkipWithError(("OpenImageIO cannot read " + file.path).c_str());
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
    in->close();
  }
}

/* A 1024 x 1024 gradient with some structure, saved as DPX or Cineon by the library. */
std::string film_file(int file_type, const char *name)
{
  const int size = 1024;
  ImBuf *ibuf = IMB_imbuf_create(size, size, 24, IMBUF_BYTE_PIXELS);
  unsigned char *p = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++, p += 4) {
      p[0] = (unsigned char)(x / 4);
      p[1] = (unsigned char)(y / 4);
      p[2] = (unsigned char)((x ^ y) & 0xFF);
      p[3] = 255;
    }
  }
  ibuf->file_type = file_type;
  const std::string path = "/tmp/qv_images_bench_" + std::to_string(getpid()) + name;
  const bool saved = IMB_imbuf_save_file(ibuf, path.c_str(), 0);
  IMB_imbuf_release(ibuf);
  return saved ? path : "";
}

/* A DDS file of a 1024 x 1024 texture of pseudo-random DXT1 or DXT5 blocks. */
std::vector<unsigned char> dxt_file(bool dxt5)
{
  const int size = 1024, blocks = (size / 4) * (size / 4), block_bytes = dxt5 ? 16 : 8;
  std::vector<unsigned char> file(128 + size_t(blocks) * block_bytes, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) {
      file[at + i] = (unsigned char)(v >> (8 * i));
    }
  };
  std::memcpy(file.data(), "DDS ", 4);
  put32(4, 124);
  put32(8, 0x81007);
  put32(12, size);
  put32(16, size);
  put32(20, uint32_t(blocks) * block_bytes);
  put32(76, 32);
  put32(80, 0x4);
  std::memcpy(file.data() + 84, dxt5 ? "DXT5" : "DXT1", 4);
  put32(108, 0x1000);
  uint32_t seed = 987654321u;
  for (size_t i = 128; i < file.size(); i++) {
    seed = seed * 1664525u + 1013904223u;
    file[i] = (unsigned char)(seed >> 24);
  }
  return file;
}

void own_dxt(benchmark::State &state, bool dxt5)
{
  const std::vector<unsigned char> file = dxt_file(dxt5);
  for (auto _ : state) {
    ImBuf *ibuf = imb_load_dds(file.data(), file.size(), IMBUF_BYTE_PIXELS);
    if (!ibuf) {
      state.SkipWithError("the DDS loader refused the texture");
      return;
    }
    benchmark::DoNotOptimize(ibuf->byte_pixels);
    IMB_imbuf_release(ibuf);
  }
}

void squish_dxt(benchmark::State &state, bool dxt5)
{
  const std::vector<unsigned char> file = dxt_file(dxt5);
  std::vector<unsigned char> rgba(size_t(1024) * 1024 * 4);
  for (auto _ : state) {
    squish::DecompressImage(rgba.data(), 1024, 1024, file.data() + 128,
                            dxt5 ? squish::kDxt5 : squish::kDxt1);
    benchmark::DoNotOptimize(rgba.data());
  }
}
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  omp_set_num_threads(1);
  IMB_library_init();
  std::vector<CorpusFile> files;
  std::string why;
  const std::string cache = QV_IMAGES_BENCH_CACHE;
  const std::string castle = imb_test::debian_package_root(cache, "castle-game-engine-src", &why);
  if (!castle.empty()) {
    const std::string data =
        castle + "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data/";
    files.push_back({"hdr/Tigers.hdr", data + "Tigers.hdr", true});
    files.push_back({"dds/Tigers.dds", data + "Tigers.dds", false});
  } else {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  const std::string x_image =
      imb_test::debian_package_root(cache, "golang-golang-x-image-dev", &why);
  if (!x_image.empty()) {
    const std::string data = x_image + "/usr/share/gocode/src/golang.org/x/image/testdata/";
    files.push_back(
        {"bmp/yellow_rose-small.bmp (top-down)", data + "yellow_rose-small.bmp", false});
    files.push_back({"bmp/video-001.bmp", data + "video-001.bmp", false});
  } else {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  const std::string crrcsim = imb_test::debian_package_root(cache, "crrcsim-data", &why);
  if (!crrcsim.empty()) {
    const std::string data = crrcsim + "/usr/share/games/crrcsim/textures/";
    files.push_back({"iris/Erwin.rgb (run-length)", data + "Erwin.rgb", false});
    files.push_back({"iris/angel_s30e.rgb (run-length)", data + "angel_s30e.rgb", false});
    files.push_back({"iris/flexifly_xlm.rgb (verbatim)", data + "flexifly_xlm.rgb", false});
  } else {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  const std::string dpx = film_file(IMBUF_FTYPE_DPX, ".dpx");
  const std::string cineon = film_file(IMBUF_FTYPE_CINEON, ".cin");
  if (!dpx.empty()) {
    files.push_back({"dpx/1024x1024 (written)", dpx, true});
  }
  if (!cineon.empty()) {
    files.push_back({"cineon/1024x1024 (written)", cineon, true});
  }

  for (const CorpusFile &file : files) {
    benchmark::RegisterBenchmark(("BM_Load_Own/" + file.name).c_str(), own_load, file)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Load_OIIO/" + file.name).c_str(), oiio_load, file)
        ->Unit(benchmark::kMicrosecond);
  }
  for (bool dxt5 : {false, true}) {
    const std::string kind = dxt5 ? "DXT5" : "DXT1";
    benchmark::RegisterBenchmark(("BM_Dxt_Own/" + kind).c_str(), own_dxt, dxt5)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Dxt_Squish/" + kind).c_str(), squish_dxt, dxt5)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string &path : {dpx, cineon}) {
    if (!path.empty()) {
      std::remove(path.c_str());
    }
  }
  IMB_library_exit();
  return 0;
}
