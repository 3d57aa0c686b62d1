/* Helpers for data-block round trips: a main database built by hand, written into an undo memory
 * file or a document file and read back with the reader core; documents taken apart into blocks
 * and put together again (to damage them on purpose); field-by-field comparison of records
 * through the program's schema; and freeing of what the tests build and read.
 *
 * The release helpers know the records the writers and readers handle, so the tests do not
 * depend on the kernel modules that own those types. */
#pragma once

#include "doc_blocks.h"
#include "record_builders.h"

#include "QVO_datablocks.h"
#include "anim_io.h"
#include "QVO_memfile.h"
#include "QVO_readfile.h"
#include "QVO_writefile.h"
#include "main_split.h"
#include "readfile_intern.h"
#include "writefile_intern.h"

#include "QKE_customdata.h"
#include "QKE_global.h"
#include "QKE_gpencil.h"
#include "QKE_idprop.h"
#include "QKE_main.h"
#include "QKE_nla.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "SDNA.h"

#include "anim_types.h"
#include "brush_types.h"
#include "camera_types.h"
#include "colortools_types.h"
#include "group_types.h"
#include "id_types.h"
#include "idprop_types.h"
#include "image_types.h"
#include "key_types.h"
#include "lamp_types.h"
#include "material_types.h"
#include "mesh_types.h"
#include "metaball_types.h"
#include "object_types.h"
#include "packedfile_types.h"
#include "previewimage_types.h"
#include "script_types.h"
#include "text_types.h"
#include "texture_types.h"
#include "vfont_types.h"
#include "world_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qvo_dbtest
{

/* MEM_free_block reports a null block; the helpers free what may be absent. */
inline void free_block(const void *block)
{
  if (block) {
    MEM_free_block(const_cast<void *>(block));
  }
}

/* ---------------------------------------------------------------------- */
/* Releasing what the tests build and what a read returns                  */

inline void free_curvemapping(CurveMapping *cumap)
{
  if (!cumap) {
    return;
  }
  for (CurveMap &cuma : cumap->cm) {
    free_block(cuma.curve);
    free_block(cuma.table);
    free_block(cuma.premultable);
  }
  free_block(cumap);
}

inline void free_preview(PreviewImage *prv)
{
  if (prv) {
    free_block(prv->rect[0]);
    free_block(prv->rect[1]);
    free_block(prv);
  }
}

inline void free_packedfile(PackedFile *pf)
{
  if (pf) {
    free_block(pf->data);
    free_block(pf);
  }
}

inline void free_animdata(AnimData *adt)
{
  if (!adt) {
    return;
  }
  QKE_nlatrack_list_free(&adt->nla_tracks);
  qvo_release_fcurves(&adt->drivers);
  for (AnimOverride *aor = static_cast<AnimOverride *>(adt->overrides.first); aor;) {
    AnimOverride *next = aor->next;
    free_block(aor->rna_path);
    free_block(aor);
    aor = next;
  }
  free_block(adt);
}

inline void free_mtex_slots(MTex **slots)
{
  for (int a = 0; a < MAX_MTEX; a++) {
    free_block(slots[a]);
  }
}

inline void free_block_contents(ID *id)
{
  if (id->properties) {
    IDP_free_property(id->properties);
  }
  switch (ID_CODE(id->name[0], id->name[1])) {
  case ID_CA:
    free_animdata(reinterpret_cast<Camera *>(id)->adt);
    break;
  case ID_LA: {
    Lamp *la = reinterpret_cast<Lamp *>(id);
    free_animdata(la->adt);
    free_mtex_slots(la->mtex);
    free_curvemapping(la->curfalloff);
    free_preview(la->preview);
    break;
  }
  case ID_WO: {
    World *wrld = reinterpret_cast<World *>(id);
    free_animdata(wrld->adt);
    free_mtex_slots(wrld->mtex);
    free_preview(wrld->preview);
    break;
  }
  case ID_GR:
    QVI_list_free_links(&reinterpret_cast<Group *>(id)->gobject);
    break;
  case ID_IM:
    free_packedfile(reinterpret_cast<Image *>(id)->packedfile);
    free_preview(reinterpret_cast<Image *>(id)->preview);
    break;
  case ID_VF:
    free_packedfile(reinterpret_cast<VFont *>(id)->packedfile);
    break;
  case ID_KE: {
    Key *key = reinterpret_cast<Key *>(id);
    free_animdata(key->adt);
    for (KeyBlock *kb = static_cast<KeyBlock *>(key->block.first); kb; kb = kb->next) {
      free_block(kb->data);
      free_block(kb->weights);
    }
    QVI_list_free_links(&key->block);
    break;
  }
  case ID_MA: {
    Material *ma = reinterpret_cast<Material *>(id);
    free_animdata(ma->adt);
    free_mtex_slots(ma->mtex);
    free_block(ma->ramp_col);
    free_block(ma->ramp_spec);
    free_preview(ma->preview);
    break;
  }
  case ID_TE: {
    Tex *tex = reinterpret_cast<Tex *>(id);
    free_animdata(tex->adt);
    free_block(tex->plugin);
    free_block(tex->coba);
    free_block(tex->env);
    if (tex->pd) {
      free_block(tex->pd->coba);
      free_block(tex->pd);
    }
    free_block(tex->vd);
    free_preview(tex->preview);
    break;
  }
  case ID_BR:
    free_curvemapping(reinterpret_cast<Brush *>(id)->curve);
    break;
  case ID_ME: {
    Mesh *me = reinterpret_cast<Mesh *>(id);
    free_animdata(me->adt);
    free_block(me->mat);
    const PartialVisibility *pv = me->pv;
    CustomData_release_set(&me->vdata, pv ? pv->totvert : me->totvert);
    CustomData_release_set(&me->edata, pv ? pv->totedge : me->totedge);
    CustomData_release_set(&me->fdata, pv ? pv->totface : me->totface);
    if (me->pv) {
      free_block(me->pv->vert_map);
      free_block(me->pv->edge_map);
      free_block(me->pv->old_faces);
      free_block(me->pv->old_edges);
      free_block(me->pv);
    }
    break;
  }
  case ID_TX: {
    Text *text = reinterpret_cast<Text *>(id);
    free_block(text->name);
    free_block(text->undo_buf);
    for (TextLine *line = static_cast<TextLine *>(text->lines.first); line; line = line->next) {
      free_block(line->line);
      free_block(line->format);
    }
    QVI_list_free_links(&text->lines);
    QVI_list_free_links(&text->markers);
    break;
  }
  case ID_OB:
    free_animdata(reinterpret_cast<Object *>(id)->adt);
    break;
  case ID_MB: {
    MetaBall *mb = reinterpret_cast<MetaBall *>(id);
    free_animdata(mb->adt);
    free_block(mb->mat);
    free_block(mb->bb);
    QVI_list_free_links(&mb->elems);
    break;
  }
  case ID_AC:
    qvo_release_action_contents(id);
    break;
  case ID_IP:
    qvo_release_ipo_contents(id);
    break;
  case ID_GD:
    QKE_gpencil_data_free(reinterpret_cast<bGPdata *>(id));
    break;
  default:
    break;
  }
}

/* Frees every block of every list and the main record. */
inline void free_main(Main *main)
{
  if (!main) {
    return;
  }
  ListBase *lists[QKE_MAIN_LIST_ARRAY_LEN];
  const int count = QKE_main_list_array(main, lists);
  for (int a = 0; a < count; a++) {
    for (ID *id = static_cast<ID *>(lists[a]->first); id;) {
      ID *next = static_cast<ID *>(id->next);
      free_block_contents(id);
      free_block(id);
      id = next;
    }
    lists[a]->first = lists[a]->last = nullptr;
  }
  free_block(main);
}

inline void free_result(QuorvFileData *qfd)
{
  if (qfd) {
    free_main(qfd->main);
    free_block(qfd->user);
    free_block(qfd);
  }
}

/* The document m would be saved as in an undo step. */
inline Bytes undo_bytes(Main *m)
{
  MemFile mf = {};
  EXPECT_EQ(QVO_write_undo(m, nullptr, &mf, 0), 1);
  Bytes bytes = memfile_bytes(mf);
  QVO_memfile_free(&mf);
  return bytes;
}

/* A whole read of a document from memory, the reports (when given) kept on the file data while
 * reading; the caller frees the result. */
inline QuorvFileData *read_memory(const Bytes &bytes, ReportList *reports = nullptr)
{
  FileData *fd = qvo_open_memory(bytes.data(), int64_t(bytes.size()), reports);
  EXPECT_NE(fd, nullptr);
  if (!fd) {
    return nullptr;
  }
  if (reports) {
    fd->reports = reports;
  }
  QuorvFileData *qfd = qvo_read_document(fd, "");
  qvo_filedata_free(fd);
  EXPECT_NE(qfd, nullptr);
  return qfd;
}

/* ---------------------------------------------------------------------- */
/* Documents as blocks                                                     */

inline Bytes serialize(const Document &doc)
{
  Bytes out(doc.header.begin(), doc.header.end());
  for (const Block &block : doc.blocks) {
    BHead8 head = block.head;
    head.len = int(block.data.size());
    const uint8_t *h = reinterpret_cast<const uint8_t *>(&head);
    out.insert(out.end(), h, h + sizeof(head));
    out.insert(out.end(), block.data.begin(), block.data.end());
  }
  return out;
}

/* The block written for the record at address (its old address), or null. */
inline Block *block_of(Document &doc, const void *address)
{
  for (Block &block : doc.blocks) {
    if (block.head.old == uint64_t(uintptr_t(address)) && block.head.code != QVO_CODE_ENDB) {
      return &block;
    }
  }
  return nullptr;
}

/* The record of a block as the program's struct T (this build wrote it: same layout). */
template <typename T> T *record_of(Block *block)
{
  EXPECT_NE(block, nullptr);
  if (!block) {
    static T dummy;
    return &dummy;
  }
  EXPECT_GE(block->data.size(), sizeof(T));
  return reinterpret_cast<T *>(block->data.data());
}

/* A stored pointer field: the old address of the record it names. */
template <typename P> void store_address(P *&field, const void *address)
{
  field = static_cast<P *>(const_cast<void *>(address));
}

/* ---------------------------------------------------------------------- */
/* Field-by-field comparison                                               */

/* Compares every non-pointer field of two records of program struct struct_name, nested structs
 * field by field; fields named in skip (by their plain name, "us", "flag") are left out at every
 * level. Differences are reported with their dotted path. */
class RecordCompare
{
public:
  RecordCompare() : sdna_(SDNA_from_program_blob()) {}
  ~RecordCompare() { SDNA_free(sdna_); }
  RecordCompare(const RecordCompare &) = delete;
  RecordCompare &operator=(const RecordCompare &) = delete;

  void expect_equal(const char *struct_name, const void *a, const void *b,
                    const std::set<std::string> &skip = {})
  {
    ASSERT_NE(a, nullptr) << struct_name;
    ASSERT_NE(b, nullptr) << struct_name;
    const int index = SDNA_struct_index(sdna_, struct_name);
    ASSERT_GE(index, 0) << struct_name;
    compare(index, static_cast<const char *>(a), static_cast<const char *>(b), struct_name, skip,
            0);
  }

  void expect_equal_array(const char *struct_name, const void *a, const void *b, int count,
                          const std::set<std::string> &skip = {})
  {
    ASSERT_NE(a, nullptr) << struct_name;
    ASSERT_NE(b, nullptr) << struct_name;
    const int index = SDNA_struct_index(sdna_, struct_name);
    ASSERT_GE(index, 0) << struct_name;
    const size_t length = size_t(SDNA_struct_length(sdna_, index));
    for (int i = 0; i < count; i++) {
      const std::string path = std::string(struct_name) + "[" + std::to_string(i) + "]";
      compare(index, static_cast<const char *>(a) + length * size_t(i),
              static_cast<const char *>(b) + length * size_t(i), path, skip, 0);
    }
  }

private:
  SDNA *sdna_;

  static std::string plain_name(const char *name)
  {
    std::string out;
    for (const char *c = name; *c && *c != '['; c++) {
      if (*c != '*' && *c != '(' && *c != ')') {
        out += *c;
      }
    }
    return out;
  }

  void compare(int index, const char *a, const char *b, const std::string &path,
               const std::set<std::string> &skip, int depth)
  {
    const short *entry = sdna_->struct_table[index];
    const int first_struct_type = sdna_->struct_table[0][0];
    size_t offset = 0;
    for (int f = 0; f < entry[1]; f++) {
      const int type = entry[2 + 2 * f];
      const int name_index = entry[3 + 2 * f];
      const char *name = sdna_->name_table[name_index];
      const size_t size = size_t(SDNA_field_size(sdna_, name_index, type));
      const std::string field = plain_name(name);
      const bool pointer = name[0] == '*' || (name[0] == '(' && name[1] == '*');
      if (!pointer && !skip.count(field)) {
        const int nested =
            type >= first_struct_type ? SDNA_struct_index(sdna_, sdna_->type_names[type]) : -1;
        if (nested >= 0 && depth < 16) {
          const size_t element = size_t(sdna_->type_lengths[type]);
          const int count = SDNA_name_array_length(name);
          for (int k = 0; k < count; k++) {
            compare(nested, a + offset + element * size_t(k), b + offset + element * size_t(k),
                    path + "." + field + (count > 1 ? "[" + std::to_string(k) + "]" : ""), skip,
                    depth + 1);
          }
        } else {
          EXPECT_EQ(std::memcmp(a + offset, b + offset, size), 0) << path << "." << field;
        }
      }
      offset += size;
    }
  }
};

/* ---------------------------------------------------------------------- */
/* The fixture                                                             */

/* A main database the test fills, the writer and reader slots of every built type, and the
 * reads it makes, freed afterwards. */
struct DatablockFixture : testing::Test {
  Main *main = nullptr;
  std::vector<QuorvFileData *> reads;
  RecordCompare records;
  UserDef saved_userdef = {};

  void SetUp() override
  {
    QVO_register_datablock_types();
    QVO_install_pose_releases();
    saved_userdef = QKE_userdef;
    QKE_globals_init();
    main = QKE_globals.main;
  }

  void TearDown() override
  {
    for (QuorvFileData *qfd : reads) {
      free_result(qfd);
    }
    free_main(main);
    QKE_globals.main = nullptr;
    QVO_settings_folder_set(nullptr);
    QKE_userdef = saved_userdef;
  }

  /* A zeroed data block of struct T with one user, appended to its list of main. */
  template <typename T> T *add(short code, const char *name)
  {
    return qvo_records::add_id_block<T>(main, code, name);
  }

  /* The document main would be saved as in an undo step. */
  Bytes write_undo() { return undo_bytes(main); }

  /* A whole read of a document from memory; the fixture frees the result. */
  Main *read(const Bytes &bytes)
  {
    QuorvFileData *qfd = read_memory(bytes);
    if (!qfd) {
      return nullptr;
    }
    reads.push_back(qfd);
    return qfd->main;
  }

  Main *round_trip() { return read(write_undo()); }

  /* The n-th block of code in m, or null. */
  template <typename T> static T *nth(Main *m, short code, int n = 0)
  {
    return static_cast<T *>(QVI_list_link_at(QKE_main_list_of_idcode(m, code), n));
  }
};

/* ---------------------------------------------------------------------- */
/* Builders                                                                */

/* A packed file holding a copy of bytes (one zero byte allocated for none). */
inline PackedFile *make_packedfile(const std::string &bytes)
{
  PackedFile *pf = MEM_calloc_struct<PackedFile>("test packed file");
  pf->size = int(bytes.size());
  pf->data = MEM_alloc_block_zeroed(std::max<size_t>(bytes.size(), 1), "test packed data");
  std::memcpy(pf->data, bytes.data(), bytes.size());
  return pf;
}

inline CurveMapping *make_curvemapping(int points_per_curve)
{
  CurveMapping *cumap = MEM_calloc_struct<CurveMapping>("test curve mapping");
  cumap->flag = CUMA_DO_CLIP | CUMA_PREMULLED;
  cumap->cur = 3;
  cumap->clipr = {0.0f, 1.0f, 0.0f, 1.0f};
  for (int c = 0; c < CM_TOT; c++) {
    CurveMap &cuma = cumap->cm[c];
    cuma.totpoint = short(points_per_curve);
    cuma.curve = MEM_calloc_array<CurveMapPoint>(size_t(points_per_curve), "test points");
    for (int p = 0; p < points_per_curve; p++) {
      cuma.curve[p].x = float(p) / float(points_per_curve);
      cuma.curve[p].y = float(c + 1) * 0.1f + float(p);
      cuma.curve[p].flag = short(p & 1 ? CUMA_SELECT : 0);
    }
    /* A cache the document does not keep. */
    cuma.table = MEM_calloc_array<CurveMapPoint>(CM_TABLE + 1, "test table");
  }
  return cumap;
}

inline PreviewImage *make_preview(int small, int large)
{
  PreviewImage *prv = MEM_calloc_struct<PreviewImage>("test preview");
  const int sizes[2] = {small, large};
  for (int s = 0; s < 2; s++) {
    prv->w[s] = prv->h[s] = sizes[s];
    prv->rect[s] = MEM_calloc_array<int>(size_t(sizes[s] * sizes[s]), "test preview pixels");
    for (int p = 0; p < sizes[s] * sizes[s]; p++) {
      prv->rect[s][p] = p * 7 + s;
    }
  }
  return prv;
}

/* A text of the given lines, its name string and a marker on its second line. */
inline void fill_text_lines(Text *text, const std::vector<std::string> &lines)
{
  for (const std::string &content : lines) {
    TextLine *line = MEM_calloc_struct<TextLine>("textline");
    line->line = static_cast<char *>(MEM_alloc_block_zeroed(content.size() + 1, "textline_string"));
    std::memcpy(line->line, content.c_str(), content.size());
    line->len = int(content.size());
    QVI_list_push_back(&text->lines, line);
  }
}

inline MTex *make_mtex(Tex *tex, float colfac)
{
  MTex *mtex = MEM_calloc_struct<MTex>("test mtex");
  mtex->tex = tex;
  mtex->texco = TEXCO_UV;
  mtex->mapto = MAP_COL;
  std::strcpy(mtex->uvname, "UVTex");
  mtex->size[0] = mtex->size[1] = mtex->size[2] = 1.0f;
  mtex->colfac = colfac;
  return mtex;
}

inline ColorBand *make_colorband(int keys)
{
  ColorBand *coba = MEM_calloc_struct<ColorBand>("test colorband");
  coba->tot = short(keys);
  coba->cur = short(keys - 1);
  for (int k = 0; k < keys; k++) {
    coba->data[k] = {0.1f * float(k), 0.2f, 0.3f, 1.0f, float(k) / float(keys), k};
  }
  return coba;
}

/* Animation data with two tracks; the first holds a meta strip with two members. */
inline AnimData *make_animdata()
{
  AnimData *adt = MEM_calloc_struct<AnimData>("test AnimData");
  adt->flag = 0x4;
  adt->act_blendmode = NLASTRIP_MODE_ADD;
  adt->act_influence = 0.75f;
  AnimOverride *aor = MEM_calloc_struct<AnimOverride>("test override");
  const char *path = "location";
  aor->rna_path = static_cast<char *>(MEM_alloc_block_zeroed(std::strlen(path) + 1, "path"));
  std::strcpy(aor->rna_path, path);
  aor->array_index = 2;
  aor->value = 3.5f;
  QVI_list_push_back(&adt->overrides, aor);

  for (int t = 0; t < 2; t++) {
    NlaTrack *track = MEM_calloc_struct<NlaTrack>("test NlaTrack");
    std::snprintf(track->name, sizeof(track->name), "Track %d", t);
    track->index = t;
    track->flag = 0x2 * t;
    QVI_list_push_back(&adt->nla_tracks, track);
    NlaStrip *strip = MEM_calloc_struct<NlaStrip>("test NlaStrip");
    std::snprintf(strip->name, sizeof(strip->name), "Strip %d", t);
    strip->start = 10.0f * float(t);
    strip->end = strip->start + 5.0f;
    strip->scale = 1.0f;
    strip->repeat = 1.0f;
    strip->blendin = 0.5f;
    QVI_list_push_back(&track->strips, strip);
    if (t == 0) {
      strip->type = NLASTRIP_TYPE_META;
      for (int m = 0; m < 2; m++) {
        NlaStrip *member = MEM_calloc_struct<NlaStrip>("test NlaStrip");
        std::snprintf(member->name, sizeof(member->name), "Member %d", m);
        member->influence = 0.25f * float(m + 1);
        QVI_list_push_back(&strip->strips, member);
      }
    }
  }
  adt->actstrip =
      static_cast<NlaStrip *>(static_cast<NlaTrack *>(adt->nla_tracks.first)->strips.first);
  return adt;
}

} // namespace qvo_dbtest
