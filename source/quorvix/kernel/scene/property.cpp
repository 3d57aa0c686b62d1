/*
 * Creates, copies, names and frees the typed properties kept in an object's linked list. A value
 * lives either in the property's own data field or, for strings, in a separate block, and poin
 * points at whichever is in use; initialising, copying and freeing all depend on telling the two
 * apart. QKE_property_new sets the type and lets QKE_property_init choose the storage. Lookup goes
 * by name, so QKE_property_make_unique settles clashes within a list.
 */
#include "QKE_property.h"
#include "HOOK_registry.h"

#include "QKE_object_hooks.h"

#include "listbase_types.h"
#include "object_types.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include <cstring>

// poin is null, points at data inside the property, or points at a block of its own. Only the last
// may be passed to MEM_free_block, since data is part of the property's allocation.
static bool qke_property_value_is_separate(const bProperty *prop)
{
  return prop->poin && prop->poin != &prop->data;
}

bProperty *QKE_property_new(int kind)
{
  bProperty *prop = MEM_calloc_struct<bProperty>("property");
  if (!prop) {
    return nullptr;
  }
  // The type has to be set first, because QKE_property_init picks the storage from it.
  prop->type = short(kind);
  QKE_property_init(prop);
  QVI_str_copy_bounded(prop->name, "prop", sizeof(prop->name));
  return prop;
}

// Serves both a new property and one whose type has changed: the old string block is released, the
// value goes back to zero and poin is set for the current type. An unlisted type ends with a null
// poin.
void QKE_property_init(bProperty *prop)
{
  if (!prop) {
    return;
  }
  if (qke_property_value_is_separate(prop)) {
    MEM_free_block(prop->poin);
  }
  prop->poin = nullptr;
  prop->data = 0;

  switch (prop->type) {
  case GPROP_BOOL:
  case GPROP_INT:
  case GPROP_FLOAT:
  case GPROP_TIMER:
    prop->poin = &prop->data;
    break;
  case GPROP_STRING:
    prop->poin = MEM_alloc_block_zeroed(GPROP_STRING_LEN, "property string");
    break;
  default:
    break;
  }
}

// Does not unlink the property, so a caller removing a single one must take it out of its list
// first. The notice goes out before anything is freed, while the address still belongs to this
// property.
void QKE_property_free(bProperty *prop)
{
  if (!prop) {
    return;
  }
  /* The property does not say whose it is: wrappers of any block are looked at. */
  QKE_id_data_block_freed(nullptr, prop);
  if (qke_property_value_is_separate(prop)) {
    MEM_free_block(prop->poin);
  }
  MEM_free_block(prop);
}

void QKE_properties_free(ListBase *list)
{
  if (!list) {
    return;
  }
  bProperty *prop = static_cast<bProperty *>(list->first);
  while (prop) {
    bProperty *next = prop->next;
    QKE_property_free(prop);
    prop = next;
  }
  list->first = list->last = nullptr;
}

/* A byte copy whose poin points at its own data or at its own copy of the text. */
static bProperty *qke_property_copy(const bProperty *source)
{
  bProperty *prop = static_cast<bProperty *>(MEM_duplicate_block(source));
  if (!prop) {
    return nullptr;
  }
  // The byte copy still carries the source's list links and its poin. Left alone, poin would lead
  // to the source's data, or to a string block that both properties would free.
  prop->next = prop->prev = nullptr;
  if (source->poin == &source->data) {
    prop->poin = &prop->data;
  } else if (source->poin) {
    prop->poin = MEM_duplicate_block(source->poin);
  }
  return prop;
}

void QKE_properties_copy(ListBase *destination, const ListBase *source)
{
  if (!destination) {
    return;
  }
  // The old contents go first, so a null source simply empties the destination. The two must be
  // different lists, or nothing would be left to copy.
  QKE_properties_free(destination);
  if (!source) {
    return;
  }
  for (const bProperty *prop = static_cast<const bProperty *>(source->first); prop;
       prop = prop->next) {
    bProperty *copy = qke_property_copy(prop);
    if (copy) {
      QVI_list_push_back(destination, copy);
    }
  }
}

bProperty *QKE_game_property_find(Object *ob, const char *name)
{
  if (!ob || !name) {
    return nullptr;
  }
  for (bProperty *prop = static_cast<bProperty *>(ob->prop.first); prop; prop = prop->next) {
    if (std::strcmp(prop->name, name) == 0) {
      return prop;
    }
  }
  return nullptr;
}

// A property of the same name is replaced, not altered: the old one is freed and a copy goes to
// the end of the list, so its position can change.
void QKE_object_property_set(Object *ob, const bProperty *prop)
{
  if (!ob || !prop) {
    return;
  }
  bProperty *existing = QKE_game_property_find(ob, prop->name);
  if (existing) {
    QVI_list_unlink(&ob->prop, existing);
    QKE_property_free(existing);
  }
  bProperty *copy = qke_property_copy(prop);
  if (copy) {
    QVI_list_push_back(&ob->prop, copy);
  }
}

// out must have room for GPROP_STRING_LEN bytes. An unlisted type, or a string without a block,
// leaves it unwritten.
void QKE_property_value_string(const bProperty *prop, char *out)
{
  if (!prop || !out) {
    return;
  }
  switch (prop->type) {
  case GPROP_BOOL:
  case GPROP_INT:
    QVI_str_format_bounded(out, GPROP_STRING_LEN, "%d", prop->data);
    break;
  case GPROP_FLOAT:
  case GPROP_TIMER: {
    float value;
    // The float's bytes are stored in data, so they are copied out, not converted: the bits
    // 0x3f800000 print as 1.000000.
    std::memcpy(&value, &prop->data, sizeof(value));
    QVI_str_format_bounded(out, GPROP_STRING_LEN, "%f", double(value));
    break;
  }
  case GPROP_STRING:
    if (prop->poin) {
      QVI_str_copy_bounded(out, static_cast<const char *>(prop->poin), GPROP_STRING_LEN);
    }
    break;
  default:
    break;
  }
}

static bool qke_property_name_taken(const bProperty *first, const bProperty *prop, const char *name)
{
  for (const bProperty *other = first; other; other = other->next) {
    if (other != prop && std::strcmp(other->name, name) == 0) {
      return true;
    }
  }
  return false;
}

/* The name without its trailing digits, then n = 0, 1, 2 ... appended, the stem cut so that
 * stem and number fit the 31 characters of a name; the first one no other property has wins.
 * The list is finite, so some n is free. */
static void qke_property_rename_free(const bProperty *first, bProperty *prop)
{
  const size_t max_len = sizeof(prop->name) - 1;
  char base[sizeof(prop->name)];
  QVI_str_copy_bounded(base, prop->name, sizeof(base));
  size_t base_len = std::strlen(base);
  // "gate12" becomes "gate", so the names tried are "gate0", "gate1" and so on. A name made only
  // of digits leaves an empty stem and starts at "0".
  while (base_len > 0 && base[base_len - 1] >= '0' && base[base_len - 1] <= '9') {
    base[--base_len] = '\0';
  }

  char candidate[sizeof(prop->name)];
  for (unsigned int n = 0;; n++) {
    char digits[16];
    const int digit_count = QVI_str_format_bounded(digits, sizeof(digits), "%u", n);
    // A 31-letter stem with n = 12 is cut to 29 letters, leaving two places for the digits. The
    // copy of the digits below takes one byte more to bring the terminator along.
    const size_t stem_len =
        base_len + size_t(digit_count) > max_len ? max_len - size_t(digit_count) : base_len;
    std::memcpy(candidate, base, stem_len);
    std::memcpy(candidate + stem_len, digits, size_t(digit_count) + 1);
    if (!qke_property_name_taken(first, prop, candidate)) {
      break;
    }
  }
  QVI_str_copy_bounded(prop->name, candidate, sizeof(prop->name));
}

// Without force prop itself is renamed, and only if its name is taken. With force prop keeps its
// name and the others give way: if three properties are called "key" and prop is the second, the
// first becomes "key0" and the third "key1". A null first is found by walking back from prop.
void QKE_property_make_unique(bProperty *first, bProperty *prop, int force)
{
  if (!prop) {
    return;
  }
  if (!first) {
    first = prop;
    while (first->prev) {
      first = first->prev;
    }
  }

  if (force) {
    /* Each pass renames one clashing property; a renamed one never clashes again. */
    for (bProperty *other = first; other;) {
      if (other != prop && std::strcmp(other->name, prop->name) == 0) {
        qke_property_rename_free(first, other);
        other = first;
        continue;
      }
      other = other->next;
    }
    return;
  }

  if (qke_property_name_taken(first, prop, prop->name)) {
    qke_property_rename_free(first, prop);
  }
}

