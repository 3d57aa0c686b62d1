/* External custom-data files ("QCDF"): a header, a kind header, a table of layer records and the
 * layers' raw data one after another, all in the writer's byte order. The handle reads the table
 * back and fetches one layer's data at a time; it knows nothing of layer kinds.
 *
 * Loading: create, open for reading, then per layer find, seek, read; close; release.
 * Saving: create, add every layer with its final data size, open for writing, then per layer in
 * table order write-layer and write its data; close; release.
 *
 * Everything read from a file is checked against the file: sizes and counts that do not fit
 * reject it, offsets are 64-bit, and a read never goes past the sought layer's data. Failures
 * are results (0 or null); the handle prints nothing. One handle per thread. */
#pragma once

#include <cstdint>
#include <cstdio>

/* Kinds of file (CDataFileHeader.type). */
#define CDF_TYPE_IMAGE 0
#define CDF_TYPE_MESH 1

/* CDataFileLayer.datatype: the data is 32-bit floats. */
#define CDF_DATA_FLOAT 0

#define CDF_VERSION 0
#define CDF_SUBVERSION 0
#define CDF_TILE_SIZE 64
#define CDF_LAYER_NAME_MAX 64

/* CDataFileHeader.endian */
#define CDF_ENDIAN_LITTLE 0
#define CDF_ENDIAN_BIG 1

struct CDataFileHeader {
  char magic[4]; /* "QCDF" */
  char endian;   /* CDF_ENDIAN_* */
  char version;
  char subversion;
  char pad;
  int structbytes; /* bytes of this header in the file; the kind header starts there */
  int type;        /* CDF_TYPE_* */
  int totlayer;
};

static_assert(sizeof(CDataFileHeader) == 20, "the file header is 20 bytes");

struct CDataFileImageHeader {
  int structbytes;
  int width, height;
  int tile_size;
};

struct CDataFileMeshHeader {
  int structbytes;
};

struct CDataFileLayer {
  int structbytes; /* bytes of this record in the file; the next one starts there */
  int datatype;    /* CDF_DATA_FLOAT */
  uint64_t datasize;
  int type;                      /* custom-data layer kind */
  char name[CDF_LAYER_NAME_MAX]; /* at most 63 characters */
  int pad;
};

static_assert(sizeof(CDataFileLayer) == 88, "a layer record is 88 bytes");

struct CDataFile {
  int type; /* CDF_TYPE_*, fixed at creation */
  CDataFileHeader header;
  union {
    CDataFileImageHeader image;
    CDataFileMeshHeader mesh;
  } btype;

  CDataFileLayer *layer; /* totlayer records ("CDataFileLayer") */
  int totlayer;
  int switchendian; /* the file's byte order differs from ours */

  FILE *readf;
  FILE *writef;
  uint64_t dataoffset; /* file offset of the first layer's data */
  uint64_t filesize;   /* of the file open for reading */
  uint64_t read_left;  /* bytes of the sought layer not read yet */
  int write_failed;    /* a write of the open file failed */
  int pad;
  char path[1024];       /* the target of the open write */
  char write_path[1026]; /* path + "@": the file being written */
  char pad2[6];
};

/* A zeroed handle of kind (CDF_TYPE_*); null on no memory. Release it with CDataFile_release. */
CDataFile *CDataFile_create(int type);
/* Closes what is open (an unfinished write is discarded: its target stays as it was), releases
 * the layer table and the handle. Null: nothing. */
void CDataFile_release(CDataFile *cdf);

/* Reads header, kind header and layer table; 1 when that works and the file's kind is the
 * handle's, else 0 with the stream closed again and errno the system's reason (0 when the file
 * is readable but not a layer file of this kind). */
int CDataFile_open_read(CDataFile *cdf, const char *path);
/* The first record of type named exactly name, or null. */
CDataFileLayer *CDataFile_find_layer(CDataFile *cdf, int type, const char *name);
/* Positions the read stream at the record's data; 0 when the record is not the handle's or its
 * data does not lie inside the file. */
int CDataFile_seek_layer(CDataFile *cdf, CDataFileLayer *blay);
/* Reads size bytes of the sought layer into data (4-byte words swapped for files of the other
 * byte order); 0 on a short read or when fewer than size bytes of the layer are left. */
int CDataFile_read_data(CDataFile *cdf, uint64_t size, void *data);
void CDataFile_close_read(CDataFile *cdf);

/* Appends a record (name cut to 63 characters); the new record, or null on no memory. Only
 * before CDataFile_open_write. */
CDataFileLayer *CDataFile_add_layer(CDataFile *cdf, int type, const char *name, uint64_t datasize);
/* Opens path + "@" for writing and writes header, kind header and table; 0 when the file
 * cannot be opened, when path is too long, or when a file at path is not a layer file (it is
 * never overwritten; errno EEXIST), with errno the reason. */
int CDataFile_open_write(CDataFile *cdf, const char *path);
/* Data follows the table in table order, so nothing needs positioning: 1. */
int CDataFile_write_layer(CDataFile *cdf, CDataFileLayer *blay);
/* 1 when all size bytes were written. */
int CDataFile_write_data(CDataFile *cdf, uint64_t size, const void *data);
/* Finishes the write: the written file replaces path. 1 on success; 0 when a write, the close or
 * the rename failed (path is then left as it was, errno the reason). */
int CDataFile_close_write(CDataFile *cdf);
