/* The external custom-data file: header (20 bytes), kind header (image 16, mesh 4 bytes), layer
 * table (88-byte records) and the layers' data in table order, all in the writer's byte order.
 *
 * Reading follows the sizes stored in the file (a newer writer may store longer headers and
 * records), so each stored size must at least cover what is read, and every offset, count and
 * data size must lie inside the file. Writing goes to "path@", which replaces the target only
 * once complete. */

#include "QKE_customdata_file.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"
#include "QVI_fileops.h"
#include "QVI_string.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <utility>

// These four bytes open every file this code writes. cdf_read_header refuses a file without them,
// and may_replace uses them to decide whether an existing file may be overwritten.
static const char cdf_magic[4] = {'Q', 'C', 'D', 'F'};

static char own_endian()
{
  return std::endian::native == std::endian::big ? CDF_ENDIAN_BIG : CDF_ENDIAN_LITTLE;
}

static void swap_int(int *value)
{
  *value = QVI_endian_swap_int(*value);
}

// Offsets are unsigned 64-bit sums of sizes taken from the file, while off_t is signed, so a value
// above INT64_MAX is refused before the cast could turn it negative.
static bool seek_to(FILE *f, uint64_t offset)
{
  return offset <= uint64_t(INT64_MAX) && fseeko(f, off_t(offset), SEEK_SET) == 0;
}

CDataFile *CDataFile_create(int type)
{
  CDataFile *cdf = MEM_calloc_struct<CDataFile>("CDataFile");
  if (cdf) {
    cdf->type = type;
  }
  return cdf;
}

// Accepts null and an object in any state. A write still open here was never completed by
// CDataFile_close_write, so its temporary file is deleted and the target stays as it was. After a
// completed write writef is null and nothing is removed.
void CDataFile_release(CDataFile *cdf)
{
  if (!cdf) {
    return;
  }
  CDataFile_close_read(cdf);
  if (cdf->writef) {
    std::fclose(cdf->writef);
    cdf->writef = nullptr;
    std::remove(cdf->write_path);
  }
  if (cdf->layer) {
    MEM_free_block(cdf->layer);
  }
  MEM_free_block(cdf);
}

/* ---- Reading ---- */

/* 1. header: magic, version, byte order, kind, stored size;
 * 2. kind header at the stored header size;
 * 3. the layer table after the kind header, each record at the stored size of the previous;
 * 4. the data starts where the table ends. */
static bool cdf_read_header(CDataFile *cdf)
{
  FILE *f = cdf->readf;
  CDataFileHeader *header = &cdf->header;

  if (std::fread(header, sizeof(*header), 1, f) != 1) {
    return false;
  }
  // The version is compared as an unsigned byte, so a stored value of 128 or more counts as too
  // new instead of negative.
  if (std::memcmp(header->magic, cdf_magic, sizeof(cdf_magic)) != 0 ||
      static_cast<unsigned char>(header->version) > CDF_VERSION) {
    return false;
  }
  // The byte-order mark is a single byte and can be read before anything is swapped. The integers
  // must be swapped before the checks below, which would otherwise test reversed values.
  cdf->switchendian = header->endian != own_endian();
  header->endian = own_endian();
  if (cdf->switchendian) {
    swap_int(&header->structbytes);
    swap_int(&header->type);
    swap_int(&header->totlayer);
  }
  if (header->type != CDF_TYPE_IMAGE && header->type != CDF_TYPE_MESH) {
    return false;
  }
  // This also rejects negative sizes, which would become huge offsets in the unsigned conversion
  // below.
  if (header->structbytes < int(sizeof(CDataFileHeader))) {
    return false;
  }
  uint64_t offset = uint64_t(header->structbytes);
  // The stored size has served its purpose as an offset, so the field now takes the size of the
  // struct held in memory. The kind header and the layer records are treated the same way.
  header->structbytes = int(sizeof(CDataFileHeader));
  if (offset > cdf->filesize || !seek_to(f, offset)) {
    return false;
  }

  int *kind_size = nullptr;
  size_t kind_bytes = 0;
  if (header->type == CDF_TYPE_IMAGE) {
    CDataFileImageHeader *image = &cdf->btype.image;
    if (std::fread(image, sizeof(*image), 1, f) != 1) {
      return false;
    }
    if (cdf->switchendian) {
      swap_int(&image->structbytes);
      swap_int(&image->width);
      swap_int(&image->height);
      swap_int(&image->tile_size);
    }
    kind_size = &image->structbytes;
    kind_bytes = sizeof(*image);
  } else {
    CDataFileMeshHeader *mesh = &cdf->btype.mesh;
    if (std::fread(mesh, sizeof(*mesh), 1, f) != 1) {
      return false;
    }
    if (cdf->switchendian) {
      swap_int(&mesh->structbytes);
    }
    kind_size = &mesh->structbytes;
    kind_bytes = sizeof(*mesh);
  }
  if (*kind_size < int(kind_bytes)) {
    return false;
  }
  offset += uint64_t(*kind_size);
  *kind_size = int(kind_bytes);
  if (offset > cdf->filesize || !seek_to(f, offset)) {
    return false;
  }

  /* Every record takes at least 88 bytes of the file. */
  const int totlayer = header->totlayer;
  // Bounding the count by the remaining bytes keeps a damaged header from causing a huge
  // allocation. With 300 bytes in the file and the table at offset 24, 276 / 88 allows at most 3
  // layers.
  if (totlayer < 0 || uint64_t(totlayer) > (cdf->filesize - offset) / sizeof(CDataFileLayer)) {
    return false;
  }
  if (cdf->layer) {
    MEM_free_block(cdf->layer);
    cdf->layer = nullptr;
    cdf->totlayer = 0;
  }
  if (totlayer > 0) {
    cdf->layer = MEM_calloc_array<CDataFileLayer>(size_t(totlayer), "CDataFileLayer");
    if (!cdf->layer) {
      return false;
    }
  }
  for (int i = 0; i < totlayer; i++) {
    CDataFileLayer *layer = &cdf->layer[i];
    if (std::fread(layer, sizeof(*layer), 1, f) != 1) {
      return false;
    }
    if (cdf->switchendian) {
      swap_int(&layer->structbytes);
      swap_int(&layer->datatype);
      layer->datasize = QVI_endian_swap64(layer->datasize);
      swap_int(&layer->type);
    }
    if (layer->datatype != CDF_DATA_FLOAT || layer->structbytes < int(sizeof(CDataFileLayer))) {
      return false;
    }
    // CDataFile_find_layer runs strcmp on this name, so it must end inside the array whatever the
    // file contains.
    layer->name[CDF_LAYER_NAME_MAX - 1] = '\0';
    // Moves to the next record by the stored size, skipping fields unknown here. Two 96-byte
    // records after headers of 20 and 4 bytes are read at 24 and 120, and the data starts at 216.
    offset += uint64_t(layer->structbytes);
    layer->structbytes = int(sizeof(CDataFileLayer));
    if (offset > cdf->filesize || !seek_to(f, offset)) {
      return false;
    }
  }
  // The count is set only after every record passed, so a table that failed halfway is not visible
  // to the lookups.
  cdf->totlayer = totlayer;
  cdf->dataoffset = offset;
  return true;
}

// Returns 1 with the file open and the layer table loaded, or 0 with readf closed. An object that
// is already reading is refused and its open file left alone.
int CDataFile_open_read(CDataFile *cdf, const char *path)
{
  if (!cdf || !path || cdf->readf) {
    return 0;
  }
  cdf->readf = std::fopen(path, "rb");
  if (!cdf->readf) {
    return 0;
  }
  off_t size = -1;
  if (fseeko(cdf->readf, 0, SEEK_END) == 0) {
    size = ftello(cdf->readf);
  }
  // The size must be known before the header is parsed, because every bound in cdf_read_header is
  // checked against it.
  if (size < 0 || fseeko(cdf->readf, 0, SEEK_SET) != 0) {
    CDataFile_close_read(cdf);
    return 0;
  }
  cdf->filesize = uint64_t(size);
  if (!cdf_read_header(cdf) || cdf->header.type != cdf->type) {
    CDataFile_close_read(cdf);
    errno = 0; /* not a layer file of this kind: no system reason */
    return 0;
  }
  return 1;
}

CDataFileLayer *CDataFile_find_layer(CDataFile *cdf, int type, const char *name)
{
  if (!cdf || !name) {
    return nullptr;
  }
  for (int i = 0; i < cdf->totlayer; i++) {
    CDataFileLayer *layer = &cdf->layer[i];
    if (layer->type == type && std::strcmp(layer->name, name) == 0) {
      return layer;
    }
  }
  return nullptr;
}

// Must succeed before CDataFile_read_data can return any bytes of a layer. The file stores no
// offsets, so the position is dataoffset plus the data sizes of all earlier layers: with data at
// 200 and a first layer of 120 bytes, the second starts at 320. blay must point into this object's
// own table.
int CDataFile_seek_layer(CDataFile *cdf, CDataFileLayer *blay)
{
  if (!cdf || !cdf->readf || !blay || blay < cdf->layer || blay >= cdf->layer + cdf->totlayer) {
    return 0;
  }
  // Cleared first, so that a failed seek leaves nothing readable from the previous layer.
  cdf->read_left = 0;
  uint64_t offset = cdf->dataoffset;
  for (CDataFileLayer *layer = cdf->layer; layer < blay; layer++) {
    // offset never exceeds filesize here, so the subtraction cannot wrap, whereas adding an
    // arbitrary 64-bit datasize first could.
    if (layer->datasize > cdf->filesize - offset) {
      return 0;
    }
    offset += layer->datasize;
  }
  if (blay->datasize > cdf->filesize - offset || !seek_to(cdf->readf, offset)) {
    return 0;
  }
  cdf->read_left = blay->datasize;
  return 1;
}

// Reads the next bytes of the layer chosen by CDataFile_seek_layer. read_left keeps successive
// calls inside that layer: from 120 bytes, reads of 48 and 72 succeed and a further read of 4
// fails.
int CDataFile_read_data(CDataFile *cdf, uint64_t size, void *data)
{
  if (!cdf || !cdf->readf || size > cdf->read_left) {
    return 0;
  }
  if (size > 0 && std::fread(data, 1, size_t(size), cdf->readf) != size_t(size)) {
    // The file position is uncertain after a short read, so further non-empty reads fail until the
    // next seek.
    cdf->read_left = 0;
    return 0;
  }
  cdf->read_left -= size;
  if (cdf->switchendian) {
    // Swapping works in 4-byte units, which fits the float data that cdf_read_header insists on.
    QVI_endian_swap_array(data, 4, size_t(size / 4));
  }
  return 1;
}

// The layer table survives closing, so CDataFile_find_layer still works afterwards, while seeking
// and reading fail.
void CDataFile_close_read(CDataFile *cdf)
{
  if (cdf && cdf->readf) {
    std::fclose(cdf->readf);
    cdf->readf = nullptr;
    cdf->read_left = 0;
  }
}

/* ---- Writing ---- */

CDataFileLayer *CDataFile_add_layer(CDataFile *cdf, int type, const char *name, uint64_t datasize)
{
  // The table is written out by CDataFile_open_write, so layers can be added only before that
  // call.
  if (!cdf || cdf->writef) {
    return nullptr;
  }
  CDataFileLayer *table =
      MEM_calloc_array<CDataFileLayer>(size_t(cdf->totlayer) + 1, "CDataFileLayer");
  if (!table) {
    return nullptr;
  }
  if (cdf->layer) {
    std::memcpy(table, cdf->layer, sizeof(CDataFileLayer) * size_t(cdf->totlayer));
    MEM_free_block(cdf->layer);
  }
  // The table moves with each added layer, so layer pointers obtained earlier are invalid from
  // here on.
  cdf->layer = table;
  CDataFileLayer *layer = &table[cdf->totlayer++];
  layer->structbytes = int(sizeof(CDataFileLayer));
  layer->datatype = CDF_DATA_FLOAT;
  layer->datasize = datasize;
  layer->type = type;
  QVI_str_copy_bounded(layer->name, name ? name : "", CDF_LAYER_NAME_MAX);
  return layer;
}

/* A file already at path is replaced only when it begins with the layer-file magic. */
static bool may_replace(const char *path)
{
  if (!QVI_path_exists(path)) {
    return true;
  }
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    return false;
  }
  char magic[4];
  const bool layer_file = std::fread(magic, sizeof(magic), 1, f) == 1 &&
                          std::memcmp(magic, cdf_magic, sizeof(magic)) == 0;
  std::fclose(f);
  return layer_file;
}

// A failure is only recorded here. It stays set until the next CDataFile_open_write, so
// CDataFile_close_write will not replace the target even if later writes succeed.
static void cdf_write(CDataFile *cdf, const void *data, size_t size)
{
  if (size > 0 && std::fwrite(data, 1, size, cdf->writef) != size) {
    cdf->write_failed = 1;
  }
}

int CDataFile_open_write(CDataFile *cdf, const char *path)
{
  if (!cdf || !path || cdf->writef) {
    return 0;
  }
  // A truncated path would make the final rename hit a different file, so an overlong one is
  // refused.
  if (std::strlen(path) >= sizeof(cdf->path)) {
    errno = ENAMETOOLONG;
    return 0;
  }
  if (QVI_path_is_dir(path)) {
    errno = EISDIR;
    return 0;
  }
  if (!may_replace(path)) {
    errno = EEXIST; /* a file of another kind, kept */
    return 0;
  }
  QVI_str_copy_bounded(cdf->path, path, sizeof(cdf->path));
  QVI_str_format_bounded(cdf->write_path, sizeof(cdf->write_path), "%s@", path);
  cdf->writef = std::fopen(cdf->write_path, "wb");
  if (!cdf->writef) {
    return 0;
  }
  cdf->write_failed = 0;

  CDataFileHeader *header = &cdf->header;
  std::memcpy(header->magic, cdf_magic, sizeof(cdf_magic));
  header->endian = own_endian();
  header->version = CDF_VERSION;
  header->subversion = CDF_SUBVERSION;
  header->pad = 0;
  header->structbytes = int(sizeof(CDataFileHeader));
  header->type = cdf->type;
  header->totlayer = cdf->totlayer;
  cdf_write(cdf, header, sizeof(*header));

  if (cdf->type == CDF_TYPE_IMAGE) {
    cdf->btype.image.structbytes = int(sizeof(CDataFileImageHeader));
    cdf->btype.image.tile_size = CDF_TILE_SIZE;
    cdf_write(cdf, &cdf->btype.image, sizeof(CDataFileImageHeader));
  } else {
    cdf->btype.mesh.structbytes = int(sizeof(CDataFileMeshHeader));
    cdf_write(cdf, &cdf->btype.mesh, sizeof(CDataFileMeshHeader));
  }
  // The records carry the data sizes, so these must be final before the file is opened for
  // writing.
  for (int i = 0; i < cdf->totlayer; i++) {
    cdf_write(cdf, &cdf->layer[i], sizeof(CDataFileLayer));
  }
  return 1;
}

// Has nothing to do, since the records went out with the header. Data lands in the order of the
// CDataFile_write_data calls, which must therefore follow the table order.
int CDataFile_write_layer(CDataFile * /*cdf*/, CDataFileLayer * /*blay*/)
{
  return 1;
}

int CDataFile_write_data(CDataFile *cdf, uint64_t size, const void *data)
{
  if (!cdf || !cdf->writef || (size > 0 && !data)) {
    return 0;
  }
  cdf_write(cdf, data, size_t(size));
  return cdf->write_failed ? 0 : 1;
}

int CDataFile_close_write(CDataFile *cdf)
{
  if (!cdf || !cdf->writef) {
    return 0;
  }
  // Buffered bytes may reach the disk only at fclose, so its result counts as much as those of the
  // writes. The rename is tried only when both succeeded.
  const bool closed = std::fclose(cdf->writef) == 0;
  cdf->writef = nullptr;
  if (!closed || cdf->write_failed || QVI_file_rename_replace(cdf->write_path, cdf->path) != 0) {
    // Removing the temporary file may change errno, so the reason for the failure is saved around
    // it.
    const int reason = errno;
    std::remove(cdf->write_path);
    errno = reason;
    return 0;
  }
  return 1;
}
