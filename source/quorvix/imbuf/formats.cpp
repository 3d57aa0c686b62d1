#include "IMB_formats.h"

#include "IMB_cache.h"
#include "IMB_convert.h"
#include "IMB_imbuf.h"
#include "cache_intern.h"
#include "formats/cineon_dpx.h"
#include "formats/formats_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const int *IMB_userdef_uiflag = nullptr;

constexpr int IMB_USER_FILTER_FILE_EXTENSIONS = 1 << 8;
constexpr int IMB_PATH_LEN = 1024;
/* Bytes a file must have to be tested, and the bytes the recognisers may read: a BMP's info
 * header behind its file header reaches byte 50. Bytes past a short file's end read as zero. */
constexpr int IMB_HEADER_LEN = 32;
constexpr int IMB_HEADER_BUFFER_LEN = 64;

static int imb_ftype_shared(const ImFormatHandler *handler, const ImBuf *ibuf)
{
  return (ibuf->file_type & handler->type_code) != 0;
}

static int imb_ftype_exact(const ImFormatHandler *handler, const ImBuf *ibuf)
{
  return ibuf->file_type == handler->type_code;
}

const ImFormatHandler IMB_format_handlers[] = {
    {nullptr, nullptr, imb_is_a_iris, imb_ftype_exact, longimagedata, imb_saveiris, nullptr, 0,
     IMBUF_FTYPE_IRIS},
    {nullptr, nullptr, imb_is_a_jpeg, imb_ftype_shared, imb_loadjpeg, imb_savejpeg, nullptr, 0,
     IMBUF_FTYPE_JPG},
    {nullptr, nullptr, imb_is_a_png, imb_ftype_shared, imb_loadpng, imb_savepng, nullptr, 0,
     IMBUF_FTYPE_PNG},
    {nullptr, nullptr, imb_is_a_bmp, imb_ftype_shared, imb_loadbmp, imb_savebmp, nullptr, 0,
     IMBUF_FTYPE_BMP},
    {nullptr, nullptr, imb_is_a_targa, imb_ftype_shared, imb_loadtarga, imb_savetarga, nullptr, 0,
     IMBUF_FTYPE_TGA},
    {nullptr, nullptr, imb_is_dpx, imb_ftype_shared, imb_loaddpx, imb_savedpx, nullptr,
     IM_FTYPE_FLOAT, IMBUF_FTYPE_DPX},
    {nullptr, nullptr, imb_is_cineon, imb_ftype_shared, imb_loadcineon, imb_savecineon, nullptr,
     IM_FTYPE_FLOAT, IMBUF_FTYPE_CINEON},
    {libtiff_init, libtiff_exit, imb_is_a_tiff, imb_ftype_shared, imb_loadtiff, imb_savetiff,
     nullptr, 0, IMBUF_FTYPE_TIFF},
    {nullptr, nullptr, imb_is_a_hdr, imb_ftype_shared, imb_loadhdr, imb_savehdr, nullptr,
     IM_FTYPE_FLOAT, IMBUF_FTYPE_RADHDR},
    {nullptr, nullptr, imb_is_a_openexr, imb_ftype_shared, imb_load_openexr, imb_save_openexr,
     nullptr, IM_FTYPE_FLOAT, IMBUF_FTYPE_OPENEXR},
    {nullptr, nullptr, imb_is_a_dds, imb_ftype_shared, imb_load_dds, nullptr, nullptr, 0,
     IMBUF_FTYPE_DDS},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

void IMB_formats_init(void)
{
  for (const ImFormatHandler *h = IMB_format_handlers; h->test_memory; h++) {
    if (h->on_init) {
      h->on_init();
    }
  }
}

int IMB_tiff_available(void)
{
  return imb_tiff_library_available();
}

void IMB_library_init(void)
{
  IMB_formats_init();
  imb_tilecache_init();
}

void IMB_library_exit(void)
{
  IMB_cachelimit_shutdown();
  IMB_tilecache_exit();
  for (const ImFormatHandler *h = IMB_format_handlers; h->test_memory; h++) {
    if (h->on_exit) {
      h->on_exit();
    }
  }
}

/* Whether a format recognises the first bytes of data, as IMB_is_picture_file tests a file's. */
static bool imb_format_recognised(const unsigned char *data, size_t size)
{
  unsigned char header[IMB_HEADER_BUFFER_LEN] = {0};
  std::memcpy(header, data, std::min(size, sizeof(header)));
  for (const ImFormatHandler *h = IMB_format_handlers; h->test_memory; h++) {
    if (h->test_memory(header)) {
      return true;
    }
  }
  return false;
}

/* "Unknown fileformat", with the file's name and why when the bytes have one. */
static void imb_unknown_format_report(const unsigned char *data, size_t size, const char *name)
{
  if (!name) {
    std::fprintf(stderr, "Unknown fileformat\n");
    return;
  }
  const char *reason = size == 0 ? "the file is empty" :
                       imb_format_recognised(data, size) ?
                                   "its image data could not be decoded" :
                                   "no image format recognises its contents";
  QVI_error_print(nullptr, 0, "Unknown fileformat: %s: %s\n", name, reason);
}

/* The decoding of data read from name (null for bytes without a file). */
static ImBuf *imb_image_from_memory(const unsigned char *data, size_t size, int flags,
                                    const char *name)
{
  if (!data) {
    std::fprintf(stderr, "Error in ibImageFromMemory: NULL pointer\n");
    return nullptr;
  }
  imb_load_refusal_clear();
  for (const ImFormatHandler *h = IMB_format_handlers; h->test_memory; h++) {
    if (!h->load_memory) {
      continue;
    }
    ImBuf *ibuf = h->load_memory(data, size, flags);
    if (!ibuf && imb_load_refused()) {
      return nullptr; /* the format's decoder said why */
    }
    if (!ibuf) {
      continue;
    }
    if (flags & IMBUF_PREMULTIPLY) {
      IMB_premultiply_pixels(ibuf);
      ibuf->kind_flags |= IMBUF_PREMULTIPLY;
    }
    return ibuf;
  }
  imb_unknown_format_report(data, size, name);
  return nullptr;
}

ImBuf *ibImageFromMemory(const unsigned char *data, size_t size, int flags)
{
  return imb_image_from_memory(data, size, flags, nullptr);
}

ImBuf *IMB_imbuf_load_memory_named(const unsigned char *data, size_t size, int flags,
                                   const char *name)
{
  ImbLoadSource source(name);
  return imb_image_from_memory(data, size, flags, name);
}

/* The whole file is read into memory rather than mapped: a file truncated by another process
 * while mapped would raise SIGBUS inside a decoder. name is the file's path for the messages,
 * or null. */
static ImBuf *imb_load_fd_named(int fd, int flags, const char *name)
{
  if (fd == -1) {
    return nullptr;
  }
  char descriptor[32];
  if (!name) {
    std::snprintf(descriptor, sizeof(descriptor), "descriptor %d", fd);
  }
  const char *what = name ? name : descriptor;
  ImbLoadSource source(what);
  const int64_t size = QVI_file_size_fd(fd);
  if (size < 0) {
    std::fprintf(stderr, "IMB_imbuf_load_fd: cannot read the size of %s: %s\n", what,
                 std::strerror(errno));
    return nullptr;
  }
  if (lseek(fd, 0, SEEK_SET) == -1) {
    std::fprintf(stderr, "IMB_imbuf_load_fd: cannot seek %s: %s\n", what, std::strerror(errno));
    return nullptr;
  }
  unsigned char *data =
      static_cast<unsigned char *>(MEM_alloc_block(size_t(size) + 1, "IMB_imbuf_load_fd"));
  if (!data) {
    return nullptr;
  }
  size_t done = 0;
  while (done < size_t(size)) {
    const ssize_t got = read(fd, data + done, size_t(size) - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      std::fprintf(stderr, "IMB_imbuf_load_fd: %s: read failed after %zu of %lld bytes: %s\n",
                   what, done, (long long)size, std::strerror(errno));
      MEM_free_block(data);
      return nullptr;
    }
    if (got == 0) {
      break; /* the file shrank since its size was taken: decode what is there */
    }
    done += size_t(got);
  }
  ImBuf *ibuf = imb_image_from_memory(data, done, flags, name);
  MEM_free_block(data);
  return ibuf;
}

ImBuf *IMB_imbuf_load_fd(int fd, int flags)
{
  return imb_load_fd_named(fd, flags, nullptr);
}

/* The path to read: the given one, or with IMBUF_PREFER_TX its ".tx" sibling when that exists
 * and is newer. */
static void imb_choose_read_path(const char *path, int flags, char *out)
{
  QVI_str_copy_bounded(out, path, IMB_PATH_LEN);
  if (!(flags & IMBUF_PREFER_TX)) {
    return;
  }
  char tx[IMB_PATH_LEN];
  QVI_str_copy_bounded(tx, path, IMB_PATH_LEN);
  if (std::strlen(path) < IMB_PATH_LEN && QVI_path_replace_extension(tx, IMB_PATH_LEN, ".tx") &&
      QVI_file_is_older(path, tx)) {
    QVI_str_copy_bounded(out, tx, IMB_PATH_LEN);
  }
}

static ImBuf *imb_load_path(const char *path, int flags, char *read_path)
{
  if (!path) {
    return nullptr;
  }
  imb_choose_read_path(path, flags, read_path);
  /* O_NONBLOCK: opening a pipe would otherwise wait for a writer. Only files are pictures. */
  const int fd = open(read_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) {
    std::fprintf(stderr, "%s: %s\n", read_path, std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "%s: not a regular file\n", read_path);
    close(fd);
    return nullptr;
  }
  ImBuf *ibuf = imb_load_fd_named(fd, flags, read_path);
  close(fd);
  return ibuf;
}

static void imb_set_names(ImBuf *ibuf, const char *path, const char *read_path)
{
  QVI_str_copy_bounded(ibuf->file_name, path, sizeof(ibuf->file_name));
  QVI_str_copy_bounded(ibuf->source_path, read_path, sizeof(ibuf->source_path));
}

ImBuf *IMB_imbuf_load_file(const char *path, int flags)
{
  char read_path[IMB_PATH_LEN];
  ImBuf *ibuf = imb_load_path(path, flags, read_path);
  if (!ibuf) {
    return nullptr;
  }
  imb_set_names(ibuf, path, read_path);
  for (int a = 1; a < ibuf->mip_count && a <= IMBUF_MIPMAP_LEVELS; a++) {
    if (ibuf->mip_levels[a - 1]) {
      imb_set_names(ibuf->mip_levels[a - 1], path, read_path);
    }
  }
  if (flags & IMBUF_FIELDS) {
    de_interlace(ibuf);
  }
  return ibuf;
}

ImBuf *IMB_imbuf_test_file(const char *path, int flags)
{
  char read_path[IMB_PATH_LEN];
  ImBuf *ibuf = imb_load_path(path, flags | IMBUF_TEST, read_path);
  if (ibuf) {
    imb_set_names(ibuf, path, read_path);
  }
  return ibuf;
}

static thread_local const char *imb_save_target = nullptr;

const char *imb_save_target_name(const char *written)
{
  return imb_save_target ? imb_save_target : written;
}

int imb_save_replacing(ImBuf *ibuf, const char *path, int flags,
                       int (*save)(ImBuf *ibuf, const char *path, int flags))
{
  /* An empty name, a link that leads nowhere (or in a loop), a device, pipe or folder: the
   * writer meets them as they are and says why it cannot write there. */
  struct stat at;
  if (!path[0] || (lstat(path, &at) == 0 && S_ISLNK(at.st_mode) && stat(path, &at) != 0)) {
    return save(ibuf, path, flags);
  }
  char target[PATH_MAX];
  if (QVI_file_replace_target(path, target, sizeof(target)) != 0) {
    return save(ibuf, path, flags);
  }
  struct stat old;
  const bool replacing = stat(target, &old) == 0;
  const char *slash = std::strrchr(target, '/');
  const size_t name_length = std::strlen(slash ? slash + 1 : target);
  const std::string folder = slash ? std::string(target, size_t(slash - target) + 1) : ".";
  if (replacing && (access(target, W_OK) != 0 || access(folder.c_str(), W_OK | X_OK) != 0)) {
    /* A read-only file stays refused; a file we may write in a folder we may not add to is
     * written over where it is. */
    return save(ibuf, path, flags);
  }
  char temporary[PATH_MAX + 32];
  if (name_length + 8 <= NAME_MAX) {
    std::snprintf(temporary, sizeof(temporary), "%s.saving~", target);
  } else {
    /* A name this long has no room for the suffix: a short hidden one in the same folder. */
    std::snprintf(temporary, sizeof(temporary), "%.*s.saving~%ld",
                  int(slash ? slash + 1 - target : 0), target, long(getpid()));
  }
  /* What a crash left under the temporary name goes first: a link there must not be written
   * through. */
  struct stat left;
  if (lstat(temporary, &left) == 0 && !S_ISDIR(left.st_mode)) {
    unlink(temporary);
  }
  const char *outer_target = imb_save_target;
  imb_save_target = path;
  int ok = save(ibuf, temporary, flags);
  imb_save_target = outer_target;
  if (ok && replacing) {
    /* The picture keeps the mode and group of the file it replaces. */
    chmod(temporary, old.st_mode & 07777);
    if (chown(temporary, uid_t(-1), old.st_gid) != 0) {
      /* another group is not ours to give: the file keeps ours */
    }
  }
  if (ok && std::rename(temporary, target) != 0) {
    QVI_error_print(nullptr, errno, "%s: cannot rename the saved picture into place", path);
    ok = 0;
  }
  if (!ok) {
    const int failure = errno;
    unlink(temporary); /* never a folder of that name */
    errno = failure;
  }
  return ok;
}

int IMB_imbuf_save_file(ImBuf *ibuf, const char *path, int flags)
{
  if (!ibuf) {
    return 0;
  }
  ibuf->kind_flags = (unsigned int)flags;
  for (const ImFormatHandler *h = IMB_format_handlers; h->test_memory; h++) {
    if (!h->save_file || !h->test_imbuf(h, ibuf)) {
      continue;
    }
    if (!(h->flags & IM_FTYPE_FLOAT) && ibuf->float_pixels && !ibuf->byte_pixels) {
      IMB_float_to_byte_rect(ibuf);
    }
    if (path && !(flags & IMBUF_ENCODED) && !imb_jpeg_saves_fields(ibuf)) {
      return imb_save_replacing(ibuf, path, flags, h->save_file);
    }
    return h->save_file(ibuf, path, flags);
  }
  if (path) {
    QVI_error_print(nullptr, 0,
                    "Couldn't save picture: %s: no image format writes its file type.\n", path);
  } else {
    std::fprintf(stderr, "Couldn't save picture: no image format writes its file type.\n");
  }
  return 0;
}

int IMB_is_picture_file(const char *path)
{
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    return 0;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) {
    return 0;
  }
  unsigned char header[IMB_HEADER_BUFFER_LEN] = {0};
  size_t done = 0;
  while (done < IMB_HEADER_BUFFER_LEN) {
    const ssize_t got = read(fd, header + done, IMB_HEADER_BUFFER_LEN - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    done += size_t(got);
  }
  close(fd);
  if (done < IMB_HEADER_LEN) {
    return 0;
  }
  if (header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF && (header[3] & 0xF0) == 0xE0) {
    return IMBUF_FTYPE_JPG;
  }
  for (const ImFormatHandler *h = IMB_format_handlers; h->test_memory; h++) {
    if (h->test_memory(header)) {
      return h->type_code;
    }
  }
  return 0;
}

int IMB_is_picture_name(const char *path)
{
  if (!path) {
    return 0;
  }
  if (IMB_userdef_uiflag && (*IMB_userdef_uiflag & IMB_USER_FILTER_FILE_EXTENSIONS)) {
    static const char *const extensions[] = {".jpg", ".jpeg", ".hdr", ".tga", ".rgb", ".bmp",
                                             ".png", ".cin",  ".dds", ".iff", ".lbm", ".sgi"};
    static const char *const tiff_extensions[] = {".tif", ".tiff", ".tx"};
    bool known = false;
    for (const char *ext : extensions) {
      if (QVI_str_has_suffix_nocase(path, ext)) {
        known = true;
        break;
      }
    }
    for (const char *ext : tiff_extensions) {
      if (imb_tiff_library_available() && QVI_str_has_suffix_nocase(path, ext)) {
        known = true;
      }
    }
    if (!known) {
      return 0;
    }
  }
  return IMB_is_picture_file(path);
}
