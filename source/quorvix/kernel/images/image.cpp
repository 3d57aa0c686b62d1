/*
 * Manages image data-blocks from creation to release: it finds or makes them for files, generated
 * pictures, ready buffers and viewers, and keeps loaded pixels in a per-image list sorted by a key
 * built from frame and index. Buffers enter that list through qke_image_cache_insert and leave it
 * when moved to another image or freed, for one image or in sweeps that go by frame, texture use
 * or idle time. Signals decide what cached state is dropped after a change. Render and GPU code is
 * reached through hooks, and QKE_image_idtype_init registers the callbacks for the image type.
 */
#include "QKE_image.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_image_hooks.h"
#include "QKE_icons.h"
#include "QKE_main.h"
#include "QKE_object_hooks.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"
#include "image_intern.h"

#include "texture_types.h"

#include "IMB_anim.h"
#include "IMB_exr.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_string_utf8.h"
#include "QVI_threads.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

QKE_ImageRenderHooks QKE_image_render_hooks = {};
HOOK_TABLE_BEGIN(QKE_ImageRenderHooks, QKE_image_render_hooks)
  HOOK_SLOT(render_by_name)
  HOOK_SLOT(result_image_acquire)
  HOOK_SLOT(result_release)
  HOOK_SLOT(result_acquire_read)
  HOOK_SLOT(result_view)
  HOOK_SLOT(result_layer_at)
  HOOK_SLOT(layer_pass_at)
  HOOK_SLOT(pass_view)
  HOOK_SLOT(result_free)
  HOOK_SLOT(result_swap)
  HOOK_SLOT(multilayer_convert)
  HOOK_SLOT(last_frame_time)
HOOK_TABLE_END(QKE_image_render_hooks)
QKE_ImageFontHooks QKE_image_font_hooks = {};
HOOK_TABLE_BEGIN(QKE_ImageFontHooks, QKE_image_font_hooks)
  HOOK_SLOT(load_from_memory)
  HOOK_SLOT(aspect_set)
  HOOK_SLOT(size_set)
  HOOK_SLOT(text_width)
  HOOK_SLOT(text_width_and_height)
  HOOK_SLOT(pen_position_set)
  HOOK_SLOT(buffer_set)
  HOOK_SLOT(buffer_color_set)
  HOOK_SLOT(draw_into_buffer)
  HOOK_SLOT(monospace_data)
  HOOK_VALUE(monospace_size)
HOOK_TABLE_END(QKE_image_font_hooks)

int qke_image_time_now(void)
{
  return int(QVI_time_now_seconds());
}

int qke_image_last_used(Image *ima)
{
  // Reads and writes of lastused go through atomic_ref so that threads can stamp and check it at
  // the same time. Relaxed order is enough because no other data is published with the time; a
  // plain access beside these two functions could race with them.
  return std::atomic_ref<int>(ima->lastused).load(std::memory_order_relaxed);
}

void qke_image_mark_used(Image *ima, int time)
{
  std::atomic_ref<int>(ima->lastused).store(time, std::memory_order_relaxed);
}

void qke_image_path_absolute(const Image *ima, char *path)
{
  /* No path names no file; made absolute it would name the root folder. */
  if (path[0] == '\0') {
    return;
  }
  // A linked image's relative path starts from the library file it came from, not from the open
  // document.
  const char *base = ima->id.lib ? ima->id.lib->filename : QKE_globals.document_path;
  QVI_path_make_absolute(path, base);
}

void qke_image_buffer_free(ImBuf *ibuf)
{
  if (ibuf->owner_data) {
    // The flag tells the two kinds of owner data apart: a font block comes from the guarded
    // allocator, anything else is an EXR handle. This has to happen before the release, as ibuf
    // may no longer exist after it.
    if (ibuf->owner_flags & QKE_IMAGE_BUFFER_FONT) {
      MEM_free_block(ibuf->owner_data);
    } else {
      IMB_exr_handle_free(ibuf->owner_data);
    }
    ibuf->owner_data = nullptr;
    ibuf->owner_flags &= ~QKE_IMAGE_BUFFER_FONT;
  }
  IMB_imbuf_release(ibuf);
}

static void qke_image_copy_path(char *dst, const char *src)
{
  QVI_str_copy_bounded_utf8(dst, src, QVI_PATH_MAX);
}

static const char *qke_path_file_part(const char *path)
{
  const char *sep = QVI_path_last_separator(path);
  return sep ? sep + 1 : path;
}

/* The buffer cache: a list sorted by ascending key, one buffer per key. */

static int qke_image_make_key(int frame, int index)
{
  // A buffer without an index gets one fixed key whatever the frame. Otherwise frame 3 with index
  // 2 gives 3 * 1024 + 2 = 3074, and the keys of one frame stay together as long as the index is
  // from 0 to 1023.
  if (index == QKE_IMAGE_NO_INDEX) {
    return QKE_IMAGE_NO_INDEX;
  }
  /* frame * 1024 + index, wrapping instead of overflowing for absurd frames. */
  return int((unsigned(frame) << 10) + unsigned(index));
}

ImBuf *QKE_image_buffer_find(Image *ima, int frame, int index)
{
  if (!ima) {
    return nullptr;
  }
  if (index == QKE_IMAGE_NO_INDEX) {
    return static_cast<ImBuf *>(ima->ibufs.first);
  }
  const int key = qke_image_make_key(frame, index);
  for (ImBuf *ibuf = static_cast<ImBuf *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
    if (ibuf->owner_index == key) {
      return ibuf;
    }
  }
  return nullptr;
}

// Takes over ibuf, which must not be in another image's list at this point, because its list link
// is part of the buffer itself.
static void qke_image_cache_insert(Image *ima, ImBuf *ibuf, int key)
{
  ibuf->owner_index = key;
  ImBuf *link = static_cast<ImBuf *>(ima->ibufs.first);
  while (link && link->owner_index < key) {
    link = link->next;
  }
  // ibuf already sits at the place for this key; going on would free it as its own duplicate.
  if (link == ibuf) {
    return;
  }
  // Another buffer under the same key is released and replaced, so pointers to it kept elsewhere
  // may go stale. Its successor is read first, as that is where the new buffer goes.
  if (link && link->owner_index == key) {
    ImBuf *next = link->next;
    QVI_list_unlink(&ima->ibufs, link);
    qke_image_buffer_free(link);
    link = next;
  }
  if (link) {
    QVI_list_insert_before(&ima->ibufs, link, ibuf);
  } else {
    QVI_list_push_back(&ima->ibufs, ibuf);
  }
}

void QKE_image_buffer_assign(Image *ima, ImBuf *ibuf, int frame, int index)
{
  if (!ima || !ibuf) {
    return;
  }
  qke_image_cache_insert(ima, ibuf, qke_image_make_key(frame, index));
}

/* Creation. */

Image *QKE_image_alloc(const char *name, short source, short type)
{
  // The name passed in goes to id.name, behind a two-character type code. ima->name is a different
  // field that holds the file path, and the caller has to fill it.
  ListBase *images = QKE_main_list_of_idcode(QKE_globals.main, ID_IM);
  Image *ima = reinterpret_cast<Image *>(QKE_id_create_in_list(images, ID_IM, name));
  if (!ima) {
    return nullptr;
  }
  ima->ok = IMA_OK;
  ima->xrep = ima->yrep = 1;
  ima->aspx = ima->aspy = 1.0f;
  ima->gen_x = 1024;
  ima->gen_y = 1024;
  ima->gen_type = IMA_GENTYPE_GRID;
  ima->source = source;
  ima->type = type;
  return ima;
}

static bool qke_path_is_movie(const char *path)
{
  return QVI_str_has_suffix_nocase(path, ".avi") || QVI_str_has_suffix_nocase(path, ".mov") ||
         QVI_str_has_suffix_nocase(path, ".mpg") || QVI_str_has_suffix_nocase(path, ".mp4");
}

/* 1. A folder path gives nothing.
 * 2. The absolute path must name a readable file.
 * 3. A file image (not a viewer or generated one) with the same absolute path is shared,
 *    unless its movie reader is open for users already.
 * 4. Otherwise a new image named after the file. */
Image *QKE_image_load_or_reuse(const char *path)
{
  if (!path) {
    return nullptr;
  }
  const size_t len = std::strlen(path);
  if (len != 0 && (path[len - 1] == '/' || path[len - 1] == '\\')) {
    return nullptr;
  }
  char str[QVI_PATH_MAX];
  QVI_str_copy_bounded(str, path, sizeof(str));
  QVI_path_make_absolute(str, QKE_globals.document_path);
  /* A folder opens for reading on POSIX, and opening a pipe waits for a writer: neither is a
   * picture. */
  struct stat st;
  if (stat(str, &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: %s\n", str,
                 S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return nullptr;
  }
  // Opened only to learn whether the file can be read; nothing is read from it here. A path for
  // which stat failed also gets this far, and the errno of fopen then names the reason.
  FILE *file = std::fopen(str, "rb");
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", str, std::strerror(errno));
    return nullptr;
  }
  std::fclose(file);

  ListBase *images = QKE_main_list_of_idcode(QKE_globals.main, ID_IM);
  if (!images) {
    return nullptr;
  }
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    if (ima->source == IMA_SRC_VIEWER || ima->source == IMA_SRC_GENERATED) {
      continue;
    }
    char strtest[QVI_PATH_MAX];
    QVI_str_copy_bounded(strtest, ima->name, sizeof(strtest));
    QVI_path_make_absolute(strtest, QKE_globals.document_path);
    if (std::strcmp(strtest, str) != 0) {
      continue;
    }
    if (ima->anim == nullptr || ima->id.us == 0) {
      // The path is stored in the caller's spelling, which may be relative although the match was
      // made on absolute paths. A reused image gains a user, and a failed one goes back to IMA_OK
      // so that loading can be tried again.
      qke_image_copy_path(ima->name, path);
      ima->id.us++;
      if (ima->ok == IMA_OK_FAILED) {
        ima->ok = IMA_OK;
      }
      return ima;
    }
  }

  Image *ima = QKE_image_alloc(qke_path_file_part(path), IMA_SRC_FILE, IMA_TYPE_IMAGE);
  if (!ima) {
    return nullptr;
  }
  qke_image_copy_path(ima->name, path);
  if (qke_path_is_movie(path)) {
    ima->source = IMA_SRC_MOVIE;
  }
  return ima;
}

bool QKE_image_generated_size_allowed(int width, int height, ReportList *reports)
{
  /* The generated settings keep each side in a short. */
  const int max_side = 32767;
  // Testing the sides first also keeps the product below in range: it is at most 32767 * 32767 =
  // 1073676289, which fits even a 32-bit size_t.
  if (width < 1 || height < 1 || width > max_side || height > max_side) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Image of %d x %d pixels: each side must be 1 to %d pixels",
                                  width, height, max_side);
    return false;
  }
  const size_t budget = IMB_load_pixel_budget();
  if (size_t(width) * size_t(height) > budget) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Image of %d x %d pixels is above the pixel budget of %zu "
                                  "pixels (the Image Pixel Limit preference raises it)",
                                  width, height, budget);
    return false;
  }
  return true;
}

Image *QKE_image_add_generated(const char *name, int width, int height, int use_float,
                               short gen_type, const float color[4])
{
  if (!QKE_image_generated_size_allowed(width, height, nullptr)) {
    return nullptr;
  }
  Image *ima = QKE_image_alloc(name, IMA_SRC_GENERATED, IMA_TYPE_UV_TEST);
  if (!ima) {
    return nullptr;
  }
  qke_image_copy_path(ima->name, name ? name : "");
  ima->gen_x = short(width);
  ima->gen_y = short(height);
  ima->gen_type = gen_type;
  ImBuf *ibuf = QKE_image_buffer_generate(width, height, use_float, gen_type, color);
  if (ibuf) {
    QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
    ima->ok = IMA_OK_LOADED;
  }
  return ima;
}

Image *QKE_image_add_from_buffer(ImBuf *ibuf)
{
  if (!ibuf) {
    return nullptr;
  }
  Image *ima = QKE_image_alloc(qke_path_file_part(ibuf->file_name), IMA_SRC_FILE, IMA_TYPE_IMAGE);
  if (!ima) {
    // On this failure the buffer has not been linked to an image and remains the caller's; after
    // success it belongs to the image's list.
    return nullptr;
  }
  qke_image_copy_path(ima->name, ibuf->file_name);
  QKE_image_buffer_assign(ima, ibuf, 0, QKE_IMAGE_NO_INDEX);
  ima->ok = IMA_OK_LOADED;
  return ima;
}

Image *QKE_image_viewer_get_or_create(short type, const char *name)
{
  ListBase *images = QKE_main_list_of_idcode(QKE_globals.main, ID_IM);
  if (!images) {
    return nullptr;
  }
  Image *ima = static_cast<Image *>(images->first);
  while (ima && !(ima->source == IMA_SRC_VIEWER && ima->type == type)) {
    ima = static_cast<Image *>(ima->id.next);
  }
  if (!ima) {
    ima = QKE_image_alloc(name, IMA_SRC_VIEWER, type);
  }
  // A user is added only at a count of zero, so repeated calls do not raise it.
  if (ima && ima->id.us == 0) {
    QKE_id_user_increment(&ima->id);
  }
  return ima;
}

Image *QKE_image_copy(Image *ima)
{
  if (!ima) {
    return nullptr;
  }
  // Adding 2 skips the type code, so that the new block does not get it twice. Besides name,
  // source and type only the path and the generated settings are carried over; no buffers are
  // shared.
  Image *copy = QKE_image_alloc(ima->id.name + 2, ima->source, ima->type);
  if (!copy) {
    return nullptr;
  }
  qke_image_copy_path(copy->name, ima->name);
  copy->gen_x = ima->gen_x;
  copy->gen_y = ima->gen_y;
  copy->gen_type = ima->gen_type;
  return copy;
}

void QKE_image_merge(Image *dest, Image *source)
{
  if (!dest || !source || dest == source) {
    return;
  }
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  // Each buffer is unlinked before the insert and keeps its key, so when both images hold key 3074
  // the one from source replaces the one in dest.
  while (ImBuf *ibuf = static_cast<ImBuf *>(source->ibufs.first)) {
    QVI_list_unlink(&source->ibufs, ibuf);
    qke_image_cache_insert(dest, ibuf, ibuf->owner_index);
  }
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
  QKE_id_free_from_list(QKE_main_list_of_idcode(QKE_globals.main, ID_IM), &source->id);
}

/* Signals. */

static void qke_image_reload_packed(Image *ima)
{
  // The new file is read before the old one is freed, so a failed read leaves the packed bytes and
  // the loaded buffers as they were.
  PackedFile *pf = QKE_packedfile_new(nullptr, ima->name);
  if (!pf) {
    std::printf("ERROR: Image not available. Keeping packed image\n");
    return;
  }
  freePackedFile(ima->packedfile);
  ima->packedfile = pf;
  QKE_image_free_buffers(ima);
}

void QKE_image_handle_signal(Image *ima, ImageUser *iuser, int signal)
{
  if (!ima) {
    return;
  }
  switch (signal) {
  case QKE_IMAGE_SIGNAL_FREE:
    QKE_image_free_buffers(ima);
    break;
  case QKE_IMAGE_SIGNAL_SOURCE_CHANGE:
    if (ima->type == IMA_TYPE_UV_TEST && ima->source != IMA_SRC_GENERATED) {
      ima->type = IMA_TYPE_IMAGE;
    }
    // When either side is 0, both are taken from the first loaded buffer: with 0 x 512 stored and
    // a 640 x 480 buffer the result is 640 x 480. This must come before the buffers are freed.
    if (ima->source == IMA_SRC_GENERATED && (ima->gen_x == 0 || ima->gen_y == 0)) {
      if (const ImBuf *ibuf = static_cast<const ImBuf *>(ima->ibufs.first)) {
        ima->gen_x = ibuf->width;
        ima->gen_y = ibuf->height;
      }
    }
    QKE_image_free_buffers(ima);
    ima->ok = IMA_OK;
    break;
  case QKE_IMAGE_SIGNAL_RELOAD:
    if (ima->packedfile) {
      qke_image_reload_packed(ima);
    } else {
      QKE_image_free_buffers(ima);
    }
    break;
  case QKE_IMAGE_SIGNAL_USER_NEW_IMAGE:
    if (iuser) {
      iuser->ok = 1;
      if ((ima->source == IMA_SRC_FILE || ima->source == IMA_SRC_SEQUENCE) &&
          ima->type == IMA_TYPE_MULTILAYER) {
        iuser->multi_index = 0;
        iuser->layer = 0;
        iuser->pass = 0;
      }
    }
    return;
  default:
    return;
  }
  if (iuser) {
    iuser->ok = 1;
  }
}

/* Freeing. */

void QKE_image_free_buffers(Image *ima)
{
  if (!ima) {
    return;
  }
  /* A render or the compositor may be writing into a viewer's buffer, under this lock. */
  const bool viewer = ima->source == IMA_SRC_VIEWER;
  if (viewer) {
    QVI_threads_lock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
  }
  while (ImBuf *ibuf = static_cast<ImBuf *>(ima->ibufs.first)) {
    QVI_list_unlink(&ima->ibufs, ibuf);
    qke_image_buffer_free(ibuf);
  }
  if (viewer) {
    QVI_threads_unlock_global(QVI_LOCK_RENDER_RESULT_IMAGE);
  }
  if (ima->anim) {
    IMB_anim_close(ima->anim);
    ima->anim = nullptr;
  }
  if (ima->rr) {
    if (QKE_image_render_hooks.result_free) {
      QKE_image_render_hooks.result_free(ima->rr);
    }
    ima->rr = nullptr;
  }
  if (QKE_image_gpu_hooks.gpu_image_textures_free) {
    QKE_image_gpu_hooks.gpu_image_textures_free(ima);
  }
  // Also clears a failed state, so that the image can be loaded again.
  ima->ok = IMA_OK;
}

// Releases what the image holds but not the Image itself. The pointers are set to null on the way,
// so a second call does not free them again.
void QKE_image_free(Image *ima)
{
  if (!ima) {
    return;
  }
  QKE_image_free_buffers(ima);
  if (ima->packedfile) {
    freePackedFile(ima->packedfile);
    ima->packedfile = nullptr;
  }
  QKE_icon_delete(&ima->id);
  ima->id.icon_id = 0;
  QKE_previewimg_free(&ima->preview);
  for (RenderResult *&slot : ima->renders) {
    if (slot && QKE_image_render_hooks.result_free) {
      QKE_image_render_hooks.result_free(slot);
    }
    slot = nullptr;
  }
}

void QKE_image_free_anim_buffers(Image *ima, int frame)
{
  if (!ima) {
    return;
  }
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  ImBuf *ibuf = static_cast<ImBuf *>(ima->ibufs.first);
  while (ibuf) {
    ImBuf *next = ibuf->next;
    // Three kinds of buffer survive: those marked as changed, whose edits a reload would lose,
    // those stored without a frame, and those of the given frame.
    if (!(ibuf->owner_flags & QKE_IMAGE_BUFFER_CHANGED) &&
        ibuf->owner_index != QKE_IMAGE_NO_INDEX &&
        QKE_IMAGE_KEY_FRAME(ibuf->owner_index) != frame) {
      QVI_list_unlink(&ima->ibufs, ibuf);
      qke_image_buffer_free(ibuf);
    }
    ibuf = next;
  }
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
}

static ListBase *qke_images(void)
{
  return QKE_main_list_of_idcode(QKE_globals.main, ID_IM);
}

void QKE_image_free_all_anim_buffers(int frame)
{
  ListBase *images = qke_images();
  if (!images) {
    return;
  }
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    if (ima->source == IMA_SRC_SEQUENCE || ima->source == IMA_SRC_MOVIE) {
      QKE_image_free_anim_buffers(ima, frame);
    }
  }
}

void QKE_image_free_texture_buffers(void)
{
  ListBase *images = qke_images();
  ListBase *textures = QKE_main_list_of_idcode(QKE_globals.main, ID_TE);
  if (!images) {
    return;
  }
  // The tag is cleared on every image, then set on those a texture points to, and the tagged ones
  // are freed. Without the first pass, a tag left by other code would free images that no texture
  // uses. Tags set before the call are lost.
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    ima->id.flag &= ~ID_FLAG_TAG;
  }
  if (textures) {
    for (Tex *tex = static_cast<Tex *>(textures->first); tex;
         tex = static_cast<Tex *>(tex->id.next)) {
      if (tex->ima) {
        tex->ima->id.flag |= ID_FLAG_TAG;
      }
    }
  }
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    if ((ima->id.flag & ID_FLAG_TAG) && ima->ibufs.first) {
      QKE_image_free_buffers(ima);
    }
  }
}

/* The time-out collection runs at most once per collection period of the preferences: images
 * unused for longer than their time-out first lose their GPU textures (and get a second
 * period), then their buffers. */
void QKE_image_free_old(void)
{
  static int last_collection = -1;
  const int timeout = QKE_userdef.textimeout;
  int rate = QKE_userdef.texcollectrate;
  /* A negative time-out is outside the preference's range (only a stored record holds one)
   * and would collect every image at once: it counts as off, like 0. A rate below 1 collects
   * at most every second. */
  if (timeout <= 0) {
    return;
  }
  if (rate < 1) {
    rate = 1;
  }
  const int now = qke_image_time_now();
  // With a rate of 60 this passes only in seconds divisible by 60, so the function has to be
  // called often enough to hit one. The second test stops further runs within the same second.
  if (now % rate != 0 || now == last_collection) {
    return;
  }
  last_collection = now;

  ListBase *images = qke_images();
  if (!images) {
    return;
  }
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    // Example with a time-out of 120 and a rate of 60: an image last used at 1000 is kept at 1080,
    // after 80 idle seconds, and collected at 1140, after 140. Exactly 120 is still kept.
    if ((ima->flag & IMA_NOCOLLECT) || now - qke_image_last_used(ima) <= timeout) {
      continue;
    }
    if (ima->bindcode || ima->repbind) {
      if (QKE_image_gpu_hooks.gpu_image_textures_free) {
        QKE_image_gpu_hooks.gpu_image_textures_free(ima);
      }
      // The new stamp starts the second period: the buffers go at a later collection, once the
      // bind codes are 0 and the image has again been idle for longer than the time-out.
      qke_image_mark_used(ima, now);
    } else if (ima->ibufs.first) {
      QKE_image_free_buffers(ima);
    }
  }
}

void QKE_image_tag_time(Image *ima)
{
  if (ima) {
    qke_image_mark_used(ima, qke_image_time_now());
  }
}

/* Statistics. Only arrays the buffers own are measured: attached pixels (render results,
 * multilayer passes) belong to someone else and may not come from the guarded allocator. */

static size_t qke_buffer_memory(const ImBuf *ibuf)
{
  if (ibuf->byte_pixels) {
    return (ibuf->owned_flags & IMBUF_BYTE_PIXELS) ? MEM_block_length(ibuf->byte_pixels) : 0;
  }
  if (ibuf->float_pixels) {
    return (ibuf->owned_flags & IMBUF_FLOAT_PIXELS) ? MEM_block_length(ibuf->float_pixels) : 0;
  }
  return 0;
}

size_t QKE_image_memory_size(Image *ima)
{
  if (!ima || ima->source == IMA_SRC_VIEWER) {
    return 0;
  }
  size_t size = 0;
  for (const ImBuf *ibuf = static_cast<const ImBuf *>(ima->ibufs.first); ibuf; ibuf = ibuf->next) {
    size += qke_buffer_memory(ibuf);
    // Mip levels are buffers of their own, so their arrays are added one by one.
    for (const ImBuf *level : ibuf->mip_levels) {
      if (level) {
        size += qke_buffer_memory(level);
      }
    }
  }
  return size;
}

void QKE_image_print_memory(void)
{
  ListBase *images = qke_images();
  if (!images) {
    return;
  }
  size_t total = 0;
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    total += QKE_image_memory_size(ima);
  }
  std::printf("\ntotal image memory len: %.3lf MB\n", double(total) / (1024.0 * 1024.0));
  for (Image *ima = static_cast<Image *>(images->first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    const size_t size = QKE_image_memory_size(ima);
    if (size) {
      std::printf("%s len: %.3f MB\n", ima->id.name + 2, double(size) / (1024.0 * 1024.0));
    }
  }
}

void QKE_image_de_interlace(Image *ima, int odd)
{
  ImBuf *ibuf = QKE_image_acquire_buffer(ima, nullptr, nullptr);
  if (ibuf) {
    if (odd) {
      QKE_image_buffer_deinterlace_odd(ibuf);
    } else {
      QKE_image_buffer_deinterlace_even(ibuf);
    }
  }
  // The release follows the acquire even when no buffer came back.
  QKE_image_release_buffer(ima, nullptr);
}

void QKE_image_pack_as_png(Image *ima)
{
  ImBuf *ibuf = ima ? static_cast<ImBuf *>(ima->ibufs.first) : nullptr;
  if (!ibuf) {
    return;
  }
  if (ima->packedfile) {
    freePackedFile(ima->packedfile);
    ima->packedfile = nullptr;
  }
  // The save call takes no format, so the buffer has to carry it beforehand. IMBUF_ENCODED asks
  // for the bytes in memory, which is why success is judged by encoded_data.
  ibuf->file_type = QKE_FTYPE_PNG;
  ibuf->planes = 32;
  IMB_imbuf_save_file(ibuf, ima->name, IMBUF_BYTE_PIXELS | IMBUF_ENCODED);
  if (!ibuf->encoded_data) {
    std::printf("memory save for pack error\n");
    return;
  }
  PackedFile *pf = QKE_packedfile_new_from_memory(ibuf->encoded_data, int(ibuf->encoded_size));
  if (!pf) {
    return;
  }
  ima->packedfile = pf;
  /* The packed file owns the bytes now. */
  ibuf->encoded_data = nullptr;
  // Pointer, sizes and ownership flag are reset together, so that releasing the buffer cannot
  // touch bytes that now belong to the packed file.
  ibuf->encoded_size = 0;
  ibuf->encoded_capacity = 0;
  ibuf->owned_flags &= ~IMBUF_ENCODED;
  ibuf->owner_flags &= ~QKE_IMAGE_BUFFER_CHANGED;
  // A generated image becomes a file image here, as it now carries packed bytes instead of relying
  // on its generator settings.
  if (ima->source == IMA_SRC_GENERATED) {
    ima->source = IMA_SRC_FILE;
    ima->type = IMA_TYPE_IMAGE;
  }
}

/* The data-block type. */

static void qke_image_free_id(ID *id)
{
  // The casts between ID and Image in these callbacks rely on the ID being the first member of
  // Image.
  QKE_image_free(reinterpret_cast<Image *>(id));
}

static ID *qke_image_copy_id(ID *id)
{
  return reinterpret_cast<ID *>(QKE_image_copy(reinterpret_cast<Image *>(id)));
}

static char *qke_image_file_path(ID *id)
{
  return reinterpret_cast<Image *>(id)->name;
}

static int qke_image_source(const ID *id)
{
  return reinterpret_cast<const Image *>(id)->source;
}

// Fills the ID_IM entry of the type table; code that goes through that entry can free, copy or
// query images only after this has run.
void QKE_image_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_IM);
  ops->free = qke_image_free_id;
  ops->copy = qke_image_copy_id;
  ops->file_path = qke_image_file_path;
  ops->image_source = qke_image_source;
}
