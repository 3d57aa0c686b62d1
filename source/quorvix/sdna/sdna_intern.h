/* Helpers shared by the schema's parser and its record conversion. */
#pragma once

#include "SDNA.h"

/* Number of basic types every schema starts with: "char" ... "void". */
#define SDNA_BASIC_TYPE_COUNT 10
#define SDNA_TYPE_VOID 9

/* A name beginning with "*" or "(*" is a pointer field, whatever its type. */
inline bool sdna_name_is_pointer(const char *name)
{
  return name[0] == '*' || (name[0] == '(' && name[1] == '*');
}

/* True when a and b are equal up to their array parts and both have or both lack one:
 * "name[24]" matches "name[32]" and "name[]", not "name". */
bool sdna_names_match_ignoring_array(const char *a, const char *b);

/* Byte offset of the field field_name (matched ignoring its array part) in struct entry; -1 when
 * absent, or when the first field of that name has a type other than type_name. r_pair, when
 * given, receives the field's (type, name) pair. */
int sdna_find_field(const SDNA *sdna, const char *type_name, const char *field_name,
                    const short *entry, const short **r_pair);

/* Index of the first struct whose type index is type_index, or -1. */
int sdna_struct_of_type(const SDNA *sdna, int type_index);

/* Type index of the first struct entry: fields below it are basic-type fields. */
inline int sdna_first_struct_type(const SDNA *sdna)
{
  return sdna->struct_count > 0 ? sdna->struct_table[0][0] : sdna->type_count;
}
