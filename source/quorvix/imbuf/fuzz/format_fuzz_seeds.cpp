/* Writes the seeds of one format's fuzz target (QV_FUZZ_JPEG, QV_FUZZ_OPENEXR, QV_FUZZ_TIFF,
 * QV_FUZZ_AVI, QV_FUZZ_BMP, QV_FUZZ_HDR, QV_FUZZ_IRIS, QV_FUZZ_DDS, QV_FUZZ_DPX or
 * QV_FUZZ_CINEON) into a folder: files the savers make in every variant, and real pictures
 * from Debian packages when they can be had. */
#include "IMB_avi.h"
#include "IMB_exr.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "formats/formats_intern.h"

#include "MEM_guardedalloc.h"
#include "imbuf_test_util.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

using namespace imb_test;

// The caller owns the returned picture and must release it. Byte pixels are filled either way,
// float pixels just when floats asked for them to be allocated.
static ImBuf *seed_picture(int width, int height, int planes, bool floats)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, (unsigned char)planes,
                                 IMBUF_BYTE_PIXELS | (floats ? IMBUF_FLOAT_PIXELS : 0));
  for (int i = 0; i < width * height; i++) {
    // The product wraps at 32 bits and the shift leaves 24 bits of it, so the OR alone decides the
    // top byte. Pixel 1 gives 0x9E3779B1 >> 8 = 0x9E3779, stored as 0xFF9E3779.
    ibuf->byte_pixels[i] = 0xFF000000u | unsigned(i * 2654435761u >> 8);
    for (int c = 0; floats && c < 4; c++) {
      // The remainder runs from 0 to 16, so both ends of 0.0 to 1.0 are reached: pixel 16 has 1.0
      // in its first channel and 0.0 in its second.
      ibuf->float_pixels[i * 4 + c] = float((i + c) % 17) / 16.0f;
    }
  }
  return ibuf;
}

// file_type is the format constant with that format's option bits ORed in. True means the saver
// returned 1; the picture is released on failure too.
[[maybe_unused]] static bool save(const std::string &path, int width, int height, int planes,
                                  bool floats, int file_type, bool metadata = false)
{
  ImBuf *ibuf = seed_picture(width, height, planes, floats);
  ibuf->file_type = file_type;
  if (metadata) {
    IMB_metadata_add(ibuf, "Note", "a:b:c");
    IMB_metadata_add(ibuf, "None", "plain");
  }
  const bool ok = IMB_imbuf_save_file(ibuf, path.c_str(), 0) == 1;
  IMB_imbuf_release(ibuf);
  return ok;
}

// Returns how many files were copied, 0 when the folder can't be opened. The callers ignore the
// count, since these pictures are extras whose absence must not fail the run.
[[maybe_unused]] static int copy_suffix(const std::string &dir, const std::string &folder,
                                        const char *suffix)
{
  DIR *d = opendir(dir.c_str());
  int copied = 0;
  if (!d) {
    return 0;
  }
  const size_t n = std::strlen(suffix);
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    // The match is case-sensitive, and the strict size test skips a file named exactly like the
    // suffix: for ".jpeg", a.jpeg is taken but a.JPEG and .jpeg are not.
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
      const Bytes bytes = read_file(dir + "/" + name);
      // The condition adds 0 or 1. A file that reads as empty is neither written nor counted.
      copied += !bytes.empty() && write_file(folder + "/" + name, bytes);
    }
  }
  closedir(d);
  return copied;
}

#if defined(QV_FUZZ_AVI)
static bool write_movie(const std::string &path, int format, int width, int height, int frames,
                        bool interlace)
{
  AviMovieHandle movie;
  if (avi_writer_open(path.c_str(), &movie, 1, format) != AVI_ERROR_NONE) {
    avi_movie_close(&movie);
    return false;
  }
  // Size and interlacing are settled on the handle before the first frame is written.
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_WIDTH, &width);
  avi_writer_set_option(&movie, 0, 0, AVI_OPTION_HEIGHT, &height);
  movie.interlace = interlace;
  for (int f = 0; f < frames; f++) {
    const size_t size = size_t(width) * size_t(height) * 4;
    unsigned char *rgba = static_cast<unsigned char *>(MEM_alloc_block(size, "seed frame"));
    for (size_t i = 0; i < size; i++) {
      // Values wrap at 256, and the frame term makes successive frames differ: byte 30 is 210 in
      // frame 0, and 210 + 50 = 260, stored as 4, in frame 1.
      rgba[i] = (unsigned char)(i * 7 + f * 50);
    }
    avi_writer_write_frame(&movie, f, int(AVI_FORMAT_RGB32), rgba, size);
  }
  return avi_writer_close(&movie) == AVI_ERROR_NONE;
}

/* A copy of a movie whose main header and video format claim width x height frames, and (with
 * jpegs) whose MJPEG frames' headers claim them too: the fuzzer starts at claims as large as the
 * reader takes, which the chunk checks must refuse cheaply. */
static bool write_claiming(const std::string &from, const std::string &to, uint32_t width,
                           uint32_t height, bool jpegs)
{
  Bytes b = read_file(from);
  // Stores a value little-endian, as RIFF files hold their numbers: 32767 becomes FF 7F 00 00. It
  // checks no bounds, so the caller has to know that four bytes follow at.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) {
      b[at + i] = (unsigned char)(v >> (8 * i));
    }
  };
  // The main header's data starts at 32, after 24 bytes of RIFF and LIST headers and 8 of its own
  // tag and size. Its height ends at byte 71, so 72 bytes are needed; an empty read is refused
  // here as well.
  if (b.size() < 24 + 8 + 40) {
    return false;
  }
  put32(24 + 8 + 32, width);
  put32(24 + 8 + 36, height);
  for (size_t i = 0; i + 12 < b.size(); i++) {
    // The format data begins 8 bytes after the tag, past the chunk size, with the width 4 bytes
    // into it and the height 8. The search stops at the first such chunk.
    if (std::memcmp(b.data() + i, "strf", 4) == 0) {
      put32(i + 8 + 4, width);
      put32(i + 8 + 8, height);
      break;
    }
  }
  for (size_t i = 0; jpegs && i + 9 < b.size(); i++) {
    // FF C0 starts a baseline JPEG frame header: two length bytes and one precision byte follow,
    // then height and width, 16 bits each. There is no break, because each frame of the movie
    // carries its own header.
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      put_be16(b, i + 5, height);
      put_be16(b, i + 7, width);
    }
  }
  return write_file(to, b);
}
#endif

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  // The &= below still evaluates its right side after a failure, so one seed that can't be saved
  // doesn't stop the others, and the exit code reports it at the end.
  bool ok = true;
  std::string why;
#if defined(QV_FUZZ_JPEG)
  const int variants[] = {0, 0x100 | 85, 0x300 | 100, 40};
  for (int v : variants) {
    // The variant goes into the name in decimal: 0x100 | 85 is saved as saved_341.jpg.
    ok &= save(folder + "/saved_" + std::to_string(v) + ".jpg", 24, 16, 24, false,
               IMBUF_FTYPE_JPG | v, true);
  }
  ok &= save(folder + "/grey.jpg", 17, 9, 8, false, IMBUF_FTYPE_JPG | 0x300);
  ok &= save(folder + "/cmyk.jpg", 16, 16, 32, false, IMBUF_FTYPE_JPG | 0x300);
  const std::string go = go_image_testdata(&why);
  if (!go.empty()) {
    copy_suffix(go, folder, ".jpeg");
  }
  else {
    std::fprintf(stderr, "seeds without Go's JPEGs: %s\n", why.c_str());
  }
#elif defined(QV_FUZZ_OPENEXR)
  for (int codec = 0; codec < 5; codec++) {
    ok &= save(folder + "/float_" + std::to_string(codec) + ".exr", 20, 12, 32, true,
               IMBUF_FTYPE_OPENEXR | codec, true);
    ok &= save(folder + "/half_" + std::to_string(codec) + ".exr", 20, 12, 24, true,
               IMBUF_FTYPE_OPENEXR | 0x100 | codec);
  }
  // One plane of 16 x 8 floats serves as the source of all the channels, with a step of 1 between
  // pixels and 16 between lines. It must outlive IMB_exr_write_pixels, which runs after the
  // channels are added.
  std::vector<float> plane(16 * 8, 0.5f);
  void *handle = IMB_exr_handle_new();
  const char *passes[] = {"Combined.R", "Combined.G", "Combined.B", "Combined.A", "Vector.X",
                          "Vector.Y",   "Vector.Z",   "AO.U",       "AO.V"};
  for (const char *pass : passes) {
    IMB_exr_channel_add(handle, "RenderLayer", pass, 1, 16, plane.data());
  }
  // A channel without a layer name, next to those of RenderLayer. The channels are all added
  // before the file is opened for writing.
  IMB_exr_channel_add(handle, nullptr, "R", 1, 16, plane.data());
  ok &= IMB_exr_write_open(handle, (folder + "/multilayer.exr").c_str(), 16, 8, 2) == 1;
  IMB_exr_write_pixels(handle);
  IMB_exr_handle_free(handle);
#elif defined(QV_FUZZ_TIFF)
  // Must run before the first TIFF is saved.
  libtiff_init();
  ok &= save(folder + "/grey.tif", 9, 7, 8, false, IMBUF_FTYPE_TIFF);
  ok &= save(folder + "/rgb.tif", 9, 7, 24, false, IMBUF_FTYPE_TIFF);
  ok &= save(folder + "/rgba.tif", 9, 7, 32, false, IMBUF_FTYPE_TIFF);
  ok &= save(folder + "/rgba16.tif", 9, 7, 32, true, IMBUF_FTYPE_TIFF | 0x100);
  const std::string xi = x_image_testdata(&why);
  if (!xi.empty()) {
    copy_suffix(xi, folder, ".tiff");
  }
  else {
    std::fprintf(stderr, "seeds without x/image TIFFs: %s\n", why.c_str());
  }
  /* A tiled texture with its levels, when maketx (openimageio-tools) is there. */
  const std::string png = folder + "/texture_source.png";
  // The PNG is just maketx's input and is removed afterwards, so it doesn't stay among the seeds.
  // At 24 x 20 with 16 x 16 tiles, the right and bottom tiles are partly filled. Failure of either
  // step leaves ok as it was.
  if (save(png, 24, 20, 32, false, IMBUF_FTYPE_PNG)) {
    const std::string cmd = "maketx '" + png + "' -o '" + folder +
                            "/texture.tx' --tile 16 16 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "seeds without a tiled texture: maketx failed\n");
    }
    std::remove(png.c_str());
  }
#elif defined(QV_FUZZ_BMP) || defined(QV_FUZZ_HDR) || defined(QV_FUZZ_IRIS)
#if defined(QV_FUZZ_BMP)
  // The three formats share the code after this block and differ in these constants. The suffix
  // both names the saved files and selects which package files are copied.
  const int file_type = IMBUF_FTYPE_BMP;
  const char *suffix = ".bmp";
  const char *package = "libsdl2-image-tests";
  const char *package_dir = "/usr/libexec/installed-tests/SDL2_image";
#elif defined(QV_FUZZ_HDR)
  const int file_type = IMBUF_FTYPE_RADHDR;
  const char *suffix = ".hdr";
  const char *package = "castle-game-engine-src";
  const char *package_dir = "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data";
#else
  const int file_type = IMBUF_FTYPE_IRIS;
  const char *suffix = ".rgb";
  const char *package = "crrcsim-data";
  const char *package_dir = "/usr/share/games/crrcsim/textures";
#endif
  /* Saved pictures of a few widths (the HDR coder is flat below 8) and real files. */
  for (int width : {3, 8, 40}) {
    ok &= save(folder + "/saved_" + std::to_string(width) + suffix, width, 5, 32, true,
               file_type);
  }
  const std::string root = package_root(package, &why);
  if (!root.empty()) {
    copy_suffix(root + package_dir, folder, suffix);
  }
  else {
    std::fprintf(stderr, "seeds without real files: %s\n", why.c_str());
  }
#elif defined(QV_FUZZ_DDS)
  /* No saver: small files of each block format and masked pixels, and the Tigers texture. */
  for (const char *fourcc : {"DXT1", "DXT3", "DXT5", "RXGB", "ATI1", "ATI2", ""}) {
    Bytes b(128 + 4 * 16 * 3, 0x5A);
    std::memset(b.data(), 0, 128);
    // Header size, flags, height and width, stored little-endian from byte 4. The flags 0x1007
    // declare caps, height, width and pixel format. A 9 x 6 picture takes 3 x 2 blocks, at most 96
    // bytes at 16 a block, so the 192 bytes of data cover it.
    const uint32_t words[] = {124, 0x1007, 6, 9};
    std::memcpy(b.data(), "DDS ", 4);
    for (int i = 0; i < 4; i++) {
      for (int k = 0; k < 4; k++) {
        b[4 + 4 * size_t(i) + size_t(k)] = (unsigned char)(words[i] >> (8 * k));
      }
    }
    b[76] = 32;
    if (*fourcc) {
      // Flag 0x4 says that the pixel format is named by the four characters at byte 84.
      b[80] = 0x4;
      std::memcpy(b.data() + 84, fourcc, 4);
    }
    else {
      // 0x41 means RGB with alpha, here in 16-bit pixels described by masks. The filler reads as
      // pixel 0x5A5A: alpha 5, red 10, green 5, blue 10.
      b[80] = 0x41;
      b[88] = 16;
      b[93] = 0x0F; /* masks 0x0F00, 0x00F0, 0x000F, 0xF000 */
      b[96] = 0xF0;
      b[100] = 0x0F;
      b[105] = 0xF0;
    }
    b[109] = 0x10;
    // Written before the size fields are overwritten, since both files come from the same buffer.
    ok &= write_file(folder + "/" + (*fourcc ? fourcc : "masked") + ".dds", b);
    /* The same 192 bytes claiming 32767 x 32767: the fuzzer starts at the largest claims. */
    for (size_t at : {size_t(12), size_t(16)}) {
      // The upper two bytes of each field are already zero, so FF 7F is enough to make 0x7FFF.
      b[at] = 0xFF;
      b[at + 1] = 0x7F;
    }
    ok &= write_file(folder + "/" + (*fourcc ? fourcc : "masked") + "_claims_32767.dds", b);
  }
  const std::string tigers = tigers_dir(&why);
  if (!tigers.empty()) {
    copy_suffix(tigers, folder, ".dds");
  }
  else {
    std::fprintf(stderr, "seeds without the Tigers texture: %s\n", why.c_str());
  }
#elif defined(QV_FUZZ_DPX) || defined(QV_FUZZ_CINEON)
#if defined(QV_FUZZ_DPX)
  const int file_type = IMBUF_FTYPE_DPX;
#else
  const int file_type = IMBUF_FTYPE_CINEON;
#endif
  /* Widths whose lines share words and whose last word is partly filled. */
  for (int width : {1, 4, 5, 16}) {
    ok &= save(folder + "/saved_" + std::to_string(width), width, 3, 32, true, file_type);
  }
#elif defined(QV_FUZZ_AVI)
  ok &= write_movie(folder + "/rgb.avi", AVI_FORMAT_AVI_RGB, 5, 3, 3, false);
  ok &= write_movie(folder + "/mjpeg.avi", AVI_FORMAT_MJPEG, 20, 10, 2, false);
  ok &= write_movie(folder + "/fields.avi", AVI_FORMAT_MJPEG, 16, 32, 2, true);
  // The claiming copies are made from the movies written just above, so those have to come first.
  ok &= write_claiming(folder + "/rgb.avi", folder + "/rgb_claims_32767.avi", 32767, 32767, false);
  ok &= write_claiming(folder + "/mjpeg.avi", folder + "/mjpeg_claims_32767.avi", 32767, 32767,
                       true);
  // The JPEG headers are left alone here, so the movie claims 8192 x 8192 while its frames still
  // state their own smaller size.
  ok &= write_claiming(folder + "/fields.avi", folder + "/fields_claims_8192.avi", 8192, 8192,
                       false);
#endif
  return ok ? 0 : 1;
}
