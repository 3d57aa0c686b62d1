/* Files of render results: the temporary tiled files of save-buffers and full-sample renders,
 * multilayer files, and image files loaded into layers, through the image library's OpenEXR
 * channel handles.
 *
 * Temporary files live in a folder of the user's own (mode 0700) inside the temporary folder
 * and are created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600); the descriptor is
 * handed to the handle, so no other user can swap the file between the check and the write. */

#include "RE_pipeline.h"

#include "IMB_convert.h"
#include "IMB_exr.h"
#include "IMB_formats.h"
#include "RE_hooks.h"
#include "render_intern.h"

#include "IMB_imbuf.h"
#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image_hooks.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string.h"
#include "QVI_sysdirs.h"
#include "QVI_threads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/* Longest document file name that names a temporary file. */
constexpr int RE_TEMP_FILE_PART_MAX = 79;

/* ---- Temporary-file names and creation ---- */

/* The per-user folder inside the temporary folder, made 0700 when missing; false (with a line
 * on stderr) when it cannot be made or is not a folder of this user's alone. */
static bool re_temp_folder(char *out, size_t out_size)
{
  char base[QVI_PATH_MAX];
  QVI_dir_temp(base, 1);
  // The effective user id keeps the folders of several users apart: with a base of /tmp/, user
  // 1000 gets /tmp/quorvix-1000. The format puts no slash between the two, so it relies on base
  // ending in one.
  const int len = QVI_str_format_bounded(out, out_size, "%squorvix-%u", base, unsigned(geteuid()));
  // A cut name would lead to a different folder, so a name that does not fit is a failure. A
  // length equal to out_size is also too long, because of the terminator.
  if (len < 0 || size_t(len) >= out_size) {
    fprintf(stderr, "%s: temporary folder name too long\n", base);
    return false;
  }
  // EEXIST is the usual case from the second render on. The checks below then decide whether the
  // folder that was found may be used.
  if (mkdir(out, 0700) != 0 && errno != EEXIST) {
    fprintf(stderr, "%s: %s\n", out, strerror(errno));
    return false;
  }
  struct stat st;
  // lstat looks at the name itself, so a symbolic link fails the S_ISDIR test even when it leads
  // to a folder of this user.
  if (lstat(out, &st) != 0) {
    fprintf(stderr, "%s: %s\n", out, strerror(errno));
    return false;
  }
  // 0077 covers the group and other bits: mode 0700 leaves 0 and passes, mode 0750 leaves 0050 and
  // is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 0077) != 0) {
    fprintf(stderr, "%s: not a private folder of this user\n", out);
    return false;
  }
  return true;
}

// Builds the path from the folder, the document's file name, the scene name and the sample number.
// The writing and the reading side both call this, so they meet at the same file only while
// document path, scene and sample are unchanged between them. Returns 0 on failure with a line on
// stderr, plus a report when reports is not null; the folder is created as a side effect.
int render_result_temp_name(const RenderSession *re, char *out, int out_size, int sample,
                            ReportList *reports)
{
  const char *document = QKE_globals.document_path;
  // Only the part after the last slash is used; a path without a slash is taken whole.
  const char *file = strrchr(document, '/');
  file = file ? file + 1 : document;
  if (strlen(file) > RE_TEMP_FILE_PART_MAX) {
    fprintf(stderr, "%s: document name longer than %d characters for a temporary file\n", document,
            RE_TEMP_FILE_PART_MAX);
    if (reports) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Document name longer than %d characters for a temporary file",
                                    RE_TEMP_FILE_PART_MAX);
    }
    return 0;
  }
  char folder[1024];
  if (!re_temp_folder(folder, sizeof(folder))) {
    if (reports) {
      QKE_report_list_add(reports, RPT_ERROR, "No private temporary folder");
    }
    return 0;
  }
  // The first two characters of id.name are skipped. A session without a scene gets an empty scene
  // part.
  const char *scene = re->scene ? re->scene->id.name + 2 : "";
  // Sample 0 carries no number: document a.doc with scene Main gives a.doc_Main.exr for sample 0
  // and a.doc_Main3.exr for sample 3.
  const int len = sample == 0 ? QVI_str_format_bounded(out, size_t(out_size), "%s/%s_%s.exr",
                                                       folder, file, scene)
                              : QVI_str_format_bounded(out, size_t(out_size), "%s/%s_%s%d.exr",
                                                       folder, file, scene, sample);
  if (len < 0 || len >= out_size) {
    fprintf(stderr, "%s: temporary file name too long\n", folder);
    if (reports) {
      QKE_report_list_add(reports, RPT_ERROR, "Temporary file name too long");
    }
    return 0;
  }
  return 1;
}

// Returns a descriptor open for writing, which the caller then has to close or hand on, or -1
// after a line on stderr. A previous file at path is lost even when the open that follows fails.
int render_temp_file_create(const char *path)
{
  /* The folder is this user's alone, so an earlier file of the name is ours to replace. */
  if (unlink(path) != 0 && errno != ENOENT) {
    fprintf(stderr, "%s: %s\n", path, strerror(errno));
    return -1;
  }
  // O_EXCL makes the open fail if the name exists, which is why the unlink has to come first.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd == -1) {
    fprintf(stderr, "%s: %s\n", path, strerror(errno));
  }
  return fd;
}

// Opens the temporary file behind rr's handle, which has to exist before the call; without one, or
// on any failure, the result is 0. The file has the size of the whole result, cut into tiles of
// the session's part size, and the sample index of rr selects its name.
int render_result_exr_file_begin(RenderSession *re, RenderResult *rr)
{
  if (!rr->exr_handle) {
    return 0;
  }
  char path[1024];
  if (!render_result_temp_name(re, path, int(sizeof(path)), rr->sample_index, nullptr)) {
    return 0;
  }
  printf("write exr tmp file, %dx%d, %s\n", rr->resolution_x, rr->resolution_y, path);
  const int fd = render_temp_file_create(path);
  if (fd == -1) {
    return 0;
  }
  if (!IMB_exrtile_write_open_fd(rr->exr_handle, fd, 0, rr->resolution_x, rr->resolution_y,
                                 re->part_width, re->part_height)) {
    fprintf(stderr, "%s: cannot start the temporary file\n", path);
    return 0;
  }
  return 1;
}

/* ---- Tiles ---- */

/* Points every channel of the part's layers at the part's pixels from (crop, crop). */
static void re_part_channels_set(void *handle, const RenderResult *part)
{
  const int width = part->resolution_x;
  // Skips crop whole rows and then crop pixels of the next row: with a width of 68 and a crop of 2
  // this is 2 * 69 = 138 pixels, which is 2 * 68 + 2. It counts pixels, so each use below
  // multiplies it by the channel count.
  const size_t offset = size_t(part->crop) * size_t(width + 1);
  for (const RenderLayer *rl = static_cast<const RenderLayer *>(part->layers.first); rl;
       rl = rl->next) {
    if (rl->rect) {
      for (int c = 0; c < 4; c++) {
        // The pixels are interleaved: 4 floats lead to the next pixel, 4 * width to the next row,
        // and c selects the channel within the pixel. The row step keeps the full width of the
        // part, border included, although writing starts inside the border.
        IMB_exrtile_set_channel(handle, rl->name, render_pass_channel_name(c, RE_PASS_COMBINED), 4,
                                4 * width, rl->rect + offset * 4 + size_t(c));
      }
    }
    for (const RenderPass *rpass = static_cast<const RenderPass *>(rl->passes.first); rpass;
         rpass = rpass->next) {
      // A pass without pixels sets no channel here.
      if (!rpass->rect) {
        continue;
      }
      const int channels = rpass->channels;
      for (int c = 0; c < channels; c++) {
        IMB_exrtile_set_channel(handle, rl->name, render_pass_channel_name(c, rpass->type),
                                channels, channels * width,
                                rpass->rect + offset * size_t(channels) + size_t(c));
      }
    }
  }
}

// Writes one finished part into the file of the whole result, and does nothing when that result
// has no handle.
void render_result_tile_save(RenderResult *whole, RenderResult *part)
{
  if (!whole->exr_handle) {
    return;
  }
  // Parts share one handle, and its channels point at the pixels of one part at a time. Setting
  // the channels and writing the tile therefore stay under one lock; otherwise another thread
  // could redirect the channels in between and its pixels would land in this tile.
  QVI_threads_lock_global(QVI_LOCK_IMAGE);
  re_part_channels_set(whole->exr_handle, part);
  // The position moves in by the crop, to match the first pixel that the channels point at.
  IMB_exrtile_write_tile(whole->exr_handle, part->tile_rect.xmin + part->crop,
                         part->tile_rect.ymin + part->crop, 0);
  QVI_threads_unlock_global(QVI_LOCK_IMAGE);
}

// Writes a tile for each part that never became ready, such as after a cancelled render, in every
// result of the list that has a file.
void render_result_empty_tiles_save(RenderSession *re)
{
  for (RenderResult *rr = re->result; rr; rr = rr->next) {
    if (!rr->exr_handle) {
      continue;
    }
    // After render_result_tile_save the channels still point at the pixels of the last part saved,
    // so they are cleared before tiles without a part are written.
    IMB_exr_channels_clear(rr->exr_handle);
    for (const RenderPart *pa = static_cast<const RenderPart *>(re->parts.first); pa;
         pa = pa->next) {
      if (!pa->ready) {
        // The rectangles of the parts share the coordinates of the session's rectangle, so its
        // corner is subtracted: a part at x 164 in an area from 100 with a crop of 2 goes to x 66.
        IMB_exrtile_write_tile(rr->exr_handle, pa->disp_rect.xmin - re->disp_rect.xmin + pa->crop,
                               pa->disp_rect.ymin - re->disp_rect.ymin + pa->crop, 0);
      }
    }
  }
}

/* ---- Reading ---- */

int render_result_read_file(const char *path, RenderResult *rr)
{
  void *handle = IMB_exr_handle_new();
  int width = 0, height = 0;
  /* The result already holds its pixels: a file of its size is read past the load budget, so
   * that renders larger than the budget (its preference aside) read back. */
  const int opened = rr ? IMB_exr_read_open_held(handle, path, rr->resolution_x,
                                                 rr->resolution_y, &width, &height)
                        : IMB_exr_read_open(handle, path, &width, &height);
  if (!opened) {
    printf("failed being read %s\n", path);
    IMB_exr_handle_free(handle);
    return 0;
  }
  // The file was opened before this test, so a null result with an unreadable file is reported as
  // a read failure. The handle is freed on each way out.
  if (!rr) {
    printf("error in reading render result: NULL result pointer\n");
    IMB_exr_handle_free(handle);
    return 0;
  }
  // The buffers of rr were allocated for its own size; a file of another size would be read past
  // their ends or with the wrong row step.
  if (rr->resolution_x != width || rr->resolution_y != height) {
    printf("error in reading render result: dimensions don't match\n");
    IMB_exr_handle_free(handle);
    return 0;
  }
  // Only layers and passes that rr already holds get a destination, so the caller decides what is
  // read by how it builds rr. The pointers have to be set before IMB_exr_read_pixels, which fills
  // them.
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    if (rl->rect) {
      for (int c = 0; c < 4; c++) {
        IMB_exrtile_set_channel(handle, rl->name, render_pass_channel_name(c, RE_PASS_COMBINED), 4,
                                4 * width, rl->rect + c);
      }
    }
    for (RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first); rpass;
         rpass = rpass->next) {
      for (int c = 0; c < rpass->channels && rpass->rect; c++) {
        IMB_exrtile_set_channel(handle, rl->name, render_pass_channel_name(c, rpass->type),
                                rpass->channels, rpass->channels * width, rpass->rect + c);
      }
    }
  }
  IMB_exr_read_pixels(handle);
  render_result_pass_names_set(rr);
  IMB_exr_handle_free(handle);
  return 1;
}

void render_result_read_temp(RenderSession *re, int sample)
{
  // The write lock covers the whole exchange and the read, so a reader that takes the result lock
  // sees either the old result or the finished new one. Pointers into the old result are invalid
  // afterwards.
  QVI_rw_mutex_lock(&re->result_lock, QVI_RW_WRITE);
  render_result_free(re->result);
  re->result = render_result_new(re, &re->disp_rect, 0, 0);
  char path[1024];
  if (render_result_temp_name(re, path, int(sizeof(path)), sample, nullptr)) {
    printf("read exr tmp file: %s\n", path);
    // When the name or the read fails, the newly made result stays in place, without the file's
    // pixels; the caller gets no return value to tell.
    if (!render_result_read_file(path, re->result)) {
      printf("cannot read: %s\n", path);
    }
  }
  QVI_rw_mutex_unlock(&re->result_lock);
}

/* ---- Multilayer files ---- */

int RE_result_write_multilayer(RenderResult *rr, const char *path, int compression,
                               ReportList *reports)
{
  if (!QVI_path_ensure_parent_dir(path)) {
    if (reports) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "%s: cannot create its folder", path);
    }
    return 0;
  }
  void *handle = IMB_exr_handle_new();
  const int width = rr->resolution_x;
  // The composited image goes in as a layer of its own, beside the render layers.
  if (rr->float_rgba) {
    for (int c = 0; c < 4; c++) {
      IMB_exr_channel_add(handle, "Composite", render_pass_channel_name(c, RE_PASS_COMBINED), 4,
                          4 * width, rr->float_rgba + c);
    }
  }
  for (RenderLayer *rl = static_cast<RenderLayer *>(rr->layers.first); rl; rl = rl->next) {
    if (rl->rect) {
      for (int c = 0; c < 4; c++) {
        IMB_exr_channel_add(handle, rl->name, render_pass_channel_name(c, RE_PASS_COMBINED), 4,
                            4 * width, rl->rect + c);
      }
    }
    for (RenderPass *rpass = static_cast<RenderPass *>(rl->passes.first); rpass;
         rpass = rpass->next) {
      const int channels = rpass->channels;
      for (int c = 0; c < channels && rpass->rect; c++) {
        char own_name[16];
        const char *name = render_pass_channel_name(c, rpass->type);
        // A pass of type 0 has no fixed channel names, so they are formed from its own name and
        // channel letters: a pass Mask with the letter R gives Mask.R, and a missing letter
        // becomes X.
        if (rpass->type == 0) {
          // At most 10 characters of the name are kept. With the dot, the letter and the
          // terminator that makes 13 bytes, which fit in own_name.
          char base[11];
          QVI_str_copy_bounded(base, rpass->name, sizeof(base));
          QVI_str_format_bounded(own_name, sizeof(own_name), "%s.%c", base,
                                 rpass->channel_id[c] ? rpass->channel_id[c] : 'X');
          name = own_name;
        }
        IMB_exr_channel_add(handle, rl->name, name, channels, channels * width, rpass->rect + c);
      }
    }
  }
  int ok = IMB_exr_write_open(handle, path, width, rr->resolution_y, compression);
  if (ok) {
    const int written = IMB_exr_write_pixels(handle);
    // The close stands first so that it also runs after a failed write; with the operands
    // exchanged, && would skip it and leave the file open.
    ok = IMB_exr_write_close(handle) && written;
    // A failure that set no errno is given EIO, so that the message below does not read as
    // success.
    if (!ok && errno == 0) {
      errno = EIO;
    }
  }
  if (!ok) {
    // Saved because the printing and reporting below may change errno, and put back so that the
    // caller can still read the cause.
    const int error_number = errno;
    fprintf(stderr, "%s: %s\n", path, strerror(error_number));
    if (reports) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "%s: cannot be written", path);
    }
    errno = error_number;
  }
  IMB_exr_handle_free(handle);
  return ok ? 1 : 0;
}

/* ---- Files into layers ---- */

static void re_pixels_copy_rgba(float *dst, const ImBuf *ibuf, int width, int height)
{
  // A channel count of 0 is read as 4.
  const int channels = ibuf->channel_count > 0 ? ibuf->channel_count : 4;
  for (int y = 0; y < height; y++) {
    // Rows step by the width of the image, not of the layer, so a larger image is cropped to its
    // first width columns and height rows.
    const float *src = ibuf->float_pixels + size_t(y) * size_t(ibuf->width) * size_t(channels);
    for (int x = 0; x < width; x++, src += channels, dst += 4) {
      for (int c = 0; c < 4; c++) {
        if (c < channels) {
          dst[c] = src[c];
        } else {
          // Fills channels that the image lacks: a single grey value g becomes g, g, g, 1, and
          // three channels get an alpha of 1.
          dst[c] = c == 3 ? 1.0f : src[0];
        }
      }
    }
  }
}

void RE_result_rect_from_file(RenderLayer *rl, ReportList *reports, const char *path)
{
  ImBuf *ibuf = IMB_imbuf_load_file(path, IMBUF_BYTE_PIXELS);
  if (ibuf && !ibuf->float_pixels && ibuf->byte_pixels) {
    IMB_byte_to_float_rect(ibuf);
  }
  // A failed load, an image without pixels and a layer without a buffer all end in the same
  // report, and the layer is left as it was.
  if (!ibuf || !ibuf->float_pixels || !rl->rect) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "RE_result_rect_from_file: failed to load '%s'\n", path);
  } else if (ibuf->width < rl->width || ibuf->height < rl->height) {
    QKE_report_list_add_formatted(
        reports, RPT_ERROR,
        "RE_result_rect_from_file: incorrect dimensions for partial copy '%s'\n", path);
  } else {
    re_pixels_copy_rgba(rl->rect, ibuf, rl->width, rl->height);
  }
  if (ibuf) {
    IMB_imbuf_release(ibuf);
  }
}

void RE_result_read_exr_layers(RenderResult *rr, ReportList *reports, const char *path)
{
  // A null rr also arrives here as a failure, as render_result_read_file refuses it.
  if (!render_result_read_file(path, rr)) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "RE_result_rect_from_file: failed to load '%s'\n", path);
  }
}
