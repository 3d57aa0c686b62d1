/* Writing the default session as a start-up document whose bytes do not depend on where the
 * allocator put the records.
 *
 * The writer keys every block by the record's memory address. After the write:
 *   1. every block's old address gets the next number of a sequence, in block order;
 *   2. every pointer field of every struct block (found through the document's own schema,
 *      nested structs and arrays included) is renumbered: an address of a block takes that
 *      block's number, any other address (runtime state the reader drops) the next number of a
 *      second sequence;
 *   3. raw blocks hold pointer arrays as well as plain data: an aligned word that equals a
 *      block's address is renumbered, others stay. */

#include "startup_doc.h"

#include "QVO_format.h"
#include "QVO_writefile.h"

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"

#include "MEM_guardedalloc.h"

#include "QVI_path.h"
#include "SDNA.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t BLOCK_KEY_BASE = 0x100000;
constexpr uint64_t OTHER_KEY_BASE = 0x40000000;

struct Renumber {
  std::map<uint64_t, uint64_t> blocks;
  std::map<uint64_t, uint64_t> others;
  SDNA *sdna = nullptr;
  std::vector<int> struct_of_type; /* struct index per type index, -1 for plain types */

  uint64_t pointer(uint64_t old)
  {
    if (old == 0) {
      return 0;
    }
    auto found = blocks.find(old);
    if (found != blocks.end()) {
      return found->second;
    }
    auto [it, added] = others.emplace(old, OTHER_KEY_BASE + 16 * others.size());
    return it->second;
  }

  static int array_length(const char *name)
  {
    int length = 1;
    for (const char *c = std::strchr(name, '['); c; c = std::strchr(c + 1, '[')) {
      length *= std::max(1, std::atoi(c + 1));
    }
    return length;
  }

  /* Renumbers the pointers of one record of struct index nr at data; returns its length. */
  size_t record(int nr, unsigned char *data, size_t available)
  {
    const short *entry = sdna->struct_table[nr];
    size_t offset = 0;
    for (int f = 0; f < entry[1]; f++) {
      const int type = entry[2 + 2 * f];
      const char *name = sdna->name_table[entry[3 + 2 * f]];
      const int count = array_length(name);
      if (name[0] == '*' || name[0] == '(') {
        for (int i = 0; i < count; i++) {
          if (offset + 8 <= available) {
            uint64_t value;
            std::memcpy(&value, data + offset, 8);
            value = pointer(value);
            std::memcpy(data + offset, &value, 8);
          }
          offset += size_t(sdna->pointer_size);
        }
        continue;
      }
      const int sub = struct_of_type[size_t(type)];
      for (int i = 0; i < count; i++) {
        if (sub >= 0) {
          offset += record(sub, data + offset, offset < available ? available - offset : 0);
        } else {
          offset += size_t(sdna->type_lengths[type]);
        }
      }
    }
    return offset;
  }
};

bool renumber_document(std::vector<unsigned char> &doc, std::string &error)
{
  struct Block {
    size_t head, data;
    BHead8 bh;
  };
  std::vector<Block> blocks;
  const unsigned char *dna = nullptr;
  int dna_length = 0;
  for (size_t at = QVO_HEADER_LENGTH; at + sizeof(BHead8) <= doc.size();) {
    Block b{at, at + sizeof(BHead8), {}};
    std::memcpy(&b.bh, doc.data() + at, sizeof(BHead8));
    if (b.bh.len < 0 || b.data + size_t(b.bh.len) > doc.size()) {
      error = "block at byte " + std::to_string(at) + " runs past the end";
      return false;
    }
    blocks.push_back(b);
    if (b.bh.code == QVO_CODE_DNA1) {
      dna = doc.data() + b.data;
      dna_length = b.bh.len;
    }
    if (b.bh.code == QVO_CODE_ENDB) {
      break;
    }
    at = b.data + size_t(b.bh.len);
  }
  if (!dna) {
    error = "no schema block";
    return false;
  }
  char reason[256];
  Renumber r;
  r.sdna = SDNA_from_blob(dna, dna_length, false, reason, sizeof(reason));
  if (!r.sdna) {
    error = std::string("schema: ") + reason;
    return false;
  }
  r.struct_of_type.assign(size_t(r.sdna->type_count), -1);
  for (int s = 0; s < r.sdna->struct_count; s++) {
    r.struct_of_type[size_t(r.sdna->struct_table[s][0])] = s;
  }
  for (const Block &b : blocks) {
    if (b.bh.old != 0) {
      r.blocks.emplace(b.bh.old, BLOCK_KEY_BASE + 16 * r.blocks.size());
    }
  }
  for (Block &b : blocks) {
    unsigned char *data = doc.data() + b.data;
    const size_t length = size_t(b.bh.len);
    if (b.bh.code == QVO_CODE_DNA1 || b.bh.code == QVO_CODE_ENDB) {
      /* The schema block is keyed but holds no pointers. */
    } else if (b.bh.SDNAnr > 0 && b.bh.SDNAnr < r.sdna->struct_count) {
      size_t offset = 0;
      for (int i = 0; i < b.bh.nr && offset < length; i++) {
        offset += r.record(b.bh.SDNAnr, data + offset, length - offset);
      }
    } else {
      for (size_t offset = 0; offset + 8 <= length; offset += 8) {
        uint64_t value;
        std::memcpy(&value, data + offset, 8);
        auto found = r.blocks.find(value);
        if (found != r.blocks.end()) {
          std::memcpy(data + offset, &found->second, 8);
        }
      }
    }
    b.bh.old = b.bh.old ? r.blocks[b.bh.old] : 0;
    std::memcpy(doc.data() + b.head, &b.bh, sizeof(BHead8));
  }
  SDNA_free(r.sdna);
  return true;
}

} // namespace

bool wm_startup_doc_write(const char *path)
{
  static_assert(sizeof(void *) == 8, "the start-up document is written by 64-bit builds");
  char folder[] = "/tmp/qv_startup_doc_XXXXXX";
  if (!mkdtemp(folder)) {
    std::fprintf(stderr, "%s: cannot make a temporary folder: %s\n", folder, std::strerror(errno));
    return false;
  }
  const std::string temp_path = std::string(folder) + "/" + QVO_STARTUP_FILE;
  const std::string saved = QVO_settings_folder();
  QVO_settings_folder_set(folder);
  const int written = QVO_write_file(QKE_globals.main, temp_path.c_str(), 0, nullptr);
  QVO_settings_folder_set(saved.c_str());

  bool ok = false;
  if (written) {
    std::ifstream in(temp_path, std::ios::binary);
    std::vector<unsigned char> doc((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    std::string error;
    if (!renumber_document(doc, error)) {
      std::fprintf(stderr, "%s: %s\n", temp_path.c_str(), error.c_str());
    } else {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char *>(doc.data()), std::streamsize(doc.size()));
      out.close();
      ok = bool(out);
      if (!ok) {
        std::fprintf(stderr, "%s: cannot write: %s\n", path, std::strerror(errno));
      }
    }
  }
  unlink(temp_path.c_str());
  rmdir(folder);
  return ok;
}

static void document_tool_print_error(const char *message)
{
  std::fputs(message, stderr);
}

int wm_document_tool_run(int argc, char **argv, void (*setup)(void), bool (*build)(void),
                         const char *what)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.quorv>\n", argv[0]);
    return 2;
  }
  MEM_set_error_callback(document_tool_print_error);
  QKE_globals_init();
  QKE_kernel_init();
  QKE_geometry_init();
  QVO_register_datablock_types();
  if (setup) {
    setup();
  }
  bool ok = build();
  if (!ok) {
    std::fprintf(stderr, "%s: %s could not be built\n", argv[1], what);
  } else {
    ok = wm_startup_doc_write(argv[1]);
  }
  QKE_free_all();
  QKE_userdef_free();
  if (MEM_blocks_in_use() != 0) {
    std::fprintf(stderr, "Error Totblock: %d\n", int(MEM_blocks_in_use()));
    MEM_print_block_list();
    return 1;
  }
  return ok ? 0 : 1;
}
