/* Test helpers: a document byte stream taken apart into its blocks, the bytes of a memory file,
 * files read back (plain or gzip), a fresh main database per test with the writer's hooks and
 * slots put back afterwards, and temporary folders. */
#pragma once

#include "QVO_format.h"
#include "QVO_memfile.h"
#include "QVO_writefile.h"
#include "writefile_intern.h"

#include "QKE_global.h"
#include "QKE_main.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "fileglobal_types.h"
#include "id_types.h"
#include "scene_types.h"
#include "screen_types.h"
#include "userdef_types.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct Block {
  std::string code; /* trailing zero bytes dropped: "GLOB", "ME" */
  BHead8 head;
  Bytes data;
};

struct Document {
  std::string header;
  std::vector<Block> blocks;
  bool ended = false;  /* an "ENDB" block was found */
  size_t trailing = 0; /* bytes after "ENDB" */
  bool truncated = false;

  std::vector<std::string> codes() const
  {
    std::vector<std::string> out;
    for (const Block &b : blocks) {
      out.push_back(b.code);
    }
    return out;
  }
  const Block *find(const std::string &code) const
  {
    for (const Block &b : blocks) {
      if (b.code == code) {
        return &b;
      }
    }
    return nullptr;
  }
  int count(const std::string &code) const
  {
    int n = 0;
    for (const Block &b : blocks) {
      n += b.code == code;
    }
    return n;
  }
};

inline std::string code_string(int code)
{
  char text[5] = {};
  std::memcpy(text, &code, 4);
  return std::string(text);
}

/* The blocks of bytes from start on, up to and including "ENDB". */
inline Document parse_blocks(const Bytes &bytes, size_t start)
{
  Document doc;
  size_t pos = start;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < sizeof(BHead8)) {
      doc.truncated = true;
      return doc;
    }
    Block block;
    std::memcpy(&block.head, bytes.data() + pos, sizeof(BHead8));
    pos += sizeof(BHead8);
    block.code = code_string(block.head.code);
    if (block.head.len < 0 || bytes.size() - pos < size_t(block.head.len)) {
      doc.truncated = true;
      return doc;
    }
    block.data.assign(bytes.begin() + long(pos), bytes.begin() + long(pos + block.head.len));
    pos += size_t(block.head.len);
    doc.blocks.push_back(block);
    if (block.head.code == QVO_CODE_ENDB) {
      doc.ended = true;
      doc.trailing = bytes.size() - pos;
      return doc;
    }
  }
  return doc;
}

/* A whole document: the 12-byte header, then the blocks. */
inline Document parse_document(const Bytes &bytes)
{
  if (bytes.size() < QVO_HEADER_LENGTH) {
    Document doc;
    doc.truncated = true;
    return doc;
  }
  Document doc = parse_blocks(bytes, QVO_HEADER_LENGTH);
  doc.header.assign(reinterpret_cast<const char *>(bytes.data()), QVO_HEADER_LENGTH);
  return doc;
}

inline Bytes memfile_bytes(const MemFile &mf)
{
  Bytes out;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c; c = c->next) {
    out.insert(out.end(), c->buffer, c->buffer + c->size);
  }
  return out;
}

inline std::vector<int> memfile_chunk_sizes(const MemFile &mf)
{
  std::vector<int> out;
  for (const MemFileChunk *c = static_cast<const MemFileChunk *>(mf.chunks.first); c; c = c->next) {
    out.push_back(c->size);
  }
  return out;
}

/* The file's bytes, raw. */
inline Bytes read_raw(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* The file's content as a reader sees it: gzip files decompressed, plain files as they are. */
inline Bytes read_document_file(const std::filesystem::path &path)
{
  Bytes out;
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) {
    return out;
  }
  uint8_t buffer[65536];
  int got;
  while ((got = gzread(gz, buffer, sizeof(buffer))) > 0) {
    out.insert(out.end(), buffer, buffer + got);
  }
  gzclose(gz);
  return out;
}

inline bool is_gzip(const std::filesystem::path &path)
{
  const Bytes raw = read_raw(path);
  return raw.size() >= 2 && raw[0] == 0x1f && raw[1] == 0x8b;
}

/* A block record shaped like a data block: an ID header, and a body the tests fill. */
struct TestBlock {
  ID id;
  int payload[16];
};

/* A fresh current main database per test; the hooks and slots the test sets are put back. */
struct WriterFixture : testing::Test {
  std::vector<std::pair<short, QVO_IDTypeWriteFn>> saved_slots;

  static const std::vector<short> &slot_codes()
  {
    static const std::vector<short> codes = {
        ID_WM, ID_SR, ID_SC, ID_CU, ID_MB, ID_IM, ID_CA, ID_LA, ID_LT, ID_VF, ID_KE, ID_WO, ID_TX,
        ID_SO, ID_GR, ID_AR, ID_AC, ID_OB, ID_MA, ID_TE, ID_ME, ID_PA, ID_NT, ID_BR, ID_PY, ID_GD};
    return codes;
  }

  void SetUp() override
  {
    QKE_globals_init();
    std::memset(&QKE_userdef, 0, sizeof(QKE_userdef));
    for (short code : slot_codes()) {
      saved_slots.emplace_back(code, *qvo_id_writer_slot(code));
    }
  }

  void TearDown() override
  {
    QVO_settings_folder_set(nullptr);
    for (auto &[code, fn] : saved_slots) {
      *qvo_id_writer_slot(code) = fn;
    }
    std::memset(&QKE_userdef, 0, sizeof(QKE_userdef));
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
  }

  Main *bmain() { return QKE_globals.main; }

  /* A bare block of code in list (zero-filled, one user); the main database frees it. */
  TestBlock *add_block(ListBase *list, short code, const char *name)
  {
    TestBlock *block = MEM_calloc_struct<TestBlock>("test block");
    block->id.name[0] = char(code & 0xFF);
    block->id.name[1] = char((code >> 8) & 0xFF);
    std::strncpy(block->id.name + 2, name, MAX_ID_NAME_LEN);
    block->id.us = 1;
    QVI_list_push_back(list, block);
    return block;
  }

  Bytes write_undo_bytes(MemFile *previous, MemFile *current, int save_flags = 0)
  {
    EXPECT_EQ(QVO_write_undo(bmain(), previous, current, save_flags), 1);
    return memfile_bytes(*current);
  }
};

/* A temporary folder removed with everything in it. */
struct TempDir {
  std::filesystem::path path;
  TempDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvo_test_XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path operator/(const std::string &name) const { return path / name; }
};
