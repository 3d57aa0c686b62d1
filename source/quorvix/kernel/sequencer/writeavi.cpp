/* Movie output through the image library's AVI writer: the movie path from the output path and
 * frame range, and a writer that takes each rendered frame as 32-bit pixels. */
#include "QKE_writeavi.h"

#include "IMB_avi.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_image_format.h"
#include "QKE_report.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "scene_types.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

static AviMovieHandle *avi_movie = nullptr;
static int avi_start_frame = 0;
/* For the messages of later failures. */
static char avi_path[QKE_MOVIE_PATH_LEN];

/* One line naming the movie and the reason, beside the report. */
static void avi_print_error(const char *what, int error_number)
{
  std::fprintf(stderr, "%s: %s: %s\n", avi_path, what,
               error_number ? std::strerror(error_number) : "the writer gave no reason");
}

/* The movie is written under a temporary name beside the file it replaces (empty: straight into
 * place) and renamed over it only when every frame went in, so a full disk keeps the old movie. */
static std::string avi_target, avi_temporary;
static bool avi_failed = false;

/* The name to write a movie for path under: a temporary one beside the file it will replace,
 * or path itself where no rename could replace it (a device or pipe, a link leading nowhere, a
 * read-only file or folder, a name with no room for the suffix). */
static const char *avi_writing_name(const char *path)
{
  avi_target.clear();
  avi_temporary.clear();
  char target[PATH_MAX];
  struct stat st;
  if ((lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && stat(path, &st) != 0) ||
      QVI_file_replace_target(path, target, sizeof(target)) != 0) {
    return path;
  }
  const char *slash = std::strrchr(target, '/');
  const std::string folder = slash ? std::string(target, size_t(slash - target) + 1) : ".";
  const bool exists = stat(target, &st) == 0;
  if ((exists && access(target, W_OK) != 0) || access(folder.c_str(), W_OK | X_OK) != 0 ||
      std::strlen(slash ? slash + 1 : target) + 8 > NAME_MAX) {
    return path;
  }
  avi_target = target;
  avi_temporary = avi_target + ".saving~";
  if (lstat(avi_temporary.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    unlink(avi_temporary.c_str()); /* what a crash left; a link there is not written through */
  }
  return avi_temporary.c_str();
}

/* The finished movie replaces the old file (keeping its mode and group); a failed one is
 * removed. */
static void avi_finish_writing(bool complete)
{
  if (avi_temporary.empty()) {
    return;
  }
  struct stat old;
  if (complete && stat(avi_target.c_str(), &old) == 0) {
    chmod(avi_temporary.c_str(), old.st_mode & 07777);
    if (chown(avi_temporary.c_str(), uid_t(-1), old.st_gid) != 0) {
      /* another group is not ours to give: the movie keeps ours */
    }
  }
  if (complete && std::rename(avi_temporary.c_str(), avi_target.c_str()) != 0) {
    avi_print_error("cannot rename the movie into place", errno);
    complete = false;
  }
  if (!complete) {
    unlink(avi_temporary.c_str());
    if (access(avi_target.c_str(), F_OK) == 0) {
      std::fprintf(stderr, "%s: the movie was not saved; the file there is kept\n", avi_path);
    }
  }
  avi_target.clear();
  avi_temporary.clear();
}

void QKE_avi_make_path(char *out, const RenderData *rd)
{
  if (!out) {
    return;
  }
  QVI_str_copy_bounded(out, rd->pic, QKE_MOVIE_PATH_LEN);
  QKE_output_path_make_absolute(out, QKE_MOVIE_PATH_LEN);
  QVI_path_ensure_parent_dir(out);
  if (!QVI_str_has_suffix_nocase(out, ".avi")) {
    QVI_path_frame_range_insert(out, rd->sfra, rd->efra, 4);
    const size_t len = std::strlen(out);
    if (len + 4 < QKE_MOVIE_PATH_LEN) {
      std::strcpy(out + len, ".avi");
    }
  }
}

int QKE_avi_start(RenderData *rd, int width, int height, ReportList *reports)
{
  char path[QKE_MOVIE_PATH_LEN];
  QKE_avi_make_path(path, rd);
  QVI_str_copy_bounded(avi_path, path, sizeof(avi_path));
  double rate = double(rd->frs_sec) / double(rd->frs_sec_base);
  avi_start_frame = rd->sfra;
  if (avi_movie) {
    avi_writer_close(avi_movie);
    MEM_free_block(avi_movie);
    avi_finish_writing(!avi_failed);
  }
  avi_movie = MEM_calloc_struct<AviMovieHandle>("avimovie");
  const int format = rd->imtype == QKE_IMTYPE_AVIJPEG ? AVI_FORMAT_MJPEG : AVI_FORMAT_AVI_RGB;
  errno = 0;
  avi_failed = false;
  if (!avi_movie ||
      avi_writer_open(avi_writing_name(path), avi_movie, 1, format) != AVI_ERROR_NONE) {
    avi_print_error("cannot start the AVI movie", errno);
    avi_finish_writing(false);
    QKE_report_list_add(reports, RPT_ERROR, "Cannot open or start AVI movie file.");
    if (avi_movie) {
      avi_movie_close(avi_movie);
      MEM_free_block(avi_movie);
    }
    avi_movie = nullptr;
    return 0;
  }
  int quality = rd->quality;
  avi_writer_set_option(avi_movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_WIDTH, &width);
  avi_writer_set_option(avi_movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_HEIGHT, &height);
  avi_writer_set_option(avi_movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_QUALITY, &quality);
  avi_writer_set_option(avi_movie, AVI_OPTION_TYPE_MAIN, 0, AVI_OPTION_FRAMERATE, &rate);
  avi_movie->interlace = 0;
  avi_movie->odd_fields = 0;
  std::printf("Created avi: %s\n", path);
  return 1;
}

int QKE_avi_append_frame(RenderData * /*rd*/, int frame, const unsigned int *pixels, int width,
                         int height, ReportList *reports)
{
  if (!avi_movie || !pixels || width < 1 || height < 1) {
    return 0;
  }
  /* Rows top first and each pixel's bytes reversed (A, B, G, R): the writer's 32-bit format.
   * The writer takes the copy over. */
  const size_t count = size_t(width) * size_t(height);
  unsigned char *rectot = static_cast<unsigned char *>(MEM_alloc_block(count * 4, "rectot"));
  if (!rectot) {
    QKE_report_list_add(reports, RPT_ERROR_OUT_OF_MEMORY, "Cannot copy the frame for the AVI file.");
    return 0;
  }
  for (int y = 0; y < height; y++) {
    const unsigned char *from =
        reinterpret_cast<const unsigned char *>(pixels + size_t(height - 1 - y) * size_t(width));
    unsigned char *to = rectot + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; x++, from += 4, to += 4) {
      to[0] = from[3];
      to[1] = from[2];
      to[2] = from[1];
      to[3] = from[0];
    }
  }
  errno = 0;
  const AviError err = avi_writer_write_frame(avi_movie, frame - avi_start_frame,
                                              int(AVI_FORMAT_RGB32), rectot, count * 4);
  if (err != AVI_ERROR_NONE) {
    avi_failed = true;
    avi_print_error("cannot write a frame to the AVI movie", errno);
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Cannot write frame %d to the AVI file (error %d).",
                                  frame, int(err));
    return 0;
  }
  return 1;
}

void QKE_avi_end(void)
{
  if (!avi_movie) {
    return;
  }
  errno = 0;
  bool complete = !avi_failed;
  if (avi_writer_close(avi_movie) != AVI_ERROR_NONE) {
    const int error_number = errno;
    std::fprintf(stderr, "The AVI file could not be completed: its index or sizes are missing\n");
    avi_print_error("the AVI movie is incomplete", error_number);
    complete = false;
  }
  MEM_free_block(avi_movie);
  avi_movie = nullptr;
  avi_finish_writing(complete);
}

MovieWriterHandle QKE_movie_handle_for_type(int imtype)
{
  MovieWriterHandle mh = {};
  if (imtype == QKE_IMTYPE_FRAMESERVER) {
    mh.start = QKE_frameserver_start;
    mh.append_frame = QKE_frameserver_append_frame;
    mh.end = QKE_frameserver_end;
    mh.next_requested_frame = QKE_frameserver_next_frame;
  }
  else {
    mh.start = QKE_avi_start;
    mh.append_frame = QKE_avi_append_frame;
    mh.end = QKE_avi_end;
    mh.next_requested_frame = nullptr;
  }
  mh.make_path = QKE_avi_make_path;
  return mh;
}

void QKE_movie_make_path(char *out, const RenderData *rd)
{
  if (!out) {
    return;
  }
  const MovieWriterHandle mh = QKE_movie_handle_for_type(rd->imtype);
  if (mh.make_path) {
    mh.make_path(out, rd);
  }
  else {
    out[0] = '\0';
  }
}
