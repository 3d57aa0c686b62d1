/* Shared by the image tests: a fresh current main database with the image type installed, the
 * image, curve and object hook tables put back afterwards, and a temporary folder. */
#pragma once

#include "main_fixture.h"

#include "QKE_colortools.h"
#include "QKE_image.h"
#include "QKE_image_hooks.h"
#include "QKE_object_hooks.h"

#include "IMB_imbuf.h"
#include "QVI_fileops.h"

#include <cstdio>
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
};

struct ImageFixture : MainFixture {
  QKE_ImageLibraryHooks saved_library = {};
  QKE_ImageRenderHooks saved_render = {};
  QKE_ImageFontHooks saved_font = {};
  QKE_CurveHooks saved_curve = {};
  QKE_ObjectHooks saved_object = {};

  void SetUp() override
  {
    MainFixture::SetUp();
    saved_library = QKE_image_library_hooks;
    saved_render = QKE_image_render_hooks;
    saved_font = QKE_image_font_hooks;
    saved_curve = QKE_curve_hooks;
    saved_object = QKE_object_hooks;
    QKE_image_idtype_init();
  }

  void TearDown() override
  {
    MainFixture::TearDown();
    QKE_image_library_hooks = saved_library;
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
