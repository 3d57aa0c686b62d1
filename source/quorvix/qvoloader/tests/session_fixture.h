/* Whole sessions through documents: the session of session_builder.h built in a fresh main
 * database with the object group's stand-in modifier types (and one for particle-system
 * modifiers, which that set lacks), the pose group's stand-in rigging hooks, the current screen
 * taken from the first window, and the blocks of saved documents listed for comparison. */
#pragma once

#include "session_builder.h"

#include "object_fixture.h"
#include "pose_fixture.h"

#include "screen_io.h"

#include "SDNA.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qvo_sessiontest
{

using namespace qvo_obtest;

/* One line per block: code, struct name ("raw" for raw data), length and record count. */
inline std::vector<std::string> block_labels(const Document &doc)
{
  SDNA *sdna = SDNA_from_program_blob();
  std::vector<std::string> out;
  for (const Block &block : doc.blocks) {
    std::string name = "raw";
    if (block.head.SDNAnr > 0 && block.head.SDNAnr < sdna->struct_count) {
      name = sdna->type_names[sdna->struct_table[block.head.SDNAnr][0]];
    }
    out.push_back(block.code + " " + name + " #" + std::to_string(block.head.SDNAnr) + " len " +
                  std::to_string(block.head.len) + " x" + std::to_string(block.head.nr));
  }
  SDNA_free(sdna);
  return out;
}

/* Fails at the first block where the two documents part, with the blocks around it. */
inline void expect_same_blocks(const Document &first, const Document &second)
{
  EXPECT_TRUE(first.ended && second.ended) << "both documents end with ENDB";
  const std::vector<std::string> a = block_labels(first);
  const std::vector<std::string> b = block_labels(second);
  const size_t common = std::min(a.size(), b.size());
  size_t at = 0;
  while (at < common && a[at] == b[at]) {
    at++;
  }
  if (at == common && a.size() == b.size()) {
    return;
  }
  std::string context;
  for (size_t i = at >= 4 ? at - 4 : 0; i < std::min(at + 4, std::max(a.size(), b.size())); i++) {
    context += (i == at ? "> " : "  ") + std::to_string(i) + ": " +
               (i < a.size() ? a[i] : std::string("-")) + "  |  " +
               (i < b.size() ? b[i] : std::string("-")) + "\n";
  }
  ADD_FAILURE() << "the documents part at block " << at << " of " << a.size() << " / " << b.size()
                << " (first | second):\n"
                << context;
}

/* Compares the non-pointer fields of every struct block of two documents whose blocks match
 * (expect_same_blocks), block by block and record by record; skip names, per struct, the fields
 * (plain names, at every nesting level) a read is meant to change. Raw blocks are not compared:
 * many of them are arrays of addresses. */
inline void expect_same_records(RecordCompare &records, const Document &first,
                                const Document &second,
                                const std::map<std::string, std::set<std::string>> &skip)
{
  if (block_labels(first) != block_labels(second)) {
    return; /* reported by expect_same_blocks */
  }
  SDNA *sdna = SDNA_from_program_blob();
  for (size_t i = 0; i < first.blocks.size(); i++) {
    const Block &a = first.blocks[i];
    const Block &b = second.blocks[i];
    if (a.head.SDNAnr <= 0 || a.code == "DNA1" || a.code == "ENDB" || a.code == "REND") {
      continue;
    }
    const std::string name = sdna->type_names[sdna->struct_table[a.head.SDNAnr][0]];
    SCOPED_TRACE("block " + std::to_string(i) + " " + a.code + " " + name);
    const auto found = skip.find(name);
    records.expect_equal_array(name.c_str(), a.data.data(), b.data.data(), a.head.nr,
                               found != skip.end() ? found->second : std::set<std::string>{});
  }
  SDNA_free(sdna);
}

/* The bytes of every data block's name after its terminator: none may hold anything. */
inline void expect_names_zero_padded(const Document &doc)
{
  for (const Block &block : doc.blocks) {
    if (block.code.size() != 2 || block.code == "ID" || block.data.size() < sizeof(ID)) {
      continue;
    }
    const char *name = reinterpret_cast<const char *>(block.data.data()) + offsetof(ID, name);
    const size_t length = strnlen(name, sizeof(ID::name));
    for (size_t k = length; k < sizeof(ID::name); k++) {
      EXPECT_EQ(name[k], 0) << name << " byte " << k;
    }
  }
}

/* The record type of the particle-system modifier, missing from the object group's set. */
inline void register_particle_system_modifier_type()
{
  static ModifierTypeRecord type =
      make_type("ParticleSystem", "ParticleSystemModifierData", sizeof(ParticleSystemModifierData));
  QKE_modifier_type_register(MODIFIER_TYPE_PARTICLE_SYSTEM, &type);
}

struct SessionFixture : ObjectFixture {
  QVO_RiggingHooks saved_rigging = {};
  qvo_session::Session session;
  TempDir dir;

  void SetUp() override
  {
    ObjectFixture::SetUp();
    register_particle_system_modifier_type();
    saved_rigging = QVO_rigging_hooks;
    QVO_rigging_hooks = qvo_posetest::test_rigging_hooks();
    session = qvo_session::build_session();
  }

  void TearDown() override
  {
    ObjectFixture::TearDown();
    QVO_rigging_hooks = saved_rigging;
  }

  /* m saved as the document file name in the fixture's folder, as a reader sees its bytes. */
  Bytes save(Main *m, const std::string &name)
  {
    const std::string path = (dir / name).string();
    EXPECT_EQ(QVO_write_file(m, path.c_str(), 0, &reports), 1) << name;
    return read_document_file(path);
  }

  /* The document file name in the fixture's folder read whole; the fixture frees the result. */
  QuorvFileData *read_file(const std::string &name)
  {
    QuorvFileData *qfd = QVO_read_document_file((dir / name).c_str(), &reports);
    keep(qfd);
    return qfd;
  }

  /* m as an undo step. */
  static Bytes undo_bytes(Main *m)
  {
    MemFile mf = {};
    EXPECT_EQ(QVO_write_undo(m, nullptr, &mf, 0), 1);
    Bytes bytes = memfile_bytes(mf);
    QVO_memfile_free(&mf);
    return bytes;
  }

  template <typename T> static T *named(Main *m, short code, const char *name)
  {
    for (ID *id = static_cast<ID *>(QKE_main_list_of_idcode(m, code)->first); id;
         id = static_cast<ID *>(id->next)) {
      if (std::strcmp(id->name + 2, name) == 0) {
        return reinterpret_cast<T *>(id);
      }
    }
    return nullptr;
  }
};

} // namespace qvo_sessiontest
