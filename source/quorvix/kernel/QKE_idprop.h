/* ID properties: creation, group membership, deep copy, comparison, freeing and array resizing
 * of the records in idprop_types.h.
 *
 * Ownership: a group owns its members, an array its buffer (and, for subtype IDP_GROUP, the
 * groups its elements point to), a property array the data of its records, a string its text.
 * A property is freed with IDP_release_data followed by freeing its record (IDP_free_property
 * does both). Nothing here locks: a property tree belongs to one thread at a time. Every
 * function accepts null properties and then does nothing (or returns null / 0). */
#pragma once

#include "idprop_types.h"

#include <cstddef>
#include <cstring>

struct ID;

/* The value IDP_create starts a property from; which member counts depends on the type. */
union IDPropertyTemplate {
  int i;
  float f;
  double d;
  const char *str; /* copied; null makes an empty string with a 64-byte buffer */
  struct {
    short type; /* element kind: IDP_INT, IDP_FLOAT, IDP_DOUBLE or IDP_GROUP */
    short len;  /* element count, not negative */
  } array;
};

/* Creation. Names longer than IDP_MAX_NAME characters are cut; a null name is empty. */

/* A new guarded property of type (0..127) holding value; null for an array of another element
 * kind or a negative length, a type outside 0..127, or no memory. The caller owns it. */
IDProperty *IDP_create(int type, IDPropertyTemplate value, const char *name);
/* A new empty property array (len 0); null on no memory. The caller owns it. */
IDProperty *IDP_property_array_create(const char *name);
/* The block's group property; when it has none and create is non-zero an unnamed empty group is
 * made and stored in the block (null on no memory), else null. The block owns the group. */
IDProperty *IDP_id_properties_get(ID *id, int create);

/* Groups. Members are found by exact name. group must be an IDP_GROUP, else nothing happens. */

/* Appends prop (the group takes it over) and returns 1; 0, leaving prop with the caller, when a
 * member of that name exists. */
int IDP_group_add(IDProperty *group, IDProperty *prop);
/* The group takes prop over: a member of the same name is replaced in place and freed,
 * otherwise prop is appended. */
void IDP_group_replace(IDProperty *group, IDProperty *prop);
/* Unlinks prop when it is a member; the caller owns it afterwards. Strangers are ignored. */
void IDP_group_remove(IDProperty *group, IDProperty *prop);
/* The member named name, or null. */
IDProperty *IDP_group_find_by_name(IDProperty *group, const char *name);
/* Renames a group's member (cut as at creation), keeping its group's name index current. */
void IDP_member_rename(IDProperty *member, const char *name);
/* For each source member with a destination member of the same name and type: numbers take the
 * source value, groups recurse, other kinds are replaced in place by a copy. Others skipped. */
void IDP_group_sync_values(IDProperty *dest, const IDProperty *src);
/* A copy of every source member replaces the destination member of its name, or is appended. */
void IDP_group_replace_from_group(IDProperty *dest, const IDProperty *src);

/* Copy, compare, free. */

/* A deep copy (guarded, owned by the caller, unlinked); null on no memory. */
IDProperty *IDP_duplicate(const IDProperty *prop);
/* 1 when a and b hold the same values (two nulls are equal; group members match by name,
 * whatever their order), else 0. Reserved kinds always compare equal. */
int IDP_equals(const IDProperty *a, const IDProperty *b);
/* Frees what prop owns, not its record; prop is left empty. */
void IDP_release_data(IDProperty *prop);
/* IDP_release_data, then frees the record. */
void IDP_free_property(IDProperty *prop);

/* Arrays and strings. */

/* Sets the element count of an array or string to new_length, keeping the leading elements;
 * new elements are zero (empty groups named "IDP_ResizeArray group" for group arrays).
 * 0 for another kind, a negative length or no memory, with the property unchanged. */
int IDP_ResizeArray(IDProperty *prop, int new_length);
/* Makes a string property hold a copy of text; 0 (property unchanged) for another kind, null
 * text or no memory. text may point into the property's own buffer. */
int IDP_string_assign(IDProperty *prop, const char *text);
/* Frees an array's buffer (and its groups) and leaves it with no elements. */
void IDP_array_release(IDProperty *prop);
/* Sets the record count of a property array; dropped records lose their data, new ones are
 * zero. 0 for another kind, a negative length or no memory, with the array unchanged. */
int IDP_property_array_resize(IDProperty *prop, int new_length);
/* The record at index, or null when index is outside 0..len-1. Valid until the next resize. */
IDProperty *IDP_property_array_item(IDProperty *prop, int index);
/* Appends a byte copy of item: the new slot takes over item's data, so the caller then frees
 * only item's record. 0 (nothing taken over) for another kind or no memory. */
int IDP_property_array_append(IDProperty *prop, const IDProperty *item);

/* Values of the plain kinds, as the record stores them. */
inline int IDP_int_get(const IDProperty *prop)
{
  return prop->data.val;
}
inline float IDP_float_get(const IDProperty *prop)
{
  float value;
  std::memcpy(&value, &prop->data.val, sizeof(value));
  return value;
}
/* The double spans val and val2, which lie next to each other. */
inline double IDP_double_get(const IDProperty *prop)
{
  static_assert(offsetof(IDPropertyData, val2) == offsetof(IDPropertyData, val) + sizeof(int));
  double value;
  std::memcpy(&value, reinterpret_cast<const char *>(&prop->data) + offsetof(IDPropertyData, val),
              sizeof(value));
  return value;
}
