/* Thumbnails. Names follow the freedesktop thumbnail layout: the URI "file://" + the escaped
 * absolute path, its MD5 digest (RFC 1321, through nettle) as the file name, and the PNG text
 * entries "Thumb::URI" and "Thumb::MTime" that tell whether a thumbnail is still valid.
 *
 * The home folder comes from the password database, not from $HOME, and the thumbnail's file
 * name only from the digest, so a path handed in can steer nothing but which thumbnail it gets.
 * Writing goes through a 0600 file from mkstemp beside the thumbnail, renamed over it when
 * complete. libpng refuses empty pictures, so the 0 x 0 failure marker is written here. */
#include "IMB_thumbs.h"

#include "IMB_anim.h"
#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_scale.h"

#include "QVI_fileops.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nettle/md5.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// Indexed by the size value, as longest_sides in IMB_thumb_create is, so the order must follow
// THB_NORMAL, THB_LARGE, THB_FAIL. Each entry starts with a slash because the home folder is
// stored without a trailing one, and ends with one so a file name can be appended directly.
static const char *const thumb_folders[3] = {
    "/.thumbnails/normal/",
    "/.thumbnails/large/",
    "/.thumbnails/fail/quorvix/",
};

/* The home folder of the process's user from the password database. */
static bool thumb_home_of_user(std::string *home)
{
  long length = sysconf(_SC_GETPW_R_SIZE_MAX);
  // Backs the strings that found points to, so pw_dir has to be copied into home before this goes
  // out of scope.
  std::string buffer(size_t(length > 0 ? length : 16384), '\0');
  struct passwd pw, *found = nullptr;
  // getpwuid_r returns 0 even when the user has no entry; only a null found tells that case apart.
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return false;
  }
  *home = found->pw_dir;
  return true;
}

static bool thumb_home(std::string *home)
{
  /* HOME first, as the rest of the program's per-user files, so that a run given another home
   * keeps its thumbnails there; the password entry only when HOME is not a full path. */
  if (const char *env = std::getenv("HOME"); env && env[0] == '/') {
    *home = env;
  } else if (!thumb_home_of_user(home)) {
    return false;
  }
  // Trailing slashes go, and a bare root becomes empty, because the folder table supplies the
  // joining slash: "/home/a/" gives "/home/a", "//" gives "".
  while (home->size() > 1 && home->back() == '/') {
    home->pop_back();
  }
  if (*home == "/") {
    home->clear();
  }
  return true;
}

int IMB_thumb_dir(char *dir, int size)
{
  std::string home;
  if (size < THB_NORMAL || size > THB_FAIL || !thumb_home(&home)) {
    return 0;
  }
  const int written =
      std::snprintf(dir, IMB_THUMB_PATH_LEN, "%s%s", home.c_str(), thumb_folders[size]);
  // snprintf returns the length it needed, so a result equal to the buffer size already means the
  // text was cut. On a 0 return dir may be unset or hold a truncated path.
  return written > 0 && written < IMB_THUMB_PATH_LEN;
}

static bool thumb_uri_char_accepted(unsigned char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("@!$&'()*+,-./:=_~", c));
}

// Copies accepted characters when mask has bit 8 and writes everything else as % and two hex
// digits; without that bit every byte is escaped. The result is 0 only when capacity ran out;
// stopping at limit still counts as whole.
int IMB_thumb_uri_escape(const char *text, char *out, int capacity, int limit, int mask)
{
  // The digits must stay lowercase: the escaped text is what gets hashed, so another spelling
  // would give other file names and existing thumbnails would no longer be found.
  static const char hex[] = "0123456789abcdef";
  int used = 0;
  bool whole = true;
  for (int taken = 0; text[taken] && taken < limit; taken++) {
    const unsigned char c = (unsigned char)text[taken];
    const bool keep = (mask & 8) && c >= 32 && c <= 126 && thumb_uri_char_accepted(c);
    const int need = keep ? 1 : 3;
    // Keeps one byte for the terminator and never splits an escape. With capacity 4 and mask 8, "a
    // b" stores "a", then the space needs 3 more, 1 + 3 >= 4, and the walk stops with result 0.
    if (used + need >= capacity) {
      whole = false;
      break;
    }
    if (keep) {
      out[used++] = char(c);
    } else {
      out[used++] = '%';
      out[used++] = hex[c >> 4];
      out[used++] = hex[c & 15];
    }
  }
  if (capacity > 0) {
    out[used] = '\0';
  }
  return whole;
}

// Joins the working folder in front of a relative path, adding no second slash when that folder is
// the root. Parts such as ".." are not resolved, so two spellings of one file give two URIs and
// two thumbnails.
static bool thumb_absolute_path(const char *path, std::string *absolute)
{
  if (path[0] == '/') {
    *absolute = path;
    return true;
  }
  char cwd[4096];
  if (!getcwd(cwd, sizeof(cwd))) {
    return false;
  }
  *absolute = std::string(cwd) + (cwd[1] ? "/" : "") + path;
  return true;
}

int IMB_thumb_uri_from_path(const char *path, char *uri)
{
  std::string absolute;
  if (!path || std::strlen(path) < 2 || !thumb_absolute_path(path, &absolute)) {
    return 0;
  }
  std::strcpy(uri, "file://");
  const int prefix = int(std::strlen(uri));
  return IMB_thumb_uri_escape(absolute.c_str(), uri + prefix, IMB_THUMB_URI_LEN - prefix,
                              IMB_THUMB_URI_LEN, 8);
}

// The name buffer needs 37 bytes: 32 hex digits, ".png" and the terminator. Each snprintf also
// writes a terminator, which the next pair or the suffix overwrites.
void IMB_thumb_name(const char *uri, char *name)
{
  struct md5_ctx ctx;
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_init(&ctx);
  md5_update(&ctx, std::strlen(uri), reinterpret_cast<const uint8_t *>(uri));
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  for (int i = 0; i < MD5_DIGEST_SIZE; i++) {
    std::snprintf(name + 2 * i, 3, "%02x", digest[i]);
  }
  std::strcpy(name + 2 * MD5_DIGEST_SIZE, ".png");
}

int IMB_thumb_path(const char *uri, char *path, int size)
{
  char dir[IMB_THUMB_PATH_LEN], name[40];
  if (!IMB_thumb_dir(dir, size)) {
    return 0;
  }
  IMB_thumb_name(uri, name);
  const int written = std::snprintf(path, IMB_THUMB_PATH_LEN, "%s%s", dir, name);
  return written > 0 && written < IMB_THUMB_PATH_LEN;
}

// Has to run before thumbnails can be stored: thumb_store does not create folders, and mkstemp
// fails in one that does not exist. A folder whose path cannot be built is skipped.
void IMB_thumb_dirs_create(void)
{
  char dir[IMB_THUMB_PATH_LEN];
  for (int size : {int(THB_NORMAL), int(THB_LARGE), int(THB_FAIL)}) {
    if (IMB_thumb_dir(dir, size)) {
      QVI_dir_create_recursive(dir);
    }
  }
}

static void png_chunk(std::string *out, const char *type, const std::string &data)
{
  const uint32_t length = uint32_t(data.size());
  const unsigned char be[4] = {(unsigned char)(length >> 24), (unsigned char)(length >> 16),
                               (unsigned char)(length >> 8), (unsigned char)length};
  out->append(reinterpret_cast<const char *>(be), 4);
  // The checksum covers the type and the data but not the length, so these two are joined first.
  // The type must be exactly four characters.
  const std::string body = std::string(type, 4) + data;
  out->append(body);
  const uint32_t crc =
      uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size())));
  const unsigned char cb[4] = {(unsigned char)(crc >> 24), (unsigned char)(crc >> 16),
                               (unsigned char)(crc >> 8), (unsigned char)crc};
  out->append(reinterpret_cast<const char *>(cb), 4);
}

/* A 0 x 0 RGBA PNG: the header, the metadata as text chunks and the end. */
static std::string thumb_empty_png(const ImBuf *ibuf)
{
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The explicit length is required, since the data contains zero bytes that would end an ordinary
  // C string.
  png_chunk(&png, "IHDR", std::string("\0\0\0\0\0\0\0\0\x08\x06\0\0\0", 13));
  for (const ImMetaData *m = ibuf->meta_list; m; m = m->next) {
    // A zero byte separates keyword and text in a tEXt chunk.
    png_chunk(&png, "tEXt", std::string(m->key) + '\0' + m->value);
  }
  png_chunk(&png, "IEND", "");
  return png;
}

// Loops because write may take only part of the data: if 4 of 10 bytes are accepted, the next
// round offers the remaining 6. An interrupted call is simply repeated.
static bool write_all(int fd, const unsigned char *data, size_t size)
{
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

/* Writes the PNG into a fresh private file beside the thumbnail and renames it over it. */
static void thumb_store(ImBuf *img, const char *dir, const char *name, const char *thumb_path)
{
  std::string bytes;
  if (img->width == 0 || img->height == 0) {
    bytes = thumb_empty_png(img);
  } else {
    if (!IMB_imbuf_save_file(img, nullptr, IMBUF_ENCODED | IMBUF_BYTE_PIXELS | IMBUF_METADATA)) {
      return;
    }
    // Takes a copy of the in-memory PNG so the encoded buffer can be freed before any file work
    // starts.
    bytes.assign(reinterpret_cast<const char *>(img->encoded_data), img->encoded_size);
    IMB_encoded_free(img);
  }
  // The 64 extra bytes cover what follows dir: "quorvix_" (8), a process id of up to 10 digits,
  // "_" (1), the name (36) and the suffix (7), 62 in all. Recount when changing the pattern.
  char temp[IMB_THUMB_PATH_LEN + 64];
  std::snprintf(temp, sizeof(temp), "%squorvix_%d_%s.XXXXXX", dir, std::abs(int(getpid())), name);
  const int fd = mkstemp(temp);
  if (fd < 0) {
    std::fprintf(stderr, "thumbnail %s: %s\n", thumb_path, std::strerror(errno));
    return;
  }
  const bool written =
      write_all(fd, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  // Saved because close may overwrite errno. The close comes first in the next test so that the
  // descriptor is released after a failed write too.
  const int saved_errno = errno;
  if (close(fd) != 0 || !written) {
    std::fprintf(stderr, "thumbnail %s: %s\n", temp, std::strerror(written ? errno : saved_errno));
    unlink(temp);
    return;
  }
  if (QVI_file_rename_replace(temp, thumb_path) != 0) {
    std::fprintf(stderr, "thumbnail %s: %s\n", thumb_path, std::strerror(errno));
    unlink(temp);
  }
}

static ImBuf *thumb_movie_picture(const char *path)
{
  anim *movie = IMB_anim_open(path, IMBUF_BYTE_PIXELS | IMBUF_METADATA);
  if (!movie) {
    return nullptr;
  }
  // Frame 0 only proves that the movie decodes; it is released, and the preview frame is what gets
  // returned, possibly null.
  ImBuf *img = IMB_anim_frame(movie, 0);
  if (img) {
    IMB_imbuf_release(img);
    img = IMB_anim_preview_frame(movie);
  } else {
    std::printf("not an anim; %s\n", path);
  }
  IMB_anim_close(movie);
  return img;
}

// Builds the picture, tags it and stores it, then hands it to the caller, who must release it. A
// failure to store is only printed, so a returned picture does not prove that a file was written.
// For THB_FAIL the source is never decoded and the source argument has no effect.
ImBuf *IMB_thumb_create(const char *path, int size, int source)
{
  static const int longest_sides[3] = {128, 256, 0};
  if (!path || size < THB_NORMAL || size > THB_FAIL) {
    return nullptr;
  }
  const int longest = longest_sides[size];
  char uri[IMB_THUMB_URI_LEN], name[40], dir[IMB_THUMB_PATH_LEN], thumb_path[IMB_THUMB_PATH_LEN];
  std::string absolute;
  if (!IMB_thumb_uri_from_path(path, uri) || !IMB_thumb_dir(dir, size) ||
      !IMB_thumb_path(uri, thumb_path, size) || !thumb_absolute_path(path, &absolute)) {
    return nullptr;
  }
  IMB_thumb_name(uri, name);
  // Refuses files inside the very folder being written to, so thumbnails of that size are not made
  // from each other. This is a plain text prefix test.
  if (absolute.compare(0, std::strlen(dir), dir) == 0) {
    return nullptr;
  }

  ImBuf *img = nullptr;
  struct stat st = {};
  char text[64];
  if (size == THB_FAIL) {
    img = IMB_imbuf_create(0, 0, 32, IMBUF_BYTE_PIXELS);
    if (!img) {
      return nullptr;
    }
    // The marker is still written when the file cannot be examined, just without a time entry.
    if (stat(path, &st) == 0) {
      std::snprintf(text, sizeof(text), "%ld", long(st.st_mtime));
      IMB_metadata_set(img, "Thumb::MTime", text);
    }
  } else {
    if (source == THB_SOURCE_IMAGE) {
      img = IMB_imbuf_load_file(path, IMBUF_BYTE_PIXELS | IMBUF_METADATA);
    } else if (source == THB_SOURCE_MOVIE) {
      img = thumb_movie_picture(path);
    }
    if (!img || stat(path, &st) != 0) {
      IMB_imbuf_release(img);
      return nullptr;
    }
    std::snprintf(text, sizeof(text), "%ld", long(st.st_mtime));
    IMB_metadata_set(img, "Thumb::MTime", text);
    if (source == THB_SOURCE_IMAGE) {
      // Records the original dimensions, so this has to happen before the scaling below.
      std::snprintf(text, sizeof(text), "%d", img->width);
      IMB_metadata_set(img, "Thumb::Image::Width", text);
      std::snprintf(text, sizeof(text), "%d", img->height);
      IMB_metadata_set(img, "Thumb::Image::Height", text);
    }
    int width, height;
    // The longer side becomes longest and the other follows the aspect ratio: 1920 x 1080 at 256
    // gives 256 x 144. Smaller pictures are enlarged, 64 x 32 at 128 giving 128 x 64, and square
    // ones take the second branch.
    if (img->height < img->width) {
      width = longest;
      height = int(float(img->height) / float(img->width) * float(longest));
    } else {
      height = longest;
      width = int(float(img->width) / float(img->height) * float(longest));
    }
    /* A sliver of a picture still gets one pixel across. */
    img = IMB_imbuf_scale(img, width < 1 ? 1 : width, height < 1 ? 1 : height);
  }
  const std::string description = std::string("Thumbnail for ") + uri;
  IMB_metadata_set(img, "Description", description.c_str());
  IMB_metadata_set(img, "Software", "Quorvix");
  IMB_metadata_set(img, "Thumb::URI", uri);
  img->file_type = IMBUF_FTYPE_PNG;
  img->planes = 32;
  thumb_store(img, dir, name, thumb_path);
  return img;
}

void IMB_thumb_delete(const char *path, int size)
{
  char uri[IMB_THUMB_URI_LEN], thumb_path[IMB_THUMB_PATH_LEN];
  if (!path || !IMB_thumb_uri_from_path(path, uri) || !IMB_thumb_path(uri, thumb_path, size)) {
    return;
  }
  if (QVI_path_exists(thumb_path)) {
    QVI_file_delete(thumb_path, 0, 0);
  }
}

ImBuf *IMB_thumb_manage(const char *path, int size, int source)
{
  struct stat st;
  char uri[IMB_THUMB_URI_LEN], thumb_path[IMB_THUMB_PATH_LEN];
  if (!path || stat(path, &st) != 0 || !IMB_thumb_uri_from_path(path, uri)) {
    return nullptr;
  }
  // A failure marker counts by its existence alone, so a file that failed once is not decoded
  // again until the marker is deleted.
  if (IMB_thumb_path(uri, thumb_path, THB_FAIL) && QVI_path_exists(thumb_path)) {
    return nullptr;
  }
  if (!IMB_thumb_path(uri, thumb_path, size)) {
    return nullptr;
  }
  ImBuf *img = nullptr;
  // A thumbnail that exists but does not load leaves img null and is made anew below.
  if (QVI_path_exists(thumb_path)) {
    img = IMB_imbuf_load_file(thumb_path, IMBUF_BYTE_PIXELS | IMBUF_METADATA);
  }
  if (img) {
    char mtime[40];
    if (!IMB_metadata_get(img, "Thumb::MTime", mtime, sizeof(mtime))) {
      IMB_imbuf_release(img);
      return nullptr;
    }
    // Tests for equality rather than for newer, so a file replaced by an older copy also gets a
    // new thumbnail.
    if (std::strtol(mtime, nullptr, 10) == long(st.st_mtime)) {
      return img;
    }
    IMB_imbuf_release(img);
    // A changed source makes every stored size stale, not just the requested one.
    for (int each : {int(THB_NORMAL), int(THB_LARGE), int(THB_FAIL)}) {
      IMB_thumb_delete(path, each);
    }
  }
  img = IMB_thumb_create(path, size, source);
  if (img) {
    return img;
  }
  // Leaves a failure marker for later calls; its empty picture is released and the caller gets
  // null.
  IMB_imbuf_release(IMB_thumb_create(path, THB_FAIL, source));
  return nullptr;
}
