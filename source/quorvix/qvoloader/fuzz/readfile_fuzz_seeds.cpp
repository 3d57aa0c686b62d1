/* Writes the seed documents of the reader's fuzz target into a folder: the writer's output for
 * an empty main, small documents of every header form with a schema of a few structs (records
 * to reconstruct, ID properties, lists, a screen, a library with a placeholder and user
 * preferences), and a whole session (window layout, scene with strips, objects with modifiers,
 * logic bricks, pose and particles) saved as a file and as an undo step. Small seeds let the
 * fuzzer reach the block loop and the linkers quickly; the session reaches every group's rules.
 * Large seeds (a long property list linked both ways, many placeholders of a document that is its
 * own library, as "doc.quorv" the targets read) make work that grows faster than the input show
 * as timeouts; the file-path target's seeds add them gzip-compressed at sizes only compression
 * fits into its limit; the browsing target's add a document whose blocks carry previews. */

#include "../tests/large_documents.h"
#include "../tests/readfile_doc_writer.h"
#include "../tests/session_builder.h"
#include "fuzz_stand_ins.h"

#include "QVO_datablocks.h"
#include "QVO_memfile.h"
#include "QVO_writefile.h"
#include "pose_io.h"

#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_icons.h"
#include "QKE_idprop.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_modifier.h"

#include "camera_types.h"
#include "idprop_types.h"
#include "lamp_types.h"
#include "previewimage_types.h"

#include <cstdio>
#include <string>

using namespace qvo_test;

static bool write_seed(const std::string &folder, const std::string &name, const Bytes &bytes)
{
  const std::string path = folder + "/" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

static Bytes small_document(int pointer_size, bool big_endian)
{
  DocWriter doc(pointer_size, big_endian);
  add_test_structs(doc.schema);
  doc.dna1();
  DocRecord fg = doc.record("FileGlobal");
  fg.set_int("subversion", 5).set_int("minversion", 250).set_chars("filename", "/seed.quorv");
  fg.set_pointer("curscreen", 0x400).set_pointer("curscene", 0x500);
  doc.struct_block("GLOB", 0x100, fg);

  DocRecord cam = datablock(doc, "Camera", "CAcam");
  cam.set_float("lens", 35).set_float("clipsta", 0.1).set_pointer("id.properties", 0x3000);
  cam.set_pointer("dof_ob", 0x600).set_int("id.flag", 0x200);
  doc.struct_block("CA", 0x200, cam);
  DocRecord root = doc.record("IDProperty");
  root.set_int("type", IDP_GROUP).set_chars("name", "root");
  root.set_pointer("data.group.first", 0x3100).set_pointer("data.group.last", 0x3200);
  doc.struct_block("DATA", 0x3000, root);
  DocRecord str = doc.record("IDProperty");
  str.set_int("type", IDP_STRING).set_pointer("data.pointer", 0x4000).set_int("len", 4);
  str.set_pointer("next", 0x3200);
  doc.struct_block("DATA", 0x3100, str);
  DocRecord arr = doc.record("IDProperty");
  arr.set_int("type", IDP_ARRAY).set_int("subtype", IDP_GROUP).set_int("len", 1);
  arr.set_pointer("data.pointer", 0x4100).set_pointer("prev", 0x3100);
  doc.struct_block("DATA", 0x3200, arr);
  doc.raw_block("DATA", 0x4000, Bytes{'a', 'b', 'c', 0});
  Bytes pointers;
  doc.schema.put(pointers, 0x3300, pointer_size);
  doc.raw_block("DATA", 0x4100, pointers);
  DocRecord dbl = doc.record("IDProperty");
  dbl.set_int("type", IDP_DOUBLE).set_int("data.val", 7);
  doc.struct_block("DATA", 0x3300, dbl);

  doc.struct_block("SN", 0x400, datablock(doc, "bScreen", "SNscreen").set_pointer("scene", 0x500));
  doc.struct_block("SC", 0x500, datablock(doc, "Scene", "SCscene").set_pointer("camera", 0x600));
  doc.struct_block("OB", 0x600, datablock(doc, "Object", "OBcam").set_pointer("data", 0x200));
  doc.struct_block("LI", 0x700, datablock(doc, "Library", "LIlib"));
  doc.struct_block("ID", 0x800, doc.record("ID").set_chars("name", "OBlinked"));
  doc.struct_block("USER", 0x900, doc.record("UserDef").set_int("flag", 1));
  doc.endb();
  return doc.bytes();
}

static bool write_undo_seed(const std::string &folder, const std::string &name)
{
  MemFile mf = {};
  bool ok = QVO_write_undo(QKE_globals.main, nullptr, &mf, 0) == 1;
  if (ok) {
    Bytes bytes;
    for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c;
         c = c->next) {
      bytes.insert(bytes.end(), c->buffer, c->buffer + c->size);
    }
    ok = write_seed(folder, name, bytes);
  }
  QVO_memfile_free(&mf);
  return ok;
}

/* The whole session as a document file and as an undo step, with the kernel started as the
 * fuzz target starts it. */
static bool write_session_seeds(const std::string &folder)
{
  QKE_kernel_init();
  QKE_geometry_init();
  QVO_register_datablock_types();
  qvo_fuzz_register_modifier_types();
  const QVO_RiggingHooks saved_rigging = QVO_rigging_hooks;
  qvo_fuzz_set_rigging_hooks();
  QKE_globals_init();
  qvo_session::build_session();

  const std::string path = folder + "/session_file.quorv";
  bool ok = QVO_write_file(QKE_globals.main, path.c_str(), 0, nullptr) == 1;
  ok &= write_undo_seed(folder, "session_undo.quorv");

  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  QVO_rigging_hooks = saved_rigging;
  for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
    QKE_modifier_type_register(type, nullptr);
  }
  return ok;
}

/* Animation of every kind the document stores: an action with groups, markers and modifiers,
 * a lamp whose drivers read the camera, and an NLA strip with its own curves. */
static bool write_animation_seed(const std::string &folder)
{
  QKE_globals_init();
  QVO_register_datablock_types();
  qvo_fuzz_set_rigging_hooks();
  Main *main = QKE_globals.main;
  Camera *cam = qvo_records::add_id_block<Camera>(main, ID_CA, "Camera");
  Lamp *la = qvo_records::add_id_block<Lamp>(main, ID_LA, "Lamp");
  bAction *act = qvo_anim_test::make_action(main);
  la->adt = MEM_calloc_struct<AnimData>("seed AnimData");
  la->adt->action = act;
  act->id.us++;
  FCurve *driven = qvo_anim_test::add_fcurve(&la->adt->drivers, "energy", 0, 2);
  qvo_anim_test::add_driver(driven, &cam->id, &la->id);
  NlaTrack *track = MEM_calloc_struct<NlaTrack>("seed NlaTrack");
  QVI_list_push_back(&la->adt->nla_tracks, track);
  NlaStrip *strip = MEM_calloc_struct<NlaStrip>("seed NlaStrip");
  strip->end = strip->actend = 10.0f;
  strip->scale = strip->repeat = 1.0f;
  QVI_list_push_back(&track->strips, strip);
  qvo_anim_test::add_fcurve(&strip->fcurves, "influence", 0, 2);
  qvo_anim_test::add_modifier(&strip->modifiers, FMODIFIER_TYPE_GENERATOR);
  const bool ok = write_undo_seed(folder, "animation_undo.quorv");
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  return ok;
}
#ifdef QVO_FUZZ_PREVIEW_SEEDS
/* One block of every type with previews, each with pixels of both sizes, and a material
 * without, as the file browser lists them. */
static bool write_preview_seed(const std::string &folder)
{
  QKE_globals_init();
  QVO_register_datablock_types();
  Main *main = QKE_globals.main;
  int shade = 0;
  for (short code : {ID_MA, ID_LA, ID_TE, ID_IM, ID_WO}) {
    ID *id = QKE_id_create_in_list(QKE_main_list_of_idcode(main, code), code, "seed");
    PreviewImage *prv = id ? QKE_previewimg_get(id) : nullptr;
    for (int size = 0; prv && size < PREVIEW_SIZE_COUNT; size++) {
      prv->w[size] = 2 + size;
      prv->h[size] = 1 + size;
      prv->rect[size] = MEM_calloc_array<int>(size_t(prv->w[size] * prv->h[size]), "seed pixels");
      for (int i = 0; prv->rect[size] && i < prv->w[size] * prv->h[size]; i++) {
        prv->rect[size][i] = 0x10203040 + shade++;
      }
    }
  }
  QKE_id_create_in_list(QKE_main_list_of_idcode(main, ID_MA), ID_MA, "plain");
  const std::string path = folder + "/previews_file.quorv";
  const bool ok = QVO_write_file(main, path.c_str(), 0, nullptr) == 1;
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  return ok;
}
#endif

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  QVO_install_pose_releases();
  bool ok = true;
  for (int pointer_size : {4, 8}) {
    for (bool big_endian : {false, true}) {
      const std::string name = std::string("small_") + (pointer_size == 4 ? "4" : "8") +
                               (big_endian ? "_be" : "_le") + ".quorv";
      ok &= write_seed(folder, name, small_document(pointer_size, big_endian));
    }
  }

  /* The writer's own output: an empty main, then one block of every type the kernel lays out,
   * the first carrying ID properties. */
  QKE_globals_init();
  QVO_register_datablock_types();
  ok &= write_undo_seed(folder, "writer_empty_main.quorv");
  const short codes[] = {ID_SC, ID_OB, ID_CA, ID_LA, ID_MA, ID_TE, ID_WO, ID_IM, ID_BR,
                         ID_GR, ID_KE, ID_TX, ID_ME, ID_CU, ID_LT, ID_AC, ID_AR, ID_NT};
  bool first = true;
  for (short code : codes) {
    ID *id = QKE_id_create_in_list(QKE_main_list_of_idcode(QKE_globals.main, code), code, "seed");
    if (id && first) {
      first = false;
      IDProperty *group = IDP_id_properties_get(id, 1);
      IDPropertyTemplate value = {};
      value.d = 0.5;
      IDP_group_add(group, IDP_create(IDP_DOUBLE, value, "half"));
      value.str = "text";
      IDP_group_add(group, IDP_create(IDP_STRING, value, "words"));
    }
  }
  ok &= write_undo_seed(folder, "writer_every_type.quorv");
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;

  ok &= write_session_seeds(folder);
  ok &= write_animation_seed(folder);

  /* Within 128 KiB uncompressed. */
  ok &= write_seed(folder, "list_ordered.quorv", idprop_list_document(900, false));
  ok &= write_seed(folder, "list_reversed.quorv", idprop_list_document(900, true));
  ok &= write_seed(folder, "placeholders.quorv", self_library_document("doc.quorv", 400));
#ifdef QVO_FUZZ_PREVIEW_SEEDS
  ok &= write_preview_seed(folder);
#endif
#ifdef QVO_FUZZ_COMPRESSED_SEEDS
  /* Within 1 MiB compressed. */
  ok &= write_seed(folder, "list_reversed_large.quorv.gz",
                   gzip_bytes(idprop_list_document(50000, true), Z_BEST_COMPRESSION));
  ok &= write_seed(folder, "placeholders_large.quorv.gz",
                   gzip_bytes(self_library_document("doc.quorv", 5000), Z_BEST_COMPRESSION));
  ok &= write_seed(folder, "small_8_le.quorv.gz", gzip_bytes(small_document(8, false)));
#endif
  return ok ? 0 : 1;
}
