/* External layers: layers whose elements live in the set's external file (QKE_customdata_file.h)
 * and are loaded on demand and written back when the document is saved. */

#include "QKE_customdata.h"

#include "QKE_customdata_file.h"
#include "customdata_intern.h"

#include "QKE_global.h"
#include "id_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_path.h"
#include "QVI_string.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

static bool mask_has(CustomDataMask mask, int type)
{
  return type >= 0 && type < 32 && (mask & CD_MASK_OF(type)) != 0;
}

/* The external file name made absolute against the owner's library file, or the document when
 * the owner is local. False when the result does not fit (path then holds the stored name). */
static bool external_path(const CustomData *set, const ID *id, char path[QVI_PATH_MAX])
{
  QVI_str_copy_bounded(path, set->external->filename, QVI_PATH_MAX);
  const char *base = (id && id->lib) ? id->lib->filename : QKE_globals.document_path;
  return QVI_path_make_absolute(path, base) >= 0;
}

/* The kind name the load message names: that of the set's last layer. */
static const char *last_layer_type_name(const CustomData *set)
{
  const char *name =
      set->totlayer > 0 ? CustomData_type_name(set->layers[set->totlayer - 1].type) : nullptr;
  return name ? name : "";
}

void CustomData_external_attach(CustomData *set, ID * /*id*/, int type, int /*count*/,
                                const char *filename)
{
  const int index = CustomData_index_of_active_layer(set, type);
  if (index < 0 || (set->layers[index].flag & CD_FLAG_EXTERNAL)) {
    return;
  }
  if (!set->external) {
    set->external = MEM_calloc_struct<CustomDataExternal>("CustomDataExternal");
    if (!set->external) {
      return;
    }
  }
  QVI_str_copy_bounded(set->external->filename, filename ? filename : "",
                       sizeof(set->external->filename));
  set->layers[index].flag |= CD_FLAG_EXTERNAL | CD_FLAG_IN_MEMORY;
}

/* A layer whose elements cannot be loaded stays external, so that the file still holds them. */
void CustomData_external_detach(CustomData *set, ID *id, int type, int count)
{
  const int index = CustomData_index_of_active_layer(set, type);
  if (index < 0 || !set->external) {
    return;
  }
  const int flag = set->layers[index].flag;
  if ((flag & CD_FLAG_EXTERNAL) && !(flag & CD_FLAG_IN_MEMORY)) {
    CustomData_external_load(set, id, CD_MASK_OF(type), count);
    if (!(set->layers[index].flag & CD_FLAG_IN_MEMORY)) {
      return;
    }
  }
  set->layers[index].flag &= ~CD_FLAG_EXTERNAL;
}

int CustomData_external_is_set(const CustomData *set, int type)
{
  const int index = CustomData_index_of_active_layer(set, type);
  return index < 0 ? 0 : (set->layers[index].flag & CD_FLAG_EXTERNAL);
}

static bool layer_wants_load(const CustomDataLayer &layer, CustomDataMask mask)
{
  const CustomDataLayerType *ti = customdata_type_info(layer.type);
  return ti && ti->read && mask_has(mask, layer.type) && (layer.flag & CD_FLAG_EXTERNAL) &&
         !(layer.flag & CD_FLAG_IN_MEMORY);
}

/* 1. nothing to do without an external record or a layer to load;
 * 2. resolve the path and open the file;
 * 3. per layer: find its record by kind and name, seek, read through the kind's callback;
 *    a failed seek or read ends the load. */
void CustomData_external_load(CustomData *set, ID *id, CustomDataMask mask, int count)
{
  if (!set->external) {
    return;
  }
  bool wanted = false;
  for (int i = 0; i < set->totlayer && !wanted; i++) {
    wanted = layer_wants_load(set->layers[i], mask);
  }
  if (!wanted) {
    return;
  }

  char path[QVI_PATH_MAX];
  const bool path_ok = external_path(set, id, path);
  CDataFile *cdf = CDataFile_create(CDF_TYPE_MESH);
  if (!cdf) {
    return;
  }
  errno = path_ok ? 0 : ENAMETOOLONG;
  if (!path_ok || !CDataFile_open_read(cdf, path)) {
    QVI_error_print(nullptr, errno, "Failed to read %s layer from %s.\n", last_layer_type_name(set),
                    path);
    CDataFile_release(cdf);
    return;
  }

  for (int i = 0; i < set->totlayer; i++) {
    CustomDataLayer *layer = &set->layers[i];
    if (!layer_wants_load(*layer, mask) || (!layer->data && count > 0)) {
      continue;
    }
    CDataFileLayer *blay = CDataFile_find_layer(cdf, layer->type, layer->name);
    if (!blay) {
      continue;
    }
    const CustomDataLayerType *ti = customdata_type_info(layer->type);
    if (!CDataFile_seek_layer(cdf, blay) || !ti->read(cdf, layer->data, count)) {
      break;
    }
    layer->flag |= CD_FLAG_IN_MEMORY;
  }

  CDataFile_close_read(cdf);
  CDataFile_release(cdf);
}

/* 1. nothing to do without an external record or an external layer to write;
 * 2. load what is not in memory yet (the file is about to be replaced);
 * 3. the table: every external layer with its byte count; all must be in memory;
 * 4. open (header and table), then each layer's data in table order;
 * 5. close, which puts the new file in place; only then, with release, free the elements. */
void CustomData_external_save(CustomData *set, ID *id, CustomDataMask mask, int count, int release)
{
  if (!set->external) {
    return;
  }
  bool wanted = false;
  for (int i = 0; i < set->totlayer && !wanted; i++) {
    const CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    wanted = ti && ti->write && mask_has(mask, layer.type) && (layer.flag & CD_FLAG_EXTERNAL);
  }
  if (!wanted) {
    return;
  }

  CustomData_external_load(set, id, mask, count);

  char path[QVI_PATH_MAX];
  const bool path_ok = external_path(set, id, path);
  CDataFile *cdf = CDataFile_create(CDF_TYPE_MESH);
  if (!cdf) {
    return;
  }
  for (int i = 0; i < set->totlayer; i++) {
    CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    if (!(layer.flag & CD_FLAG_EXTERNAL) || !ti || !ti->filesize) {
      continue;
    }
    if (!(layer.flag & CD_FLAG_IN_MEMORY)) {
      CDataFile_release(cdf);
      return;
    }
    const uint64_t size = layer.data ? ti->filesize(cdf, layer.data, count) : 0;
    if (!CDataFile_add_layer(cdf, layer.type, layer.name, size)) {
      CDataFile_release(cdf);
      return;
    }
  }

  errno = path_ok ? 0 : ENAMETOOLONG;
  if (!path_ok || !CDataFile_open_write(cdf, path)) {
    QVI_error_print(nullptr, errno, "Failed to open %s for writing.\n", path);
    CDataFile_release(cdf);
    return;
  }

  errno = 0;
  bool written = true;
  for (int i = 0; i < set->totlayer && written; i++) {
    CustomDataLayer &layer = set->layers[i];
    const CustomDataLayerType *ti = customdata_type_info(layer.type);
    if (!(layer.flag & CD_FLAG_EXTERNAL) || !ti || !ti->write) {
      continue;
    }
    CDataFileLayer *blay = CDataFile_find_layer(cdf, layer.type, layer.name);
    written = blay && CDataFile_write_layer(cdf, blay) &&
              (!layer.data || ti->write(cdf, layer.data, count));
  }
  if (!written || !CDataFile_close_write(cdf)) {
    QVI_error_print(nullptr, errno, "Failed to write data to %s.\n", path);
    CDataFile_release(cdf);
    return;
  }

  if (release) {
    for (int i = 0; i < set->totlayer; i++) {
      CustomDataLayer &layer = set->layers[i];
      const CustomDataLayerType *ti = customdata_type_info(layer.type);
      if (!(layer.flag & CD_FLAG_EXTERNAL) || !ti || !ti->write) {
        continue;
      }
      if (layer.data) {
        if (ti->release_external) {
          ti->release_external(layer.data, count);
        } else if (ti->free) {
          ti->free(layer.data, count, ti->size);
        }
      }
      layer.flag &= ~CD_FLAG_IN_MEMORY;
    }
  }
  CDataFile_release(cdf);
}
