/* Point-cache frame files: the cache folder beside the document, frame file names, the
 * "QPHYSICS" layout of point and stream types, headerless legacy files, and LZO / LZMA streams.
 *
 * Written files appear only complete: a frame is written under a temporary name in the cache
 * folder and renamed on a successful close; an update copies the file, changes the copy and
 * renames it over the original. */
#pragma once

#include <cstdint>
#include <cstdio>

#include "QKE_ptcache.h"

#define PTCACHE_FILE_READ 0
#define PTCACHE_FILE_WRITE 1
#define PTCACHE_FILE_UPDATE 2

#define PTCACHE_COMPRESS_NO 0
#define PTCACHE_COMPRESS_LZO 1
#define PTCACHE_COMPRESS_LZMA 2

#define PTCACHE_PATH_MAX 240
#define PTCACHE_EXT ".qphys"

struct PTCacheRecord {
  int index;
  float co[3];
  float vel[3];
  float rot[4];
  float ave[3];
  float size;
  float times[3];
  float boid_health;
  float boid_acc[3];
  short boid_state_id, boid_mode;
};

struct PTCacheFile {
  FILE *fp;
  int totpoint, type;
  unsigned int data_types;
  PTCacheRecord data;
  void *cur[8];
  /* The name the file gets on a successful close, and the temporary it is written under. */
  char final_path[PTCACHE_PATH_MAX + 32];
  char temp_path[PTCACHE_PATH_MAX + 32];
  int64_t length; /* bytes of a file opened for reading */
};

/* Worst-case size of a compressed stream of n bytes. */
inline size_t ptcache_stream_capacity(size_t n) { return n + n / 16 + 67; }

/* The cache folder with a trailing separator; 0 (out empty) when it cannot be formed within
 * PTCACHE_PATH_MAX characters. out holds PTCACHE_PATH_MAX bytes. */
int ptcache_folder_path(PTCacheID *pid, char *out);
/* out holds PTCACHE_PATH_MAX bytes; 0 and an empty name for an unsaved document (unless the
 * cache is external) or a path that would not fit. */
int QKE_ptcache_file_name(PTCacheID *pid, char *out, int frame, bool with_folder,
                          bool with_extension);
/* The stem of the frame files: the cache name, or the owner's name in hexadecimal. */
void ptcache_file_stem(PTCacheID *pid, char *out, int capacity);

PTCacheFile *ptcache_disk_open(PTCacheID *pid, int mode, int frame);
/* Closes and frees; a written or updated file replaces its final name only when ok is set,
 * else the temporary is deleted. 0 when the rename failed. */
int ptcache_disk_close(PTCacheFile *pf, bool ok = true);
int ptcache_disk_write_magic(PTCacheFile *pf);
int ptcache_disk_read_magic(PTCacheFile *pf);
int ptcache_header_write_counts(PTCacheFile *pf);
int ptcache_header_read_counts(PTCacheFile *pf);
void ptcache_disk_bind_slots(PTCacheFile *pf);
int ptcache_disk_write_point(PTCacheFile *pf);
int ptcache_disk_read_point(PTCacheFile *pf);
int ptcache_disk_seek_point(PTCacheFile *pf, int point);
/* Record bytes of a slot mask. */
int ptcache_record_size(unsigned int data_types);
int ptcache_legacy_record_size(int type);
/* 1 when the rest of the file holds at least count records of size bytes. */
int ptcache_file_holds(PTCacheFile *pf, int64_t count, int64_t size);

/* Writes one stream; work holds ptcache_stream_capacity(len) bytes. Returns the compressor's
 * result code (0 success). */
int ptcache_stream_write(PTCacheFile *pf, const unsigned char *in, size_t len,
                         unsigned char *work, int mode);
/* Reads one stream of expected bytes into out: 0 on success, non-zero for a short read, a
 * refused length or property size, or a stream that does not decode. */
int ptcache_stream_read(PTCacheFile *pf, unsigned char *out, size_t expected);
