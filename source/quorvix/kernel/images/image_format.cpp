#include "QKE_image_format.h"

#include "QKE_global.h"
#include "QKE_image_hooks.h"
#include "QKE_image_stamp.h"
#include "image_intern.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "QVI_error.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"

#include "scene_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

/* The JPEG word that the type mapping gives without a quality. */
#define QKE_FTYPE_JPG_90 (QKE_FTYPE_JPG | 90)

int QKE_imtype_is_movie(int imtype)
{
  switch (imtype) {
  case QKE_IMTYPE_AVIRAW:
  case QKE_IMTYPE_AVIJPEG:
  case QKE_IMTYPE_AVICODEC:
  case QKE_IMTYPE_QUICKTIME:
  case QKE_IMTYPE_FFMPEG:
  case QKE_IMTYPE_FRAMESERVER:
  case QKE_IMTYPE_H264:
  case QKE_IMTYPE_XVID:
  case QKE_IMTYPE_THEORA:
    return 1;
  default:
    return 0;
  }
}

int QKE_imtype_to_ftype(int imtype)
{
  switch (imtype) {
  case QKE_IMTYPE_TARGA:
    return QKE_FTYPE_TGA;
  case QKE_IMTYPE_IRIS:
    return QKE_FTYPE_IRIS;
  case QKE_IMTYPE_RAWTGA:
    return QKE_FTYPE_RAWTGA;
  case QKE_IMTYPE_PNG:
    return QKE_FTYPE_PNG;
  case QKE_IMTYPE_BMP:
    return QKE_FTYPE_BMP;
  case QKE_IMTYPE_RADHDR:
    return QKE_FTYPE_RADHDR;
  case QKE_IMTYPE_TIFF:
    return QKE_FTYPE_TIF;
  case QKE_IMTYPE_OPENEXR:
  case QKE_IMTYPE_MULTILAYER:
    return QKE_FTYPE_OPENEXR;
  case QKE_IMTYPE_CINEON:
    return QKE_FTYPE_CINEON;
  case QKE_IMTYPE_DPX:
    return QKE_FTYPE_DPX;
  case QKE_IMTYPE_DDS:
    return QKE_FTYPE_DDS;
  default:
    return QKE_FTYPE_JPG_90;
  }
}

/* Whole words first, then the format bits in a fixed order (a word may carry option bits). */
int QKE_ftype_to_imtype(int ftype)
{
  if (ftype == 0) {
    return QKE_IMTYPE_TARGA;
  }
  if (ftype == QKE_FTYPE_IRIS) {
    return QKE_IMTYPE_IRIS;
  }
  static const struct {
    int bit;
    int imtype;
  } bits[] = {
      {QKE_FTYPE_RADHDR, QKE_IMTYPE_RADHDR}, {QKE_FTYPE_PNG, QKE_IMTYPE_PNG},
      {QKE_FTYPE_DDS, QKE_IMTYPE_DDS},       {QKE_FTYPE_BMP, QKE_IMTYPE_BMP},
      {QKE_FTYPE_TIF, QKE_IMTYPE_TIFF},      {QKE_FTYPE_OPENEXR, QKE_IMTYPE_OPENEXR},
      {QKE_FTYPE_CINEON, QKE_IMTYPE_CINEON}, {QKE_FTYPE_DPX, QKE_IMTYPE_DPX},
  };
  for (const auto &row : bits) {
    if (ftype & row.bit) {
      return row.imtype;
    }
  }
  if (ftype & QKE_FTYPE_TGA) {
    return (ftype & 1) ? QKE_IMTYPE_RAWTGA : QKE_IMTYPE_TARGA;
  }
  return QKE_IMTYPE_JPEG90;
}

static void qke_path_append(char *path, const char *extension)
{
  const size_t len = std::strlen(path);
  if (len + std::strlen(extension) < QVI_PATH_MAX) {
    std::strcpy(path + len, extension);
  }
}

static void qke_path_append_unless(char *path, const char *extension, const char *other)
{
  if (QVI_str_has_suffix_nocase(path, extension) ||
      (other && QVI_str_has_suffix_nocase(path, other))) {
    return;
  }
  qke_path_append(path, extension);
}

void QKE_image_path_add_extension(char *path, int imtype)
{
  if (!path) {
    return;
  }
  switch (imtype) {
  case QKE_IMTYPE_IRIS:
  case QKE_IMTYPE_IRIZ:
    qke_path_append_unless(path, ".rgb", nullptr);
    return;
  case QKE_IMTYPE_RADHDR:
    qke_path_append_unless(path, ".hdr", nullptr);
    return;
  case QKE_IMTYPE_PNG:
  case QKE_IMTYPE_FFMPEG:
  case QKE_IMTYPE_H264:
  case QKE_IMTYPE_XVID:
  case QKE_IMTYPE_THEORA:
    qke_path_append_unless(path, ".png", nullptr);
    return;
  case QKE_IMTYPE_DDS:
    qke_path_append_unless(path, ".dds", nullptr);
    return;
  case QKE_IMTYPE_TARGA:
  case QKE_IMTYPE_RAWTGA:
    qke_path_append_unless(path, ".tga", nullptr);
    return;
  case QKE_IMTYPE_BMP:
    qke_path_append_unless(path, ".bmp", nullptr);
    return;
  case QKE_IMTYPE_OPENEXR:
  case QKE_IMTYPE_MULTILAYER:
    qke_path_append_unless(path, ".exr", nullptr);
    return;
  case QKE_IMTYPE_CINEON:
    qke_path_append_unless(path, ".cin", nullptr);
    return;
  case QKE_IMTYPE_DPX:
    qke_path_append_unless(path, ".dpx", nullptr);
    return;
  case QKE_IMTYPE_TIFF:
    if (QKE_globals.have_image_lib) {
      qke_path_append_unless(path, ".tif", ".tiff");
      return;
    }
    break;
  default:
    break;
  }
  qke_path_append_unless(path, ".jpg", ".jpeg");
}

void QKE_output_path_make_absolute(char *path, size_t size)
{
  if (!path || size == 0) {
    return;
  }
  char work[QVI_PATH_MAX];
  QVI_str_copy_bounded(work, path[0] ? path : "//", sizeof(work));
  /* An unsaved document's folder may be the filesystem root (a home of "/") or nothing at all
   * (then the current folder, which may be the root too): such outputs go to the temporary
   * folder. */
  const char *doc = QKE_globals.document_path;
  const char *sep = std::strrchr(doc, '/');
  if (!(work[0] == '/' && work[1] == '/') || (sep && sep != doc)) {
    QVI_path_make_absolute(work, doc);
  } else {
    char base[QVI_PATH_MAX + 16];
    QVI_dir_temp(base, 1);
    std::strcat(base, "untitled.quorv");
    QVI_path_make_absolute(work, base);
  }
  QVI_str_copy_bounded(path, work, size);
}

void QKE_image_path_make_frame(char *out, const char *base, int frame, int imtype,
                               int use_extension)
{
  if (!out) {
    return;
  }
  /* Room for the frame digits and the extension. */
  QVI_str_copy_bounded(out, base && base[0] ? base : "//", 230);
  QKE_output_path_make_absolute(out, 230);
  QVI_path_frame_number_insert(out, frame, 4);
  if (use_extension) {
    QKE_image_path_add_extension(out, imtype);
  }
}

/* 1. The buffer's file-type word from the output type and its options.
 * 2. Folders of the path. 3. Stamp metadata. 4. Save. */
int QKE_image_buffer_write(Scene *scene, ImBuf *ibuf, const char *path, int imtype, int subimtype,
                           int quality)
{
  if (!ibuf || !path) {
    return 0;
  }
  switch (imtype) {
  case QKE_IMTYPE_TARGA:
    break;
  case QKE_IMTYPE_IRIS:
    ibuf->file_type = QKE_FTYPE_IRIS;
    break;
  case QKE_IMTYPE_RAWTGA:
    ibuf->file_type = QKE_FTYPE_RAWTGA;
    break;
  case QKE_IMTYPE_PNG:
  case QKE_IMTYPE_FFMPEG:
  case QKE_IMTYPE_H264:
  case QKE_IMTYPE_XVID:
  case QKE_IMTYPE_THEORA:
    ibuf->file_type = QKE_FTYPE_PNG;
    /* A grey-and-alpha picture keeps its grey in R, G and B and its alpha in A, which the PNG
     * writer has no two-byte layout for: it is written as the RGBA it holds. */
    if (ibuf->planes == 16) {
      ibuf->planes = 32;
    }
    break;
  case QKE_IMTYPE_BMP:
    ibuf->file_type = QKE_FTYPE_BMP;
    break;
  case QKE_IMTYPE_RADHDR:
    ibuf->file_type = QKE_FTYPE_RADHDR;
    break;
  case QKE_IMTYPE_CINEON:
    ibuf->file_type = QKE_FTYPE_CINEON;
    break;
  case QKE_IMTYPE_DPX:
    ibuf->file_type = QKE_FTYPE_DPX;
    break;
  case QKE_IMTYPE_DDS:
    ibuf->file_type = QKE_FTYPE_DDS;
    break;
  case QKE_IMTYPE_OPENEXR:
  case QKE_IMTYPE_MULTILAYER:
    ibuf->file_type = QKE_FTYPE_OPENEXR;
    if (subimtype & QKE_SUBIMTYPE_OPENEXR_HALF) {
      ibuf->file_type |= QKE_FTYPE_OPENEXR_HALF;
    }
    ibuf->file_type |= quality & 7;
    if (!(subimtype & QKE_SUBIMTYPE_OPENEXR_ZBUF)) {
      /* Frees the z only when the buffer owns it; an attached one stays its owner's. */
      IMB_zbuf_float_free(ibuf);
    }
    break;
  case QKE_IMTYPE_TIFF:
    if (QKE_globals.have_image_lib) {
      ibuf->file_type = QKE_FTYPE_TIF;
      if (subimtype & QKE_SUBIMTYPE_TIFF_16BIT) {
        ibuf->file_type |= QKE_FTYPE_TIF_16;
      }
      break;
    }
    [[fallthrough]];
  default:
    ibuf->file_type = QKE_FTYPE_JPG | (quality < 10 ? 90 : quality);
    if (ibuf->planes == 32) {
      ibuf->planes = 24;
    }
    break;
  }

  QVI_path_ensure_parent_dir(path);

  if (scene && (scene->r.stamp & QKE_STAMP_ALL)) {
    QKE_stamp_info_to_metadata(scene, ibuf);
  }

  errno = 0; /* the reason printed below is the save's own, not an earlier call's */
  const int ok = IMB_imbuf_save_file(ibuf, path, IMBUF_BYTE_PIXELS | IMBUF_INT_Z | IMBUF_FLOAT_Z);
  if (ok == 0) {
    if (errno != 0) {
      QVI_error_print(nullptr, errno, "%s", path);
    } else {
      QVI_error_print(nullptr, 0, "%s: the image writer failed", path);
    }
  }
  return ok;
}
