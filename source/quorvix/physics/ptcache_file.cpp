/*
 * Names, opens, reads and writes the files that hold one cache frame each, and packs data blocks
 * into compressed streams inside them. A frame starts with 12 bytes of magic and type, then 8
 * bytes of point count and channel bits when the count header is used, then point records or
 * streams. Opening builds the path from the cache, its owner and the document; a write goes to a
 * temporary file that closing renames over the frame, so each successful open needs its
 * ptcache_disk_close. Point reads and writes go through the record inside PTCacheFile, whose slots
 * must be bound after the channel bits are known. Write failures are counted and reported through
 * state shared by all files.
 */
#include "ptcache_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <lzma.h>
#include <lzo/lzo1x.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_main.h"
#include "QKE_object_bounds.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_sysdirs.h"

#include "id_types.h"
#include "object_types.h"
#include "physics_types.h"

// Eight characters fill the array with no terminating zero, so it is written and compared by
// length and not as a string.
static const char ptcache_magic[8] = {'Q', 'P', 'H', 'Y', 'S', 'I', 'C', 'S'};

// Indexed by channel number: the order must match the PTCACHE_DATA_ bits and the field table in
// ptcache_disk_bind_slots.
const int QKE_ptcache_data_size[8] = {PTCACHE_SIZE_INDEX,     PTCACHE_SIZE_LOCATION,
                                      PTCACHE_SIZE_VELOCITY,  PTCACHE_SIZE_ROTATION,
                                      PTCACHE_SIZE_AVELOCITY, PTCACHE_SIZE_SIZE,
                                      PTCACHE_SIZE_TIMES,     PTCACHE_SIZE_BOIDS};

static bool ptcache_document_saved(void)
{
  return QKE_globals.relbase_valid && QKE_globals.document_path[0] != '\0';
}

static bool ptcache_copy_text(char *out, int capacity, const char *text)
{
  const size_t n = strlen(text);
  // The terminating zero needs a place too, so a buffer of 10 takes at most 9 characters. Longer
  // text is refused and leaves an empty string, never a cut path.
  if (n >= size_t(capacity)) {
    out[0] = '\0';
    return false;
  }
  memcpy(out, text, n + 1);
  return true;
}

// Returns the length of the folder with its closing slash, or 0 on failure. The path is built in a
// local buffer and copied at the end, so out, which must hold PTCACHE_PATH_MAX bytes, stays empty
// when a step fails.
int ptcache_folder_path(PTCacheID *pid, char *out)
{
  char dir[PTCACHE_PATH_MAX];
  out[0] = '\0';
  const Library *lib = pid->owner ? pid->owner->id.lib : nullptr;
  // An external cache names its own folder; a relative one is resolved against the document.
  if (pid->cache && (pid->cache->flag & PTCACHE_EXTERNAL)) {
    if (!ptcache_copy_text(dir, sizeof(dir), pid->cache->path)) {
      return 0;
    }
    if (QVI_path_make_absolute(dir, QKE_globals.document_path) < 0) {
      return 0;
    }
  }
  else if (ptcache_document_saved() || lib) {
    // An object from a library keeps its caches beside the library file, unless its cache has
    // PTCACHE_IGNORE_LIBPATH; then they go beside the document.
    const char *base = (lib && !(pid->cache && (pid->cache->flag & PTCACHE_IGNORE_LIBPATH))) ?
                           lib->filename :
                           QKE_globals.document_path;
    const char *slash = QVI_path_last_separator(base);
    char file[PTCACHE_PATH_MAX];
    if (!ptcache_copy_text(file, sizeof(file), slash ? slash + 1 : base)) {
      return 0;
    }
    const size_t len = strlen(file);
    // Cuts the last six characters off the file name: ten characters keep the first four. A name
    // of six or fewer stays whole, since cutting would leave nothing.
    if (len > 6) {
      file[len - 6] = '\0';
    }
    if (snprintf(dir, sizeof(dir), "//quorvcache_%s", file) >= int(sizeof(dir))) {
      dir[0] = '\0';
      return 0;
    }
    if (QVI_path_make_absolute(dir, base) < 0) {
      return 0;
    }
  }
  else {
    char temp[1024];
    QVI_dir_temp(temp, 1);
    // The process id in the name gives each running process a folder of its own.
    if (snprintf(dir, sizeof(dir), "%squorvcache_%d", temp, abs(int(getpid()))) >=
        int(sizeof(dir))) {
      return 0;
    }
  }
  const size_t len = strlen(dir);
  if (len == 0) {
    return 0;
  }
  // File names are appended directly to the folder, so it must end in a slash; the test leaves
  // room for that slash and the terminator.
  if (dir[len - 1] != '/') {
    if (len + 1 >= sizeof(dir)) {
      return 0;
    }
    dir[len] = '/';
    dir[len + 1] = '\0';
  }
  memcpy(out, dir, strlen(dir) + 1);
  return int(strlen(out));
}

void ptcache_file_stem(PTCacheID *pid, char *out, int capacity)
{
  out[0] = '\0';
  const PointCache *cache = pid->cache;
  // A named or external cache uses its name as it is, even when that is empty.
  if (cache && (cache->name[0] || (cache->flag & PTCACHE_EXTERNAL))) {
    snprintf(out, size_t(capacity), "%s", cache->name);
    return;
  }
  if (!pid->owner) {
    return;
  }
  const unsigned char *name = reinterpret_cast<const unsigned char *>(pid->owner->id.name + 2);
  int n = 0;
  // The owner's name past its first two characters is spelled as two hex digits a byte, so slashes
  // and other special characters cannot disturb the path: Cube becomes 43756265. The bound keeps
  // room for two digits and the terminator, so a long name ends on a whole byte.
  for (; *name && n + 2 < capacity; name++, n += 2) {
    snprintf(out + n, 3, "%02X", unsigned(*name));
  }
}

int QKE_ptcache_file_name(PTCacheID *pid, char *out, int frame, bool with_folder,
                          bool with_extension)
{
  out[0] = '\0';
  if (!pid->cache) {
    return 0;
  }
  // An unsaved document gives names to external caches only.
  if (!ptcache_document_saved() && !(pid->cache->flag & PTCACHE_EXTERNAL)) {
    return 0;
  }
  char folder[PTCACHE_PATH_MAX] = "";
  if (with_folder && !ptcache_folder_path(pid, folder)) {
    return 0;
  }
  char stem[2 * 24 + 64 + 2];
  ptcache_file_stem(pid, stem, sizeof(stem));
  char ext[48] = "";
  if (with_extension) {
    // Building a full name can change the cache: the first time, it claims an index from the owner
    // and keeps it, so that later frames of this cache share the same number.
    if (pid->cache->index < 0 && pid->owner) {
      const int index = QKE_object_claim_point_cache_index(pid->owner);
      if (index < 0) {
        return 0;
      }
      pid->cache->index = index;
    }
    pid->stack_index = pid->cache->index;
    // Frame 12 of index 1 gives _000012_01 followed by the extension.
    snprintf(ext, sizeof(ext), "_%06d_%02d" PTCACHE_EXT, frame, pid->stack_index);
  }
  /* A name that does not fit is refused whole: a cut name would address another file. */
  const int n = snprintf(out, PTCACHE_PATH_MAX, "%s%s%s", folder, stem, ext);
  if (n < 0 || n >= PTCACHE_PATH_MAX) {
    out[0] = '\0';
    return 0;
  }
  return n;
}

/* The folder of an unsaved document lies in the shared temporary folder: made private, and
 * refused when something else (a link, another user's folder) sits at its name. */
static bool ptcache_private_folder(const char *dir)
{
  char path[PTCACHE_PATH_MAX];
  ptcache_copy_text(path, sizeof(path), dir);
  // With a closing slash the system would follow a link at the end of the path in spite of
  // O_NOFOLLOW, so separators go first.
  QVI_path_remove_separators(path);
  // An existing entry is no error yet; the open and fstat below decide whether it is a folder of
  // this user. They test the opened descriptor, so the checks apply to the very folder that was
  // opened.
  if (mkdir(path, 0700) != 0 && errno != EEXIST) {
    return false;
  }
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  struct stat st;
  const bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  close(fd);
  return ok;
}

// The counter is atomic and can be read without the lock; the lock guards the remembered text
// alone.
static std::atomic<int> ptcache_write_failures{0};
static std::mutex ptcache_said_lock;
static std::string ptcache_said; /* the last failure said, until a frame is written again */

int QKE_ptcache_disk_write_failures(void)
{
  return ptcache_write_failures.load();
}

/* A frame that could not go to disk is lost to the cache: one line with the file and why, not
 * repeated for every frame that fails in the same folder for the same reason. */
static void ptcache_write_failed(const char *path, int error)
{
  // Counted for each failed frame, also when the message is held back.
  ptcache_write_failures++;
  const char *reason = error ? std::strerror(error) : "the write failed";
  const char *slash = std::strrchr(path, '/');
  // Folder and reason form the key, without the file name: frames 12 and 13 failing in one folder
  // with a full disk give the same text, and the second stays silent.
  const std::string said = std::string(path, slash ? size_t(slash - path) : 0) + reason;
  std::lock_guard<std::mutex> lock(ptcache_said_lock);
  if (said != ptcache_said) {
    std::fprintf(stderr, "%s: cannot write the point cache frame: %s\n", path, reason);
    ptcache_said = said;
  }
}

static void ptcache_write_succeeded(void)
{
  std::lock_guard<std::mutex> lock(ptcache_said_lock);
  // Forgetting the last message lets the same failure be reported anew after a good write.
  ptcache_said.clear();
}

static bool ptcache_make_folder(PTCacheID *pid)
{
  char dir[PTCACHE_PATH_MAX];
  if (!ptcache_folder_path(pid, dir)) {
    return false;
  }
  // The conditions mirror the last branch of ptcache_folder_path, so the private folder is made
  // just where that function chose the temporary one.
  const bool external = pid->cache && (pid->cache->flag & PTCACHE_EXTERNAL);
  if (!external && !ptcache_document_saved() && !(pid->owner && pid->owner->id.lib)) {
    return ptcache_private_folder(dir);
  }
  return QVI_path_is_dir(dir) || QVI_dir_create_recursive(dir);
}

static FILE *ptcache_open_temp(PTCacheFile *pf)
{
  // The temporary file lies in the frame's own folder, so the later rename stays on one file
  // system and replaces the old frame in one step. The process id keeps two processes from writing
  // to the same one.
  if (snprintf(pf->temp_path, sizeof(pf->temp_path), "%s.%d.tmp", pf->final_path,
               int(getpid())) >= int(sizeof(pf->temp_path))) {
    return nullptr;
  }
  const int fd = open(pf->temp_path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    return nullptr;
  }
  // Reading must be possible too, since ptcache_disk_seek_point reads the point count back during
  // an update. The truncation was done by open; fdopen does not truncate.
  FILE *fp = fdopen(fd, "wb+");
  if (!fp) {
    close(fd);
    unlink(pf->temp_path);
  }
  return fp;
}

// Returns null when the mode, name, folder or file fails; otherwise the caller owns the result
// until ptcache_disk_close. Update mode needs an existing frame and returns null without one.
PTCacheFile *ptcache_disk_open(PTCacheID *pid, int mode, int frame)
{
  if (mode < PTCACHE_FILE_READ || mode > PTCACHE_FILE_UPDATE) {
    return nullptr;
  }
  char name[PTCACHE_PATH_MAX];
  if (!QKE_ptcache_file_name(pid, name, frame, true, true)) {
    return nullptr;
  }
  FILE *fp = nullptr;
  PTCacheFile *pf = MEM_calloc_struct<PTCacheFile>("PTCacheFile");
  if (!pf) {
    return nullptr;
  }
  memcpy(pf->final_path, name, strlen(name) + 1);
  if (mode == PTCACHE_FILE_READ) {
    if (QVI_path_exists(name)) {
      fp = fopen(name, "rb");
    }
    // The length is set for reading only; ptcache_file_holds measures against it.
    pf->length = fp ? QVI_file_size(name) : 0;
  } else if (!ptcache_make_folder(pid)) {
    ptcache_write_failed(name, errno);
  } else {
    if (mode == PTCACHE_FILE_WRITE) {
      fp = ptcache_open_temp(pf);
      if (!fp) {
        ptcache_write_failed(name, errno);
      }
    }
    else if (QVI_path_exists(name)) {
      fp = ptcache_open_temp(pf);
      if (fp) {
        /* Copy, change the copy, rename: a failed update leaves the old frame whole. */
        FILE *src = fopen(name, "rb");
        bool ok = src != nullptr;
        unsigned char buf[8192];
        size_t n;
        // A 20000-byte frame is copied as 8192, 8192 and 3616 bytes. The test of ok comes first,
        // so a source that failed to open is not read.
        while (ok && (n = fread(buf, 1, sizeof(buf), src)) > 0) {
          ok = fwrite(buf, 1, n, fp) == n;
        }
        // fread returns 0 both at the end and on an error; ferror tells them apart.
        ok = ok && !ferror(src);
        if (src) {
          fclose(src);
        }
        // Going back to the start lets the caller read the header as in a file just opened.
        if (!ok || fseek(fp, 0, SEEK_SET) != 0) {
          fclose(fp);
          unlink(pf->temp_path);
          fp = nullptr;
        }
      }
    }
  }
  if (!fp) {
    MEM_free_block(pf);
    return nullptr;
  }
  pf->fp = fp;
  return pf;
}

int ptcache_disk_close(PTCacheFile *pf, bool ok)
{
  if (!pf) {
    return 0;
  }
  int result = 1;
  // An empty temporary path means the file was opened for reading, so there is nothing to rename.
  // For a write, ok tells whether the caller's writes succeeded; false discards the temporary file
  // and leaves the old frame in place.
  if (pf->temp_path[0]) {
    /* A write that failed before the close left its reason in errno. */
    const int earlier = ok ? 0 : errno;
    // Cleared so that a reason found below comes from the flush, close or rename and not from an
    // older call.
    errno = 0;
    // The call stands before the test of ok so that flush and close happen in any case.
    ok = fflush(pf->fp) == 0 && ok;
    ok = fclose(pf->fp) == 0 && ok;
    // Renaming waits for a successful close, since buffered data may fail to reach the disk as
    // late as that.
    if (ok && rename(pf->temp_path, pf->final_path) != 0) {
      ok = false;
    }
    if (!ok) {
      ptcache_write_failed(pf->final_path, earlier ? earlier : errno);
      unlink(pf->temp_path);
      result = 0;
    } else {
      ptcache_write_succeeded();
    }
  }
  else {
    fclose(pf->fp);
  }
  MEM_free_block(pf);
  return result;
}

static bool put_u32(FILE *fp, uint32_t v)
{
  // The lowest byte goes first on any machine: 0x01020304 is written as 04 03 02 01.
  const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return fwrite(b, 1, 4, fp) == 4;
}

static bool get_u32(FILE *fp, uint32_t *v)
{
  unsigned char b[4];
  if (fread(b, 1, 4, fp) != 4) {
    return false;
  }
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// Writes 12 bytes: the magic and the type, so pf->type has to be set before.
int ptcache_disk_write_magic(PTCacheFile *pf)
{
  return fwrite(ptcache_magic, 1, 8, pf->fp) == 8 && put_u32(pf->fp, uint32_t(pf->type));
}

int ptcache_disk_read_magic(PTCacheFile *pf)
{
  char magic[8];
  uint32_t type;
  pf->data_types = 0;
  if (fread(magic, 1, 8, pf->fp) != 8 || memcmp(magic, ptcache_magic, 8) != 0 ||
      !get_u32(pf->fp, &type)) {
    // Without the magic the file may have another layout, so the position goes back to byte 0 and
    // the channel bits stay 0.
    rewind(pf->fp);
    return 0;
  }
  pf->type = int(type);
  return 1;
}

int ptcache_header_write_counts(PTCacheFile *pf)
{
  // These 8 bytes fill offsets 12 to 19, directly after the magic and type.
  // ptcache_disk_seek_point relies on both places: the count at 12 and the first point at 20.
  return put_u32(pf->fp, uint32_t(pf->totpoint)) && put_u32(pf->fp, pf->data_types);
}

int ptcache_header_read_counts(PTCacheFile *pf)
{
  uint32_t tot, types;
  // The point count is kept in an int, so a larger number is refused before the cast.
  if (!get_u32(pf->fp, &tot) || !get_u32(pf->fp, &types) || tot > uint32_t(INT32_MAX)) {
    return 0;
  }
  pf->totpoint = int(tot);
  // There are eight channels; higher bits have no entry in the tables and are dropped.
  pf->data_types = types & 0xFF;
  return 1;
}

// Points each present channel at its field in pf->data and sets the others to null. Run it after
// data_types is set and before a point is read or written. The pointers lead into this very
// structure, so a copied PTCacheFile must be bound again.
void ptcache_disk_bind_slots(PTCacheFile *pf)
{
  PTCacheRecord *r = &pf->data;
  void *fields[8] = {&r->index, r->co,    r->vel,   r->rot,
                     r->ave,    &r->size, r->times, &r->boid_health};
  for (int s = 0; s < 8; s++) {
    pf->cur[s] = (pf->data_types & (1u << s)) ? fields[s] : nullptr;
  }
}

/* The boid slot is five 4-byte fields then two shorts; the staging record keeps them apart. */
int ptcache_disk_write_point(PTCacheFile *pf)
{
  // Channels follow each other in bit order with nothing between them, the same order
  // ptcache_disk_read_point expects.
  for (int s = 0; s < 8; s++) {
    if (!(pf->data_types & (1u << s))) {
      continue;
    }
    if (s == PTCACHE_DATA_BOIDS) {
      const PTCacheRecord &r = pf->data;
      // Two runs, four 4-byte values from boid_health on and two shorts from boid_state_id on,
      // make 20 bytes; the fields of each run must stay adjacent in the record.
      if (fwrite(&r.boid_health, 4, 4, pf->fp) != 4 || fwrite(&r.boid_state_id, 2, 2, pf->fp) != 2) {
        return 0;
      }
    }
    else if (fwrite(pf->cur[s], 1, size_t(QKE_ptcache_data_size[s]), pf->fp) !=
             size_t(QKE_ptcache_data_size[s])) {
      return 0;
    }
  }
  return 1;
}

int ptcache_disk_read_point(PTCacheFile *pf)
{
  // A short read returns 0 and can leave the record partly overwritten.
  for (int s = 0; s < 8; s++) {
    if (!(pf->data_types & (1u << s))) {
      continue;
    }
    if (s == PTCACHE_DATA_BOIDS) {
      PTCacheRecord &r = pf->data;
      if (fread(&r.boid_health, 4, 4, pf->fp) != 4 || fread(&r.boid_state_id, 2, 2, pf->fp) != 2) {
        return 0;
      }
    }
    else if (fread(pf->cur[s], 1, size_t(QKE_ptcache_data_size[s]), pf->fp) !=
             size_t(QKE_ptcache_data_size[s])) {
      return 0;
    }
  }
  return 1;
}

int ptcache_record_size(unsigned int data_types)
{
  int size = 0;
  for (int s = 0; s < 8; s++) {
    if (data_types & (1u << s)) {
      size += QKE_ptcache_data_size[s];
    }
  }
  return size;
}

// The sizes match the floats the load callbacks take from a legacy record: six for soft bodies,
// nine for cloth. 0 means the type has no such record.
int ptcache_legacy_record_size(int type)
{
  switch (type) {
    case PTCACHE_TYPE_SOFTBODY:
      return 24;
    case PTCACHE_TYPE_PARTICLES:
      return 56;
    case PTCACHE_TYPE_CLOTH:
      return 36;
    default:
      return 0;
  }
}

// Tells whether count records of size bytes remain after the current position. With length 1000 at
// byte 20, 980 bytes remain: 40 records of 24 bytes (960) fit, 41 (984) do not.
int ptcache_file_holds(PTCacheFile *pf, int64_t count, int64_t size)
{
  const long at = ftell(pf->fp);
  if (at < 0 || count < 0 || size < 0) {
    return 0;
  }
  return count * size <= pf->length - int64_t(at);
}

int ptcache_disk_seek_point(PTCacheFile *pf, int point)
{
  const int size = ptcache_record_size(pf->data_types);
  if (pf->data_types & (1u << PTCACHE_DATA_INDEX)) {
    uint32_t tot;
    // A file with an index channel grows by appending: the count at byte 12 is raised by one and
    // the position goes to the end. The second seek returns to the count after the read moved past
    // it, and C also demands a seek between reading and writing one stream.
    if (fseek(pf->fp, 12, SEEK_SET) != 0 || !get_u32(pf->fp, &tot) ||
        fseek(pf->fp, 12, SEEK_SET) != 0 || !put_u32(pf->fp, tot + 1) ||
        fseek(pf->fp, 0, SEEK_END) != 0) {
      return 0;
    }
  }
  else if (fseek(pf->fp, 20 + long(point) * size, SEEK_SET) != 0) {
    return 0;
  }
  ptcache_disk_bind_slots(pf);
  return 1;
}

/* ---------------------------------------------------------------------- */
/* Streams                                                                 */

static int ptcache_lzma_encode(const unsigned char *in, size_t len, unsigned char *out,
                               size_t *out_len, unsigned char props[16], size_t *props_len)
{
  lzma_options_lzma opt;
  // The preset fills the remaining options and returns true on failure; the assignments after it
  // must follow or it would overwrite them.
  if (lzma_lzma_preset(&opt, 5)) {
    return 1;
  }
  opt.dict_size = 1u << 24;
  opt.lc = 3;
  opt.lp = 0;
  opt.pb = 2;
  opt.nice_len = 32;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint32_t psize = 0;
  // A raw stream has no header, so the decoder needs these property bytes, which
  // ptcache_stream_write stores after the data.
  if (lzma_properties_size(&psize, &filters[0]) != LZMA_OK || psize > 16 ||
      lzma_properties_encode(&filters[0], props) != LZMA_OK) {
    return 1;
  }
  *props_len = psize;
  size_t pos = 0;
  // out_len is the room in out on entry and the bytes produced on return; running out of room is
  // reported as an error.
  const lzma_ret r = lzma_raw_buffer_encode(filters, nullptr, in, len, out, &pos, *out_len);
  *out_len = pos;
  return r == LZMA_OK ? 0 : int(r);
}

static int ptcache_lzma_decode(const unsigned char *in, size_t in_len, unsigned char *out,
                               size_t expected, const unsigned char *props, size_t props_len)
{
  lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
  if (lzma_properties_decode(&filter, nullptr, props, props_len) != LZMA_OK) {
    return 1;
  }
  /* The decoder allocates the dictionary the properties claim, up to 4 GiB; a stream of at most
   * expected bytes never reaches back further than that. */
  lzma_options_lzma *options = static_cast<lzma_options_lzma *>(filter.options);
  const size_t needed = expected > LZMA_DICT_SIZE_MIN ? expected : LZMA_DICT_SIZE_MIN;
  // For a grid of 1048576 bytes a claimed 16 MiB dictionary is lowered to 1 MiB; a smaller claim
  // is left alone.
  if (options->dict_size > needed) {
    options->dict_size = uint32_t(needed);
  }
  lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
  size_t in_pos = 0, out_pos = 0;
  const lzma_ret r =
      lzma_raw_buffer_decode(filters, nullptr, in, &in_pos, in_len, out, &out_pos, expected);
  // With no allocator given, liblzma takes the options from malloc, so free is the match.
  free(filter.options);
  /* A raw stream without an end marker stops once the output is full. */
  if ((r == LZMA_OK || r == LZMA_STREAM_END || r == LZMA_BUF_ERROR) && out_pos == expected) {
    return 0;
  }
  return r == LZMA_OK ? 1 : int(r);
}

// Writes a mode byte, then either the raw bytes or a length and the compressed data, with LZMA
// adding its property length and properties. work must hold ptcache_stream_capacity(len) bytes.
// Returns 0 on success, -1 when the file write fails, and otherwise the compressor's error, even
// though the raw bytes were written then.
int ptcache_stream_write(PTCacheFile *pf, const unsigned char *in, size_t len,
                         unsigned char *work, int mode)
{
  int result = 0;
  size_t out_len = ptcache_stream_capacity(len);
  unsigned char compressed = PTCACHE_COMPRESS_NO;
  unsigned char *props = nullptr;
  size_t props_len = 0;
  if (mode == PTCACHE_COMPRESS_LZO) {
    static bool lzo_ready = lzo_init() == LZO_E_OK;
    unsigned char *wrk = static_cast<unsigned char *>(
        MEM_alloc_block(LZO1X_1_MEM_COMPRESS, "pointcache_lzo_work"));
    lzo_uint n = out_len;
    result = (lzo_ready && wrk) ? lzo1x_1_compress(in, len, work, &n, wrk) : LZO_E_ERROR;
    MEM_free_block(wrk);
    out_len = n;
    // Compressed data is kept only when smaller than the input. A 131072-byte grid packed to 9000
    // takes 1 + 4 + 9000 = 9005 bytes; one that does not shrink is stored raw after its mode byte.
    if (result == LZO_E_OK && out_len < len) {
      compressed = PTCACHE_COMPRESS_LZO;
    }
  }
  else if (mode == PTCACHE_COMPRESS_LZMA) {
    props = static_cast<unsigned char *>(MEM_alloc_block_zeroed(16, "tmp"));
    result = props ? ptcache_lzma_encode(in, len, work, &out_len, props, &props_len) : 1;
    if (result == 0 && out_len < len) {
      compressed = PTCACHE_COMPRESS_LZMA;
    }
  }
  bool ok = fwrite(&compressed, 1, 1, pf->fp) == 1;
  if (compressed) {
    ok = ok && put_u32(pf->fp, uint32_t(out_len)) && fwrite(work, 1, out_len, pf->fp) == out_len;
  }
  else {
    ok = ok && fwrite(in, 1, len, pf->fp) == len;
  }
  if (compressed == PTCACHE_COMPRESS_LZMA) {
    ok = ok && put_u32(pf->fp, uint32_t(props_len)) &&
         fwrite(props, 1, props_len, pf->fp) == props_len;
  }
  if (props) {
    MEM_free_block(props);
  }
  return ok ? result : -1;
}

int ptcache_stream_read(PTCacheFile *pf, unsigned char *out, size_t expected)
{
  unsigned char compressed;
  if (fread(&compressed, 1, 1, pf->fp) != 1) {
    return -1;
  }
  if (compressed == PTCACHE_COMPRESS_NO) {
    // A raw stream carries no length, so the caller's expected size has to be exact or the next
    // stream starts at the wrong byte.
    return fread(out, 1, expected, pf->fp) == expected ? 0 : -1;
  }
  if (compressed != PTCACHE_COMPRESS_LZO && compressed != PTCACHE_COMPRESS_LZMA) {
    return -1;
  }
  uint32_t in_len;
  if (!get_u32(pf->fp, &in_len)) {
    return -1;
  }
  if (in_len == 0) {
    return 0;
  }
  /* No encoder writes more than the worst case; a larger length is a damaged file. */
  if (in_len > ptcache_stream_capacity(expected) || !ptcache_file_holds(pf, in_len, 1)) {
    return -1;
  }
  unsigned char *in =
      static_cast<unsigned char *>(MEM_alloc_block(in_len, "pointcache_compressed_buffer"));
  if (!in) {
    return -1;
  }
  int result = -1;
  if (fread(in, 1, in_len, pf->fp) == in_len) {
    if (compressed == PTCACHE_COMPRESS_LZO) {
      lzo_uint n = expected;
      // The safe variant checks both buffers, with n holding the room in out on entry.
      result = lzo1x_decompress_safe(in, in_len, out, &n, nullptr);
    }
    else {
      uint32_t props_len;
      unsigned char props[16];
      // The length comes from the file and is checked against the 16-byte buffer before reading;
      // if anything here fails, result stays -1.
      if (get_u32(pf->fp, &props_len) && props_len <= 16 &&
          fread(props, 1, props_len, pf->fp) == props_len) {
        result = ptcache_lzma_decode(in, in_len, out, expected, props, props_len);
      }
    }
  }
  MEM_free_block(in);
  return result;
}
