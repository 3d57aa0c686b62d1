/* Direct linking of the sub-records that several data-block types share: ID properties,
 * animation data and NLA strips, curve mappings, previews and mesh custom data. ID-property
 * trees are restored by the reader core (readfile_idprops.cpp).
 *
 * Every owned pointer is claimed through the reader's checked lookups, so a record reached twice
 * (a damaged or hostile document) gets one owner and the other pointer becomes null. Counts
 * stored beside a pointer are cut to what the relinked array really holds. Pointer fields that
 * have no meaning after a read are cleared, so no old address survives in a restored record. */

#include "datablock_io.h"

#include "readfile_intern.h"

#include "QKE_customdata.h"

#include "MEM_guardedalloc.h"

#include "SDNA.h"

#include "anim_types.h"
#include "colortools_types.h"
#include "customdata_types.h"
#include "meshdata_types.h"
#include "packedfile_types.h"
#include "previewimage_types.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

/* ---------------------------------------------------------------------- */
/* Arrays with a count in the owner                                        */

static int qvo_clamp_count(int count, size_t available)
{
  if (count < 0) {
    return 0;
  }
  return size_t(count) > available ? int(available) : count;
}

void *qvo_restore_struct_array(FileData *fd, const void *old, const char *struct_name, int *count)
{
  void *records = qvo_new_struct_address(fd, old, struct_name, count ? 0 : 1);
  if (!count) {
    return records;
  }
  if (!records) {
    *count = 0;
    return nullptr;
  }
  const int length = SDNA_struct_length(fd->memsdna, SDNA_struct_index(fd->memsdna, struct_name));
  *count = length > 0 ? qvo_clamp_count(*count, MEM_block_length(records) / size_t(length)) : 0;
  return records;
}

void *qvo_restore_raw_array(FileData *fd, const void *old, size_t element_size, int *count)
{
  size_t length = 0;
  void *array = qvo_new_data_record(fd, old, &length);
  if (!array || element_size == 0) {
    if (array) {
      MEM_free_block(array);
    }
    *count = 0;
    return nullptr;
  }
  *count = qvo_clamp_count(*count, length / element_size);
  return array;
}

/* ---------------------------------------------------------------------- */
/* Animation data                                                          */

void qvo_restore_nla_strips(FileData *fd, ListBase *strips, int depth)
{
  for (NlaStrip *strip = static_cast<NlaStrip *>(strips->first); strip; strip = strip->next) {
    const NlaStrip stored = qvo_take_pointers(fd, "NlaStrip", strip);
    strip->next = stored.next;
    strip->prev = stored.prev;
    strip->act = stored.act; /* library linking */
    /* The evaluation's recursion guard: a strip stored with it set would never play. */
    strip->flag = int(unsigned(strip->flag) & ~0x80000000u);
    qvo_terminate(strip->name);
    if (depth + 1 < QVO_MAX_NLA_NESTING) {
      strip->strips = stored.strips;
      qvo_relink_list(fd, &strip->strips, "NlaStrip");
      qvo_restore_nla_strips(fd, &strip->strips, depth + 1);
    }
    strip->fcurves = stored.fcurves;
    qvo_restore_fcurves(fd, &strip->fcurves);
    strip->modifiers = stored.modifiers;
    qvo_restore_fmodifiers(fd, &strip->modifiers);
  }
}

void qvo_restore_animdata(FileData *fd, AnimData **adt_field)
{
  AnimData *adt = static_cast<AnimData *>(qvo_new_struct_address(fd, *adt_field, "AnimData", 1));
  *adt_field = adt;
  if (!adt) {
    return;
  }
  const AnimData stored = qvo_take_pointers(fd, "AnimData", adt);
  adt->action = stored.action; /* library linking */
  adt->tmpact = stored.tmpact;
  adt->drivers = stored.drivers;
  qvo_restore_fcurves(fd, &adt->drivers);

  adt->overrides = stored.overrides;
  qvo_relink_list(fd, &adt->overrides, "AnimOverride");
  for (AnimOverride *aor = static_cast<AnimOverride *>(adt->overrides.first); aor;
       aor = aor->next) {
    aor->rna_path = qvo_new_string_address(fd, aor->rna_path, nullptr);
  }

  adt->nla_tracks = stored.nla_tracks;
  qvo_relink_list(fd, &adt->nla_tracks, "NlaTrack");
  for (NlaTrack *track = static_cast<NlaTrack *>(adt->nla_tracks.first); track;
       track = track->next) {
    qvo_terminate(track->name);
    qvo_relink_list(fd, &track->strips, "NlaStrip");
    qvo_restore_nla_strips(fd, &track->strips, 0);
  }
}

/* ---------------------------------------------------------------------- */
/* Curve mappings and previews                                             */

void qvo_restore_curvemapping(FileData *fd, CurveMapping **cumap_field)
{
  CurveMapping *cumap =
      static_cast<CurveMapping *>(qvo_new_struct_address(fd, *cumap_field, "CurveMapping", 1));
  *cumap_field = cumap;
  if (!cumap) {
    return;
  }
  const CurveMapping stored = qvo_take_pointers(fd, "CurveMapping", cumap);
  cumap->flag &= ~CUMA_PREMULLED;
  if (cumap->cur < 0 || cumap->cur >= CM_TOT) {
    cumap->cur = 0;
  }
  for (int a = 0; a < CM_TOT; a++) {
    CurveMap &cuma = cumap->cm[a];
    int totpoint = cuma.totpoint;
    cuma.curve = static_cast<CurveMapPoint *>(
        qvo_restore_struct_array(fd, stored.cm[a].curve, "CurveMapPoint", &totpoint));
    cuma.totpoint = short(totpoint);
  }
}

PreviewImage *qvo_restore_preview(FileData *fd, const void *old)
{
  PreviewImage *prv =
      static_cast<PreviewImage *>(qvo_new_struct_address(fd, old, "PreviewImage", 1));
  if (!prv) {
    return nullptr;
  }
  const PreviewImage stored = qvo_take_pointers(fd, "PreviewImage", prv);
  for (int size = 0; size < PREVIEW_SIZE_COUNT; size++) {
    if (prv->w[size] <= 0 || prv->h[size] <= 0) {
      prv->w[size] = prv->h[size] = 0;
    }
    const int64_t pixels = int64_t(prv->w[size]) * int64_t(prv->h[size]);
    prv->rect[size] = static_cast<int *>(qvo_new_array_address(fd, stored.rect[size], 4, pixels));
    if (!prv->rect[size]) {
      prv->w[size] = prv->h[size] = 0;
    }
  }
  return prv;
}

PackedFile *qvo_restore_packedfile(FileData *fd, const void *old)
{
  PackedFile *pf = static_cast<PackedFile *>(qvo_new_struct_address(fd, old, "PackedFile", 1));
  if (!pf) {
    return nullptr;
  }
  const PackedFile stored = qvo_take_pointers(fd, "PackedFile", pf);
  size_t length = 0;
  void *data = qvo_new_data_record(fd, stored.data, &length);
  /* Every user of a packed file reads size bytes from data: a short block would be read past,
   * and cut bytes are no valid file either, so the block falls back to its path. */
  if (!data || pf->size < 0 || length < size_t(pf->size)) {
    std::printf("Packed file dropped: size %d, %llu bytes stored\n", pf->size,
                (unsigned long long)(data ? length : 0));
    if (data) {
      MEM_free_block(data);
    }
    MEM_free_block(pf);
    return nullptr;
  }
  pf->data = data;
  pf->seek = std::clamp(pf->seek, 0, pf->size);
  return pf;
}

/* ---------------------------------------------------------------------- */
/* Mesh custom data                                                        */

void qvo_restore_dverts(FileData *fd, int count, MDeformVert *dverts)
{
  if (!dverts) {
    return;
  }
  for (int i = 0; i < count; i++) {
    dverts[i].dw = static_cast<MDeformWeight *>(
        qvo_restore_struct_array(fd, dverts[i].dw, "MDeformWeight", &dverts[i].totweight));
  }
}

void qvo_restore_mdisps(FileData *fd, int count, MDisps *mdisps, int external)
{
  if (!mdisps) {
    return;
  }
  for (int i = 0; i < count; i++) {
    MDisps &md = mdisps[i];
    size_t length = 0;
    md.disps = static_cast<float *>(qvo_new_data_record(fd, md.disps, &length));
    const size_t stored = length / (3 * sizeof(float));
    if (md.disps) {
      md.totdisp = qvo_clamp_count(md.totdisp, stored);
    } else if (!external || md.totdisp < 0) {
      /* External displacements come from the layer file, which checks their count itself. */
      md.totdisp = 0;
    }
  }
}

/* The layer's array, relinked as what its type stores; r_elements gets the elements it holds. */
static void *qvo_restore_layer_array(FileData *fd, const CustomDataLayer &layer, int *r_elements)
{
  const char *struct_name = nullptr;
  int struct_count = 0;
  CustomData_type_file_info(layer.type, &struct_name, &struct_count);
  *r_elements = 0;
  if (!struct_name || !struct_name[0] || struct_count <= 0) {
    /* Run-time kinds are never stored. */
    return nullptr;
  }
  int records = INT32_MAX;
  void *data = qvo_restore_struct_array(fd, layer.data, struct_name, &records);
  *r_elements = records / struct_count;
  return data;
}

int qvo_restore_customdata(FileData *fd, CustomData *data, int count)
{
  data->layers = static_cast<CustomDataLayer *>(
      qvo_restore_struct_array(fd, data->layers, "CustomDataLayer", &data->maxlayer));
  data->totlayer = qvo_clamp_count(data->totlayer, size_t(data->maxlayer));
  data->pool = nullptr;
  data->external = static_cast<CustomDataExternal *>(
      qvo_new_struct_address(fd, data->external, "CustomDataExternal", 1));
  if (data->external) {
    qvo_terminate(data->external->filename);
  }
  if (count < 0) {
    count = 0;
  }

  int longest = 0;
  for (int i = 0; i < data->totlayer;) {
    CustomDataLayer *layer = &data->layers[i];
    qvo_terminate(layer->name);
    /* A loaded array is always the layer's own. */
    layer->flag &= ~CD_FLAG_NOFREE;
    if (layer->flag & CD_FLAG_EXTERNAL) {
      layer->flag &= ~CD_FLAG_IN_MEMORY;
    }
    if (!CustomData_check_loaded_layer(data, i)) {
      continue;
    }
    int elements = 0;
    layer->data = qvo_restore_layer_array(fd, *layer, &elements);
    longest = std::max(longest, elements);
    const int restored = std::min(count, elements);
    if (layer->type == CDMDeformVert) {
      qvo_restore_dverts(fd, restored, static_cast<MDeformVert *>(layer->data));
    } else if (layer->type == CDMDisps) {
      qvo_restore_mdisps(fd, restored, static_cast<MDisps *>(layer->data),
                         layer->flag & CD_FLAG_EXTERNAL);
    }
    i++;
  }
  /* Arrays shorter than count are padded to it; a count whose arrays would outgrow the whole
   * document was never saved (a few bytes could claim gigabytes), and is cut to the longest array
   * stored. */
  const int64_t left = qvo_source_bound(fd);
  if (left >= 0 && count > longest) {
    const int64_t document = fd->seek + left;
    for (int i = 0; i < data->totlayer; i++) {
      if (int64_t(count) * CustomData_type_size(data->layers[i].type) > document) {
        count = longest;
        break;
      }
    }
  }
  /* Pads arrays shorter than count with zeroed elements (whose weights and displacements are
   * null and zero) and recomputes offsets and active layers. */
  CustomData_check_loaded_set(data, count);
  return count;
}
