/* Shared by the image tests: a fresh current main database with the image type installed, the
 * image, curve and object hook tables put back afterwards, and a temporary folder. */
#pragma once

#include "main_fixture.h"

#include "QKE_colortools.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QKE_object_hooks.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "QVI_fileops.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

struct ImageTempDir {
  std::string path;

  ImageTempDir()
  {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/qkernel_image_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) {
      path = buffer.data();
    }
  }
  ~ImageTempDir()
  {
    if (!path.empty()) {
      QVI_file_delete(path.c_str(), 0, 1);
    }
  }
  ImageTempDir(const ImageTempDir &) = delete;
  ImageTempDir &operator=(const ImageTempDir &) = delete;

  /* Creates a small file and returns its path. */
  std::string touch(const std::string &name) const
  {
    const std::string file = path + "/" + name;
    if (FILE *f = std::fopen(file.c_str(), "wb")) {
      std::fputs("pixels", f);
      std::fclose(f);
    }
    return file;
  }

  /* Writes a real width x 2 PNG and returns its path: the first pixel is (200, 100, 50) at
   * half alpha, the others opaque grey, and its metadata holds a "Note". Empty when it could
   * not be written. */
  std::string write_png(const std::string &name, int width = 4) const
  {
    const std::string file = path + "/" + name;
    ImBuf *ibuf = IMB_imbuf_create(width, 2, 32, IMBUF_BYTE_PIXELS);
    if (!ibuf) {
      return "";
    }
    auto *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
    std::memset(px, 128, size_t(4 * width * 2));
    for (int i = 0; i < width * 2; i++) {
      px[4 * i + 3] = 255;
    }
    const unsigned char first[4] = {200, 100, 50, 128};
    std::memcpy(px, first, sizeof(first));
    ibuf->file_type = IMBUF_FTYPE_PNG;
    IMB_metadata_add(ibuf, "Note", "written by the test");
    const int ok = IMB_imbuf_save_file(ibuf, file.c_str(), IMBUF_BYTE_PIXELS);
    IMB_imbuf_release(ibuf);
    return ok ? file : "";
  }

  /* The bytes of a file in the folder. */
  std::vector<unsigned char> bytes_of(const std::string &name) const
  {
    std::vector<unsigned char> bytes;
    if (FILE *f = std::fopen((path + "/" + name).c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) {
        bytes.push_back(static_cast<unsigned char>(c));
      }
      std::fclose(f);
    }
    return bytes;
  }
};

struct ImageFixture : MainFixture {
  QKE_ImageGPUHooks saved_gpu = {};
  QKE_ImageRenderHooks saved_render = {};
  QKE_ImageFontHooks saved_font = {};
  QKE_CurveHooks saved_curve = {};
  QKE_ObjectHooks saved_object = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_gpu = QKE_image_gpu_hooks;
    saved_render = QKE_image_render_hooks;
    saved_font = QKE_image_font_hooks;
    saved_curve = QKE_curve_hooks;
    saved_object = QKE_object_hooks;
    QKE_image_idtype_init();
  }

  void TearDown() override
  {
    MainFixture::TearDown();
    QKE_image_gpu_hooks = saved_gpu;
    QKE_image_render_hooks = saved_render;
    QKE_image_font_hooks = saved_font;
    QKE_curve_hooks = saved_curve;
    QKE_object_hooks = saved_object;
  }

  int image_count() { return QVI_list_count(list(ID_IM)); }
};

/* The cache keys of an image's buffers, in list order. */
inline std::vector<int> cache_keys(const Image *ima)
{
  std::vector<int> keys;
  for (const ImBuf *ibuf = static_cast<const ImBuf *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
    keys.push_back(ibuf->owner_index);
  }
  return keys;
}
