/* The document format shared by the writer and the reader: the 12-byte file header, the block
 * headers of 4- and 8-byte pointer builds, the block codes and the version numbers stored.
 *
 * A document is the header, then blocks (a header and length bytes of data) up to "ENDB".
 * Integers are in the writer's byte order; old addresses are the keys that tie pointer fields
 * to the blocks they point to. */
#pragma once

#include <bit>
#include <cstdint>

/* "QUORVIX", pointer-size character, byte-order character, three version digits. */
#define QVO_HEADER_MAGIC "QUORVIX"
#define QVO_HEADER_FORMAT "QUORVIX%c%c%.3d"
#define QVO_HEADER_LENGTH 12
#define QVO_HEADER_POINTER_4 '_' /* any other character means 8-byte pointers */
#define QVO_HEADER_POINTER_8 '-'
#define QVO_HEADER_LITTLE_ENDIAN 'v'
#define QVO_HEADER_BIG_ENDIAN 'V'

#define QVO_FILE_VERSION 252
#define QVO_FILE_SUBVERSION 5
#define QVO_FILE_MINVERSION 250
#define QVO_FILE_MINSUBVERSION 0

/* Block header of documents written with 8-byte pointers (this build); 24 bytes. */
struct BHead8 {
  int code;
  int len;      /* data bytes after the header */
  uint64_t old; /* the data's address in the writer */
  int SDNAnr;   /* struct index in the document's schema, 0 for raw data */
  int nr;       /* record count, 1 for raw data */
};
static_assert(sizeof(BHead8) == 24, "8-byte pointer block headers are 24 bytes");

/* Block header of documents written with 4-byte pointers; 20 bytes. */
struct BHead4 {
  int code;
  int len;
  uint32_t old;
  int SDNAnr;
  int nr;
};
static_assert(sizeof(BHead4) == 20, "4-byte pointer block headers are 20 bytes");

/* A four-character code as the writing build stores it: the characters in this order. */
constexpr int QVO_make_code(char a, char b, char c, char d)
{
  if constexpr (std::endian::native == std::endian::little) {
    return int(uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
               uint32_t(uint8_t(d)) << 24);
  }
  return int(uint32_t(uint8_t(d)) | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(b)) << 16 |
             uint32_t(uint8_t(a)) << 24);
}

/* A two-letter data-block code (ID_OB ..., first letter in the low byte) as a block code: the
 * 16-bit value widened, so a little-endian build stores the two letters and two zero bytes. */
constexpr int QVO_idcode_block_code(short idcode)
{
  return int(uint16_t(idcode));
}

#define QVO_CODE_DATA QVO_make_code('D', 'A', 'T', 'A')
#define QVO_CODE_GLOB QVO_make_code('G', 'L', 'O', 'B')
#define QVO_CODE_DNA1 QVO_make_code('D', 'N', 'A', '1')
#define QVO_CODE_TEST QVO_make_code('T', 'E', 'S', 'T') /* read and skipped; never written */
#define QVO_CODE_REND QVO_make_code('R', 'E', 'N', 'D')
#define QVO_CODE_USER QVO_make_code('U', 'S', 'E', 'R')
#define QVO_CODE_ENDB QVO_make_code('E', 'N', 'D', 'B')
/* Screens are stored as "SN" although their ID code is "SR"; readers take "SN" for "SR". */
#define QVO_CODE_SCREEN QVO_idcode_block_code(short('S' | 'N' << 8))

/* A "REND" record: what a background render needs of a scene before the document is read. */
#define QVO_REND_RECORD_LENGTH 32
struct QVO_RenderInfo {
  int sfra, efra;
  char scene_name[24]; /* the scene's name without its two-letter code, zero-filled */
};
static_assert(sizeof(QVO_RenderInfo) == QVO_REND_RECORD_LENGTH, "REND records are 32 bytes");
