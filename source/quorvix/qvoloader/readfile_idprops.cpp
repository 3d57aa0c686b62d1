/* ID-property trees read from a document: their strings, arrays, groups and property arrays are
 * relinked through the data map and put into the program's byte order.
 *
 * A property's lengths come from the document and are held to what was read: a string ends
 * within its record, an array keeps no more elements than its record holds (a shorter record is
 * reported as damage), and data that does not resolve leaves the property empty (length 0), so
 * the kernel's property code never reads past a record. */

#include "readfile_intern.h"

#include "MEM_guardedalloc.h"
#include "QVI_endian.h"

#include "idprop_types.h"

#include <algorithm>
#include <cstring>

/* Nesting deeper than this is not something the program makes; deeper levels are dropped so a
 * hostile document cannot exhaust the stack. */
constexpr int QVO_IDPROP_MAX_DEPTH = 128;

static void qvo_idprop_make_empty(IDProperty *prop)
{
  prop->data.pointer = nullptr;
  prop->len = prop->totallen = 0;
}

static void qvo_restore_idprop(FileData *fd, IDProperty *prop, int switch_endian, int depth);

static void qvo_restore_idprop_string(FileData *fd, IDProperty *prop)
{
  size_t length = 0;
  char *text = qvo_new_string_address(fd, prop->data.pointer, &length);
  if (!text) {
    qvo_idprop_make_empty(prop);
    return;
  }
  prop->data.pointer = text;
  /* len counts the terminator; one that is missing or out of the record is recomputed. */
  if (prop->len < 1 || size_t(prop->len) > length) {
    prop->len = int(std::strlen(text) + 1);
  }
  text[prop->len - 1] = '\0';
  prop->totallen = prop->len;
}

static void qvo_restore_idprop_array(FileData *fd, IDProperty *prop, int switch_endian, int depth)
{
  const int len = prop->len;
  if (len < 0) {
    qvo_idprop_make_empty(prop);
    return;
  }
  prop->totallen = len;
  if (prop->subtype == IDP_GROUP) {
    void **array = qvo_new_pointer_array(fd, prop->data.pointer, len);
    if (!array) {
      qvo_idprop_make_empty(prop);
      return;
    }
    prop->data.pointer = array;
    /* Slots past len own nothing. */
    const size_t slots = MEM_block_length(array) / sizeof(void *);
    for (size_t i = size_t(len); i < slots; i++) {
      array[i] = nullptr;
    }
    for (int i = 0; i < len; i++) {
      IDProperty *element =
          static_cast<IDProperty *>(qvo_new_struct_address(fd, array[i], "IDProperty", 1));
      array[i] = element;
      if (element) {
        element->next = element->prev = nullptr;
        qvo_restore_idprop(fd, element, switch_endian, depth + 1);
      }
    }
    return;
  }
  size_t element_size;
  switch (prop->subtype) {
  case IDP_INT:
  case IDP_FLOAT:
    element_size = 4;
    break;
  case IDP_DOUBLE:
    element_size = 8;
    break;
  default:
    /* No element kind the program knows: the data cannot be sized. */
    qvo_idprop_make_empty(prop);
    return;
  }
  size_t bytes = 0;
  void *data = len > 0 ? qvo_new_data_record(fd, prop->data.pointer, &bytes) : nullptr;
  const size_t held = bytes / element_size;
  if (held < size_t(len)) {
    /* A writer always stores the whole array: a shorter (or missing) block is damage, and only
     * the elements it holds are kept. */
    qvo_note_record_damage(fd,
                           "the ID property \"%s\" claims %d elements, its block holds %zu; the "
                           "rest were dropped",
                           prop->name, len, held);
    prop->len = prop->totallen = int(held);
  }
  if (!data || held == 0) {
    if (data) {
      MEM_free_block(data);
    }
    qvo_idprop_make_empty(prop);
    return;
  }
  prop->data.pointer = data;
  if (switch_endian) {
    QVI_endian_swap_array(data, element_size, size_t(prop->len));
  }
}

static void qvo_restore_idprop_records(FileData *fd, IDProperty *prop, int switch_endian, int depth)
{
  const int len = prop->len;
  IDProperty *records = len > 0 ? static_cast<IDProperty *>(qvo_new_struct_address(
                                      fd, prop->data.pointer, "IDProperty", len))
                                : nullptr;
  if (!records) {
    qvo_idprop_make_empty(prop);
    return;
  }
  prop->data.pointer = records;
  prop->totallen = len;
  for (int i = 0; i < len; i++) {
    records[i].next = records[i].prev = nullptr;
    qvo_restore_idprop(fd, &records[i], switch_endian, depth + 1);
  }
}

static void qvo_restore_idprop(FileData *fd, IDProperty *prop, int switch_endian, int depth)
{
  prop->name[sizeof(prop->name) - 1] = '\0';
  if (depth > QVO_IDPROP_MAX_DEPTH) {
    prop->type = IDP_INT;
  }
  switch (prop->type) {
  case IDP_STRING:
    prop->data.group.first = prop->data.group.last = nullptr;
    qvo_restore_idprop_string(fd, prop);
    break;
  case IDP_ARRAY:
    prop->data.group.first = prop->data.group.last = nullptr;
    qvo_restore_idprop_array(fd, prop, switch_endian, depth);
    break;
  case IDP_GROUP:
    prop->data.pointer = nullptr;
    qvo_relink_list(fd, &prop->data.group, "IDProperty");
    for (IDProperty *member = static_cast<IDProperty *>(prop->data.group.first); member;
         member = member->next) {
      qvo_restore_idprop(fd, member, switch_endian, depth + 1);
    }
    break;
  case IDP_DOUBLE:
    /* The record's switch reversed val and val2 as two ints; the double spans both. */
    if (switch_endian) {
      std::swap(prop->data.val, prop->data.val2);
    }
    prop->data.pointer = nullptr;
    prop->data.group.first = prop->data.group.last = nullptr;
    break;
  case IDP_IDPARRAY:
    prop->data.group.first = prop->data.group.last = nullptr;
    qvo_restore_idprop_records(fd, prop, switch_endian, depth);
    break;
  default:
    /* Plain values, and kinds without data the program knows: no pointer may stay behind. */
    prop->data.pointer = nullptr;
    prop->data.group.first = prop->data.group.last = nullptr;
    break;
  }
}

void qvo_restore_idprops(FileData *fd, IDProperty *prop, int switch_endian)
{
  if (prop) {
    qvo_restore_idprop(fd, prop, switch_endian, 0);
  }
}
