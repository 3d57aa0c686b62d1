/* Helpers shared by the image library's tests: files in a scratch folder, whole-file reads, the
 * Debian packages holding real pictures, and ImageMagick as the reference decoder. */
#pragma once

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "debian_package.h"

#include "MEM_guardedalloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace imb_test
{

using Bytes = std::vector<unsigned char>;

/* Big-endian fields of hand-made headers. */
inline void put_be16(Bytes &b, size_t at, unsigned v)
{
  b[at] = (unsigned char)(v >> 8);
  b[at + 1] = (unsigned char)v;
}

inline void put_be32(Bytes &b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++) {
    b[at + i] = (unsigned char)(v >> (24 - 8 * i));
  }
}

inline Bytes read_file(const std::string &path)
{
  Bytes bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    return bytes;
  }
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(f);
  return bytes;
}

inline bool write_file(const std::string &path, const Bytes &bytes)
{
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    return false;
  }
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

/* A fresh folder under the system's temporary folder, removed by the destructor. */
struct ScratchDir {
  std::string path;
  ScratchDir()
  {
    char templ[] = "/tmp/qv_imbuf_XXXXXX";
    const char *made = mkdtemp(templ);
    path = made ? made : "/tmp";
  }
  ~ScratchDir()
  {
    if (path != "/tmp") {
      const std::string cmd = "rm -rf '" + path + "'";
      [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
  }
  std::string file(const std::string &name) const { return path + "/" + name; }
};

/* A hand-made file loaded from disk as a user would: what the load printed on standard error,
 * and the most guarded memory it held at once beyond what was in use before. */
struct HostileLoad {
  std::string path;
  std::string messages;
  size_t peak_bytes = 0;
  bool loaded = false;
  int width = 0, height = 0;
};

inline HostileLoad load_hostile_file(const ScratchDir &dir, const std::string &name,
                                     const Bytes &bytes, int flags = IMBUF_BYTE_PIXELS)
{
  HostileLoad result;
  result.path = dir.file(name);
  if (!write_file(result.path, bytes)) {
    return result;
  }
  const size_t before = MEM_bytes_in_use();
  MEM_reset_peak_bytes();
  testing::internal::CaptureStderr();
  ImBuf *ibuf = IMB_imbuf_load_file(result.path.c_str(), flags);
  result.messages = testing::internal::GetCapturedStderr();
  const size_t peak = MEM_peak_bytes();
  result.peak_bytes = peak > before ? peak - before : 0;
  if (ibuf) {
    result.loaded = true;
    result.width = ibuf->width;
    result.height = ibuf->height;
    IMB_imbuf_release(ibuf);
  }
  return result;
}

/* Refused with one line on standard error that names the file. */
inline ::testing::AssertionResult refused_once_by_name(const HostileLoad &load)
{
  if (load.loaded) {
    return ::testing::AssertionFailure() << load.path << " was loaded";
  }
  const size_t newline = load.messages.find('\n');
  if (newline == std::string::npos || newline + 1 != load.messages.size() ||
      load.messages.rfind(load.path + ": ", 0) != 0) {
    return ::testing::AssertionFailure() << "messages: \"" << load.messages << "\"";
  }
  return ::testing::AssertionSuccess();
}

inline std::string package_root(const char *package, std::string *why)
{
  return debian_package_root(QV_IMBUF_TEST_CACHE, package, why);
}

/* The folder of Go's PngSuite copy (PNG files with their .sng dumps and invalid-*.png one level
 * up), or "" with *why. */
inline std::string pngsuite_dir(std::string *why)
{
  const std::string root = package_root("golang-1.19-src", why);
  return root.empty() ? root : root + "/usr/share/go-1.19/src/image/png/testdata/pngsuite";
}

/* Go's image test pictures (JPEGs of every sampling, PNG references), or "" with *why. */
inline std::string go_image_testdata(std::string *why)
{
  const std::string root = package_root("golang-1.19-src", why);
  return root.empty() ? root : root + "/usr/share/go-1.19/src/image/testdata";
}

/* The TIFF pictures of Go's x/image with their PNG references, or "" with *why. */
inline std::string x_image_testdata(std::string *why)
{
  const std::string root = package_root("golang-golang-x-image-dev", why);
  return root.empty() ? root : root + "/usr/share/gocode/src/golang.org/x/image/testdata";
}

inline std::string tigers_dir(std::string *why)
{
  const std::string root = package_root("castle-game-engine-src", why);
  return root.empty() ? root
                      : root + "/usr/src/castle-game-engine-7.0/vampyre_imaginglib/src/Demos/Data";
}

/* The reference decoder's RGBA bytes of a file, rows top first (a Targa file's stored origin
 * applied); empty when it fails. */
inline Bytes reference_rgba(const std::string &path, int *width, int *height)
{
  const std::string cmd =
      std::string(QV_IMBUF_CONVERT) + " '" + path +
      "' -auto-orient -format '%w %h\\n' -write info:- -depth 8 rgba:- 2>/dev/null";
  FILE *pipe = popen(cmd.c_str(), "r");
  if (!pipe) {
    return {};
  }
  /* The first line holds the size; the pixel bytes follow it directly (and may look like
   * white space, so no scanf directive may skip over them). */
  std::string line;
  int ch;
  while ((ch = std::fgetc(pipe)) != EOF && ch != '\n') {
    line += char(ch);
  }
  if (std::sscanf(line.c_str(), "%d %d", width, height) != 2) {
    pclose(pipe);
    return {};
  }
  Bytes bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (pclose(pipe) != 0 || bytes.size() != size_t(*width) * size_t(*height) * 4) {
    return {};
  }
  return bytes;
}

/* Bytes of ibuf's byte pixels further than tolerance from the reference decoder's RGBA bytes of
 * the same size (rows top first, as reference_rgba gives them). */
inline size_t reference_mismatches(const ImBuf *ibuf, const Bytes &ref, int tolerance = 0)
{
  const size_t row = size_t(ibuf->width) * 4;
  const unsigned char *rect = reinterpret_cast<const unsigned char *>(ibuf->byte_pixels);
  size_t far = 0;
  for (int y = 0; y < ibuf->height; y++) {
    const unsigned char *want = ref.data() + size_t(ibuf->height - 1 - y) * row;
    const unsigned char *got = rect + size_t(y) * row;
    for (size_t i = 0; i < row; i++) {
      const int d = int(got[i]) - int(want[i]);
      far += (d < 0 ? -d : d) > tolerance;
    }
  }
  return far;
}

} // namespace imb_test
