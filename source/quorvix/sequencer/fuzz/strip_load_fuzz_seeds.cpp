/* Writes the seeds of the strip-loading fuzz target into a folder, each a kind byte (0 image,
 * 1 movie, 2 sound) and a file this program writes itself: PNG and BMP pictures, AVI movies of
 * RGB and MJPEG frames (one whose header claims 2^24 frames) and WAV sounds (one claiming
 * 1.7 GHz). */
#include "IMB_avi.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"

#include "MEM_guardedalloc.h"
#include "audio_test_sources.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

// Takes the whole file and then deletes it, so the scratch file never stays among the seeds and
// the next writer can reuse its name. A file that cannot be opened gives an empty result, which
// write_seed reports as a failure.
Bytes read_file(const std::string &path)
{
  Bytes bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    return bytes;
  }
  unsigned char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  std::fclose(f);
  std::remove(path.c_str());
  return bytes;
}

// The kind byte goes first because the fuzz target takes data[0] % 3 as the strip kind and writes
// only the bytes after it to its input file. An empty file is refused before anything is created
// in the folder.
bool write_seed(const std::string &folder, const char *name, unsigned char kind, const Bytes &file)
{
  if (file.empty()) {
    std::fprintf(stderr, "%s: no seed file was made\n", name);
    return false;
  }
  FILE *f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (!f) {
    return false;
  }
  const bool ok = std::fputc(kind, f) != EOF && std::fwrite(file.data(), 1, file.size(), f) ==
                                                    file.size();
  std::fclose(f);
  return ok;
}

Bytes picture(const std::string &scratch, int file_type)
{
  ImBuf *ibuf = IMB_imbuf_create(12, 10, 32, IMBUF_BYTE_PIXELS);
  for (int i = 0; i < 12 * 10; i++) {
    // The product is unsigned and wraps at 32 bits; the shift by 8 then clears the top byte, which
    // the constant fills with 0xFF. Pixel 1 gives 0x9E3779B1 >> 8 = 0x9E3779, stored as
    // 0xFF9E3779.
    ibuf->byte_pixels[i] = 0xFF000000u | unsigned(i * 2654435761u >> 8);
  }
  ibuf->file_type = file_type;
  const bool saved = IMB_imbuf_save_file(ibuf, scratch.c_str(), 0) == 1;
  IMB_imbuf_release(ibuf);
  return saved ? read_file(scratch) : Bytes();
}

// A claim of 0 leaves the header as the writer made it; any other value replaces the frame count
// there, while the file still holds only the frames written.
Bytes movie(const std::string &scratch, AviFrameFormat format, int frames, uint32_t claim)
{
  AviMovieHandle handle;
  if (avi_writer_open(scratch.c_str(), &handle, 1, int(format)) != AVI_ERROR_NONE) {
    avi_movie_close(&handle);
    return Bytes();
  }
  int width = 8, height = 6;
  avi_writer_set_option(&handle, 0, 0, AVI_OPTION_WIDTH, &width);
  avi_writer_set_option(&handle, 0, 0, AVI_OPTION_HEIGHT, &height);
  for (int f = 0; f < frames; f++) {
    unsigned char *pixels =
        static_cast<unsigned char *>(MEM_alloc_block(size_t(width) * height * 3, "seed frame"));
    for (int i = 0; i < width * height * 3; i++) {
      // The frame term makes the pictures differ: the first byte is 0, 40 and 80 in frames 0 to 2.
      // Larger sums wrap to a byte.
      pixels[i] = (unsigned char)(i * 7 + f * 40);
    }
    avi_writer_write_frame(&handle, f, int(AVI_FORMAT_RGB24), pixels,
                           size_t(width) * height * 3);
  }
  avi_writer_close(&handle);
  Bytes bytes = read_file(scratch);
  /* TotalFrames, the fifth field of the main header that starts at byte 32. */
  for (int i = 0; claim && bytes.size() > 52 && i < 4; i++) {
    // Lowest byte first: 1 << 24 is stored as 0, 0, 0, 1 in bytes 48 to 51.
    bytes[48 + i] = (unsigned char)(claim >> (8 * i));
  }
  return bytes;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string scratch = folder + "/scratch";
  bool ok = true;
  // &= does not short-circuit, so one failed seed still lets the others be written and only
  // changes the exit code.
  ok &= write_seed(folder, "image_png", 0, picture(scratch + ".png", IMBUF_FTYPE_PNG));
  ok &= write_seed(folder, "image_bmp", 0, picture(scratch + ".bmp", IMBUF_FTYPE_BMP));
  ok &= write_seed(folder, "movie_rgb", 1, movie(scratch + ".avi", AVI_FORMAT_RGB32, 3, 0));
  ok &= write_seed(folder, "movie_mjpeg", 1, movie(scratch + ".avi", AVI_FORMAT_MJPEG, 3, 0));
  ok &= write_seed(folder, "movie_claims_2p24", 1,
                   movie(scratch + ".avi", AVI_FORMAT_RGB32, 3, 1u << 24));
  ok &= write_seed(folder, "sound_22050", 2, aud_test::wav_bytes(22050, 2000, 97));
  ok &= write_seed(folder, "sound_44100", 2, aud_test::wav_bytes(44100, 1500, 31));
  ok &= write_seed(folder, "sound_fast_rate", 2, aud_test::wav_bytes(1700000000, 223, 5));
  return ok ? 0 : 1;
}
