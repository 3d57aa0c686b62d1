/* Writes the seeds of the image decoders' fuzz target into a folder: Go's copy of PngSuite with
 * its invalid-*.png files, the Tigers Targa picture, and small Targa files of every image type
 * made by the saver and by hand (raw, run-length, colour-mapped, 16-bit, grey). */
#include "IMB_formats.h"
#include "IMB_imbuf.h"

#include "imbuf_test_util.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

using namespace imb_test;

// A source that reads as empty counts as a failure, and the target is then not written.
static bool copy_file(const std::string &from, const std::string &to)
{
  const Bytes bytes = read_file(from);
  return !bytes.empty() && write_file(to, bytes);
}

// The prefix keeps equal names from different source folders apart in the one seed folder. Returns
// the number copied, 0 if the folder can't be opened.
static int copy_pngs(const std::string &dir, const std::string &folder, const char *prefix)
{
  int copied = 0;
  DIR *d = opendir(dir.c_str());
  if (!d) {
    return 0;
  }
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 &&
        copy_file(dir + "/" + name, folder + "/" + prefix + name)) {
      copied++;
    }
  }
  closedir(d);
  return copied;
}

// Builds the 18-byte header and appends rest, which holds the colour map, if there is one, and
// then the pixels. Just the low bytes of width, height and map length are stored, so each must
// stay below 256.
static Bytes targa(int type, int width, int height, int bits, int descriptor, int map_length,
                   int map_bits, const Bytes &rest)
{
  Bytes h(18, 0);
  h[1] = map_length ? 1 : 0;
  h[2] = (unsigned char)type;
  h[5] = (unsigned char)map_length;
  h[7] = (unsigned char)map_bits;
  h[12] = (unsigned char)width;
  h[14] = (unsigned char)height;
  h[16] = (unsigned char)bits;
  h[17] = (unsigned char)descriptor;
  h.insert(h.end(), rest.begin(), rest.end());
  return h;
}

static bool write_saved_targas(const std::string &folder)
{
  bool ok = true;
  const int planes[3] = {8, 24, 32};
  for (int p : planes) {
    ImBuf *ibuf = IMB_imbuf_create(9, 3, (unsigned char)p, IMBUF_BYTE_PIXELS);
    if (!ibuf) {
      return false;
    }
    for (int i = 0; i < 27; i++) {
      // Neighbouring pixels differ throughout: the first five are 0x80C0FFEE, 0x11223344,
      // 0x22446688, 0 and 0x80C0FFEE.
      ibuf->byte_pixels[i] = (i % 4 == 0) ? 0x80C0FFEEu : 0x11223344u * unsigned(i % 3);
    }
    for (unsigned int type : {unsigned(IMBUF_FTYPE_TGA), unsigned(IMBUF_FTYPE_RAWTGA)}) {
      ibuf->file_type = int(type);
      const std::string path = folder + "/saved_" + std::to_string(p) +
                               (type == IMBUF_FTYPE_RAWTGA ? "_raw" : "_rle") + ".tga";
      ok &= IMB_imbuf_save_file(ibuf, path.c_str(), 0) == 1;
    }
    IMB_imbuf_release(ibuf);
  }
  return ok;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = write_saved_targas(folder);
  // Two 16-bit map entries, 0x7FFF (white) and 0x001F (blue), then the indices 0 1 / 1 0.
  // Descriptor 0x20 puts the first row at the top.
  ok &= write_file(folder + "/map16_raw.tga",
                   targa(1, 2, 2, 8, 0x20, 2, 16, {0xFF, 0x7F, 0x1F, 0x00, 0, 1, 1, 0}));
  // 0x82 repeats the pixel 0x7FFF three times (2 + 1), and 0x00 introduces one literal pixel,
  // 0x001F: together the four pixels of the line.
  ok &= write_file(folder + "/hicolour.tga",
                   targa(10, 4, 1, 16, 0, 0, 0, {0x82, 0xFF, 0x7F, 0x00, 0x1F, 0x00}));
  // A run of two pixels of value 9, then one literal 200, filling the width of 3.
  ok &= write_file(folder + "/grey_rle.tga", targa(11, 3, 1, 8, 0, 0, 0, {0x81, 9, 0x00, 200}));

  /* Real pictures, when their packages can be had; the generated seeds suffice otherwise. */
  std::string why;
  const std::string suite = pngsuite_dir(&why);
  if (!suite.empty()) {
    copy_pngs(suite, folder, "suite_");
    copy_pngs(suite + "/..", folder, "go_");
  } else {
    std::fprintf(stderr, "seeds without PngSuite: %s\n", why.c_str());
  }
  const std::string tigers = tigers_dir(&why);
  if (!tigers.empty()) {
    // The result is left out of ok, so the exit code reflects the generated files alone.
    copy_file(tigers + "/Tigers.tga", folder + "/Tigers.tga");
  } else {
    std::fprintf(stderr, "seeds without Tigers.tga: %s\n", why.c_str());
  }
  return ok ? 0 : 1;
}
