/* The movie reader. A handle starts on its first frame request: the path is examined (an AVI
 * the own library reads, else a picture, else nothing), an AVI gets its reader state and a
 * picture its first path. Picture frames are found by counting up the last number in the first
 * path; AVI frames come from the first video stream as R, G, B, 255 rows, top row first, and
 * are turned over into the ImBuf's bottom-up rows. */
#include "IMB_anim.h"

#include "IMB_avi.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_scale.h"

#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

anim *IMB_anim_open(const char *path, uint32_t flags)
{
  if (!path) {
    return nullptr;
  }
  /* A cut path could name another file. */
  if (std::strlen(path) >= IMB_ANIM_PATH_LEN) {
    std::printf("anim: path longer than %d characters: %s\n", IMB_ANIM_PATH_LEN - 1, path);
    return nullptr;
  }
  anim *handle = MEM_calloc_struct<anim>("anim struct");
  if (!handle) {
    return nullptr;
  }
  std::strcpy(handle->path, path);
  handle->open_flags = flags;
  return handle;
}

static void anim_avi_stop(anim *handle)
{
  if (!handle->avi) {
    return;
  }
  avi_movie_close(handle->avi);
  MEM_free_block(handle->avi);
  handle->avi = nullptr;
  handle->frame_count = 0;
}

void IMB_anim_close(anim *handle)
{
  if (!handle) {
    std::printf("free anim, anim == NULL\n");
    return;
  }
  IMB_imbuf_release(handle->cached_frame1);
  IMB_imbuf_release(handle->cached_frame2);
  anim_avi_stop(handle);
  MEM_free_block(handle);
}

int anim_kind_of_file(const char *path)
{
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    return IMB_ANIM_KIND_NONE;
  }
  if (avi_movie_check(path)) {
    return IMB_ANIM_KIND_AVI;
  }
  if (IMB_is_picture_name(path)) {
    return IMB_ANIM_KIND_SEQUENCE;
  }
  return IMB_ANIM_KIND_NONE;
}

int anim_split_number(const char *text, char *head, char *tail, int *digit_count)
{
  head[0] = tail[0] = '\0';
  *digit_count = 0;
  const size_t length = std::strlen(text);
  if (length >= IMB_ANIM_PATH_LEN) {
    return 1;
  }
  size_t end = 0, start = 0;
  bool found = false;
  for (size_t i = length; i-- > 0;) {
    if (text[i] == '\\') {
      break;
    }
    if (std::isdigit((unsigned char)text[i])) {
      if (!found) {
        end = i;
        found = true;
      }
      start = i;
    } else if (found) {
      break;
    }
  }
  if (!found) {
    std::memcpy(head, text, length + 1);
    return 1;
  }
  std::memcpy(head, text, start);
  head[start] = '\0';
  std::memcpy(tail, text + end + 1, length - end);
  *digit_count = int(end - start + 1);
  long value = 0;
  for (size_t i = start; i <= end; i++) {
    /* A run too long for an int keeps its last nine digits instead of overflowing. */
    value = (value * 10 + (text[i] - '0')) % 1000000000L;
  }
  return int(value);
}

static int anim_avi_start(anim *handle)
{
  handle->avi = MEM_calloc_struct<AviMovieHandle>("animavi");
  if (!handle->avi) {
    std::printf("Can't open avi: %s\n", handle->path);
    return -1;
  }
  const AviError error = avi_movie_open(handle->path, handle->avi);
  if (error != AVI_ERROR_NONE) {
    avi_error_print(error);
    std::printf("Error loading avi: %s\n", handle->path);
    anim_avi_stop(handle);
    return -1;
  }
  const AviMainHeader *header = handle->avi->header;
  /* A frame the index does not hold cannot be read, and strips and image users size their
   * tables from this count, so the header's claim counts only as far as the index reaches. */
  const int claimed = header->TotalFrames < 0 ? 0 : header->TotalFrames;
  const int held = avi_movie_stream_frames(
      handle->avi, avi_movie_find_stream(handle->avi, AVI_FOURCC('v', 'i', 'd', 's'), 0));
  handle->frame_count = std::min(claimed, held);
  if (claimed > held) {
    std::fprintf(stderr, "%s: AVI: the header claims %d frames, the index holds %d\n",
                 handle->path, claimed, held);
  }
  handle->width = header->Width;
  handle->height = header->Height;
  handle->frame_bytes = handle->width * handle->height * 4;
  handle->position = 0;
  handle->preseek = 0;
  return 0;
}

static ImBuf *anim_avi_frame(int frame, anim *handle)
{
  ImBuf *ibuf = IMB_imbuf_create(handle->width, handle->height, 24, IMBUF_BYTE_PIXELS);
  if (!ibuf) {
    return nullptr;
  }
  const int stream = avi_movie_find_stream(handle->avi, AVI_FOURCC('v', 'i', 'd', 's'), 0);
  unsigned char *pixels = nullptr;
  if (stream >= 0) {
    pixels = static_cast<unsigned char *>(
        avi_movie_read_frame(handle->avi, AVI_FORMAT_RGB32, frame, stream));
  }
  const size_t row_bytes = size_t(ibuf->width) * 4;
  if (!pixels || MEM_block_length(pixels) < row_bytes * size_t(ibuf->height)) {
    /* The reader has said why (once a movie) when it knows; a movie of unreadable frames would
     * otherwise say so for every frame. */
    avi_movie_warn(handle->avi, "Error reading frame from AVI");
    if (pixels) {
      MEM_free_block(pixels);
    }
    IMB_imbuf_release(ibuf);
    return nullptr;
  }
  unsigned char *rows = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (int i = 0; i < ibuf->height; i++) {
    std::memcpy(rows + size_t(ibuf->height - 1 - i) * row_bytes, pixels + size_t(i) * row_bytes,
                row_bytes);
  }
  MEM_free_block(pixels);
  ibuf->colour_profile = 2;
  return ibuf;
}

/* The first ImBuf only proves the file readable; null once the kind is known. */
static ImBuf *anim_start(anim *handle)
{
  anim_avi_stop(handle);
  if (handle->kind != IMB_ANIM_KIND_NONE) {
    return nullptr;
  }
  handle->kind = anim_kind_of_file(handle->path);
  if (handle->kind == IMB_ANIM_KIND_SEQUENCE) {
    ImBuf *ibuf = IMB_imbuf_load_file(handle->path, int(handle->open_flags));
    if (ibuf) {
      std::strcpy(handle->first_path, handle->path);
      handle->frame_count = 1;
    }
    return ibuf;
  }
  if (handle->kind == IMB_ANIM_KIND_AVI) {
    if (anim_avi_start(handle) == 0) {
      return IMB_imbuf_create(handle->width, handle->height, 24, 0);
    }
    std::printf("couldnt start avi\n");
  }
  return nullptr;
}

/* path = head, number zero-padded to digit_count, tail; a digit count of 0 writes no number, so
 * a picture without digits reads itself. */
static bool anim_compose_path(anim *handle, int frame)
{
  char head[IMB_ANIM_PATH_LEN], tail[IMB_ANIM_PATH_LEN];
  int digits;
  const int number = anim_split_number(handle->first_path, head, tail, &digits);
  const long value = long(number) + frame;
  int written;
  if (digits == 0) {
    written = std::snprintf(handle->path, sizeof(handle->path), "%s%s", head, tail);
  } else {
    written = std::snprintf(handle->path, sizeof(handle->path), "%s%0*ld%s", head, digits,
                            value < 0 ? 0L : value, tail);
  }
  return written >= 0 && size_t(written) < sizeof(handle->path);
}

ImBuf *IMB_anim_frame(anim *handle, int frame)
{
  if (!handle) {
    return nullptr;
  }
  const bool filter_y = handle->open_flags & IMBUF_ANIM_FILTER_Y;
  if (handle->kind == IMB_ANIM_KIND_NONE) {
    ImBuf *first = anim_start(handle);
    if (!first) {
      return nullptr;
    }
    IMB_imbuf_release(first);
  }
  if (frame < 0 || frame >= handle->frame_count) {
    return nullptr;
  }
  ImBuf *ibuf = nullptr;
  if (handle->kind == IMB_ANIM_KIND_SEQUENCE) {
    if (anim_compose_path(handle, frame)) {
      ibuf = IMB_imbuf_load_file(handle->path, IMBUF_BYTE_PIXELS);
    }
  } else if (handle->kind == IMB_ANIM_KIND_AVI) {
    ibuf = anim_avi_frame(frame, handle);
  }
  if (!ibuf) {
    return nullptr;
  }
  handle->position = frame;
  if (filter_y) {
    IMB_filter_columns(ibuf);
  }
  std::snprintf(ibuf->file_name, sizeof(ibuf->file_name), "%s.%04d", handle->path, frame + 1);
  return ibuf;
}

ImBuf *IMB_anim_preview_frame(anim *handle)
{
  ImBuf *ibuf = IMB_anim_frame(handle, 0);
  if (!ibuf) {
    return nullptr;
  }
  IMB_imbuf_release(ibuf);
  return IMB_anim_frame(handle, handle->frame_count / 2);
}

void IMB_anim_set_preseek(anim *handle, int preseek)
{
  if (handle) {
    handle->preseek = preseek;
  }
}

int IMB_anim_get_preseek(const anim *handle)
{
  return handle ? handle->preseek : 0;
}

int IMB_anim_duration(const anim *handle)
{
  return handle ? handle->frame_count : 0;
}
