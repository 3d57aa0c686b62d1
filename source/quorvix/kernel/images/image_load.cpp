/* Handing out an image's buffers: the cached lookup per source, loading under the image lock,
 * the loaders of single files, sequence frames and movie frames, the frame an image user shows,
 * generated buffers and de-interlacing. */

#include "QKE_image.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_image_gen.h"
#include "QKE_icons.h"
#include "QKE_image_hooks.h"
#include "QKE_packedfile.h"
#include "image_intern.h"

#include "IMB_anim.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_threads.h"

#include "packedfile_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

/* Load flags: byte pixels and multilayer files for sequence frames; single files also read
 * metadata. */
#define QKE_IMAGE_LOAD_SEQUENCE (IMBUF_BYTE_PIXELS | IMBUF_MULTILAYER)
#define QKE_IMAGE_LOAD_FILE (IMBUF_BYTE_PIXELS | IMBUF_MULTILAYER | IMBUF_METADATA)

static int qke_image_load_flags(const Image *ima, int flags)
{
  return (ima->flag & IMA_DO_PREMUL) ? (flags | IMBUF_PREMULTIPLY) : flags;
}

static void qke_image_user_take_ok(const Image *ima, ImageUser *iuser)
{
  if (iuser) {
    iuser->ok = ima->ok;
  }
}

/* An open multilayer OpenEXR file comes back as a buffer of exactly this type word with the
 * file handle attached. */
static bool qke_buffer_is_multilayer(const ImBuf *ibuf)
{
  return ibuf->file_type == QKE_FTYPE_OPENEXR && ibuf->owner_data != nullptr;
}

void qke_image_init_after_load(Image *ima, ImBuf *ibuf)
{
  if (!QKE_globals.background && ima->preview == nullptr) {
    QKE_icon_changed(QKE_icon_getid(&ima->id));
  }
  QVI_str_copy_bounded(ibuf->file_name, ima->name, QVI_PATH_MAX);
  if (ima->flag & IMA_FIELDS) {
    if (ima->flag & IMA_STD_FIELD) {
      QKE_image_buffer_deinterlace_odd(ibuf);
    } else {
      QKE_image_buffer_deinterlace_even(ibuf);
    }
  }
  qke_image_mark_used(ima, qke_image_time_now());
  ima->ok = IMA_OK_LOADED;
}

static ImBuf *qke_load_path(const char *path, int flags)
{
  return path[0] != '\0' ? IMB_imbuf_load_file(path, flags) : nullptr;
}

/* 1. Drop every buffer. 2. Decode the packed copy, or the file with its '#' run replaced by the
 *    frame. 3. An open multilayer file becomes the image's render result instead of a buffer.
 * 4. Otherwise finish the buffer, look for a bitmap-font table, pack it when asked and cache it
 *    as the single buffer. */
ImBuf *qke_image_load_single_file(Image *ima, ImageUser *iuser, int frame)
{
  QKE_image_free_buffers(ima);

  char path[QVI_PATH_MAX] = "";
  ImBuf *ibuf = nullptr;
  if (ima->packedfile) {
    const int size = ima->packedfile->size;
    const auto *data = static_cast<const unsigned char *>(ima->packedfile->data);
    if (data && size > 0) {
      char name[sizeof(ima->name) + 16];
      std::snprintf(name, sizeof(name), "%s (packed)", ima->name);
      ibuf = IMB_imbuf_load_memory_named(data, size_t(size), QKE_IMAGE_LOAD_SEQUENCE, name);
    }
  } else {
    QVI_str_copy_bounded(path, ima->name, sizeof(path));
    qke_image_path_absolute(ima, path);
    QVI_path_frame_number_insert(path, frame, 0);
    ibuf = qke_load_path(path, qke_image_load_flags(ima, QKE_IMAGE_LOAD_FILE));
  }

  if (!ibuf) {
    ima->ok = IMA_OK_FAILED;
  } else if (qke_buffer_is_multilayer(ibuf)) {
    qke_image_multilayer_create(ibuf, ima, frame);
    ima->type = IMA_TYPE_MULTILAYER;
    IMB_imbuf_release(ibuf);
    ibuf = nullptr;
  } else {
    qke_image_init_after_load(ima, ibuf);
    detectBitmapFont(ibuf);
    if (!ima->packedfile && (QKE_globals.file_flags & QKE_FILE_AUTOPACK)) {
      ima->packedfile = QKE_packedfile_new(nullptr, path);
    }
    QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
  }
  qke_image_user_take_ok(ima, iuser);
  return ibuf;
}

/* The image's name is renumbered to the frame (keeping the digit count) before loading, so it
 * always names the last frame asked for. */
ImBuf *qke_image_load_sequence_frame(Image *ima, ImageUser *iuser, int frame)
{
  if (frame != ima->lastframe) {
    ima->tpageflag |= IMA_TPAGE_REFRESH;
  }
  ima->lastframe = frame;

  char head[QVI_PATH_MAX], tail[QVI_PATH_MAX], numbered[QVI_PATH_MAX];
  int digits = 0;
  QVI_path_split_number(ima->name, head, tail, &digits);
  if (QVI_path_join_number(numbered, head, tail, digits, frame)) {
    QVI_str_copy_bounded(ima->name, numbered, QVI_PATH_MAX);
  }

  char path[QVI_PATH_MAX];
  QVI_str_copy_bounded(path, ima->name, sizeof(path));
  qke_image_path_absolute(ima, path);
  ImBuf *ibuf = qke_load_path(path, qke_image_load_flags(ima, QKE_IMAGE_LOAD_SEQUENCE));
  if (QKE_globals.flags & QKE_GFLAG_DEBUG) {
    std::printf("loaded %s\n", path);
  }

  if (!ibuf) {
    ima->ok = IMA_OK_FAILED;
  } else if (qke_buffer_is_multilayer(ibuf)) {
    qke_image_multilayer_create(ibuf, ima, frame);
    ima->type = IMA_TYPE_MULTILAYER;
    IMB_imbuf_release(ibuf);
    ibuf = nullptr;
  } else {
    qke_image_init_after_load(ima, ibuf);
    QKE_image_buffer_assign(ima, ibuf, frame, 0);
  }
  qke_image_user_take_ok(ima, iuser);
  return ibuf;
}

static anim *qke_image_open_anim(const char *path, int flags)
{
  if (path[0] == '\0') {
    return nullptr;
  }
  anim *reader = IMB_anim_open(path, uint32_t(flags));
  if (!reader) {
    return nullptr;
  }
  ImBuf *test = IMB_anim_frame(reader, 0);
  if (!test) {
    if (QVI_path_exists(path)) {
      std::printf("not an anim: %s\n", path);
    } else {
      QVI_error_print(nullptr, errno, "anim file doesn't exist: %s\n", path);
    }
    IMB_anim_close(reader);
    return nullptr;
  }
  IMB_imbuf_release(test);
  return reader;
}

static ImBuf *qke_image_load_movie_frame(Image *ima, ImageUser *iuser, int frame)
{
  ima->lastframe = frame;
  if (!ima->anim) {
    char path[QVI_PATH_MAX];
    QVI_str_copy_bounded(path, ima->name, sizeof(path));
    qke_image_path_absolute(ima, path);
    ima->anim = qke_image_open_anim(path, IMBUF_BYTE_PIXELS);
    if (ima->anim && iuser && iuser->frames == 0) {
      iuser->frames = IMB_anim_duration(ima->anim);
    }
  }

  ImBuf *ibuf = nullptr;
  if (ima->anim) {
    const int duration = IMB_anim_duration(ima->anim);
    int index = frame - 1 > 0 ? frame - 1 : 0;
    if (index > duration - 1) {
      index = duration - 1;
    }
    if (index < 0) {
      index = 0;
    }
    ibuf = IMB_anim_frame(ima->anim, index);
    if (ibuf) {
      qke_image_init_after_load(ima, ibuf);
      QKE_image_buffer_assign(ima, ibuf, frame, 0);
    } else {
      ima->ok = IMA_OK_FAILED;
    }
  } else {
    ima->ok = IMA_OK_FAILED;
  }
  qke_image_user_take_ok(ima, iuser);
  return ibuf;
}

/* The cached buffer the user would see, with the frame and index a load would use. */
static ImBuf *qke_image_buffer_cached(Image *ima, ImageUser *iuser, int *frame_r, int *index_r)
{
  ImBuf *ibuf = nullptr;
  int frame = 0, index = 0;

  switch (ima->source) {
  case IMA_SRC_MOVIE:
  case IMA_SRC_SEQUENCE:
    frame = iuser ? iuser->framenr : ima->lastframe;
    if (ima->source == IMA_SRC_MOVIE || ima->type == IMA_TYPE_IMAGE) {
      ibuf = QKE_image_buffer_find(ima, frame, 0);
      if (ima->lastframe != frame) {
        ima->tpageflag |= IMA_TPAGE_REFRESH;
      }
      ima->lastframe = frame;
    } else if (ima->type == IMA_TYPE_MULTILAYER) {
      index = iuser ? iuser->multi_index : QKE_IMAGE_NO_INDEX;
      ibuf = QKE_image_buffer_find(ima, frame, index);
    }
    break;
  case IMA_SRC_FILE:
    if (ima->type == IMA_TYPE_IMAGE) {
      ibuf = QKE_image_buffer_find(ima, 0, QKE_IMAGE_NO_INDEX);
    } else if (ima->type == IMA_TYPE_MULTILAYER) {
      index = iuser ? iuser->multi_index : QKE_IMAGE_NO_INDEX;
      ibuf = QKE_image_buffer_find(ima, 0, index);
    }
    break;
  case IMA_SRC_GENERATED:
    ibuf = QKE_image_buffer_find(ima, 0, QKE_IMAGE_NO_INDEX);
    break;
  case IMA_SRC_VIEWER:
    if (ima->type == IMA_TYPE_COMPOSITE) {
      frame = iuser ? iuser->framenr : 0;
      ibuf = QKE_image_buffer_find(ima, frame, 0);
    }
    break;
  default:
    break;
  }
  *frame_r = frame;
  *index_r = index;
  return ibuf;
}

/* A user's ok of 0 stops loading only once the image failed: a user still zeroed (never given
 * an image, made by a script) is no failure. */
static bool qke_image_may_load(const Image *ima, const ImageUser *iuser)
{
  return ima->ok != IMA_OK_FAILED || (iuser && iuser->ok != 0);
}

/* Called with the image lock held and nothing cached for the user. */
static ImBuf *qke_image_load_for_user(Image *ima, ImageUser *iuser, int frame, void **lock_r)
{
  ImBuf *ibuf = nullptr;
  switch (ima->source) {
  case IMA_SRC_MOVIE:
    ibuf = qke_image_load_movie_frame(ima, iuser, frame);
    break;
  case IMA_SRC_SEQUENCE:
    /* The first load can turn the type into a multilayer one, so both tests run in turn. */
    if (ima->type == IMA_TYPE_IMAGE) {
      ibuf = qke_image_load_sequence_frame(ima, iuser, frame);
    }
    if (ima->type == IMA_TYPE_MULTILAYER) {
      ibuf = qke_image_load_sequence_multilayer(ima, iuser, frame);
    }
    if (ibuf) {
      QVI_str_copy_bounded(ima->name, ibuf->file_name, QVI_PATH_MAX);
    }
    break;
  case IMA_SRC_FILE:
    if (ima->type == IMA_TYPE_IMAGE) {
      ibuf = qke_image_load_single_file(ima, iuser, frame);
    }
    if (ima->type == IMA_TYPE_MULTILAYER) {
      ibuf = qke_image_load_multilayer(ima, iuser);
    }
    break;
  case IMA_SRC_GENERATED: {
    if (ima->gen_x == 0) {
      ima->gen_x = 1024;
    }
    if (ima->gen_y == 0) {
      ima->gen_y = 1024;
    }
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ibuf = QKE_image_buffer_generate(ima->gen_x, ima->gen_y, 0, ima->gen_type, black);
    if (ibuf) {
      QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
      ima->ok = IMA_OK_LOADED;
    }
    break;
  }
  case IMA_SRC_VIEWER:
    if (ima->type == IMA_TYPE_R_RESULT) {
      ibuf = qke_image_render_result_buffer(ima, iuser, lock_r);
    } else if (ima->type == IMA_TYPE_COMPOSITE && lock_r) {
      /* The compositor writes these pixels from its threads while they are shown. */
      QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
      *lock_r = ima;
      ibuf = IMB_imbuf_create(256, 256, 32, IMBUF_BYTE_PIXELS);
      QKE_image_buffer_assign(ima, ibuf, frame, 0);
    }
    break;
  default:
    break;
  }
  return ibuf;
}

/* 1. Nothing for a user (or an image) that failed to load.
 * 2. A cached buffer is returned without locking, but for the compositor viewer's, which is
 *    handed out under the render-result image lock like the one first made.
 * 3. Otherwise, under the image lock, test and look up again (another thread may have loaded
 *    it meanwhile) and load by source.
 * 4. Outside rendering the image is marked as used. */
ImBuf *QKE_image_acquire_buffer(Image *ima, ImageUser *iuser, void **lock_r)
{
  if (lock_r) {
    *lock_r = nullptr;
  }
  if (!ima) {
    return nullptr;
  }
  const bool composite_viewer =
      lock_r && ima->source == IMA_SRC_VIEWER && ima->type == IMA_TYPE_COMPOSITE;
  if (composite_viewer) {
    /* The compositor replaces these pixels (and sets ok) from its thread. Never held while
     * waiting for the image lock: a miss lets go, and the load below takes both in the usual
     * order. */
    QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
  }
  const bool may_load = qke_image_may_load(ima, iuser);
  int frame = 0, index = 0;
  ImBuf *ibuf = may_load ? qke_image_buffer_cached(ima, iuser, &frame, &index) : nullptr;
  if (composite_viewer && ibuf) {
    *lock_r = ima;
  } else if (composite_viewer) {
    QVI_threads_unlock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
  }
  if (!may_load) {
    return nullptr;
  }
  if (!ibuf) {
    QVI_threads_lock_global(QVI_LOCK_IMAGE);
    if (!qke_image_may_load(ima, iuser)) {
      QVI_threads_unlock_global(QVI_LOCK_IMAGE);
      return nullptr;
    }
    ibuf = qke_image_buffer_cached(ima, iuser, &frame, &index);
    if (!ibuf) {
      ibuf = qke_image_load_for_user(ima, iuser, frame, lock_r);
    }
    QVI_threads_unlock_global(QVI_LOCK_IMAGE);
  }
  if (!QKE_globals_rendering()) {
    qke_image_mark_used(ima, qke_image_time_now());
  }
  return ibuf;
}

void QKE_image_release_buffer(Image *ima, void *lock)
{
  if (!lock) {
    return;
  }
  if (lock != ima && QKE_image_render_hooks.result_release) {
    QKE_image_render_hooks.result_release(static_cast<RenderSession *>(lock));
  }
  QVI_threads_unlock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
}

ImBuf *QKE_image_get_buffer(Image *ima, ImageUser *iuser)
{
  return QKE_image_acquire_buffer(ima, iuser, nullptr);
}

/* Frame of an image user, integer arithmetic truncating toward zero:
 * 1. len = frames * fields per frame / 2; nothing to show without it.
 * 2. The scene frame relative to sfra, cycled into 1..len or clamped to it.
 * 3. Fields: each image frame lasts fie_ima fields; then offset, cycled again.
 * 4. Auto refresh marks a change. */
void QKE_image_user_compute_frame(ImageUser *iuser, int cfra, int fieldnr)
{
  if (!iuser) {
    return;
  }
  const long long len_wide = (long long)iuser->frames * iuser->fie_ima / 2;
  /* A negative length (from stored data) would never cycle into range. */
  if (len_wide <= 0 || iuser->fie_ima <= 0) {
    iuser->framenr = 0;
    return;
  }
  const int len = len_wide > 0x3FFFFFFF ? 0x3FFFFFFF : int(len_wide);

  long long f = (long long)cfra - iuser->sfra + 1;
  if (iuser->cycl) {
    f %= len;
    if (f < 0) {
      f += len;
    }
    if (f == 0) {
      f = len;
    }
  }
  if (f < 1) {
    f = 1;
  } else if (f > len) {
    f = len;
  }

  f *= 2;
  if (fieldnr) {
    f++;
  }
  long long framenr = (f + iuser->fie_ima - 2) / iuser->fie_ima;
  if (framenr > iuser->frames) {
    framenr = iuser->frames;
  }
  framenr += iuser->offset;
  if (iuser->cycl) {
    framenr %= len;
    if (framenr < 0) {
      framenr += len;
    }
    if (framenr == 0) {
      framenr = len;
    }
  }

  if ((iuser->flag & IMA_ANIM_ALWAYS) && iuser->framenr != framenr) {
    iuser->flag |= IMA_ANIM_REFRESHED;
  }
  iuser->framenr = int(framenr);
  if (iuser->ok == 0) {
    iuser->ok = 1;
  }
}

ImBuf *QKE_image_buffer_generate(int width, int height, int use_float, short gen_type,
                                 const float color[4])
{
  ImBuf *ibuf =
      IMB_imbuf_create(width, height, 24, use_float ? IMBUF_FLOAT_PIXELS : IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  QVI_str_copy_bounded(ibuf->file_name, "//Untitled", sizeof(ibuf->file_name));
  ibuf->owner_flags |= QKE_IMAGE_BUFFER_CHANGED;

  unsigned char *rect = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  float *rectf = ibuf->float_pixels;
  switch (gen_type) {
  case IMA_GENTYPE_GRID:
    QKE_image_buffer_fill_checker(rect, rectf, width, height);
    break;
  case IMA_GENTYPE_GRID_COLOR:
    QKE_image_buffer_fill_color_grid(rect, rectf, width, height);
    break;
  default: {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    QKE_image_buffer_fill_color(rect, rectf, width, height, color ? color : black);
    break;
  }
  }
  return ibuf;
}

/* Fields are alternate rows, row 0 belonging to the first. The byte picture is rebuilt with
 * one field in the lower half and the other above it, and the height halved so that the
 * buffer shows the lower one. */
static void qke_image_buffer_deinterlace(ImBuf *ibuf, bool odd)
{
  if (!ibuf || (ibuf->kind_flags & IMBUF_FIELDS)) {
    return;
  }
  ibuf->kind_flags |= IMBUF_FIELDS;
  if (ibuf->byte_pixels && ibuf->width > 0 && ibuf->height > 1) {
    const size_t w = size_t(ibuf->width);
    const int half = ibuf->height / 2;
    auto *fields = static_cast<unsigned int *>(
        MEM_alloc_block(w * size_t(half) * 2 * sizeof(unsigned int), "de_interlace fields"));
    if (fields) {
      unsigned int *first = fields;                     /* rows 0, 2, 4 ... */
      unsigned int *second = fields + w * size_t(half); /* rows 1, 3, 5 ... */
      for (int r = 0; r < half; r++) {
        std::memcpy(first + w * r, ibuf->byte_pixels + w * (2 * r), w * sizeof(unsigned int));
        std::memcpy(second + w * r, ibuf->byte_pixels + w * (2 * r + 1), w * sizeof(unsigned int));
      }
      const unsigned int *lower = odd ? second : first;
      const unsigned int *upper = odd ? first : second;
      std::memcpy(ibuf->byte_pixels, lower, w * size_t(half) * sizeof(unsigned int));
      std::memcpy(ibuf->byte_pixels + w * size_t(half), upper,
                  w * size_t(half) * sizeof(unsigned int));
      MEM_free_block(fields);
    }
  }
  ibuf->height = short(ibuf->height / 2);
}

void QKE_image_buffer_deinterlace_even(ImBuf *ibuf)
{
  qke_image_buffer_deinterlace(ibuf, false);
}

void QKE_image_buffer_deinterlace_odd(ImBuf *ibuf)
{
  qke_image_buffer_deinterlace(ibuf, true);
}
