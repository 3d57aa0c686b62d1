/* Round trips of objects through the object type writer and linkers, with the kernel's object
 * free releasing what a read gives them.
 *
 * The modifier types are stood in for by minimal type records for the types the tests use
 * (the modifier subsystem registers the real ones): their struct names and sizes, the walkers
 * of their data-block pointers and the frees of the records a read attaches. Legacy records,
 * which no writer stores, are put into written documents as extra blocks. */
#pragma once

#include "datablock_fixture.h"

#include "object_io.h"
#include "session_io.h"

#include "QKE_effect.h"
#include "QKE_geometry.h"
#include "QKE_kernel.h"
#include "QKE_modifier.h"
#include "QKE_pointcache.h"
#include "QKE_report.h"

#include "modifier_types.h"
#include "object_legacy_types.h"
#include "physics_types.h"
#include "property_types.h"

#include <functional>

namespace qvo_obtest
{

using namespace qvo_dbtest;

/* ---------------------------------------------------------------------- */
/* The modifier-type stand-in                                              */

inline void free_if_set(void *block)
{
  // A read leaves a pointer null when nothing was stored for it, so the frees below pass their
  // pointers through here.
  if (block) {
    MEM_free_block(block);
  }
}

// Like the other frees here, this releases what hangs on the modifier and leaves the modifier
// record itself to the caller.
inline void free_hook(ModifierData *md)
{
  free_if_set(reinterpret_cast<HookModifierData *>(md)->indexar);
}

// The eight arrays are separate blocks, and each of them can be missing on its own.
inline void free_meshdeform(ModifierData *md)
{
  MeshDeformModifierData *mmd = reinterpret_cast<MeshDeformModifierData *>(md);
  for (void *array :
       {static_cast<void *>(mmd->bindinfluences), static_cast<void *>(mmd->bindoffsets),
        static_cast<void *>(mmd->bindcagecos), static_cast<void *>(mmd->dyngrid),
        static_cast<void *>(mmd->dyninfluences), static_cast<void *>(mmd->dynverts),
        static_cast<void *>(mmd->bindweights), static_cast<void *>(mmd->bindcos)}) {
    free_if_set(array);
  }
}

// The effector weights hang on sim_parms and must go before it, as their pointer is lost with that
// record.
inline void free_cloth(ModifierData *md)
{
  ClothModifierData *cmd = reinterpret_cast<ClothModifierData *>(md);
  if (cmd->sim_parms) {
    free_if_set(cmd->sim_parms->effector_weights);
    MEM_free_block(cmd->sim_parms);
  }
  free_if_set(cmd->coll_parms);
  qvo_release_pointcaches(&cmd->ptcaches);
}

// Follows the same order: the normals are reached through fss, so they are released before it.
inline void free_fluidsim(ModifierData *md)
{
  FluidsimModifierData *fluidmd = reinterpret_cast<FluidsimModifierData *>(md);
  if (fluidmd->fss) {
    free_if_set(fluidmd->fss->meshSurfNormals);
    MEM_free_block(fluidmd->fss);
  }
}

// The domain holds both cache lists inside its own record, so they are released before the domain.
// Flow and collision settings are checked separately, since any of the three can be absent.
inline void free_smoke(ModifierData *md)
{
  SmokeModifierData *smd = reinterpret_cast<SmokeModifierData *>(md);
  if (SmokeDomainSettings *domain = smd->domain) {
    free_if_set(domain->effector_weights);
    free_if_set(domain->shadow);
    qvo_release_pointcaches(&domain->ptcaches[0]);
    qvo_release_pointcaches(&domain->ptcaches[1]);
    MEM_free_block(domain);
  }
  free_if_set(smd->flow);
  if (smd->coll) {
    free_if_set(smd->coll->points);
    MEM_free_block(smd->coll);
  }
}

inline void walk_first_object(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user)
{
  /* Hook and MeshDeform keep their object first after the header. */
  walk(user, ob, reinterpret_cast<Object **>(reinterpret_cast<char *>(md) + sizeof(ModifierData)));
}

// Passes the addresses of the pointers, so the walker can replace them with the objects of the new
// main.
inline void walk_wave_objects(ModifierData *md, Object *ob, QKE_ObjectLinkFn walk, void *user)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  walk(user, ob, &wmd->objectcenter);
  walk(user, ob, &wmd->map_object);
}

// Names the two objects as well as the texture, as this walk is the one for data blocks of every
// code.
inline void walk_wave_blocks(ModifierData *md, Object *ob, QKE_IDLinkFn walk, void *user)
{
  WaveModifierData *wmd = reinterpret_cast<WaveModifierData *>(md);
  walk(user, ob, reinterpret_cast<ID **>(&wmd->texture));
  walk(user, ob, reinterpret_cast<ID **>(&wmd->objectcenter));
  walk(user, ob, reinterpret_cast<ID **>(&wmd->map_object));
}

// The record starts zeroed and the copies stop one byte short, so both names end in a zero even
// when they are cut. Each type is a mesh deformer; callers add only the functions that their type
// needs.
inline ModifierTypeRecord make_type(const char *name, const char *struct_name, int size)
{
  ModifierTypeRecord mti = {};
  std::strncpy(mti.name, name, sizeof(mti.name) - 1);
  std::strncpy(mti.structName, struct_name, sizeof(mti.structName) - 1);
  mti.structSize = size;
  mti.kind = MODIFIER_KIND_DEFORM_ONLY;
  mti.flags = MOD_TYPE_ACCEPTS_MESH;
  return mti;
}

/* The types the tests use; "Decimate" (6) and "Array" (12) stay unregistered. */
inline void register_test_modifier_types()
{
  // Static, because the registry is given the addresses of these records and uses them after this
  // function has returned.
  static ModifierTypeRecord types[NUM_MODIFIER_TYPES];
  types[MODIFIER_TYPE_SUBSURF] =
      make_type("Subsurf", "SubsurfModifierData", sizeof(SubsurfModifierData));
  types[MODIFIER_TYPE_BUILD] = make_type("Build", "BuildModifierData", sizeof(BuildModifierData));
  types[MODIFIER_TYPE_WAVE] = make_type("Wave", "WaveModifierData", sizeof(WaveModifierData));
  types[MODIFIER_TYPE_WAVE].forEachObject = walk_wave_objects;
  types[MODIFIER_TYPE_WAVE].forEachDataBlock = walk_wave_blocks;
  types[MODIFIER_TYPE_HOOK] = make_type("Hook", "HookModifierData", sizeof(HookModifierData));
  types[MODIFIER_TYPE_HOOK].freeSettings = free_hook;
  types[MODIFIER_TYPE_HOOK].forEachObject = walk_first_object;
  // A value other than zero, so a modifier set up by its type can be told from a record that was
  // only zeroed.
  types[MODIFIER_TYPE_HOOK].initSettings = [](ModifierData *md) {
    reinterpret_cast<HookModifierData *>(md)->force = 1.0f;
  };
  types[MODIFIER_TYPE_MESHDEFORM] =
      make_type("MeshDeform", "MeshDeformModifierData", sizeof(MeshDeformModifierData));
  types[MODIFIER_TYPE_MESHDEFORM].freeSettings = free_meshdeform;
  types[MODIFIER_TYPE_MESHDEFORM].forEachObject = walk_first_object;
  types[MODIFIER_TYPE_CLOTH] = make_type("Cloth", "ClothModifierData", sizeof(ClothModifierData));
  types[MODIFIER_TYPE_CLOTH].freeSettings = free_cloth;
  types[MODIFIER_TYPE_COLLISION] =
      make_type("Collision", "CollisionModifierData", sizeof(CollisionModifierData));
  types[MODIFIER_TYPE_FLUIDSIM] =
      make_type("Fluidsim", "FluidsimModifierData", sizeof(FluidsimModifierData));
  types[MODIFIER_TYPE_FLUIDSIM].freeSettings = free_fluidsim;
  types[MODIFIER_TYPE_SMOKE] = make_type("Smoke", "SmokeModifierData", sizeof(SmokeModifierData));
  types[MODIFIER_TYPE_SMOKE].freeSettings = free_smoke;
  for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
    // Types without a name are registered as null, which also removes whatever was registered for
    // them before.
    QKE_modifier_type_register(type, types[type].name[0] ? &types[type] : nullptr);
  }
}

inline void unregister_test_modifier_types()
{
  for (int type = 0; type < NUM_MODIFIER_TYPES; type++) {
    QKE_modifier_type_register(type, nullptr);
  }
}

/* ---------------------------------------------------------------------- */
/* Builders                                                                */

template <typename T> T *add_modifier(Object *ob, int type)
{
  // T must begin with the modifier header and match the registered struct of type; the cast does
  // not check either.
  T *md = reinterpret_cast<T *>(QKE_modifier_create(type));
  EXPECT_NE(md, nullptr) << type;
  QVI_list_push_back(&ob->modifiers, md);
  // The name is made unique after the insertion, against the other modifiers in the list.
  QKE_modifier_make_name_unique(&ob->modifiers, reinterpret_cast<ModifierData *>(md));
  return md;
}

using qvo_records::cache_frame;

/* ---------------------------------------------------------------------- */
/* Documents with extra blocks                                             */

inline int struct_index(const char *struct_name)
{
  // Loads the program's struct descriptions for each lookup and frees them again, so the caller
  // gets a plain index with nothing to release. An unknown name is reported as a failure.
  SDNA *sdna = SDNA_from_program_blob();
  const int index = SDNA_struct_index(sdna, struct_name);
  SDNA_free(sdna);
  EXPECT_GE(index, 0) << struct_name;
  return index;
}

/* A "DATA" block of count records of struct_name stored under address. */
inline Block struct_block(const char *struct_name, const void *records, size_t size,
                          const void *address, int count = 1)
{
  // size is the length of all the records together, not of one, so count and size must agree.
  Block block;
  block.code = "DATA";
  block.head = {};
  block.head.code = QVO_CODE_DATA;
  // A pointer in another stored record resolves to this block if it holds the same value, so
  // address only has to be unique in the document.
  block.head.old = uint64_t(uintptr_t(address));
  block.head.SDNAnr = struct_index(struct_name);
  block.head.nr = count;
  const uint8_t *bytes = static_cast<const uint8_t *>(records);
  block.data.assign(bytes, bytes + size);
  return block;
}

// Stores the bytes of T as they are, so T must be laid out as the program describes struct_name.
template <typename T>
Block record_block(const char *struct_name, const T &record, const void *address)
{
  return struct_block(struct_name, &record, sizeof(T), address);
}

/* A raw "DATA" block of the bytes stored under address. */
inline Block raw_block(const void *data, size_t size, const void *address)
{
  Block block;
  block.code = "DATA";
  // The cleared head leaves the struct number at 0, so the block does not say what its bytes are.
  block.head = {};
  block.head.code = QVO_CODE_DATA;
  block.head.old = uint64_t(uintptr_t(address));
  block.head.nr = 1;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  block.data.assign(bytes, bytes + size);
  return block;
}

/* Puts blocks right behind the record stored for owner, among its sub-blocks. */
inline void insert_after(Document &doc, const void *owner, const std::vector<Block> &blocks)
{
  // The place matters, since sub-blocks belong to the data block they follow. The search returns
  // right after the insertion, which shifts the blocks behind it.
  for (size_t i = 0; i < doc.blocks.size(); i++) {
    if (doc.blocks[i].head.old == uint64_t(uintptr_t(owner))) {
      doc.blocks.insert(doc.blocks.begin() + long(i) + 1, blocks.begin(), blocks.end());
      return;
    }
  }
  ADD_FAILURE() << "no block for the owner";
}

/* The blocks of the document stored as struct_name. */
inline int count_struct_blocks(const Document &doc, const char *struct_name)
{
  const int index = struct_index(struct_name);
  int count = 0;
  for (const Block &block : doc.blocks) {
    // Adds 1 for each match. Only "DATA" blocks count, so a data block's own record is left out
    // even if its struct is the same.
    count += block.head.code == QVO_CODE_DATA && block.head.SDNAnr == index;
  }
  return count;
}

/* ---------------------------------------------------------------------- */
/* The fixture                                                             */

/* A main the test fills, freed through the kernel like every main read back from it. */
struct ObjectFixture : testing::Test {
  Main *main = nullptr;
  // Every result is held until TearDown, so pointers into a main that was read stay valid for the
  // whole test.
  std::vector<QuorvFileData *> reads;
  RecordCompare records;
  // Collects the messages of all reads in a test; count_reports looks through them.
  ReportList reports = {};
  Document doc;

  void SetUp() override
  {
    // The modifier types are registered before any object is built, as add_modifier creates its
    // records through them.
    QKE_kernel_init();
    QKE_geometry_init();
    register_test_modifier_types();
    QVO_register_datablock_types();
    QVO_install_pose_releases();
    QKE_globals_init();
    // The fixture works on the global main and does not make its own, so TearDown must destroy it
    // and clear the global pointer.
    main = QKE_globals.main;
    QKE_report_list_init(&reports, RPT_STORE);
  }

  void TearDown() override
  {
    // The results of reading and the main go first, while the modifier types are still registered:
    // their frees release what hangs on each modifier.
    for (QuorvFileData *qfd : reads) {
      QVO_free_document_data(qfd);
    }
    QKE_main_destroy(main);
    QKE_globals.main = nullptr;
    QKE_report_list_clear(&reports);
    // Undoes a settings folder set by a test, so it does not carry over to the next.
    QVO_settings_folder_set(nullptr);
    unregister_test_modifier_types();
  }

  /* A zeroed data block of struct T with one user, appended to its list of main. */
  template <typename T> T *add(short code, const char *name)
  {
    return qvo_records::add_id_block<T>(main, code, name);
  }

  Object *add_object(const char *name, short type = OB_EMPTY)
  {
    Object *ob = add<Object>(ID_OB, name);
    ob->type = type;
    return ob;
  }

  Bytes write_undo() { return undo_bytes(main); }

  /* The document of main, taken apart for the test to change. */
  void write() { doc = parse_document(write_undo()); }

  // Gives a typed view into doc, so changes made through it are seen by read_doc(). Call write()
  // first.
  template <typename T> T *stored(const void *address)
  {
    return record_of<T>(block_of(doc, address));
  }
  /* The bytes of the block stored under address. */
  void *block_of_data(const void *address)
  {
    // Returns null after reporting a missing block, so the test goes on and the caller must not
    // use the result unchecked.
    Block *block = block_of(doc, address);
    EXPECT_NE(block, nullptr);
    return block ? block->data.data() : nullptr;
  }

  // Takes over the document data and returns its main, which lives until TearDown. A failed read
  // is reported and gives null.
  Main *keep(QuorvFileData *qfd)
  {
    EXPECT_NE(qfd, nullptr);
    if (!qfd) {
      return nullptr;
    }
    reads.push_back(qfd);
    return qfd->main;
  }

  /* Reads as a document file does. */
  Main *read(const Bytes &bytes)
  {
    return keep(QVO_read_document_memory(bytes.data(), int64_t(bytes.size()), &reports));
  }
  Main *read_doc() { return read(serialize(doc)); }
  Main *round_trip() { return read(write_undo()); }

  /* Reads main back as an undo step. */
  Main *undo_round_trip()
  {
    // The step is local and freed before the return, so the main that was read must not depend on
    // its buffers.
    MemFile mf = {};
    EXPECT_EQ(QVO_write_undo(main, nullptr, &mf, 0), 1);
    // The current main is passed along with the step, unlike in read(), which gets only the bytes.
    Main *m = keep(QVO_read_document_undo(main, "", &mf, &reports));
    QVO_memfile_free(&mf);
    return m;
  }

  int count_reports(short type, const char *message) const
  {
    int count = 0;
    for (const Report *report = static_cast<const Report *>(reports.list.first); report;
         report = report->next) {
      // Both the type and the whole text must match; part of a message does not count.
      count += report->type == type && std::strcmp(report->message, message) == 0;
    }
    return count;
  }

  template <typename T> static T *nth(Main *m, short code, int n = 0)
  {
    return static_cast<T *>(QVI_list_link_at(QKE_main_list_of_idcode(m, code), n));
  }
  static Object *object_named(Main *m, const char *name)
  {
    for (Object *ob = static_cast<Object *>(m->objects.first); ob;
         ob = static_cast<Object *>(ob->id.next)) {
      // Skips the two letters of the type code that stand before each name, so "OBCube" is found
      // as "Cube".
      if (std::strcmp(ob->id.name + 2, name) == 0) {
        return ob;
      }
    }
    return nullptr;
  }
  // The position is not checked against T, so the caller must know which modifier stands there.
  template <typename T = ModifierData> static T *modifier_at(Object *ob, int n)
  {
    return static_cast<T *>(QVI_list_link_at(&ob->modifiers, n));
  }
};

} // namespace qvo_obtest
