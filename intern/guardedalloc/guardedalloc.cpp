/* Guarded allocator.
 *
 * A block is one system-heap (or mapped) piece: header, data rounded up to a
 * multiple of 4, tail guard. Fuzz builds (MEM_EXACT_LENGTHS) keep the length
 * as asked, so that the tail guard sits right behind the last byte asked for
 * and an overflow of a single byte reaches it. Live headers form one doubly linked list so that
 * leaks can be listed and a corrupt block can be cut out of the list when it
 * is freed. Freeing checks, in order: null, alignment, the "FREE" marks of a
 * double free (without the lock), then under the lock the header and the tail
 * guard. A bad free never releases memory.
 *
 * Speed: allocation and free run next to the system heap's own fast paths, so
 * every test counts.
 * - The list is circular through a sentinel header (g_mem.list), so linking
 *   and unlinking never test for the ends.
 * - While no lock callbacks and no debug fill are installed (g_mem.plain, the
 *   single-threaded case) allocation and free take a path without the
 *   callback tests; a sound block is released after one pass over its guards,
 *   length and tail, and everything else falls through to the checked path
 *   that reports it. */
#include "MEM_guardedalloc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
#define MEM_HEAP_HUGE_PAGES 1
/* The system heap's break, kept by sbrk: reading it costs no call. */
extern "C" void *__curbrk;
#endif

/* Guard words, as the four bytes they show in memory (little-endian reading). */
static constexpr uint32_t MEMHEAD = 0x4f4d454d;   /* "MEMO" */
static constexpr uint32_t MEMMIDDLE = 0x4c425952; /* "RYBL" */
static constexpr uint32_t MEMTAIL = 0x214b434f;   /* "OCK!" */
static constexpr uint32_t MEMFREE = 0x45455246;   /* "FREE" */

static constexpr size_t TAIL_SIZE = sizeof(uint32_t);
static constexpr size_t OVERHEAD = sizeof(MEM_BlockHeader) + TAIL_SIZE;
/* Largest request whose rounded length plus overhead still fits in a size_t. */
static constexpr size_t MAX_REQUEST = SIZE_MAX - OVERHEAD - 3;

namespace
{

struct MemState {
  /* Sentinel of the circular block list: list.next is the first block and
   * list.prev the last. Its name stays null, so a predecessor of the last
   * block records "no successor"; its guards are never live, so a walk or a
   * free can never take it for a block. */
  MEM_BlockHeader list;
  size_t totblock;
  size_t mem_in_use;
  size_t mmap_in_use;
  size_t peak_mem;
  void (*error_callback)(const char *);
  void (*lock_callback)();
  void (*unlock_callback)();
  bool debug_fill;
  /* No lock callback, no unlock callback and no debug fill. The setters run
   * while only one thread uses the allocator (the thread module installs the
   * callbacks before it starts workers and removes them after they ended). */
  bool plain;
  /* End of the system heap as last seen by an allocation; see mem_heap_advise. */
  char *heap_end;
};

} // namespace

/* Constant-initialised: static constructors elsewhere allocate before main. */
static constinit MemState g_mem = {
    .list = {.next = &g_mem.list,
             .prev = &g_mem.list,
             .name = nullptr,
             .nextname = nullptr,
             .len = 0,
             .head_guard = 0,
             .middle_guard = 0,
             .mapped = 0,
             ._pad = {}},
    .totblock = 0,
    .mem_in_use = 0,
    .mmap_in_use = 0,
    .peak_mem = 0,
    .error_callback = nullptr,
    .lock_callback = nullptr,
    .unlock_callback = nullptr,
    .debug_fill = false,
    .plain = true,
    .heap_end = nullptr,
};

static MEM_BlockHeader *const g_list_end = &g_mem.list;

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

static size_t mem_round(size_t len)
{
#ifdef MEM_EXACT_LENGTHS
  return len;
#else
  return (len + 3) & ~size_t(3);
#endif
}

/* A length this allocator can have given out. */
static bool mem_length_sane(size_t len)
{
#ifdef MEM_EXACT_LENGTHS
  (void)len;
  return true;
#else
  return (len & 3) == 0;
#endif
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

static void mem_tail_write(MEM_BlockHeader *header, size_t len, uint32_t value)
{
  std::memcpy(reinterpret_cast<char *>(header + 1) + len, &value, TAIL_SIZE);
}

static bool mem_guards_live(const MEM_BlockHeader *header)
{
  return header->head_guard == MEMHEAD && header->middle_guard == MEMMIDDLE;
}

/* Live guards, a sane length and an intact tail guard; the tail is only read
 * once the length is known to be sane. */
static bool mem_block_sound(const MEM_BlockHeader *header)
{
  return mem_guards_live(header) && mem_length_sane(header->len) &&
         mem_tail_read(header) == MEMTAIL;
}

/* Under the lock. */
static inline void mem_block_link(MEM_BlockHeader *header, size_t len, const char *name,
                                  bool mapped)
{
  header->head_guard = MEMHEAD;
  header->len = len;
  header->name = name;
  header->nextname = nullptr;
  header->middle_guard = MEMMIDDLE;
  header->mapped = mapped ? 1 : 0;
  mem_tail_write(header, len, MEMTAIL);

  MEM_BlockHeader *last = g_list_end->prev;
  header->next = g_list_end;
  header->prev = last;
  last->next = header;
  g_list_end->prev = header;

  g_mem.totblock++;
  g_mem.mem_in_use += len;
  if (mapped) {
    g_mem.mmap_in_use += len;
  }
  if (g_mem.mem_in_use > g_mem.peak_mem) {
    g_mem.peak_mem = g_mem.mem_in_use;
  }
}

/* Under the lock: marks a sound block freed, takes it out of the list and the
 * counters. The memory itself stays; mem_block_release gives it back. */
static inline void mem_block_unlink(MEM_BlockHeader *header)
{
  const size_t len = header->len;
  header->head_guard = MEMFREE;
  header->middle_guard = MEMFREE;
  mem_tail_write(header, len, MEMFREE);

  MEM_BlockHeader *next = header->next;
  MEM_BlockHeader *prev = header->prev;
  prev->next = next;
  next->prev = prev;
  /* The sentinel's null name records "no successor"; without a predecessor
   * this writes the sentinel's own field, which nothing reads. */
  prev->nextname = next->name;

  g_mem.totblock--;
  g_mem.mem_in_use -= len;
}

static void mem_block_unmap(MEM_BlockHeader *header)
{
  g_mem.mmap_in_use -= header->len;
  if (munmap(header, header->len + OVERHEAD) != 0) {
    std::printf("Couldn't unmap memory %s\n", header->name);
  }
}

/* Under the lock, after mem_block_unlink. */
static void mem_block_release(MEM_BlockHeader *header)
{
  if (header->mapped) {
    mem_block_unmap(header);
    return;
  }
  if (g_mem.debug_fill && header->len != 0) {
    void *data = mem_data(header);
    std::memset(data, 0xFF, header->len);
    /* Compilers drop stores into memory that is freed right after; the fill
     * is there for whoever reads the block after the free. */
    asm volatile("" : : "r"(data) : "memory");
  }
  std::free(header);
}

/* Under the lock. Finds the name to blame for a broken header and, when the
 * given header can be located from both ends of the list, cuts it out so that
 * later walks do not run into it. The sentinel stands for "none" in the
 * good/stop pointers. */
static const char *mem_list_check(MEM_BlockHeader *given)
{
  MEM_BlockHeader *forw_good = g_list_end, *forw_stop = g_list_end;
  for (MEM_BlockHeader *h = g_list_end->next; h != g_list_end; h = h->next) {
    if (!mem_guards_live(h)) {
      forw_stop = h;
      break;
    }
    forw_good = h;
  }
  MEM_BlockHeader *back_good = g_list_end, *back_stop = g_list_end;
  for (MEM_BlockHeader *h = g_list_end->prev; h != g_list_end; h = h->prev) {
    if (!mem_guards_live(h)) {
      back_stop = h;
      break;
    }
    back_good = h;
  }

  if (forw_stop != back_stop) {
    return "MORE THAN 1 MEMORYBLOCK CORRUPT";
  }

  if (forw_stop == g_list_end) {
    /* No broken header in the list: look the given one up. */
    forw_good = g_list_end;
    MEM_BlockHeader *h = g_list_end->next;
    for (; h != g_list_end && h != given; h = h->next) {
      forw_good = h;
    }
    if (h == g_list_end) {
      return nullptr;
    }
    back_good = g_list_end;
    for (h = g_list_end->prev; h != g_list_end && h != given; h = h->prev) {
      back_good = h;
    }
    forw_stop = given;
  }

  const char *name = forw_good != g_list_end ? forw_good->nextname : nullptr;
  if (name == nullptr) {
    name = "No name found";
  }

  if (forw_stop != given) {
    mem_report_block(name, "Additional error in header");
    return "Additional error in header";
  }

  /* Joining through the sentinel moves the list's first or last link, or
   * empties the list, when a side has no good block. */
  forw_good->next = back_good;
  back_good->prev = forw_good;
  forw_good->nextname = back_good->name;
  return name;
}

/* Freed heap memory stays with the process up to 256 MB (and blocks below 32 MB come from the
 * heap rather than mappings of their own), so data freed and made again (a document read over
 * the last, an undo step, a scene rebuilt) reuses its pages instead of faulting in fresh zeroed
 * ones: the cost of making n records grows with n, not with the pages the last free gave back.
 * The system heap's own setting would return every freed run above 128 KB at the top. */
[[maybe_unused]] static const bool mem_heap_keeps_pages = [] {
#ifdef M_TRIM_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
#ifdef MEM_HEAP_HUGE_PAGES
  g_mem.heap_end = static_cast<char *>(sbrk(0));
#endif
  return true;
}();

/* The heap's new part is backed by 2 MB pages, advised as soon as an allocation sees the heap
 * grown, before the records are written there: a scene's records, reached one after the other,
 * then cost one page-table walk per 2 MB instead of one per 4 KB (the nested paging of a virtual
 * machine makes each walk dear). The system heap's own switch for this is an environment
 * tunable, read before main. The 2 MB around the old end stay in small pages, as the heap's own
 * bookkeeping reaches them before the advice. Under ASan the heap is the sanitizer's and never
 * moves the break. */
#ifdef MEM_HEAP_HUGE_PAGES
[[gnu::cold, gnu::noinline]] static void mem_heap_moved(char *end)
{
  char *seen = g_mem.heap_end;
  g_mem.heap_end = end;
  if (seen == nullptr || end <= seen) {
    return; /* before the first look, or a trim */
  }
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(seen) & ~(page - 1);
  madvise(reinterpret_cast<void *>(from), reinterpret_cast<uintptr_t>(end) - from, MADV_HUGEPAGE);
}
#endif

static inline void mem_heap_advise()
{
#ifdef MEM_HEAP_HUGE_PAGES
  /* Any thread's own call to the system heap moves the break, under the heap's lock, not ours. */
  char *end = static_cast<char *>(__atomic_load_n(&__curbrk, __ATOMIC_RELAXED));
  if (__builtin_expect(end != g_mem.heap_end, 0)) {
    mem_heap_moved(end);
  }
#endif
}

/* Heap call and linking of a block of a rounded length; null when the heap
 * has no memory. Under the lock. */
static inline MEM_BlockHeader *mem_alloc_linked(size_t rounded, const char *name, bool zeroed)
{
  void *mem = zeroed ? std::calloc(rounded + OVERHEAD, 1) : std::malloc(rounded + OVERHEAD);
  if (__builtin_expect(mem == nullptr, 0)) {
    return nullptr;
  }
  mem_heap_advise();
  auto *header = static_cast<MEM_BlockHeader *>(mem);
  mem_block_link(header, rounded, name, false);
  return header;
}

/* After the unlock. len is the rounded length, or the request as asked when it
 * is too large to round. */
[[gnu::cold, gnu::noinline]] static void *mem_alloc_failed(size_t len, const char *name,
                                                           bool zeroed)
{
  mem_print_error("%s returns null: len=%zu in %s, total %zu\n", zeroed ? "Calloc" : "Malloc", len,
                  name, MEM_bytes_in_use());
  return nullptr;
}

template <bool zeroed>
[[gnu::noinline]] static void *mem_alloc_with_callbacks(size_t len, const char *name)
{
  mem_lock();
  if (len > MAX_REQUEST) {
    mem_unlock();
    return mem_alloc_failed(len, name, zeroed);
  }
  const size_t rounded = mem_round(len);
  MEM_BlockHeader *header = mem_alloc_linked(rounded, name, zeroed);
  const bool fill = g_mem.debug_fill;
  mem_unlock();

  if (header == nullptr) {
    return mem_alloc_failed(rounded, name, zeroed);
  }
  if (!zeroed && fill && rounded != 0) {
    std::memset(mem_data(header), 0xFF, rounded);
  }
  return mem_data(header);
}

template <bool zeroed> static inline void *mem_alloc(size_t len, const char *name)
{
  if (__builtin_expect(!g_mem.plain, 0)) {
    return mem_alloc_with_callbacks<zeroed>(len, name);
  }
  if (__builtin_expect(len > MAX_REQUEST, 0)) {
    return mem_alloc_failed(len, name, zeroed);
  }
  const size_t rounded = mem_round(len);
  MEM_BlockHeader *header = mem_alloc_linked(rounded, name, zeroed);
  if (__builtin_expect(header == nullptr, 0)) {
    return mem_alloc_failed(rounded, name, zeroed);
  }
  return mem_data(header);
}

void *MEM_alloc_block(size_t len, const char *name)
{
  return mem_alloc<false>(len, name);
}

void *MEM_alloc_block_zeroed(size_t len, const char *name)
{
  return mem_alloc<true>(len, name);
}

void *MEM_alloc_block_mapped(size_t len, const char *name)
{
  if (len > MAX_REQUEST) {
    mem_print_error("Mapalloc returns null: len=%zu in %s, total %zu\n", len, name,
                    MEM_mapped_bytes_in_use());
    return nullptr;
  }
  const size_t rounded = mem_round(len);
  /* Private: a shared anonymous mapping is backed by shared memory, whose page faults cost
   * about twice as much (a render's whole-image buffers fault in every page once). The mapping
   * is made outside the lock: it waits for the page faults of the process's other threads, and
   * every other allocation would wait with it. */
  void *mem =
      mmap(nullptr, rounded + OVERHEAD, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    mem_print_error("Mapalloc returns null, fallback to regular malloc: len=%zu in %s, total %zu\n",
                    rounded, name, MEM_mapped_bytes_in_use());
    return MEM_alloc_block_zeroed(rounded, name);
  }
  auto *header = static_cast<MEM_BlockHeader *>(mem);
  /* The pages of the header and the tail fault in here, not under the lock. */
  header->head_guard = 0;
  mem_tail_write(header, rounded, MEMTAIL);
  mem_lock();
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

/* Every free that the plain path does not finish: with callbacks or debug
 * fill installed, and every bad block. */
[[gnu::noinline]] static short mem_free_checked(void *block)
{
  if (block == nullptr) {
    mem_report_block("free", "attempt to free NULL pointer");
    return MEM_FREE_ERROR;
  }
  if (reinterpret_cast<uintptr_t>(block) & 3) {
    mem_report_block("free", "attempt to free illegal pointer");
    return MEM_FREE_ERROR;
  }
  MEM_BlockHeader *header = mem_header(block);
  if (header->head_guard == MEMFREE && header->middle_guard == MEMFREE) {
    mem_report_block(header->name, "double free");
    return MEM_FREE_ERROR;
  }

  mem_lock();
  short status;
  if (mem_guards_live(header) && mem_length_sane(header->len)) {
    if (mem_tail_read(header) == MEMTAIL) {
      mem_block_unlink(header);
      mem_block_release(header);
      mem_unlock();
      return MEM_FREE_OK;
    }
    mem_report_block(header->name, "end corrupt");
    const char *name = mem_list_check(header);
    if (name && name != header->name) {
      mem_report_block(name, "is also corrupt");
    }
    status = MEM_FREE_END_CORRUPT;
  } else {
    const char *name = mem_list_check(header);
    if (name) {
      mem_report_block(name, "error in header");
    } else {
      mem_report_block("free", "pointer not in memlist");
    }
    status = MEM_FREE_ERROR;
  }
  /* The broken block is neither released nor subtracted from bytes in use. */
  g_mem.totblock--;
  mem_unlock();
  return status;
}

short MEM_free_block(void *block)
{
  /* Without callbacks there is no lock to take between the early tests and
   * the header checks, and a sound header is neither null, misaligned nor
   * marked "FREE": one pass of tests covers all of them. */
  if (__builtin_expect(
          g_mem.plain && block != nullptr && (reinterpret_cast<uintptr_t>(block) & 3) == 0, 1)) {
    MEM_BlockHeader *header = mem_header(block);
    if (__builtin_expect(mem_block_sound(header), 1)) {
      mem_block_unlink(header);
      if (__builtin_expect(header->mapped, 0)) {
        mem_block_unmap(header);
      } else {
        std::free(header);
      }
      return MEM_FREE_OK;
    }
  }
  return mem_free_checked(block);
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
  for (const MEM_BlockHeader *h = g_list_end->next; h != g_list_end; h = h->next) {
    mem_print_error("%s len: %zu %p\n", h->name, h->len, static_cast<const void *>(h + 1));
  }
  mem_unlock();
}

namespace
{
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
  for (const MEM_BlockHeader *h = g_list_end->next; h != g_list_end; h = h->next) {
    count++;
  }
  /* The work table comes from the system heap so that it never shows in the list. */
  auto *table =
      static_cast<MemPrintBlock *>(std::malloc(std::max<size_t>(count, 1) * sizeof(MemPrintBlock)));
  if (table == nullptr) {
    mem_unlock();
    return;
  }
  size_t n = 0;
  for (const MEM_BlockHeader *h = g_list_end->next; h != g_list_end; h = h->next) {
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

static void mem_update_plain()
{
  g_mem.plain = !g_mem.lock_callback && !g_mem.unlock_callback && !g_mem.debug_fill;
}

void MEM_set_error_callback(void (*fn)(const char *message))
{
  g_mem.error_callback = fn;
}

void MEM_set_lock_callbacks(void (*lock)(void), void (*unlock)(void))
{
  g_mem.lock_callback = lock;
  g_mem.unlock_callback = unlock;
  mem_update_plain();
}

void MEM_set_debug_fill(void)
{
  g_mem.debug_fill = true;
  mem_update_plain();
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
