/* The structure schema: a catalogue of every persistent struct (field names with their
 * declarators, type names and lengths, and each struct's fields in memory order), parsed from a
 * schema blob. One is parsed from the blob compiled into the program, one from the "DNA1" block
 * of every document read; records stored under one schema are converted to the other's layout
 * field by field, matched by type name and field name.
 *
 * No global state. A parsed SDNA is immutable except for the lookup cache, so one schema is
 * used by one thread at a time. Console messages go to standard output. */
#pragma once

#include <cstddef>

struct SDNA {
  char *blob; /* own copy, "sdna_data"; byte-swapped in place when parsed with switching */
  int blob_length;

  int name_count;
  const char **name_table; /* "sdnanames": field names such as "*next", "mat[4][4]" */

  int pointer_size; /* 4 or 8: pointer size of the build that wrote the blob */

  int type_count;
  const char **type_names;   /* "sdnatypes"; 0 to 9 are the basic types */
  const short *type_lengths; /* into blob */

  int struct_count;
  /* "sdnastrcs": each entry points into blob: type index, field count n, then n pairs
   * (field type index, field name index). */
  short **struct_table;

  int last_found; /* struct found by the last successful SDNA_struct_index */
};

/* One byte per struct of a stored schema, against the current schema. */
enum {
  SDNA_STRUCT_ABSENT = 0,  /* no struct of that name in the current schema */
  SDNA_STRUCT_EQUAL = 1,   /* identical layout: records are copied */
  SDNA_STRUCT_CHANGED = 2, /* records must be reconstructed field by field */
};

/* The program's own schema blob, generated at build time from the schema headers; 4-byte
 * aligned, in this build's byte order and pointer size. Stored unchanged as "DNA1". */
extern const unsigned char SDNA_program_blob[];
extern const int SDNA_program_blob_length;

/* Parses a copy of blob (the caller keeps its own). switch_byte_order is set for a blob of the
 * other byte order. Every count, index, length and name is checked: a bad schema returns null,
 * with the reason in r_error (capacity bytes, always terminated; either may be 0). Caller frees
 * with SDNA_free. Never exits. */
SDNA *SDNA_from_blob(const void *blob, int length, bool switch_byte_order, char *r_error,
                     size_t error_capacity);
/* Parses SDNA_program_blob. A build whose own schema does not parse cannot write or read any
 * document: that aborts the program with a message. Never null; caller frees. */
SDNA *SDNA_from_program_blob(void);
/* Frees the schema and its tables; null is accepted. */
void SDNA_free(SDNA *sdna);

/* Index of the struct named type_name, or -1; remembers the hit for the next lookup. */
int SDNA_struct_index(SDNA *sdna, const char *type_name);
/* The struct entry of type_name (see SDNA.struct_table), or null; linear, no cache. */
const short *SDNA_struct_entry(const SDNA *sdna, const char *type_name);
/* Length in bytes of struct index, or -1 for an index out of range. */
int SDNA_struct_length(const SDNA *sdna, int struct_index);

/* Element count of a field name: the product of its "[n]" numbers, 1 without any ("name[]"
 * gives 0). -1 when the product does not fit an int. */
int SDNA_name_array_length(const char *name);
/* Bytes of a field given by name and type index: pointer size for names starting with "*" or
 * "(*", else the type's length, times the element count; 0 for indices out of range. */
int SDNA_field_size(const SDNA *sdna, int name_index, int type_index);
/* Byte offset of field_name (matched up to its array part, "name[]" finds "name[24]") of type
 * field_type in struct struct_name; -1 when the struct or the field is absent. */
int SDNA_field_offset(SDNA *sdna, const char *struct_name, const char *field_type,
                      const char *field_name);

/* SDNA_STRUCT_* per struct of stored, against current, in a new block "compflags" the caller
 * frees; null (after "error: file without SDNA") when stored has no structs. A struct that
 * embeds a changed struct by value, directly or indirectly, is changed too. */
unsigned char *SDNA_compare_flags(SDNA *stored, SDNA *current);
/* count records of stored struct stored_index from data (data_length bytes) converted to the
 * current layout, in a new zero-filled block "reconstruct" the caller frees. Null when the struct
 * is absent from current or has length 0 there, when stored_index or count is out of range, or
 * when data is shorter than count stored records. Fields missing from the stored struct are 0. */
void *SDNA_reconstruct(SDNA *current, SDNA *stored, const unsigned char *compare_flags,
                       int stored_index, int count, const void *data, size_t data_length);
/* Reverses in place the byte order of one record of stored struct struct_index: 2-byte, 4-byte
 * and 8-byte scalars, 8-byte pointers (4-byte ones stay: stored addresses are keys), nested
 * structs; "blocktype" and "ipowin" shorts hold two-letter codes and stay. False, touching
 * nothing, when the index is out of range or record_length is shorter than the struct. */
bool SDNA_switch_byte_order(const SDNA *stored, int struct_index, void *record,
                            size_t record_length);
