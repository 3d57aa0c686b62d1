/*
 * Carries the files that images, fonts and sounds refer to inside the document, and writes them
 * back to disk. Packing reads a whole file into a PackedFile record that the block then owns.
 * Unpacking first settles which path the block will use, writing the bytes there if needed, and
 * drops the record and changes the block's path after that has succeeded, so a failure leaves the
 * block packed. Comparing a record with the file on disk supplies the choices of the unpack menu.
 * Paths are resolved against the current document's path on a copy, so blocks keep their "//"
 * form.
 */
#include "QKE_packedfile.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_image.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_vfont.h"
#include "id_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_fileops.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include "id_types.h"
#include "image_types.h"
#include "packedfile_types.h"
#include "sound_types.h"
#include "vfont_types.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Null until something sets it. QKE_sound_unpack calls it after a successful unpack, when the
// sound's path is already the new one.
void (*QKE_sound_reload_hook)(ID *sound) = nullptr;

/* Room for a 240-byte path and the ".999_" backup suffix. */
constexpr int PF_PATH_BUF = 256;

static void qke_pf_absolute(char *out, const char *path)
{
  QVI_str_copy_bounded(out, path, QVI_PATH_MAX);
  QVI_path_make_absolute(out, QKE_globals.document_path);
}

/* A file that opened but could not be read whole: an error report, or a line on standard error
 * for a caller without a list. */
static void qke_pf_read_failed(ReportList *reports, const char *name, const char *reason)
{
  if (reports) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Unable to pack file, %s: \"%s\"", reason,
                                  name);
  }
  else {
    std::fprintf(stderr, "%s: unable to pack file: %s\n", name, reason);
  }
}

// The caller owns the result and releases it with freePackedFile. A null or empty path gives null
// without a report, while the failures further down are reported.
PackedFile *QKE_packedfile_new(ReportList *reports, const char *path)
{
  if (!path || !path[0]) {
    return nullptr;
  }
  char name[PF_PATH_BUF];
  qke_pf_absolute(name, path);

  /* Not waiting for a writer: a pipe is refused below like any file that is no regular file. */
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Unable to pack file, source path not found: \"%s\"", name);
    return nullptr;
  }
  // The check asks the open descriptor rather than the path, so it describes the very file that is
  // read below, even if the name is given to another file meanwhile.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    qke_pf_read_failed(reports, name,
                       S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    close(fd);
    return nullptr;
  }
  const int64_t file_size = QVI_file_size_fd(fd);
  // The largest size accepted is 2147483647 bytes; a file of exactly 2 GiB is one byte over and is
  // refused.
  if (file_size < 0 || file_size > INT_MAX) {
    /* The record counts bytes in 32 bits; a bigger file cannot be carried whole. */
    QKE_report_list_add_formatted(reports, RPT_ERROR,
                                  "Unable to pack file, too large (%lld bytes): \"%s\"",
                                  (long long)file_size, name);
    close(fd);
    return nullptr;
  }
  const size_t size = size_t(file_size);
  // An empty file still gets a block of one byte, so null data here means that memory ran out, and
  // an empty file packs as size 0.
  unsigned char *data = static_cast<unsigned char *>(MEM_alloc_block(size ? size : 1, "packFile"));
  if (!data) {
    qke_pf_read_failed(reports, name, "out of memory");
    close(fd);
    return nullptr;
  }
  size_t done = 0;
  const char *reason = nullptr;
  char shortfall[96];
  // One read may return less than was asked. For 10000 bytes, if the first read gives 4096, the
  // next one asks for 5904 and stores them from data + 4096 on.
  while (done < size) {
    const ssize_t got = read(fd, data + done, size - done);
    if (got < 0 && errno == EINTR) {
      // A signal interrupted the read before it moved any bytes; done is unchanged, so the same
      // read is simply tried again.
      continue;
    }
    if (got < 0) {
      reason = std::strerror(errno);
      break;
    }
    // The end came before the measured size, so the file has shrunk since. Keeping the block would
    // pack an uninitialised tail. A file that has grown is cut at the measured size instead.
    if (got == 0) {
      std::snprintf(shortfall, sizeof(shortfall), "the file ended after %zu of %zu bytes", done,
                    size);
      reason = shortfall;
      break;
    }
    done += size_t(got);
  }
  close(fd);
  // A failed read skips this allocation, so a null pf stands for both kinds of failure and the
  // data block is freed in one place.
  PackedFile *pf = reason ? nullptr : MEM_calloc_struct<PackedFile>("PackedFile");
  if (!pf) {
    qke_pf_read_failed(reports, name, reason ? reason : "out of memory");
    MEM_free_block(data);
    return nullptr;
  }
  pf->size = int(size);
  pf->data = data;
  return pf;
}

// Takes over data in every case: it is freed here if the record cannot be made, and by
// freePackedFile later otherwise. It must therefore come from the MEM allocator, and the caller
// must not free it after the call.
PackedFile *QKE_packedfile_new_from_memory(void *data, int size)
{
  PackedFile *pf = MEM_calloc_struct<PackedFile>("PackedFile");
  if (!pf) {
    if (data) {
      MEM_free_block(data);
    }
    return nullptr;
  }
  pf->data = data;
  pf->size = size;
  return pf;
}

void freePackedFile(PackedFile *pf)
{
  if (!pf) {
    printf("freePackedFile: Trying to free a NULL pointer\n");
    return;
  }
  if (pf->data) {
    MEM_free_block(pf->data);
  }
  MEM_free_block(pf);
}

// The pointers lead into the block itself, so writing through them changes the block. The length
// is the whole size of the name array, terminator included. A null id or a type other than font
// and sound gives null pointers; images are handled by their own loops.
qke_PackedFields qke_packed_fields(ID *id)
{
  switch (id ? QKE_id_code(id) : 0) {
  case ID_VF: {
    VFont *vfont = reinterpret_cast<VFont *>(id);
    return {&vfont->packedfile, vfont->name, int(sizeof(vfont->name))};
  }
  case ID_SO: {
    bSound *sound = reinterpret_cast<bSound *>(id);
    return {&sound->packedfile, sound->name, int(sizeof(sound->name))};
  }
  default:
    break;
  }
  return {nullptr, nullptr, 0};
}

static int qke_pf_count_type(const ListBase *list)
{
  int count = 0;
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    const qke_PackedFields fields = qke_packed_fields(id);
    count += fields.packedfile && *fields.packedfile;
  }
  return count;
}

// Blocks from libraries are counted as well, although QKE_pack_all does not pack them.
int QKE_packedfile_count(Main *main)
{
  if (!main) {
    return 0;
  }
  int count = 0;
  for (Image *ima = static_cast<Image *>(main->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    count += ima->packedfile != nullptr;
  }
  count += qke_pf_count_type(&main->fonts);
  count += qke_pf_count_type(&main->sounds);
  return count;
}

static void qke_pf_pack_type(ListBase *list, ReportList *reports)
{
  for (ID *id = static_cast<ID *>(list->first); id; id = static_cast<ID *>(id->next)) {
    const qke_PackedFields fields = qke_packed_fields(id);
    /* The built-in font lives in the program: there is no file to pack, and trying reported
     * an error for every document with a text object. */
    if (fields.path && std::strcmp(fields.path, QKE_VFONT_BUILTIN_NAME) == 0 &&
        QKE_id_code(id) == ID_VF) {
      continue;
    }
    // A file that cannot be packed leaves the slot null and the loop goes on, so one missing file
    // does not stop the rest.
    if (fields.packedfile && !*fields.packedfile && !id->lib) {
      *fields.packedfile = QKE_packedfile_new(reports, fields.path);
    }
  }
}

void QKE_pack_all(Main *main, ReportList *reports)
{
  if (!main) {
    return;
  }
  for (Image *ima = static_cast<Image *>(main->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    // An image with some other source value is passed over without a report. For a sequence, the
    // one file that the name gives is packed.
    if (!ima->packedfile && !ima->id.lib &&
        (ima->source == IMA_SRC_FILE || ima->source == IMA_SRC_SEQUENCE ||
         ima->source == IMA_SRC_MOVIE)) {
      ima->packedfile = QKE_packedfile_new(reports, ima->name);
    }
  }
  qke_pf_pack_type(&main->fonts, reports);
  qke_pf_pack_type(&main->sounds, reports);
}

// Returns 0 when all bytes were written and 1 otherwise. A file already at the path is renamed
// aside first, then put back if the write fails or deleted if it succeeds.
int QKE_packedfile_write(ReportList *reports, const char *path, PackedFile *pf, int guimode)
{
  (void)guimode;
  if (!pf || !path) {
    return 1;
  }
  char name[PF_PATH_BUF];
  char tempname[PF_PATH_BUF + 8];
  int remove_tmp = 0;
  int ret = 0;
  qke_pf_absolute(name, path);

  if (QVI_path_exists(name)) {
    // Takes the first free backup name: for "/a/b.png" that is "/a/b.png.001_", or "/a/b.png.002_"
    // if the first exists. remove_tmp is set once the rename has worked, so the end of the
    // function does not handle a backup that was never made.
    for (int number = 1; number <= 999; number++) {
      snprintf(tempname, sizeof(tempname), "%s.%03d_", name, number);
      if (!QVI_path_exists(tempname)) {
        if (QVI_file_rename_replace(name, tempname) == 0) {
          remove_tmp = 1;
        }
        break;
      }
    }
  }

  // Opening with O_CREAT makes the file but not its folder, so this has to come first.
  QVI_path_ensure_parent_dir(name);

  const int fd = open(name, O_TRUNC | O_WRONLY | O_CREAT, 0666);
  if (fd < 0) {
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Error creating file: %s", name);
    ret = 1;
  } else {
    // A negative size turned into size_t would become huge; it is taken as 0 and writes an empty
    // file.
    const size_t size = pf->size > 0 ? size_t(pf->size) : 0;
    size_t done = 0;
    while (done < size) {
      const ssize_t put = write(fd, static_cast<const char *>(pf->data) + done, size - done);
      if (put <= 0) {
        break;
      }
      done += size_t(put);
    }
    if (done != size) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "Error writing file: %s", name);
      ret = 1;
    }
    close(fd);
  }

  // Putting the backup back replaces the partly written file. A backup that cannot be deleted is
  // reported but leaves ret at 0, because the new file is complete.
  if (remove_tmp) {
    if (ret == 1) {
      if (QVI_file_rename_replace(tempname, name) != 0) {
        QKE_report_list_add_formatted(
            reports, RPT_ERROR, "Error restoring tempfile. Check files: '%s' '%s'", tempname, name);
      }
    } else if (QVI_file_delete(tempname, 0, 0) != 0) {
      QKE_report_list_add_formatted(reports, RPT_ERROR, "Error deleting '%s' (ignored)", tempname);
    }
  }
  return ret;
}

// Gives PF_NOFILE for a null argument or a file that does not open, PF_EQUAL for identical bytes
// and PF_DIFFERS for the rest.
int QKE_packedfile_compare(const char *path, PackedFile *pf)
{
  if (!path || !pf) {
    return PF_NOFILE;
  }
  char name[PF_PATH_BUF];
  qke_pf_absolute(name, path);

  /* Without O_NONBLOCK a pipe nobody writes to blocks the open; a pipe or device says size 0,
   * so it would pass as an empty packed file (or /dev/zero be read without end). Only a regular
   * file can hold the packed bytes: anything else that exists differs. */
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return PF_NOFILE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != (off_t)pf->size) {
    close(fd);
    return PF_DIFFERS;
  }
  int result = PF_EQUAL;
  const unsigned char *data = static_cast<const unsigned char *>(pf->data);
  unsigned char buf[4096];
  // Compares in pieces of 4096 bytes: a record of 10000 takes 4096, 4096 and 1808. A piece that is
  // not read in full counts as a difference, and a record of size 0 skips the loop and is equal to
  // an empty file.
  for (int offset = 0; offset < pf->size; offset += int(sizeof(buf))) {
    const int len = pf->size - offset < int(sizeof(buf)) ? pf->size - offset : int(sizeof(buf));
    if (read(fd, buf, size_t(len)) != len || std::memcmp(buf, data + offset, size_t(len)) != 0) {
      result = PF_DIFFERS;
      break;
    }
  }
  close(fd);
  return result;
}

static char *qke_pf_copy_path(const char *path)
{
  const size_t len = strlen(path) + 1;
  char *copy = static_cast<char *>(MEM_alloc_block(len, "unpack_file newname"));
  if (copy) {
    std::memcpy(copy, path, len);
  }
  return copy;
}

static int qke_pf_exists(const char *path)
{
  char name[PF_PATH_BUF];
  qke_pf_absolute(name, path);
  return QVI_path_exists(name);
}

// Turns the choice in how into the path the block should use, writing the file if the choice needs
// it. The result is a new string that the caller frees with MEM_free_block, or null when the block
// should stay packed. pf is not freed here.
char *unpackFile(ReportList *reports, const char *abs_name, const char *local_name, PackedFile *pf,
                 int how)
{
  if (!pf) {
    return nullptr;
  }
  const char *result = nullptr;
  switch (how) {
  case PF_KEEP:
  case PF_CANCEL:
    break;
  // Writes nothing and does not look at the disk: the block gives up its packed bytes and keeps
  // its present path.
  case PF_NOOP:
    result = abs_name;
    break;
  case PF_USE_LOCAL:
    // A file that is already there is used whatever it contains; the menu has shown beforehand
    // whether it differs. If there is none, the packed bytes are written to that place.
    if (qke_pf_exists(local_name)) {
      result = local_name;
      break;
    }
    [[fallthrough]];
  case PF_WRITE_LOCAL:
    if (QKE_packedfile_write(reports, local_name, pf, 1) == 0) {
      result = local_name;
    }
    break;
  case PF_USE_ORIGINAL:
    if (qke_pf_exists(abs_name)) {
      result = abs_name;
      break;
    }
    [[fallthrough]];
  case PF_WRITE_ORIGINAL:
    if (QKE_packedfile_write(reports, abs_name, pf, 1) == 0) {
      result = abs_name;
    }
    break;
  // result stays null, so an unknown choice keeps the block packed.
  default:
    printf("unpackFile: unknown return_value %d\n", how);
    break;
  }
  return result ? qke_pf_copy_path(result) : nullptr;
}

/* "//<folder>/<file part of path>"; false when it does not fit. */
static bool qke_pf_local_name(char *out, const char *folder, const char *path)
{
  char file[QVI_FILE_MAX];
  if (!QVI_path_split_dir_file(path, nullptr, file)) {
    return false;
  }
  // With folder "textures" and path "/a/wood.png" this gives "//textures/wood.png". snprintf
  // returns the length it needed, so a value of QVI_PATH_MAX or more means the name was cut.
  const int len = snprintf(out, QVI_PATH_MAX, "//%s/%s", folder, file);
  return len > 0 && len < QVI_PATH_MAX;
}

/* Unpacks into the block's path field; 0 when unpacked. */
static int qke_pf_unpack_block(ReportList *reports, PackedFile **slot, char *path, int path_len,
                               const char *folder, int how)
{
  char local[QVI_PATH_MAX];
  if (!*slot || !qke_pf_local_name(local, folder, path)) {
    return 1;
  }
  char *newname = unpackFile(reports, path, local, *slot, how);
  if (!newname) {
    return 1;
  }
  const size_t len = strlen(newname);
  // The terminator needs a byte too: a field of 240 bytes holds at most 239 characters.
  if (len >= size_t(path_len)) {
    /* The field cannot hold it; keep the block packed rather than naming another file. */
    QKE_report_list_add_formatted(reports, RPT_ERROR, "Path too long (%d characters): %s", int(len),
                                  newname);
    MEM_free_block(newname);
    return 1;
  }
  // From here nothing can fail, so the packed bytes may go. The slot is cleared at once because it
  // would otherwise point to freed memory.
  freePackedFile(*slot);
  *slot = nullptr;
  std::memcpy(path, newname, len + 1);
  MEM_free_block(newname);
  return 0;
}

int QKE_image_unpack(ReportList *reports, Image *ima, int how)
{
  if (!ima) {
    return 1;
  }
  const int ret = qke_pf_unpack_block(reports, &ima->packedfile, ima->name, int(sizeof(ima->name)),
                                      "textures", how);
  // The reload waits for success, when the packed bytes are gone and the name gives the file to
  // read.
  if (ret == 0) {
    QKE_image_handle_signal(ima, nullptr, QKE_IMAGE_SIGNAL_RELOAD);
  }
  return ret;
}

static int qke_pf_unpack_fields(ReportList *reports, ID *id, const char *folder, int how)
{
  const qke_PackedFields fields = qke_packed_fields(id);
  // A null block, or one that is neither font nor sound, has no slot and counts as not unpacked.
  if (!fields.packedfile) {
    return 1;
  }
  return qke_pf_unpack_block(reports, fields.packedfile, fields.path, fields.path_len, folder,
                             how);
}

int QKE_vfont_unpack(ReportList *reports, ID *vfont, int how)
{
  return qke_pf_unpack_fields(reports, vfont, "fonts", how);
}

int QKE_sound_unpack(ReportList *reports, ID *sound, int how)
{
  const int ret = qke_pf_unpack_fields(reports, sound, "sounds", how);
  if (ret == 0 && QKE_sound_reload_hook) {
    QKE_sound_reload_hook(sound);
  }
  return ret;
}

// Applies one choice to every packed block, library blocks included. Results are not collected: a
// block that fails stays packed and the loop continues.
void QKE_unpack_all(Main *main, ReportList *reports, int how)
{
  if (!main) {
    return;
  }
  for (Image *ima = static_cast<Image *>(main->images.first); ima;
       ima = static_cast<Image *>(ima->id.next)) {
    if (ima->packedfile) {
      QKE_image_unpack(reports, ima, how);
    }
  }
  for (ID *id = static_cast<ID *>(main->fonts.first); id; id = static_cast<ID *>(id->next)) {
    // The slot is read without a null test, which relies on this list holding nothing but font
    // blocks; the sound loop relies on its list in the same way.
    if (*qke_packed_fields(id).packedfile) {
      QKE_vfont_unpack(reports, id, how);
    }
  }
  for (ID *id = static_cast<ID *>(main->sounds.first); id; id = static_cast<ID *>(id->next)) {
    if (*qke_packed_fields(id).packedfile) {
      QKE_sound_unpack(reports, id, how);
    }
  }
}

/* The entries for one place: what is there decides between creating, using and overwriting. */
static int unpack_place_entries(const char *path, PackedFile *pf, int write_method,
                                int use_method, QKE_UnpackMenuEntry *out)
{
  // Adds one entry, or two when the file differs, so out needs room for two.
  int n = 0;
  auto add = [&](const char *format, int method) {
    snprintf(out[n].label, sizeof(out[n].label), format, path);
    out[n].method = method;
    n++;
  };
  switch (QKE_packedfile_compare(path, pf)) {
    case PF_NOFILE:
      add("Create %s", write_method);
      break;
    case PF_EQUAL:
      add("Use %s (identical)", use_method);
      break;
    default:
      add("Use %s (differs)", use_method);
      add("Overwrite %s", write_method);
      break;
  }
  return n;
}

// Returns the number of entries filled, at most 5: one for removing the pack and up to two for
// each of the two places. With no file at either place there are three: remove, create the local
// one and create the original.
int QKE_packedfile_unpack_menu_entries(const char *path, const char *folder, PackedFile *pf,
                                       QKE_UnpackMenuEntry out[5])
{
  int n = 0;
  snprintf(out[n].label, sizeof(out[n].label), "Remove Pack");
  out[n++].method = PF_NOOP;
  char dir[QVI_PATH_MAX], file[QVI_FILE_MAX], local[QVI_PATH_MAX];
  if (QVI_path_split_dir_file(path, dir, file)) {
    snprintf(local, sizeof(local), "//%s/%s", folder, file);
    // When the block's path is already the local one, both places are the same and would be listed
    // twice, so the local entries are left out.
    if (strcmp(local, path) != 0) {
      n += unpack_place_entries(local, pf, PF_WRITE_LOCAL, PF_USE_LOCAL, out + n);
    }
  }
  n += unpack_place_entries(path, pf, PF_WRITE_ORIGINAL, PF_USE_ORIGINAL, out + n);
  return n;
}
