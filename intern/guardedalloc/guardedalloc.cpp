/* Guarded allocator.
 *
 * A block is one system-heap (or mapped) piece: header, data rounded up to a
 * multiple of 4, tail guard. Live headers form one doubly linked list so that
 * leaks can be listed and a corrupt block can be cut out of the list when it
 * is freed. Freeing checks, in order: null, alignment, the "FREE" marks of a
 * double free (without the lock), then under the lock the header and the tail
 * guard. A bad free never releases memory. */
#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

/* Guard words, as the four bytes they show in memory (little-endian reading). */
static constexpr uint32_t MEMHEAD = 0x4f4d454d; /* "MEMO" */
static constexpr uint32_t MEMMIDDLE = 0x4c425952; /* "RYBL" */
static constexpr uint32_t MEMTAIL = 0x214b434f; /* "OCK!" */
static constexpr uint32_t MEMFREE = 0x45455246; /* "FREE" */

static constexpr size_t TAIL_SIZE = sizeof(uint32_t);

namespace {

struct MemState {
  MEM_BlockHeader *first = nullptr;
  MEM_BlockHeader *last = nullptr;
  size_t totblock = 0;
  size_t mem_in_use = 0;
  size_t mmap_in_use = 0;
  size_t peak_mem = 0;
  void (*error_callback)(const char *) = nullptr;
  void (*lock_callback)() = nullptr;
  void (*unlock_callback)() = nullptr;
  bool debug_fill = false;
};

} // namespace

static MemState g_mem;

static void mem_lock()
{
  if (g_mem.lock_callback) {
    g_mem.lock_callback();
  }
}

static void mem_unlock()
{
  if (g_mem.unlock_callback) {
    g_mem.unlock_callback();
  }
}

static void mem_print_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void mem_print_error(const char *format, ...)
{
  if (!g_mem.error_callback) {
    return;
  }
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  g_mem.error_callback(buf);
}

static void mem_report_block(const char *name, const char *error)
{
  mem_print_error("Memoryblock %s: %s\n", name, error);
}

/* Rounds len up to a multiple of 4 and checks that header, data and tail fit
 * in a size_t; false when the request is too large to represent. */
static bool mem_round_length(size_t len, size_t *r_rounded, size_t *r_total)
{
  constexpr size_t overhead = sizeof(MEM_BlockHeader) + TAIL_SIZE;
  if (len > SIZE_MAX - overhead - 3) {
    return false;
  }
  *r_rounded = (len + 3) & ~size_t(3);
  *r_total = *r_rounded + overhead;
  return true;
}

static void *mem_data(MEM_BlockHeader *header)
{
  return header + 1;
}

static MEM_BlockHeader *mem_header(const void *data)
{
  return const_cast<MEM_BlockHeader *>(static_cast<const MEM_BlockHeader *>(data) - 1);
}

static uint32_t mem_tail_read(const MEM_BlockHeader *header)
{
  uint32_t tail;
  std::memcpy(&tail, reinterpret_cast<const char *>(header + 1) + header->len, TAIL_SIZE);
  return tail;
}

static void mem_tail_write(MEM_BlockHeader *header, uint32_t value)
{
  std::memcpy(reinterpret_cast<char *>(header + 1) + header->len, &value, TAIL_SIZE);
}

/* Under the lock. */
static void mem_block_link(MEM_BlockHeader *header, size_t len, const char *name, bool mapped)
{
  header->head_guard = MEMHEAD;
  header->len = len;
  header->name = name;
  header->nextname = nullptr;
  header->middle_guard = MEMMIDDLE;
  header->mapped = mapped ? 1 : 0;
  mem_tail_write(header, MEMTAIL);

  header->next = nullptr;
  header->prev = g_mem.last;
  if (g_mem.last) {
    g_mem.last->next = header;
  }
  else {
    g_mem.first = header;
  }
  g_mem.last = header;

  g_mem.totblock++;
  g_mem.mem_in_use += len;
  if (mapped) {
    g_mem.mmap_in_use += len;
  }
  g_mem.peak_mem = std::max(g_mem.peak_mem, g_mem.mem_in_use);
}

/* Under the lock. */
static void mem_block_unlink(MEM_BlockHeader *header)
{
  if (header->next) {
    header->next->prev = header->prev;
  }
  else {
    g_mem.last = header->prev;
  }
  if (header->prev) {
    header->prev->next = header->next;
    header->prev->nextname = header->next ? header->next->name : nullptr;
  }
  else {
    g_mem.first = header->next;
  }

  g_mem.totblock--;
  g_mem.mem_in_use -= header->len;

  if (header->mapped) {
    g_mem.mmap_in_use -= header->len;
    const size_t total = sizeof(MEM_BlockHeader) + header->len + TAIL_SIZE;
    if (munmap(header, total) != 0) {
      std::printf("Couldn't unmap memory %s\n", header->name);
    }
    return;
  }
  if (g_mem.debug_fill && header->len != 0) {
    std::memset(mem_data(header), 0xFF, header->len);
  }
  std::free(header);
}

static bool mem_guards_live(const MEM_BlockHeader *header)
{
  return header->head_guard == MEMHEAD && header->middle_guard == MEMMIDDLE;
}

/* Under the lock. Finds the name to blame for a broken header and, when the
 * given header can be located from both ends of the list, cuts it out so that
 * later walks do not run into it. */
static const char *mem_list_check(MEM_BlockHeader *given)
{
  MEM_BlockHeader *forw_good = nullptr, *forw_stop = nullptr;
  for (MEM_BlockHeader *h = g_mem.first; h; h = h->next) {
    if (!mem_guards_live(h)) {
      forw_stop = h;
      break;
    }
    forw_good = h;
  }
  MEM_BlockHeader *back_good = nullptr, *back_stop = nullptr;
  for (MEM_BlockHeader *h = g_mem.last; h; h = h->prev) {
    if (!mem_guards_live(h)) {
      back_stop = h;
      break;
    }
    back_good = h;
  }

  if (forw_stop != back_stop) {
    return "MORE THAN 1 MEMORYBLOCK CORRUPT";
  }

  if (forw_stop == nullptr) {
    /* No broken header in the list: look the given one up. */
    forw_good = nullptr;
    MEM_BlockHeader *h = g_mem.first;
    for (; h && h != given; h = h->next) {
      forw_good = h;
    }
    if (h == nullptr) {
      return nullptr;
    }
    back_good = nullptr;
    for (h = g_mem.last; h && h != given; h = h->prev) {
      back_good = h;
    }
    forw_stop = given;
  }

  const char *name = forw_good ? forw_good->nextname : "No name found";
  if (name == nullptr) {
    name = "No name found";
  }

  if (forw_stop != given) {
    mem_report_block(name, "Additional error in header");
    return "Additional error in header";
  }

  if (forw_good) {
    forw_good->next = back_good;
    forw_good->nextname = back_good ? back_good->name : nullptr;
  }
  else {
    g_mem.first = back_good;
  }
  if (back_good) {
    back_good->prev = forw_good;
  }
  else {
    g_mem.last = forw_good;
  }
  return name;
}

static void *mem_alloc(size_t len, const char *name, bool zeroed)
{
  size_t rounded, total;
  mem_lock();
  if (!mem_round_length(len, &rounded, &total)) {
    mem_unlock();
    mem_print_error("%s returns null: len=%zu in %s, total %zu\n", zeroed ? "Calloc" : "Malloc",
                    len, name, MEM_bytes_in_use());
    return nullptr;
  }
  auto *header = static_cast<MEM_BlockHeader *>(zeroed ? std::calloc(total, 1)
                                                       : std::malloc(total));
  if (__builtin_expect(header == nullptr, 0)) {
    mem_unlock();
    mem_print_error("%s returns null: len=%zu in %s, total %zu\n", zeroed ? "Calloc" : "Malloc",
                    rounded, name, MEM_bytes_in_use());
    return nullptr;
  }
  mem_block_link(header, rounded, name, false);
  const bool fill = g_mem.debug_fill;
  mem_unlock();

  if (!zeroed && fill && rounded != 0) {
    std::memset(mem_data(header), 0xFF, rounded);
  }
  return mem_data(header);
}

void *MEM_alloc_block(size_t len, const char *name)
{
  return mem_alloc(len, name, false);
}

void *MEM_alloc_block_zeroed(size_t len, const char *name)
{
  return mem_alloc(len, name, true);
}

void *MEM_alloc_block_mapped(size_t len, const char *name)
{
  size_t rounded, total;
  mem_lock();
  if (!mem_round_length(len, &rounded, &total)) {
    mem_unlock();
    mem_print_error("Mapalloc returns null: len=%zu in %s, total %zu\n", len, name,
                    MEM_mapped_bytes_in_use());
    return nullptr;
  }
  void *mem = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    mem_unlock();
    mem_print_error("Mapalloc returns null, fallback to regular malloc: len=%zu in %s, total %zu\n",
                    rounded, name, MEM_mapped_bytes_in_use());
    return MEM_alloc_block_zeroed(rounded, name);
  }
  auto *header = static_cast<MEM_BlockHeader *>(mem);
  mem_block_link(header, rounded, name, true);
  mem_unlock();
  return mem_data(header);
}

void *MEM_duplicate_block(const void *block)
{
  if (block == nullptr) {
    return nullptr;
  }
  const MEM_BlockHeader *header = mem_header(block);
  void *copy = header->mapped ? MEM_alloc_block_mapped(header->len, "dupli_mapalloc")
                              : MEM_alloc_block(header->len, "dupli_alloc");
  if (copy) {
    std::memcpy(copy, block, header->len);
  }
  return copy;
}

void *MEM_reallocate_block(void *block, size_t len)
{
  if (block == nullptr) {
    return nullptr;
  }
  const MEM_BlockHeader *header = mem_header(block);
  /* Unlike a plain free-then-fail, the old block survives a failed allocation:
   * the caller still owns its data. */
  void *result = MEM_alloc_block(len, header->name);
  if (result == nullptr) {
    return nullptr;
  }
  std::memcpy(result, block, std::min(len, header->len));
  MEM_free_block(block);
  return result;
}

short MEM_free_block(void *block)
{
  if (block == nullptr) {
    mem_report_block("free", "attempt to free NULL pointer");
    return MEM_FREE_ERROR;
  }
  if (__builtin_expect(reinterpret_cast<uintptr_t>(block) & 3, 0)) {
    mem_report_block("free", "attempt to free illegal pointer");
    return MEM_FREE_ERROR;
  }
  MEM_BlockHeader *header = mem_header(block);
  if (__builtin_expect(header->head_guard == MEMFREE && header->middle_guard == MEMFREE, 0)) {
    mem_report_block(header->name, "double free");
    return MEM_FREE_ERROR;
  }

  mem_lock();
  short status;
  if (__builtin_expect(mem_guards_live(header) && (header->len & 3) == 0, 1)) {
    if (__builtin_expect(mem_tail_read(header) == MEMTAIL, 1)) {
      header->head_guard = MEMFREE;
      header->middle_guard = MEMFREE;
      mem_tail_write(header, MEMFREE);
      mem_block_unlink(header);
      mem_unlock();
      return MEM_FREE_OK;
    }
    mem_report_block(header->name, "end corrupt");
    const char *name = mem_list_check(header);
    if (name && name != header->name) {
      mem_report_block(name, "is also corrupt");
    }
    status = MEM_FREE_END_CORRUPT;
  }
  else {
    const char *name = mem_list_check(header);
    if (name) {
      mem_report_block(name, "error in header");
    }
    else {
      mem_report_block("free", "pointer not in memlist");
    }
    status = MEM_FREE_ERROR;
  }
  /* The broken block is neither released nor subtracted from bytes in use. */
  g_mem.totblock--;
  mem_unlock();
  return status;
}

size_t MEM_block_length(const void *block)
{
  return block ? mem_header(block)->len : 0;
}

static size_t mem_read_counter(const size_t *counter)
{
  mem_lock();
  const size_t value = *counter;
  mem_unlock();
  return value;
}

size_t MEM_bytes_in_use(void)
{
  return mem_read_counter(&g_mem.mem_in_use);
}

size_t MEM_mapped_bytes_in_use(void)
{
  return mem_read_counter(&g_mem.mmap_in_use);
}

size_t MEM_blocks_in_use(void)
{
  return mem_read_counter(&g_mem.totblock);
}

size_t MEM_peak_bytes(void)
{
  return mem_read_counter(&g_mem.peak_mem);
}

void MEM_reset_peak_bytes(void)
{
  mem_lock();
  g_mem.peak_mem = 0;
  mem_unlock();
}

void MEM_print_block_list(void)
{
  mem_lock();
  for (const MEM_BlockHeader *h = g_mem.first; h; h = h->next) {
    mem_print_error("%s len: %zu %p\n", h->name, h->len, static_cast<const void *>(h + 1));
  }
  mem_unlock();
}

namespace {
struct MemPrintBlock {
  const char *name;
  size_t len;
  int items;
};
} // namespace

void MEM_print_block_statistics(void)
{
  mem_lock();
  size_t count = 0;
  for (const MEM_BlockHeader *h = g_mem.first; h; h = h->next) {
    count++;
  }
  /* The work table comes from the system heap so that it never shows in the list. */
  auto *table = static_cast<MemPrintBlock *>(std::malloc(std::max<size_t>(count, 1) *
                                                         sizeof(MemPrintBlock)));
  if (table == nullptr) {
    mem_unlock();
    return;
  }
  size_t n = 0;
  for (const MEM_BlockHeader *h = g_mem.first; h; h = h->next) {
    table[n++] = {h->name, h->len, 1};
  }
  /* Byte-wise name order merges equal texts from different string constants. */
  std::sort(table, table + n, [](const MemPrintBlock &a, const MemPrintBlock &b) {
    return std::strcmp(a.name, b.name) < 0;
  });
  size_t merged = 0;
  for (size_t i = 0; i < n; i++) {
    if (merged > 0 && std::strcmp(table[merged - 1].name, table[i].name) == 0) {
      table[merged - 1].len += table[i].len;
      table[merged - 1].items += table[i].items;
      continue;
    }
    table[merged++] = table[i];
  }
  std::stable_sort(table, table + merged,
                   [](const MemPrintBlock &a, const MemPrintBlock &b) { return a.len > b.len; });

  std::printf("\ntotal memory len: %.3f MB\n", double(g_mem.mem_in_use) / 1048576.0);
  std::printf(" ITEMS TOTAL-MiB AVERAGE-KiB TYPE\n");
  for (size_t i = 0; i < merged; i++) {
    std::printf("%6d (%8.3f  %8.3f) %s\n", table[i].items, double(table[i].len) / 1048576.0,
                double(table[i].len) / 1024.0 / table[i].items, table[i].name);
  }
  std::free(table);
  mem_unlock();
}

void MEM_set_error_callback(void (*fn)(const char *message))
{
  g_mem.error_callback = fn;
}

void MEM_set_lock_callbacks(void (*lock)(void), void (*unlock)(void))
{
  g_mem.lock_callback = lock;
  g_mem.unlock_callback = unlock;
}

void MEM_set_debug_fill(void)
{
  g_mem.debug_fill = true;
}

extern "C" {
void *mallocN(size_t len, const char *name)
{
  return MEM_alloc_block(len, name);
}
void *mallocT(size_t len, const char *name)
{
  return MEM_alloc_block(len, name);
}
void *callocN(size_t len, const char *name)
{
  return MEM_alloc_block_zeroed(len, name);
}
void *callocT(size_t len, const char *name)
{
  return MEM_alloc_block_zeroed(len, name);
}
short freeN(void *block)
{
  return MEM_free_block(block);
}
short freeT(void *block)
{
  return MEM_free_block(block);
}
}
