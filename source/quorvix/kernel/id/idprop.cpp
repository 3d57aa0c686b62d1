/*
 * Builds, looks up, copies, compares, resizes and frees trees of typed properties. Each record
 * carries a type and holds its value inline, in one heap buffer with len used and totallen
 * allocated elements, or, for a group, as a linked list of named members. Group lookups go through
 * a name index first and scan the list when the index cannot answer, so code that edits a group's
 * list also reports the edit to the index. Copying, comparing and releasing recurse through
 * groups, arrays of group pointers and property arrays, whose records lie directly in the buffer.
 * A parent owns what it holds: a record with its own block goes through IDP_free_property, while a
 * record inside a property array may only have its data released.
 */
#include "QKE_idprop.h"
#include "idprop_group_index.h"

#include "QVI_listbase.h"
#include "QVI_string.h"

#include "id_types.h"

#include "MEM_guardedalloc.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

/* Bytes per element by kind: array elements of that subtype, and a string's byte size. Group
 * arrays hold pointers, 8 bytes on our builds; kinds 3, 4 and 7 are reserved. */
static const size_t qke_idp_size_table[IDP_NUMTYPES] = {
    1, 4, 4, 12, 64, 0, 8, 4, 8, sizeof(IDProperty),
};

// The size table writes a group array's element as a plain 8, while the code walks the same buffer
// as IDProperty pointers. With another pointer width the two would disagree and slots would run
// past the allocation.
static_assert(sizeof(IDProperty *) == 8, "group arrays are sized with 8 bytes per element");

/* A resize that leaves at most this many spare elements keeps its buffer. */
constexpr int IDP_RESIZE_KEEP_SLACK = 200;

/* Element size of a subtype read from a record, 0 for one outside the table. */
static size_t qke_idp_element_size(int subtype)
{
  // A subtype comes from a stored char and may be out of range, so it is checked before it indexes
  // the table. The 0 result makes byte counts computed from it zero.
  return (subtype >= 0 && subtype < IDP_NUMTYPES) ? qke_idp_size_table[subtype] : 0;
}

// The kinds an IDP_ARRAY may have as elements. IDP_create and IDP_ResizeArray refuse the rest, so
// strings and nested arrays cannot be elements.
static bool qke_idp_is_array_kind(int kind)
{
  return kind == IDP_INT || kind == IDP_FLOAT || kind == IDP_DOUBLE || kind == IDP_GROUP;
}

static void qke_idp_name_set(IDProperty *prop, const char *name)
{
  // A null name is stored as the empty string, and the copy is bounded by the size of the name
  // field.
  QVI_str_copy_bounded(prop->name, name ? name : "", sizeof(prop->name));
}

// Common start of nearly all new records: sets type and name and relies on the zeroed allocation
// for null links, null data and zero lengths. The type is narrowed to char, so callers pass values
// that fit.
static IDProperty *qke_idp_record(int type, const char *name, const char *alloc_name)
{
  IDProperty *prop = MEM_calloc_struct<IDProperty>(alloc_name);
  if (prop) {
    prop->type = char(type);
    qke_idp_name_set(prop, name);
  }
  return prop;
}

static IDProperty *qke_idp_group_new(const char *name)
{
  return qke_idp_record(IDP_GROUP, name, "IDProperty group");
}

/* The capacity a reallocating resize gives: 1/8 spare plus a little, so that appending one at a
 * time reallocates O(log n) times. */
static int64_t qke_idp_capacity_for(int64_t length)
{
  // Worked values: 8 gives 8 + 1 + 3 = 12, 9 gives 9 + 1 + 6 = 16, and 100 gives 100 + 12 + 6 =
  // 118. The 64-bit arithmetic lets a length near INT_MAX exceed it without wrapping, and
  // qke_idp_buffer_new then refuses the result.
  return length + length / 8 + (length < 9 ? 3 : 6);
}

static void *qke_idp_buffer_new(int64_t count, size_t element_size, const char *alloc_name)
{
  // Counts end up in the int field totallen, hence the INT_MAX limit. The division tests the
  // multiplication below for overflow, and the element_size check keeps it from dividing by zero.
  if (count < 0 || count > INT_MAX || (element_size && size_t(count) > SIZE_MAX / element_size)) {
    return nullptr;
  }
  return MEM_alloc_block_zeroed(size_t(count) * element_size, alloc_name);
}

/* -------------------------------------------------------------------- */
/* Creation */

IDProperty *IDP_create(int type, IDPropertyTemplate value, const char *name)
{
  IDProperty *prop = nullptr;
  // What is read from value depends on type: str, i, f, d or array. Groups and the types of the
  // default case ignore it.
  switch (type) {
  case IDP_STRING: {
    prop = qke_idp_record(type, name, "IDProperty string");
    if (!prop) {
      return nullptr;
    }
    if (value.str == nullptr) {
      /* Room for a typical value, so that the first assignment need not reallocate. */
      prop->data.pointer = MEM_alloc_block_zeroed(64, "id property string 1");
      prop->totallen = 64;
      // len counts the terminator, so an empty string has length 1, and the zeroed buffer already
      // holds that terminator.
      prop->len = 1;
    } else {
      // The terminator is part of the size: "abc" gives len and totallen 4. Text too long for an
      // int leaves the pointer null and so takes the same exit as a failed allocation.
      const size_t size = std::strlen(value.str) + 1;
      if (size <= size_t(INT_MAX)) {
        prop->data.pointer = MEM_alloc_block(size, "id property string 2");
      }
      if (prop->data.pointer) {
        std::memcpy(prop->data.pointer, value.str, size);
        prop->len = prop->totallen = int(size);
      }
    }
    if (!prop->data.pointer) {
      MEM_free_block(prop);
      return nullptr;
    }
    return prop;
  }
  case IDP_INT:
    prop = qke_idp_record(type, name, "IDProperty int");
    if (prop) {
      prop->data.val = value.i;
    }
    return prop;
  case IDP_FLOAT:
    prop = qke_idp_record(type, name, "IDProperty float");
    if (prop) {
      // The float's bits are stored in the integer field val, so they are copied as bytes rather
      // than converted.
      std::memcpy(&prop->data.val, &value.f, sizeof(float));
    }
    return prop;
  case IDP_DOUBLE:
    prop = qke_idp_record(type, name, "IDProperty float");
    if (prop) {
      // The double is written from val onward and takes more room than val alone. That is why
      // IDP_duplicate carries over val2 as well as val.
      std::memcpy(reinterpret_cast<char *>(&prop->data) + offsetof(IDPropertyData, val), &value.d,
                  sizeof(double));
    }
    return prop;
  case IDP_ARRAY: {
    const int kind = value.array.type;
    const int length = value.array.len;
    // Tested before anything is allocated, so kind is a valid index into the size table below.
    if (!qke_idp_is_array_kind(kind) || length < 0) {
      return nullptr;
    }
    prop = qke_idp_record(type, name, "IDProperty array");
    if (!prop) {
      return nullptr;
    }
    prop->subtype = char(kind);
    // A length of 0 gets no buffer, so a null pointer is a normal state for an array. Otherwise
    // the elements start zeroed; in a group array that means null slots, which freeing, copying
    // and comparing all accept.
    if (length != 0) {
      prop->data.pointer =
          qke_idp_buffer_new(length, qke_idp_size_table[kind], "id property array");
      if (!prop->data.pointer) {
        MEM_free_block(prop);
        return nullptr;
      }
    }
    prop->len = prop->totallen = length;
    return prop;
  }
  case IDP_GROUP:
    return qke_idp_group_new(name);
  default:
    // The type must survive being stored in a char. Types without a case above, such as
    // IDP_IDPARRAY, start as a bare record with no data.
    if (type < 0 || type > CHAR_MAX) {
      return nullptr;
    }
    return qke_idp_record(type, name, "IDProperty array");
  }
}

IDProperty *IDP_property_array_create(const char *name)
{
  return qke_idp_record(IDP_IDPARRAY, name, "IDProperty prop array");
}

// Returns the group attached to id. Without create, a block that has none gives null; with create,
// the result is null only if the record could not be allocated. The new group stays attached to
// id, so the caller must not free it.
IDProperty *IDP_id_properties_get(ID *id, int create)
{
  if (!id) {
    return nullptr;
  }
  if (!id->properties && create) {
    id->properties = qke_idp_record(IDP_GROUP, nullptr, "IDProperty");
  }
  return id->properties;
}

/* -------------------------------------------------------------------- */
/* Groups */

static bool qke_idp_is_group(const IDProperty *prop)
{
  return prop && prop->type == IDP_GROUP;
}

/* Puts replacement where old stands in group and frees old. */
static void qke_idp_replace_member(IDProperty *group, IDProperty *old, IDProperty *replacement)
{
  // The order matters: old marks the position, so replacement goes in behind it before old is
  // unlinked, and the index is told while old is still valid memory. The group's len stays the
  // same because one member takes the place of another.
  QVI_list_insert_after(&group->data.group, old, replacement);
  QVI_list_unlink(&group->data.group, old);
  qke_idp_index_replaced(group, old, replacement);
  IDP_free_property(old);
}

void IDP_member_rename(IDProperty *member, const char *name)
{
  // The index is notified while the member still carries its old name; after the next line that
  // name is gone.
  qke_idp_index_member_renaming(member);
  qke_idp_name_set(member, name);
}

IDProperty *IDP_group_find_by_name(IDProperty *group, const char *name)
{
  if (!qke_idp_is_group(group) || !name) {
    return nullptr;
  }
  // searched tells a real miss from an index that could not be used. When it is true, a null
  // result is final; when false, the list is scanned by name instead.
  bool searched;
  IDProperty *found = qke_idp_index_find(group, name, &searched);
  if (searched) {
    return found;
  }
  return static_cast<IDProperty *>(
      QVI_list_find_name_at(&group->data.group, name, int(offsetof(IDProperty, name))));
}

// Appends prop unless a member already has its name. On 1 the group owns prop; on 0 nothing has
// changed and prop still belongs to the caller.
int IDP_group_add(IDProperty *group, IDProperty *prop)
{
  if (!qke_idp_is_group(group) || !prop || IDP_group_find_by_name(group, prop->name)) {
    return 0;
  }
  QVI_list_push_back(&group->data.group, prop);
  group->len++;
  qke_idp_index_appended(group, prop);
  return 1;
}

// Takes over prop, which keeps the position of a member of the same name or goes to the end if
// there is none. The old member is freed, so pointers to it end here.
void IDP_group_replace(IDProperty *group, IDProperty *prop)
{
  if (!qke_idp_is_group(group) || !prop) {
    return;
  }
  IDProperty *old = IDP_group_find_by_name(group, prop->name);
  if (old == prop) {
    return; /* already the member: replacing would free what the caller just handed over */
  }
  if (old) {
    qke_idp_replace_member(group, old, prop);
    return;
  }
  QVI_list_push_back(&group->data.group, prop);
  group->len++;
  qke_idp_index_appended(group, prop);
}

// Detaches prop without freeing it, so ownership returns to the caller. A prop that is not in the
// group's list leaves the count and the index untouched.
void IDP_group_remove(IDProperty *group, IDProperty *prop)
{
  if (!qke_idp_is_group(group) || !prop) {
    return;
  }
  if (QVI_list_unlink_if_present(&group->data.group, prop)) {
    group->len--;
    qke_idp_index_removed(group, prop);
  }
}

// Updates members dest already has and never adds any. With dest {a: int 1, b: string} and src {a:
// int 5, b: int 2, c: int 3}, a becomes 5, b is skipped because its type differs, and c is skipped
// because it is absent.
void IDP_group_sync_values(IDProperty *dest, const IDProperty *src)
{
  if (!qke_idp_is_group(dest) || !qke_idp_is_group(src) || dest == src) {
    return;
  }
  for (const IDProperty *from = static_cast<const IDProperty *>(src->data.group.first); from;
       from = from->next) {
    IDProperty *to = IDP_group_find_by_name(dest, from->name);
    if (!to || to->type != from->type) {
      continue;
    }
    switch (from->type) {
    case IDP_INT:
    case IDP_FLOAT:
    case IDP_DOUBLE:
      // Numbers are overwritten in place, so the member's address, name and flag stay as they
      // were.
      to->data = from->data;
      break;
    case IDP_GROUP:
      IDP_group_sync_values(to, from);
      break;
    default: {
      // Other types own a buffer, so the whole member is swapped for a deep copy and pointers to
      // the old one become invalid. If the copy fails, the old member and its value stay.
      IDProperty *copy = IDP_duplicate(from);
      if (copy) {
        qke_idp_replace_member(dest, to, copy);
      }
      break;
    }
    }
  }
}

// Unlike IDP_group_sync_values, this adds missing members and ignores type differences. With dest
// {a, b} and src {b, c} the result is a, a copy of b in the old place, then a copy of c; src is
// not changed.
void IDP_group_replace_from_group(IDProperty *dest, const IDProperty *src)
{
  if (!qke_idp_is_group(dest) || !qke_idp_is_group(src) || dest == src) {
    return;
  }
  for (const IDProperty *from = static_cast<const IDProperty *>(src->data.group.first); from;
       from = from->next) {
    IDProperty *copy = IDP_duplicate(from);
    if (copy) {
      IDP_group_replace(dest, copy);
    }
  }
}

/* -------------------------------------------------------------------- */
/* Copy */

static IDProperty *qke_idp_copy_header(const IDProperty *prop)
{
  // The list links and lengths are not copied: the copy starts outside any list, and each caller
  // sets the lengths to match the data it adds.
  IDProperty *copy = qke_idp_record(prop->type, prop->name, "IDProperty array dup");
  if (copy) {
    copy->subtype = prop->subtype;
    copy->flag = prop->flag;
  }
  return copy;
}

/* Shares nothing with prop on success; on failure everything it made is freed again. */
static IDProperty *qke_idp_copy_array(const IDProperty *prop)
{
  IDProperty *copy = qke_idp_copy_header(prop);
  if (!copy) {
    return nullptr;
  }
  copy->len = prop->len;
  copy->totallen = prop->totallen;
  // Without a buffer, the lengths are forced to 0 so that they cannot claim elements that do not
  // exist.
  if (!prop->data.pointer) {
    copy->len = copy->totallen = 0;
    return copy;
  }
  copy->data.pointer = MEM_duplicate_block(prop->data.pointer);
  if (!copy->data.pointer) {
    MEM_free_block(copy);
    return nullptr;
  }
  if (prop->type != IDP_ARRAY || prop->subtype != IDP_GROUP) {
    return copy;
  }

  /* The byte copy shares the source's groups: give every slot its own copy, and clear the spare
   * slots so that nothing past len can point at the source's memory. */
  IDProperty **from = static_cast<IDProperty **>(prop->data.pointer);
  IDProperty **to = static_cast<IDProperty **>(copy->data.pointer);
  // Slots are counted from the real block size, not from totallen, so that each copied pointer is
  // cleared before the used ones are filled. A group that cannot be duplicated leaves a null slot.
  const size_t slots = MEM_block_length(to) / sizeof(IDProperty *);
  const size_t used = prop->len < 0 ? 0 : size_t(prop->len);
  for (size_t i = 0; i < slots; i++) {
    to[i] = nullptr;
  }
  for (size_t i = 0; i < used && i < slots; i++) {
    if (from[i]) {
      to[i] = IDP_duplicate(from[i]);
    }
  }
  return copy;
}

static IDProperty *qke_idp_copy_group(const IDProperty *prop)
{
  IDProperty *copy = qke_idp_copy_header(prop);
  if (!copy) {
    return nullptr;
  }
  for (const IDProperty *member = static_cast<const IDProperty *>(prop->data.group.first); member;
       member = member->next) {
    IDProperty *member_copy = IDP_duplicate(member);
    if (member_copy) {
      QVI_list_push_back(&copy->data.group, member_copy);
      // Counted per member actually added, so len matches the list even when a member could not be
      // duplicated.
      copy->len++;
    }
  }
  return copy;
}

/* The record is a byte copy: the source may itself be a record inside another property array's
 * buffer, which is no block of its own and so cannot be duplicated as one. */
static IDProperty *qke_idp_copy_property_array(const IDProperty *prop)
{
  IDProperty *copy =
      static_cast<IDProperty *>(MEM_alloc_block(sizeof(IDProperty), "IDProperty array dup"));
  if (!copy) {
    return nullptr;
  }
  std::memcpy(copy, prop, sizeof(IDProperty));
  // The byte copy brought the source's list links along. Left in place, they would make the copy
  // look like a member of the source's list.
  copy->next = copy->prev = nullptr;
  qke_idp_name_set(copy, prop->name);
  if (!prop->data.pointer) {
    copy->len = copy->totallen = 0;
    return copy;
  }
  copy->data.pointer = MEM_duplicate_block(prop->data.pointer);
  if (!copy->data.pointer) {
    MEM_free_block(copy);
    return nullptr;
  }
  const IDProperty *from = static_cast<const IDProperty *>(prop->data.pointer);
  IDProperty *to = static_cast<IDProperty *>(copy->data.pointer);
  const int slots = int(MEM_block_length(to) / sizeof(IDProperty));
  for (int i = 0; i < slots; i++) {
    IDProperty *deep = (i < prop->len) ? IDP_duplicate(&from[i]) : nullptr;
    if (deep) {
      std::memcpy(&to[i], deep, sizeof(IDProperty));
      // The slot now holds the duplicate's data, so just the emptied outer block is freed.
      // IDP_free_property here would also free what the slot points at.
      MEM_free_block(deep);
    } else {
      /* Never leave a slot sharing the source's data: both would free it. */
      std::memset(&to[i], 0, sizeof(IDProperty));
    }
  }
  return copy;
}

IDProperty *IDP_duplicate(const IDProperty *prop)
{
  // Strings share the array path because both are one buffer with len and totallen. Duplicating
  // null gives null.
  if (!prop) {
    return nullptr;
  }
  switch (prop->type) {
  case IDP_STRING:
  case IDP_ARRAY:
    return qke_idp_copy_array(prop);
  case IDP_GROUP:
    return qke_idp_copy_group(prop);
  case IDP_IDPARRAY:
    return qke_idp_copy_property_array(prop);
  default: {
    IDProperty *copy = qke_idp_copy_header(prop);
    if (copy) {
      copy->data.val = prop->data.val;
      copy->data.val2 = prop->data.val2;
    }
    return copy;
  }
  }
}

/* -------------------------------------------------------------------- */
/* Compare */

int IDP_equals(const IDProperty *a, const IDProperty *b)
{
  if (a == b) {
    return 1;
  }
  if (!a || !b || a->type != b->type) {
    return 0;
  }
  switch (a->type) {
  case IDP_STRING: {
    // A string without a buffer counts as empty, so it equals one holding just a terminator. Spare
    // capacity plays no part.
    const char *text_a = a->data.pointer ? static_cast<const char *>(a->data.pointer) : "";
    const char *text_b = b->data.pointer ? static_cast<const char *>(b->data.pointer) : "";
    return std::strcmp(text_a, text_b) == 0;
  }
  case IDP_INT:
    return a->data.val == b->data.val;
  case IDP_FLOAT:
    return IDP_float_get(a) == IDP_float_get(b);
  case IDP_DOUBLE:
    return IDP_double_get(a) == IDP_double_get(b);
  case IDP_ARRAY: {
    if (a->len != b->len || a->subtype != b->subtype) {
      return 0;
    }
    if (a->len <= 0) {
      return 1;
    }
    if (!a->data.pointer || !b->data.pointer) {
      return a->data.pointer == b->data.pointer;
    }
    if (a->subtype == IDP_GROUP) {
      /* Compare the groups, not their addresses: a copy must equal its source. */
      IDProperty *const *elems_a = static_cast<IDProperty *const *>(a->data.pointer);
      IDProperty *const *elems_b = static_cast<IDProperty *const *>(b->data.pointer);
      for (int i = 0; i < a->len; i++) {
        if (!IDP_equals(elems_a[i], elems_b[i])) {
          return 0;
        }
      }
      return 1;
    }
    // Just the used elements are compared, as raw bytes, so different totallen values do not
    // matter.
    const size_t size = size_t(a->len) * qke_idp_element_size(a->subtype);
    return std::memcmp(a->data.pointer, b->data.pointer, size) == 0;
  }
  case IDP_GROUP: {
    // Members are matched by name, so their order does not count. Equal lengths let one pass over
    // a's members suffice, as names within a group are meant to be unique.
    if (a->len != b->len) {
      return 0;
    }
    for (const IDProperty *member = static_cast<const IDProperty *>(a->data.group.first); member;
         member = member->next) {
      const IDProperty *other = IDP_group_find_by_name(const_cast<IDProperty *>(b), member->name);
      if (!other || !IDP_equals(member, other)) {
        return 0;
      }
    }
    return 1;
  }
  case IDP_IDPARRAY: {
    if (a->len != b->len) {
      return 0;
    }
    if (a->len <= 0) {
      return 1;
    }
    const IDProperty *records_a = static_cast<const IDProperty *>(a->data.pointer);
    const IDProperty *records_b = static_cast<const IDProperty *>(b->data.pointer);
    if (!records_a || !records_b) {
      return records_a == records_b;
    }
    for (int i = 0; i < a->len; i++) {
      if (!IDP_equals(&records_a[i], &records_b[i])) {
        return 0;
      }
    }
    return 1;
  }
  default:
    return 1;
  }
}

/* -------------------------------------------------------------------- */
/* Free */

void IDP_array_release(IDProperty *prop)
{
  // Frees the elements and the buffer but keeps the record, which is left as a valid empty array.
  // Groups in the slots go first because the buffer holds the only pointers used to reach them;
  // null slots are accepted.
  if (!prop) {
    return;
  }
  if (prop->type == IDP_ARRAY && prop->subtype == IDP_GROUP && prop->data.pointer) {
    IDProperty **elems = static_cast<IDProperty **>(prop->data.pointer);
    for (int i = 0; i < prop->len; i++) {
      IDP_free_property(elems[i]);
    }
  }
  if (prop->data.pointer) {
    MEM_free_block(prop->data.pointer);
  }
  prop->data.pointer = nullptr;
  prop->len = prop->totallen = 0;
}

// The records are part of one buffer, so their data is released but they are not freed one by one.
// The caller then clears or frees the memory they lie in.
static void qke_idp_release_records(IDProperty *records, int first, int end)
{
  for (int i = first; i < end; i++) {
    IDP_release_data(&records[i]);
  }
}

// Empties a property without freeing its record, so it also works for records inside a property
// array. Pointers and lengths are reset, which makes a second call find nothing to free.
void IDP_release_data(IDProperty *prop)
{
  if (!prop) {
    return;
  }
  switch (prop->type) {
  case IDP_STRING:
    if (prop->data.pointer) {
      MEM_free_block(prop->data.pointer);
    }
    prop->data.pointer = nullptr;
    prop->len = prop->totallen = 0;
    break;
  case IDP_ARRAY:
    IDP_array_release(prop);
    break;
  case IDP_GROUP: {
    // The index is dropped before the members are freed, so it cannot be left referring to freed
    // ones.
    qke_idp_index_forget(prop);
    IDProperty *member = static_cast<IDProperty *>(prop->data.group.first);
    while (member) {
      // The link must be read before the member that holds it is freed.
      IDProperty *next = member->next;
      IDP_free_property(member);
      member = next;
    }
    prop->data.group.first = prop->data.group.last = nullptr;
    prop->len = 0;
    break;
  }
  case IDP_IDPARRAY:
    if (prop->data.pointer) {
      qke_idp_release_records(static_cast<IDProperty *>(prop->data.pointer), 0, prop->len);
      MEM_free_block(prop->data.pointer);
    }
    prop->data.pointer = nullptr;
    prop->len = prop->totallen = 0;
    break;
  default:
    break;
  }
}

// Frees a record that has its own block. It does not unlink it, so a group member must be taken
// out of its list first, or its neighbours keep pointing at freed memory.
void IDP_free_property(IDProperty *prop)
{
  if (!prop) {
    return;
  }
  IDP_release_data(prop);
  MEM_free_block(prop);
}

/* -------------------------------------------------------------------- */
/* Arrays
 *
 * Both resizes follow one rule:
 * 1. A new length within the capacity that leaves fewer than IDP_RESIZE_KEEP_SLACK spare
 *    elements keeps the buffer.
 * 2. Otherwise a zeroed buffer of qke_idp_capacity_for(new length) elements replaces it: the
 *    leading elements move over, what is dropped is freed first.
 * Elements past len never own anything (they are cleared when dropped), so growing within the
 * capacity finds zeroes there, as a fresh buffer would give. */

static bool qke_idp_keeps_buffer(const IDProperty *prop, int new_length)
{
  // With totallen 300, a new length of 101 keeps the buffer (199 spare), while 100 replaces it
  // (200 spare). A null buffer always leads to an allocation, even for length 0.
  return prop->data.pointer && new_length <= prop->totallen &&
         prop->totallen - new_length < IDP_RESIZE_KEEP_SLACK;
}

/* Frees the groups of slots first..end-1 and clears them. */
static void qke_idp_groups_drop(IDProperty **elems, int first, int end)
{
  for (int i = first; i < end; i++) {
    IDP_free_property(elems[i]);
    elems[i] = nullptr;
  }
}

/* Gives slots first..end-1 new empty groups; false when one could not be made. */
static bool qke_idp_groups_fill(IDProperty **elems, int first, int end)
{
  bool ok = true;
  for (int i = first; i < end; i++) {
    // A failure does not stop the loop: that slot becomes null and the later ones are still tried.
    elems[i] = qke_idp_group_new("IDP_ResizeArray group");
    ok = ok && elems[i];
  }
  return ok;
}

// Resizes strings and plain arrays; property arrays have their own function. Except when a new
// group could not be made, 0 means nothing changed. In that case the new length stands and the
// failed slots are null.
int IDP_ResizeArray(IDProperty *prop, int new_length)
{
  if (!prop || new_length < 0) {
    return 0;
  }
  size_t element_size;
  if (prop->type == IDP_STRING) {
    element_size = 1;
  } else if (prop->type == IDP_ARRAY && qke_idp_is_array_kind(prop->subtype)) {
    element_size = qke_idp_element_size(prop->subtype);
  } else {
    return 0;
  }
  const bool groups = prop->type == IDP_ARRAY && prop->subtype == IDP_GROUP;
  // Without a buffer there are no old elements, whatever len says, so the steps below never read
  // through a null pointer.
  const int old_length = prop->data.pointer ? prop->len : 0;
  char *old_buffer = static_cast<char *>(prop->data.pointer);

  if (qke_idp_keeps_buffer(prop, new_length)) {
    bool ok = true;
    if (groups && new_length < old_length) {
      qke_idp_groups_drop(reinterpret_cast<IDProperty **>(old_buffer), new_length, old_length);
    } else if (groups) {
      ok = qke_idp_groups_fill(reinterpret_cast<IDProperty **>(old_buffer), old_length, new_length);
    } else if (new_length > old_length) {
      // Shrinking leaves old numbers and text in the buffer. Going from 10 elements to 4 and back
      // to 10 would bring the old values of elements 4 to 9 back without this.
      std::memset(old_buffer + size_t(old_length) * element_size, 0,
                  size_t(new_length - old_length) * element_size);
    }
    prop->len = new_length;
    return ok;
  }

  const int64_t capacity = qke_idp_capacity_for(new_length);
  char *buffer =
      static_cast<char *>(qke_idp_buffer_new(capacity, element_size, "idproperty array resized"));
  // Tested before any group is dropped or the old buffer touched, so a failed allocation leaves
  // prop as it was.
  if (!buffer) {
    return 0;
  }
  bool ok = true;
  if (new_length >= old_length) {
    if (old_length > 0) {
      // For a group array this moves the pointers, and the groups keep their addresses. Freeing
      // the old buffer later therefore must not free the groups.
      std::memcpy(buffer, old_buffer, size_t(old_length) * element_size);
    }
    if (groups) {
      ok = qke_idp_groups_fill(reinterpret_cast<IDProperty **>(buffer), old_length, new_length);
    }
  } else {
    if (groups) {
      qke_idp_groups_drop(reinterpret_cast<IDProperty **>(old_buffer), new_length, old_length);
    }
    std::memcpy(buffer, old_buffer, size_t(new_length) * element_size);
  }
  if (old_buffer) {
    MEM_free_block(old_buffer);
  }
  prop->data.pointer = buffer;
  prop->len = new_length;
  prop->totallen = int(capacity);
  return ok;
}

// Stores a copy of text, terminator included. In a 64-byte buffer, "hello" needs 6, leaves 58
// spare and keeps the buffer; a text of 100 characters needs 101 and gets a new buffer of 101 + 12
// + 6 = 119. On 0 the old text stays.
int IDP_string_assign(IDProperty *prop, const char *text)
{
  if (!prop || prop->type != IDP_STRING || !text) {
    return 0;
  }
  const size_t size = std::strlen(text) + 1;
  if (size > size_t(INT_MAX)) {
    return 0;
  }
  /* A resize may free the buffer text lies in. */
  char *own_copy = nullptr;
  const char *buffer = static_cast<const char *>(prop->data.pointer);
  if (buffer && text >= buffer && text < buffer + MEM_block_length(buffer)) {
    own_copy = static_cast<char *>(MEM_alloc_block(size, "IDP_string_assign"));
    if (!own_copy) {
      return 0;
    }
    std::memcpy(own_copy, text, size);
    text = own_copy;
  }
  const int ok = IDP_ResizeArray(prop, int(size));
  if (ok) {
    std::memcpy(prop->data.pointer, text, size);
  }
  if (own_copy) {
    MEM_free_block(own_copy);
  }
  return ok;
}

int IDP_property_array_resize(IDProperty *prop, int new_length)
{
  if (!prop || prop->type != IDP_IDPARRAY || new_length < 0) {
    return 0;
  }
  IDProperty *records = static_cast<IDProperty *>(prop->data.pointer);
  const int old_length = records ? prop->len : 0;

  if (qke_idp_keeps_buffer(prop, new_length)) {
    if (new_length < old_length) {
      qke_idp_release_records(records, new_length, old_length);
      // Property arrays clear records when they are dropped, not when the array grows again.
      // Growing within the capacity relies on this, since stale records would point at data
      // already released.
      std::memset(&records[new_length], 0, size_t(old_length - new_length) * sizeof(IDProperty));
    }
    prop->len = new_length;
    return 1;
  }

  const int64_t capacity = qke_idp_capacity_for(new_length);
  IDProperty *buffer = static_cast<IDProperty *>(
      qke_idp_buffer_new(capacity, sizeof(IDProperty), "idproperty array resized"));
  if (!buffer) {
    return 0;
  }
  if (new_length < old_length) {
    // Runs after the allocation succeeded, so a failure above loses no records.
    qke_idp_release_records(records, new_length, old_length);
  }
  const int kept = new_length < old_length ? new_length : old_length;
  if (kept > 0) {
    // The byte copy moves the kept records with ownership of their data, so the old buffer is
    // afterwards freed without releasing them. Pointers to records in the old buffer become
    // invalid.
    std::memcpy(buffer, records, size_t(kept) * sizeof(IDProperty));
  }
  if (records) {
    MEM_free_block(records);
  }
  prop->data.pointer = buffer;
  prop->len = new_length;
  prop->totallen = int(capacity);
  return 1;
}

// Returns a pointer into the array's buffer, not a copy, or null for an index outside 0 to len -
// 1. The next resize or append may invalidate it.
IDProperty *IDP_property_array_item(IDProperty *prop, int index)
{
  if (!prop || prop->type != IDP_IDPARRAY || !prop->data.pointer || index < 0 ||
      index >= prop->len) {
    return nullptr;
  }
  return &static_cast<IDProperty *>(prop->data.pointer)[index];
}

// Appends by moving: on success the new slot owns the data item pointed at, so the caller must not
// release that data again. On 0 the data still belongs to the caller.
int IDP_property_array_append(IDProperty *prop, const IDProperty *item)
{
  // The INT_MAX test keeps len + 1 from overflowing.
  if (!prop || prop->type != IDP_IDPARRAY || !item || prop->len == INT_MAX) {
    return 0;
  }
  /* item may lie in the buffer the resize is about to replace. */
  IDProperty record;
  std::memcpy(&record, item, sizeof(record));
  if (!IDP_property_array_resize(prop, prop->len + 1)) {
    return 0;
  }
  IDProperty *slot = IDP_property_array_item(prop, prop->len - 1);
  // If the buffer was kept, item can be the very slot just past the old end. Releasing it then
  // would free the data that record is about to put back.
  if (slot != item) {
    IDP_release_data(slot);
  }
  std::memcpy(slot, &record, sizeof(record));
  return 1;
}
