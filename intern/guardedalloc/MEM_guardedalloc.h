/* Guarded allocator: every block of system data carries a name tag and guard
 * words, lives in one process-wide list and is checked when it is freed.
 *
 * The allocator holds no lock of its own. While worker threads exist the
 * thread module installs lock callbacks (MEM_set_lock_callbacks) and every
 * call that touches shared state goes through them. */
#pragma once

#include <cstddef>
#include <cstdint>

/* Every block is preceded by this header; data starts right behind it and
 * stays 16-byte aligned because the header is a multiple of 16 bytes.
 * The guards sit past the first 32 bytes: the system heap writes its own
 * free-list links there once a block is released, and double-free detection
 * must still see the "FREE" marks afterwards. */
struct MEM_BlockHeader {
  MEM_BlockHeader *next; /* the list is circular through an allocator-owned sentinel */
  MEM_BlockHeader *prev;
  const char *name;      /* caller's tag; must outlive the block */
  const char *nextname;  /* successor's name as last recorded, for corruption reports */
  size_t len;            /* requested length rounded up to 4 (in fuzz builds as asked) */
  uint32_t head_guard;   /* "MEMO" while live, "FREE" after a correct free */
  uint32_t middle_guard; /* "RYBL" while live */
  int32_t mapped;        /* 1 when the block is its own anonymous mapping */
  uint32_t _pad[3];
};
static_assert(sizeof(MEM_BlockHeader) % 16 == 0, "block data must stay 16-byte aligned");

/* Status of MEM_free_block. */
enum {
  MEM_FREE_OK = 0,
  MEM_FREE_ERROR = -1,      /* null, misaligned, double free or unknown block */
  MEM_FREE_END_CORRUPT = 2, /* the tail guard was overwritten */
};

/* Uninitialised block of len bytes (0xFF-filled with debug fill on); null on failure. */
void *MEM_alloc_block(size_t len, const char *name);
/* Zero-filled block; null on failure. The allocation used for persistent records. */
void *MEM_alloc_block_zeroed(size_t len, const char *name);
/* Zero-filled block in its own anonymous mapping (large image buffers); falls back to
 * MEM_alloc_block_zeroed when mapping fails. */
void *MEM_alloc_block_mapped(size_t len, const char *name);
/* Copy of a block under "dupli_alloc" (or "dupli_mapalloc" for mapped ones); null for null. */
void *MEM_duplicate_block(const void *block);
/* New plain block of len bytes holding the leading data of block, under its name.
 * The old block is freed on success. On failure null is returned, a message reported,
 * and the old block stays valid and owned by the caller. Null in, null out. */
void *MEM_reallocate_block(void *block, size_t len);

/* Frees a block; returns one of MEM_FREE_*. A bad free never releases memory. */
short MEM_free_block(void *block);
/* Rounded length of a block (in fuzz builds the length asked for), 0 for null. Takes no lock. */
size_t MEM_block_length(const void *block);

size_t MEM_bytes_in_use(void);
size_t MEM_mapped_bytes_in_use(void);
size_t MEM_blocks_in_use(void);
size_t MEM_peak_bytes(void);
void MEM_reset_peak_bytes(void);

/* One line per live block through the error callback: "%s len: %lu %p\n". */
void MEM_print_block_list(void);
/* Totals per name, largest first, to standard output. */
void MEM_print_block_statistics(void);

/* Every allocator message goes through fn; with none installed they are dropped. */
void MEM_set_error_callback(void (*fn)(const char *message));
/* Installs both callbacks; two nulls remove them. */
void MEM_set_lock_callbacks(void (*lock)(void), void (*unlock)(void));
/* Turns on 0xFF filling of new and freed blocks; cannot be turned off. */
void MEM_set_debug_fill(void);

/* Typed helpers for C++ callers: zeroed array of n records, null on failure or overflow. */
template <typename T> inline T *MEM_calloc_array(size_t n, const char *name)
{
  if (n != 0 && SIZE_MAX / n < sizeof(T)) {
    return nullptr;
  }
  return static_cast<T *>(MEM_alloc_block_zeroed(n * sizeof(T), name));
}
template <typename T> inline T *MEM_calloc_struct(const char *name)
{
  return static_cast<T *>(MEM_alloc_block_zeroed(sizeof(T), name));
}

/* Exports for texture and sequence plug-ins, two names each. */
extern "C" {
void *mallocN(size_t len, const char *name);
void *mallocT(size_t len, const char *name);
void *callocN(size_t len, const char *name);
void *callocT(size_t len, const char *name);
short freeN(void *block);
short freeT(void *block);
}
