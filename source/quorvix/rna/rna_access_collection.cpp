/* Collections: the internal list and array iterators, public iteration, counting and lookup,
 * ID-property collections, the built-in listing of a type's properties and methods, property
 * lookup by identifier and raw bulk access of one property over all items. */
#include "RNA_access.h"

#include "rna_internal.h"
#include "rna_kernel_names.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_report.h"

#include <cstring>

/* Internal iterators. */

void rna_iterator_listbase_start(CollectionIterator *iter, ListBase *lb, IteratorSkipFunc skip)
{
  // The record is allocated even for a null or empty list, so every started iterator has an
  // internal block that must be released.
  ListBaseIterator *internal = static_cast<ListBaseIterator *>(
      MEM_alloc_block_zeroed(sizeof(ListBaseIterator), "ListBaseIterator"));
  internal->link = lb ? static_cast<Link *>(lb->first) : nullptr;
  internal->skip = skip;
  iter->internal = internal;
  iter->valid = internal->link != nullptr;
  // Only this test covers the first item, because the next function moves on before it calls skip.
  // If skip rejects the first two of three items, the iterator starts on the third.
  if (skip && iter->valid && skip(iter, internal->link)) {
    rna_iterator_listbase_next(iter);
  }
}

// May be called only while the iterator is valid: after the end, link is null and would be
// dereferenced. With a skip function it keeps moving until an item is accepted or the list runs
// out, and valid is tested first so that skip never receives null.
void rna_iterator_listbase_next(CollectionIterator *iter)
{
  ListBaseIterator *internal = static_cast<ListBaseIterator *>(iter->internal);
  if (internal->skip) {
    do {
      internal->link = internal->link->next;
      iter->valid = internal->link != nullptr;
    } while (iter->valid && internal->skip(iter, internal->link));
  }
  else {
    internal->link = internal->link->next;
    iter->valid = internal->link != nullptr;
  }
}

// The address of the link doubles as the address of the item, so listed records must begin with
// their link fields. Past the end the result is null.
void *rna_iterator_listbase_get(CollectionIterator *iter)
{
  return static_cast<ListBaseIterator *>(iter->internal)->link;
}

void rna_iterator_listbase_end(CollectionIterator *iter)
{
  // Clearing internal after the free makes a second call harmless, and an iterator that never got
  // a record is accepted too.
  if (!iter->internal) {
    return;
  }
  MEM_free_block(iter->internal);
  iter->internal = nullptr;
}

void rna_iterator_array_start(CollectionIterator *iter, void *ptr, int itemsize, int length,
                              int free_ptr, IteratorSkipFunc skip)
{
  // A null array counts as empty whatever length says: ptr and endptr are then both null, which
  // makes valid 0.
  if (!ptr) {
    length = 0;
  }
  ArrayIterator *internal = static_cast<ArrayIterator *>(
      MEM_alloc_block_zeroed(sizeof(ArrayIterator), "ArrayIterator"));
  internal->ptr = static_cast<char *>(ptr);
  // Widening before the multiplication keeps a large array from overflowing int. Three items of 24
  // bytes put endptr 72 bytes after the start.
  internal->endptr = ptr ? static_cast<char *>(ptr) + static_cast<size_t>(itemsize) * length
                         : nullptr;
  // The argument is a yes/no flag, while the field holds the start of the array. That start has to
  // be kept apart because ptr moves with the iteration and could not be freed later.
  internal->free_ptr = free_ptr ? ptr : nullptr;
  internal->itemsize = itemsize;
  internal->skip = skip;
  iter->internal = internal;
  iter->valid = internal->ptr != internal->endptr;
  if (skip && iter->valid && skip(iter, internal->ptr)) {
    rna_iterator_array_next(iter);
  }
}

// The end is found by equality with endptr, not by comparison, so stepping an iterator that has
// already ended would run past the array.
void rna_iterator_array_next(CollectionIterator *iter)
{
  ArrayIterator *internal = static_cast<ArrayIterator *>(iter->internal);
  if (internal->skip) {
    do {
      internal->ptr += internal->itemsize;
      iter->valid = internal->ptr != internal->endptr;
    } while (iter->valid && internal->skip(iter, internal->ptr));
  }
  else {
    internal->ptr += internal->itemsize;
    iter->valid = internal->ptr != internal->endptr;
  }
}

void *rna_iterator_array_get(CollectionIterator *iter)
{
  return static_cast<ArrayIterator *>(iter->internal)->ptr;
}

// For arrays of pointers: the current slot holds the item's address, and this returns that address
// where the plain getter returns the slot.
void *rna_iterator_array_dereference_get(CollectionIterator *iter)
{
  return *reinterpret_cast<void **>(static_cast<ArrayIterator *>(iter->internal)->ptr);
}

void rna_iterator_array_end(CollectionIterator *iter)
{
  ArrayIterator *internal = static_cast<ArrayIterator *>(iter->internal);
  if (!internal) {
    return;
  }
  // An array handed over at the start is released first, since its address is kept in the record
  // that is freed next.
  if (internal->free_ptr) {
    MEM_free_block(internal->free_ptr);
  }
  MEM_free_block(internal);
  iter->internal = nullptr;
}

/* Public iteration. */

static void rna_property_collection_idprop_item(CollectionIterator *iter)
{
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(iter->prop);
  // At the end ptr is reset, so a caller that looks at it after the loop does not see the last
  // item again.
  if (!iter->valid) {
    iter->ptr = PointerRNA_NULL;
    return;
  }
  void *element = rna_iterator_array_get(iter);
  StructRNA *type = cprop->item_type;
  // An item whose type is an ID is its own owner; any other item belongs to the owner of the
  // struct that holds the collection.
  iter->ptr.owner_id = (type && (type->flag & SF_ID)) ? static_cast<ID *>(element)
                                                      : iter->parent.owner_id;
  iter->ptr.type = type;
  iter->ptr.data = element;
}

// Chooses between two kinds of iteration: the callbacks of the property, or an array iterator over
// the records of an ID property. The idprop field remembers the choice for advance and finish.
// Each start needs a matching finish, even if the iterator is invalid from the beginning.
void RNA_property_collection_start(PointerRNA *ptr, PropertyRNA *prop, CollectionIterator *iter)
{
  // Zeroing gives the skipped cases their meaning: if begin is not called, valid stays 0 and the
  // iteration is empty, and internal stays null so finish has nothing to end.
  memset(iter, 0, sizeof(*iter));
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (!idprop && !(prop->flag & PF_ID_PROPERTY_BACKED)) {
    CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
    /* Only the built-in listing works from the type alone; other callbacks read the data. */
    if (cprop->begin && (ptr->data || cprop->begin == rna_builtin_properties_begin)) {
      cprop->begin(iter, ptr);
    }
    // These are filled in after begin has run, so a begin callback cannot rely on iter->prop or
    // iter->parent and has to work from the pointer it is given.
    iter->prop = prop;
    iter->parent = *ptr;
    return;
  }
  iter->parent = *ptr;
  iter->prop = prop;
  if (idprop && idprop->type == IDP_IDPARRAY) {
    rna_iterator_array_start(iter, idprop->data.pointer, sizeof(IDProperty), idprop->len, 0,
                             nullptr);
  }
  else {
    // Reached when the collection has no stored value yet or the value is not an array. An empty
    // iterator still gets its record, so finish treats both cases alike.
    rna_iterator_array_start(iter, nullptr, sizeof(IDProperty), 0, 0, nullptr);
  }
  iter->idprop = 1;
  rna_property_collection_idprop_item(iter);
}

void RNA_property_collection_advance(CollectionIterator *iter)
{
  // The array iterator knows nothing of iter->ptr, so the item pointer has to be rebuilt after
  // each step.
  if (iter->idprop) {
    rna_iterator_array_next(iter);
    rna_property_collection_idprop_item(iter);
    return;
  }
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(iter->prop);
  if (cprop->next) {
    cprop->next(iter);
  }
  else {
    // A collection without a next callback ends after its first item.
    iter->valid = 0;
  }
}

void RNA_property_collection_finish(CollectionIterator *iter)
{
  if (iter->idprop) {
    if (iter->internal) {
      rna_iterator_array_end(iter);
    }
    return;
  }
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(iter->prop);
  // The end callback runs only if begin left something in internal; callbacks that keep their
  // state elsewhere get no end call.
  if (cprop && cprop->end && iter->internal) {
    cprop->end(iter);
  }
}

// Tries the cheapest source first: the stored length of an ID-property array, then the length
// callback, and only then a walk over all items.
int RNA_property_collection_count(PointerRNA *ptr, PropertyRNA *prop)
{
  // rna_idproperty_check receives the address of prop and can change it. The caller's handle is
  // kept because the start function runs the same check and needs the value as it was passed in.
  PropertyRNA *handle = prop;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (idprop) {
    return idprop->type == IDP_IDPARRAY ? idprop->len : 0;
  }
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
  if (cprop->length) {
    return ptr->data ? cprop->length(ptr) : 0;
  }
  CollectionIterator iter;
  int count = 0;
  RNA_property_collection_start(ptr, handle, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    count++;
  }
  RNA_property_collection_finish(&iter);
  return count;
}

// Items are matched by data pointer alone; type and owner are not compared. The index is the
// position in the iteration, so items the iterator skips are not counted, and -1 means no match.
int RNA_property_collection_index_of(PointerRNA *ptr, PropertyRNA *prop, PointerRNA *item)
{
  CollectionIterator iter;
  int index = 0, found = -1;
  RNA_property_collection_start(ptr, prop, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter), index++) {
    if (iter.ptr.data == item->data) {
      found = index;
      break;
    }
  }
  RNA_property_collection_finish(&iter);
  return found;
}

int RNA_property_collection_find_by_index(PointerRNA *ptr, PropertyRNA *prop, int index,
                                          PointerRNA *r_item)
{
  PropertyRNA *handle = prop;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
  // The callback is used only if there is no ID-property value, since it knows nothing of stored
  // ID data. It receives the index as given; the check for negative values further down serves the
  // walk.
  if (!idprop && cprop->lookupint && !(prop->flag & PF_ID_PROPERTY_BACKED)) {
    *r_item = ptr->data ? cprop->lookupint(ptr, index) : PointerRNA_NULL;
    // Null data means not found, and the result is then reset as a whole so that no type or owner
    // is left in it.
    if (r_item->data) {
      return 1;
    }
    *r_item = PointerRNA_NULL;
    return 0;
  }
  *r_item = PointerRNA_NULL;
  if (index < 0) {
    return 0;
  }
  CollectionIterator iter;
  RNA_property_collection_start(ptr, handle, &iter);
  for (int i = 0; iter.valid; RNA_property_collection_advance(&iter), i++) {
    if (i == index) {
      *r_item = iter.ptr;
      break;
    }
  }
  RNA_property_collection_finish(&iter);
  // A slot that exists but holds null data also gives 0, just like an index past the end.
  return r_item->data != nullptr;
}

char *RNA_struct_name_read_alloc(PointerRNA *ptr, char *fixedbuf, int fixedlen)
{
  // Returns null if there is nothing to name. Otherwise the text is either in fixedbuf or in a
  // separate block, so the caller must compare the result with its buffer and free it if they
  // differ.
  if (!ptr->data || !ptr->type || !ptr->type->nameproperty) {
    return nullptr;
  }
  return RNA_property_string_read_alloc(ptr, ptr->type->nameproperty, fixedbuf, fixedlen);
}

int RNA_property_collection_find_by_name(PointerRNA *ptr, PropertyRNA *prop, const char *key,
                                         PointerRNA *r_item)
{
  PropertyRNA *handle = prop;
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
  if (!idprop && cprop->lookupstring && !(prop->flag & PF_ID_PROPERTY_BACKED)) {
    // The built-in lookup reads only the type, so it also works for a pointer without data. Other
    // callbacks are not called in that case.
    bool type_only = cprop->lookupstring == rna_builtin_properties_lookup_string;
    *r_item = (ptr->data || type_only) ? cprop->lookupstring(ptr, key) : PointerRNA_NULL;
    if (r_item->data) {
      return 1;
    }
    *r_item = PointerRNA_NULL;
    return 0;
  }
  *r_item = PointerRNA_NULL;
  CollectionIterator iter;
  RNA_property_collection_start(ptr, handle, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    // Items without a name are passed over. The same conditions make RNA_struct_name_read_alloc
    // return null early, so this test also keeps that null away from strcmp.
    if (!iter.ptr.data || !iter.ptr.type || !iter.ptr.type->nameproperty) {
      continue;
    }
    char name[256];
    char *text = RNA_struct_name_read_alloc(&iter.ptr, name, sizeof(name));
    bool equal = strcmp(text, key) == 0;
    // A name that did not go into the local buffer is released here on each pass, before the break
    // below can leave the loop.
    if (text != name) {
      MEM_free_block(text);
    }
    if (equal) {
      *r_item = iter.ptr;
      break;
    }
  }
  RNA_property_collection_finish(&iter);
  return r_item->data != nullptr;
}

// The result keeps the data and owner of the struct and changes only the type, so functions of the
// collection can be called on it. Without such a type the return is 0, and r_ptr has a null type.
int RNA_property_collection_api_pointer(PointerRNA *ptr, PropertyRNA *prop, PointerRNA *r_ptr)
{
  *r_ptr = *ptr;
  r_ptr->type = rna_ensure_property(prop)->srna;
  return r_ptr->type != nullptr;
}

/* ID-property collections. */

void RNA_property_collection_append(PointerRNA *ptr, PropertyRNA *prop, PointerRNA *r_item)
{
  // Only ID-property collections can grow here; for others the function returns with r_item null.
  // That null is the only sign of failure, as there is no return value.
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(prop);
  IDPropertyTemplate tmpl = {};
  if (r_item) {
    *r_item = PointerRNA_NULL;
  }
  if (!idprop) {
    if (!(prop->flag & PF_ID_PROPERTY_BACKED) || !ptr->data) {
      return;
    }
    IDProperty *group = RNA_struct_id_properties_get(ptr, 1);
    if (!group) {
      return;
    }
    idprop = IDP_idparray_create(prop->identifier);
    if (!idprop) {
      return;
    }
    // The new array joins the group before the first element is made, so if that element cannot be
    // created an empty collection remains.
    rna_idprop_group_replace(group, idprop);
  }
  if (idprop->type != IDP_IDPARRAY) {
    return;
  }
  IDProperty *element = IDP_create(IDP_GROUP, tmpl, "");
  if (!element) {
    return;
  }
  // Address and size are noted before the append because afterwards idprop describes the new
  // buffer. The size covers reserved slots too: with len 5 and totallen 8 it is eight records.
  IDProperty *before = static_cast<IDProperty *>(idprop->data.pointer);
  const size_t before_size = sizeof(IDProperty) *
                             size_t(idprop->totallen > idprop->len ? idprop->totallen : idprop->len);
  int appended = IDP_idparray_append(idprop, element);
  /* The array took over the element's (empty) data; only the record is ours. */
  MEM_free_block(element);
  /* Grown into a new buffer: script wrappers of the items would read the freed one. */
  if (before && idprop->data.pointer != before) {
    QKE_id_data_freed(ptr->owner_id, before, before_size);
  }
  // The append has already raised len, so the new item is at len - 1.
  if (appended && r_item) {
    r_item->owner_id = ptr->owner_id;
    r_item->type = cprop->item_type;
    r_item->data = IDP_idparray_item(idprop, idprop->len - 1);
  }
}

// Reports, without freeing anything, the memory that hangs below prop; prop itself is left to the
// caller. It must run while the tree is still intact. For a group of an int and an array of three
// items it reports the int's record, the array's record, then one block of three records, and goes
// on into each item.
void rna_idprop_owned_freed(ID *id, const IDProperty *prop)
{
  if (prop->type == IDP_GROUP) {
    for (const IDProperty *member = static_cast<const IDProperty *>(prop->data.group.first);
         member; member = member->next) {
      QKE_id_data_freed(id, member, sizeof(IDProperty));
      rna_idprop_owned_freed(id, member);
    }
  }
  else if (prop->type == IDP_IDPARRAY && prop->data.pointer) {
    const IDProperty *items = static_cast<const IDProperty *>(prop->data.pointer);
    // The items lie in one block and are reported together, so the loop below only has to descend
    // into what each of them owns.
    QKE_id_data_freed(id, items, sizeof(IDProperty) * size_t(prop->len));
    for (int i = 0; i < prop->len; i++) {
      rna_idprop_owned_freed(id, &items[i]);
    }
  }
}

// The result tells whether this is an ID-property collection, not whether an item went away: an
// index out of range changes nothing and still returns 1.
int RNA_property_collection_remove_at(PointerRNA *ptr, PropertyRNA *prop, int index)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (!idprop || idprop->type != IDP_IDPARRAY) {
    return (prop->flag & PF_ID_PROPERTY_BACKED) ? 1 : 0;
  }
  int length = idprop->len;
  if (index < 0 || index >= length) {
    return 1;
  }
  IDProperty *array = static_cast<IDProperty *>(idprop->data.pointer);
  /* The item goes and the ones after it move down: wrappers of them would read another item. */
  QKE_id_data_freed(ptr->owner_id, array + index, sizeof(IDProperty) * size_t(length - index));
  // Has to come before the records move, while array[index] is still the item to be removed.
  rna_idprop_owned_freed(ptr->owner_id, &array[index]);
  IDProperty removed = array[index];
  // The records are rotated, not overwritten, so each one exists exactly once when the array
  // shrinks. With length 5 and index 1, three records move from slots 2-4 to 1-3, the removed one
  // goes to slot 4, and the resize to 4 drops it.
  memmove(array + index, array + index + 1, sizeof(IDProperty) * (length - index - 1));
  array[length - 1] = removed;
  IDP_idparray_resize(idprop, length - 1);
  return 1;
}

// The return value has the same meaning as for removal: invalid positions, or from equal to to,
// leave the array alone and still give 1.
int RNA_property_collection_move_item(PointerRNA *ptr, PropertyRNA *prop, int from, int to)
{
  IDProperty *idprop = rna_idproperty_check(&prop, ptr);
  if (!idprop || idprop->type != IDP_IDPARRAY) {
    return (prop->flag & PF_ID_PROPERTY_BACKED) ? 1 : 0;
  }
  int length = idprop->len;
  if (from < 0 || from >= length || to < 0 || to >= length || from == to) {
    return 1;
  }
  IDProperty *array = static_cast<IDProperty *>(idprop->data.pointer);
  const int low = from < to ? from : to;
  const int high = from < to ? to : from;
  // Only the slots between the two positions change their contents. Moving 1 to 3 reports three
  // records; items outside that range stay valid. Nested data is not reported, because it stays at
  // its address and only the records move.
  QKE_id_data_freed(ptr->owner_id, array + low, sizeof(IDProperty) * size_t(high - low + 1));
  IDProperty moved = array[from];
  if (from < to) {
    // Closes the gap at from and opens one at to. In A B C D E, moving 1 to 3 shifts C and D down
    // and gives A C D B E; the other branch, moving 3 to 1, shifts B and C up and gives A D B C E.
    memmove(array + from, array + from + 1, sizeof(IDProperty) * (to - from));
  }
  else {
    memmove(array + to + 1, array + to, sizeof(IDProperty) * (from - to));
  }
  array[to] = moved;
  return 1;
}

/* Built-in listing: the root base's properties first, each derived type's after, the ID
 * properties of the data last (those named like one of the type's own properties left out). */

int rna_property_builtin_skip(CollectionIterator * /*iter*/, void *data)
{
  return (static_cast<PropertyRNA *>(data)->flag & PF_BUILT_IN) != 0;
}

static int rna_idproperty_listed_skip(CollectionIterator *iter, void *data)
{
  IDProperty *idprop = static_cast<IDProperty *>(data);
  StructRNA *type = iter->builtin_parent.type;
  // Properties marked PF_BUILT_IN take part in this comparison too, although the listing itself
  // leaves them out.
  for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
       prop = prop->next) {
    if (strcmp(prop->identifier, idprop->name) == 0) {
      return 1;
    }
  }
  return 0;
}

// Level 0 is the type itself and each higher level is one base further up. If C derives from B and
// B from A, level 2 of C is A; a level beyond the root gives null.
static StructRNA *rna_type_levels_up(StructRNA *type, int level)
{
  for (int i = 0; i < level && type; i++) {
    type = type->base;
  }
  return type;
}

/* Starts the list iterator on the first non-empty container from iter->level down to 0. */
static void rna_builtin_chain_start(CollectionIterator *iter, IteratorSkipFunc skip,
                                    bool methods)
{
  StructRNA *type = iter->builtin_parent.type;
  for (;;) {
    // The level must not exceed the depth of the type, as rna_type_depth computes it, or there
    // would be no type to take a list from.
    StructRNA *level_type = rna_type_levels_up(type, iter->level);
    ListBase *list = methods ? &level_type->functions : &level_type->cont.properties;
    rna_iterator_listbase_start(iter, list, skip);
    // At level 0 the record is kept even if the list is empty. The callers depend on this, because
    // they read iter->internal after an unsuccessful start.
    if (iter->valid || iter->level == 0) {
      return;
    }
    // The next start overwrites internal, so the record of the empty level has to be released
    // first.
    MEM_free_block(iter->internal);
    iter->internal = nullptr;
    iter->level--;
  }
}

static void rna_builtin_chain_next(CollectionIterator *iter, IteratorSkipFunc skip,
                                   bool methods)
{
  rna_iterator_listbase_next(iter);
  // Steps from the finished level to the one below it. The start call may itself pass several
  // empty levels, so the loop ends either on an item or at level 0 with nothing left, and in both
  // cases with a record in place.
  while (!iter->valid && iter->level > 0) {
    MEM_free_block(iter->internal);
    iter->internal = nullptr;
    iter->level--;
    rna_builtin_chain_start(iter, skip, methods);
  }
}

// Counts the bases above a type, 0 for a type without one. Used as the first level, it makes a
// listing begin at the root.
static int rna_type_depth(StructRNA *type)
{
  int depth = 0;
  for (StructRNA *base = type->base; base; base = base->base) {
    depth++;
  }
  return depth;
}

void rna_builtin_properties_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  iter->parent = *ptr;
  // The chain functions take the type from builtin_parent, so it must be set before they run.
  iter->builtin_parent = *ptr;
  iter->level = rna_type_depth(ptr->type);
  rna_builtin_chain_start(iter, rna_property_builtin_skip, false);
  if (!iter->valid) {
    /* No static properties at all: go straight on to the ID properties. */
    ListBaseIterator *internal = static_cast<ListBaseIterator *>(iter->internal);
    internal->link = nullptr;
    // Imitates a finished static phase: with flag 0 and a null link, the next function clears
    // valid again and turns to the ID properties. If there are none, the iterator ends up invalid.
    iter->valid = 1;
    rna_builtin_properties_next(iter);
    return;
  }
  iter->ptr = rna_builtin_properties_get(iter);
}

// Works in two phases, told apart by flag in the internal record: 0 while walking the static
// properties of the type chain, 1 once the walk has changed over to the ID properties.
void rna_builtin_properties_next(CollectionIterator *iter)
{
  ListBaseIterator *internal = static_cast<ListBaseIterator *>(iter->internal);
  if (internal->flag) {
    rna_iterator_listbase_next(iter);
  }
  else {
    if (internal->link) {
      // This can free the current record and put another in its place, so the local pointer is
      // stale afterwards and the code below goes through iter->internal.
      rna_builtin_chain_next(iter, rna_property_builtin_skip, false);
    }
    else {
      iter->valid = 0;
    }
    if (!iter->valid) {
      // A pointer with only a type has no data to ask, so its listing ends with the static
      // properties.
      IDProperty *group = iter->builtin_parent.data
                              ? RNA_struct_id_properties_get(&iter->builtin_parent, 0)
                              : nullptr;
      if (group) {
        rna_iterator_listbase_end(iter);
        rna_iterator_listbase_start(iter, &group->data.group, rna_idproperty_listed_skip);
        // The flag goes on the new record, which starts zeroed. Without it the next step would
        // treat the ID properties as static ones and open the group again from its beginning.
        static_cast<ListBaseIterator *>(iter->internal)->flag = 1;
      }
    }
  }
  if (iter->valid) {
    iter->ptr = rna_builtin_properties_get(iter);
  }
}

PointerRNA rna_builtin_properties_get(CollectionIterator *iter)
{
  // The owner is null because the item describes a property and is not part of any ID's data. It
  // is typed as a general property first, since the refine function needs a complete pointer to
  // pick the specific type.
  PointerRNA ptr = {nullptr, &RNA_Property, rna_iterator_listbase_get(iter)};
  ptr.type = rna_Property_refine(&ptr);
  return ptr;
}

/* The property of that identifier on type or its bases, through their hashes (a list scan
 * for types without one); ID properties are not found this way. A run-time type gets its hash
 * on its first lookup, so that a type with many properties is not scanned for each of them;
 * that hash keeps the first of duplicate identifiers, as the scan does. Static types outside
 * the registry stay scanned: nothing would free a hash of theirs. */
static PropertyRNA *rna_builtin_property_find_n(StructRNA *type, const char *key, size_t len)
{
  unsigned int key_hash = 0;
  bool hashed = false;
  // The search goes from the derived type up to the root, the reverse of the listing, so a
  // property redefined in a derived type hides the one in its base.
  for (; type; type = type->base) {
    if (!type->cont.prophash && (type->flag & SF_RUNTIME)) {
      type->cont.prophash = rna_prophash_build(&type->cont, true);
    }
    if (type->cont.prophash) {
      // The hash depends on the key alone, so one value serves every type in the chain, and none
      // is computed if no type has a hash.
      if (!hashed) {
        key_hash = rna_prophash_hash_n(key, len);
        hashed = true;
      }
      if (PropertyRNA *found = rna_prophash_lookup_n(type->cont.prophash, key, len, key_hash)) {
        return found;
      }
      /* The hash holds every listed property (run-time definitions and removals keep it so):
       * a miss there is a miss in the list. */
      continue;
    }
    for (PropertyRNA *prop = static_cast<PropertyRNA *>(type->cont.properties.first); prop;
         prop = prop->next) {
      // The key need not end at len, so the identifier's own end is checked as well. The key
      // "location.x" with len 8 matches "location", while "locations" passes strncmp and fails on
      // its ninth character.
      if (!(prop->flag & PF_BUILT_IN) && strncmp(prop->identifier, key, len) == 0 &&
          prop->identifier[len] == '\0') {
        return prop;
      }
    }
  }
  return nullptr;
}

static PropertyRNA *rna_builtin_property_find(StructRNA *type, const char *key)
{
  return rna_builtin_property_find_n(type, key, strlen(key));
}

static bool rna_uses_builtin_lookup(StructRNA *type)
{
  PropertyRNA *iterprop = type ? type->iteratorproperty : nullptr;
  return iterprop && reinterpret_cast<CollectionPropertyRNA *>(iterprop)->lookupstring ==
                         rna_builtin_properties_lookup_string;
}

// r_builtin separates two kinds of null. If it is true, the type chain has no such property; if it
// is false, the type uses another lookup and nothing was searched.
PropertyRNA *rna_struct_lookup_property_n(PointerRNA *ptr, const char *key, size_t len,
                                          bool *r_builtin)
{
  *r_builtin = rna_uses_builtin_lookup(ptr->type);
  return *r_builtin ? rna_builtin_property_find_n(ptr->type, key, len) : nullptr;
}

// Reads only the type of ptr. The data of the result is the PropertyRNA itself, or null if the
// name is unknown.
PointerRNA rna_builtin_properties_lookup_string(PointerRNA *ptr, const char *key)
{
  PropertyRNA *found = rna_builtin_property_find(ptr->type, key);
  if (!found) {
    return PointerRNA_NULL;
  }
  PointerRNA result = {nullptr, &RNA_Property, found};
  result.type = rna_Property_refine(&result);
  return result;
}

static int rna_method_builtin_skip(CollectionIterator * /*iter*/, void *data)
{
  return (static_cast<MethodRNA *>(data)->flag & MF_BUILT_IN) != 0;
}

// Walks the type chain like the property listing, root first, but ends after the type's own
// methods: there is no second phase for ID properties.
void rna_builtin_methods_begin(CollectionIterator *iter, PointerRNA *ptr)
{
  iter->builtin_parent = *ptr;
  iter->level = rna_type_depth(ptr->type);
  rna_builtin_chain_start(iter, rna_method_builtin_skip, true);
  if (iter->valid) {
    iter->ptr = rna_builtin_methods_get(iter);
  }
}

void rna_builtin_methods_next(CollectionIterator *iter)
{
  rna_builtin_chain_next(iter, rna_method_builtin_skip, true);
  if (iter->valid) {
    iter->ptr = rna_builtin_methods_get(iter);
  }
}

void rna_builtin_methods_end(CollectionIterator *iter)
{
  // The chain functions free the record of each level they leave, so only the last one remains to
  // be released here.
  rna_iterator_listbase_end(iter);
}

PointerRNA rna_builtin_methods_get(CollectionIterator *iter)
{
  PointerRNA ptr = {nullptr, &RNA_Function, rna_iterator_listbase_get(iter)};
  return ptr;
}

/* Property lookup. */

PropertyRNA *RNA_struct_lookup_property(PointerRNA *ptr, const char *identifier)
{
  if (!ptr->type) {
    return nullptr;
  }
  // A quoted key in brackets is resolved as a path. The second character is read only if the first
  // one matched, so an empty identifier is not read past its end.
  if (identifier[0] == '[' && identifier[1] == '"') {
    PointerRNA r_ptr;
    PropertyRNA *r_prop = nullptr;
    // The path must end in the same struct it started from. Something like ["a"]["b"] can lead
    // into a nested group, and the property found there could not be used with ptr.
    if (RNA_path_resolve_to_property(ptr, identifier, &r_ptr, &r_prop) &&
        r_ptr.type == ptr->type && r_ptr.data == ptr->data) {
      return r_prop;
    }
    return nullptr;
  }
  PropertyRNA *iterprop = ptr->type->iteratorproperty;
  if (!iterprop) {
    return nullptr;
  }
  /* The built-in lookup answers with the property itself: no pointer to build. */
  if (rna_uses_builtin_lookup(ptr->type)) {
    return rna_builtin_property_find(ptr->type, identifier);
  }
  PointerRNA found;
  // For types with a lookup of their own, the items of the iterator property are themselves
  // properties, so the data of the match is the answer.
  if (RNA_property_collection_find_by_name(ptr, iterprop, identifier, &found)) {
    return static_cast<PropertyRNA *>(found.data);
  }
  return nullptr;
}

/* Raw bulk access. */

int rna_raw_type_size(int type)
{
  switch (type) {
    case PROP_RAW_INT:
      return sizeof(int);
    case PROP_RAW_SHORT:
      return sizeof(short);
    case PROP_RAW_CHAR:
      return sizeof(char);
    case PROP_RAW_DOUBLE:
      return sizeof(double);
    case PROP_RAW_FLOAT:
      return sizeof(float);
  }
  // Unset and unknown types have size 0.
  return 0;
}

int rna_property_raw_type(PropertyRNA *prop)
{
  // A declared raw type wins. Otherwise the kind decides, and kinds with no plain number behind
  // them, such as strings and pointers, stay unset.
  if (prop->rawtype != PROP_RAW_UNSET) {
    return prop->rawtype;
  }
  switch (prop->type) {
    case PROP_BOOLEAN:
    case PROP_INT:
    case PROP_ENUM:
      return PROP_RAW_INT;
    case PROP_FLOAT:
      return PROP_RAW_FLOAT;
  }
  return PROP_RAW_UNSET;
}

// Describes the values of one item property as a strided view of the collection's memory. A result
// of 0 means that no such view exists and the items must be visited one by one; an empty
// collection gives 1 with a zeroed block.
int RNA_property_collection_raw_block(PointerRNA *ptr, PropertyRNA *prop, PropertyRNA *itemprop,
                                      RawBlock *r_block)
{
  prop = rna_ensure_property(prop);
  if (!(prop->flag & PF_RAW_ARRAY) || !(itemprop->flag & PF_RAW_ITEM)) {
    return 0;
  }
  memset(r_block, 0, sizeof(*r_block));
  CollectionIterator iter;
  RNA_property_collection_start(ptr, prop, &iter);
  if (iter.valid) {
    // The cast holds only if the collection's begin callback creates an array iterator, so
    // PF_RAW_ARRAY may be set only on such collections.
    ArrayIterator *internal = static_cast<ArrayIterator *>(iter.internal);
    // Skipped items would leave holes that a fixed stride cannot express. Whether the property is
    // editable is asked of the first item, and the answer stands for the whole block.
    if (!internal || internal->skip || !RNA_property_is_editable(&iter.ptr, itemprop)) {
      RNA_property_collection_finish(&iter);
      return 0;
    }
    int itemsize = internal->itemsize;
    // Points at the property inside the first item. With an offset of 8 and items of 32 bytes, the
    // value of item 2 is at byte 72. The record is freed by finish, so everything needed is copied
    // out before that.
    r_block->array = internal->ptr + itemprop->rawoffset;
    r_block->stride = itemsize;
    r_block->len = static_cast<int>((internal->endptr - internal->ptr) / itemsize);
    r_block->type = itemprop->rawtype;
  }
  RNA_property_collection_finish(&iter);
  return 1;
}

static double rna_raw_value_get(const void *array, int type, int index)
{
  switch (type) {
    case PROP_RAW_CHAR:
      // Raw chars count as unsigned, so they read as 0 to 255.
      return static_cast<const unsigned char *>(array)[index];
    case PROP_RAW_SHORT:
      return static_cast<const short *>(array)[index];
    case PROP_RAW_INT:
      return static_cast<const int *>(array)[index];
    case PROP_RAW_FLOAT:
      return static_cast<const float *>(array)[index];
    case PROP_RAW_DOUBLE:
      return static_cast<const double *>(array)[index];
  }
  return 0.0;
}

static void rna_raw_value_set(void *array, int type, int index, double value)
{
  switch (type) {
    case PROP_RAW_CHAR:
      // Keeps the low eight bits: 300 is stored as 44 and -1 as 255. The fraction is cut off first
      // by the conversion to int.
      static_cast<unsigned char *>(array)[index] = static_cast<unsigned char>(
          static_cast<int>(value) & 0xFF);
      break;
    case PROP_RAW_SHORT:
      static_cast<short *>(array)[index] = static_cast<short>(value);
      break;
    case PROP_RAW_INT:
      static_cast<int *>(array)[index] = static_cast<int>(value);
      break;
    case PROP_RAW_FLOAT:
      static_cast<float *>(array)[index] = static_cast<float>(value);
      break;
    case PROP_RAW_DOUBLE:
      static_cast<double *>(array)[index] = value;
      break;
  }
}

// Enums are refused as well, although rna_property_raw_type has a raw type for them. The error is
// added here, so callers just return.
static bool rna_raw_kind_supported(ReportList *reports, PropertyRNA *itemprop)
{
  int type = rna_ensure_property(itemprop)->type;
  if (type == PROP_BOOLEAN || type == PROP_INT || type == PROP_FLOAT) {
    return true;
  }
  QKE_report_list_add(reports, RPT_ERROR, "Only boolean, int and float properties supported.");
  return false;
}

/* Moves one item's elements between the array (from position pos) and the property. */
static void rna_raw_transfer_item(PointerRNA *itemptr, PropertyRNA *iprop, void *array, int type,
                                  int pos, int itemlen, bool set, void **tmparray,
                                  int *tmplen)
{
  int kind = rna_ensure_property(iprop)->type;
  // A length of 0 marks a single value, which takes one position in the array. pos counts
  // elements, not bytes.
  if (itemlen == 0) {
    if (set) {
      double value = rna_raw_value_get(array, type, pos);
      if (kind == PROP_BOOLEAN) {
        RNA_property_boolean_write(itemptr, iprop, static_cast<int>(value));
      }
      else if (kind == PROP_INT) {
        RNA_property_int_write(itemptr, iprop, static_cast<int>(value));
      }
      else {
        RNA_property_float_write(itemptr, iprop, static_cast<float>(value));
      }
    }
    else {
      double value = kind == PROP_BOOLEAN ? RNA_property_boolean_read(itemptr, iprop)
                     : kind == PROP_INT   ? RNA_property_int_read(itemptr, iprop)
                                          : RNA_property_float_read(itemptr, iprop);
      rna_raw_value_set(array, type, pos, value);
    }
    return;
  }
  bool int_kind = kind != PROP_FLOAT;
  // The array already has the layout the array functions exchange, with booleans passed as ints,
  // so they work directly on the caller's memory. Both types take 4 bytes, which is where the
  // factor comes from: position 6 is byte 24.
  if ((int_kind && type == PROP_RAW_INT) || (!int_kind && type == PROP_RAW_FLOAT)) {
    char *at = static_cast<char *>(array) + static_cast<size_t>(pos) * 4;
    if (kind == PROP_BOOLEAN) {
      set ? RNA_property_boolean_write_array(itemptr, iprop, reinterpret_cast<int *>(at))
          : RNA_property_boolean_read_array(itemptr, iprop, reinterpret_cast<int *>(at));
    }
    else if (kind == PROP_INT) {
      set ? RNA_property_int_write_array(itemptr, iprop, reinterpret_cast<int *>(at))
          : RNA_property_int_read_array(itemptr, iprop, reinterpret_cast<int *>(at));
    }
    else {
      set ? RNA_property_float_write_array(itemptr, iprop, reinterpret_cast<float *>(at))
          : RNA_property_float_read_array(itemptr, iprop, reinterpret_cast<float *>(at));
    }
    return;
  }
  // The buffer is carried from item to item and replaced only when the array length changes. The
  // caller owns it and frees it after the last item.
  if (*tmplen != itemlen) {
    if (*tmparray) {
      MEM_free_block(*tmparray);
    }
    *tmparray = MEM_alloc_block_zeroed(4 * static_cast<size_t>(itemlen), "RNA tmparray\n");
    *tmplen = itemlen;
  }
  // Two views of one block; int_kind decides which of them is used, and both element types take 4
  // bytes.
  int *ibuf = static_cast<int *>(*tmparray);
  float *fbuf = static_cast<float *>(*tmparray);
  if (set) {
    for (int i = 0; i < itemlen; i++) {
      // Converts element by element. An item of three values at position 6 takes array elements 6,
      // 7 and 8.
      double value = rna_raw_value_get(array, type, pos + i);
      if (int_kind) {
        ibuf[i] = static_cast<int>(value);
      }
      else {
        fbuf[i] = static_cast<float>(value);
      }
    }
    if (kind == PROP_BOOLEAN) {
      RNA_property_boolean_write_array(itemptr, iprop, ibuf);
    }
    else if (kind == PROP_INT) {
      RNA_property_int_write_array(itemptr, iprop, ibuf);
    }
    else {
      RNA_property_float_write_array(itemptr, iprop, fbuf);
    }
    return;
  }
  if (kind == PROP_BOOLEAN) {
    RNA_property_boolean_read_array(itemptr, iprop, ibuf);
  }
  else if (kind == PROP_INT) {
    RNA_property_int_read_array(itemptr, iprop, ibuf);
  }
  else {
    RNA_property_float_read_array(itemptr, iprop, fbuf);
  }
  for (int i = 0; i < itemlen; i++) {
    rna_raw_value_set(array, type, pos + i, int_kind ? ibuf[i] : fbuf[i]);
  }
}

/* Items of a fixed size between a strided block and a packed array; the usual sizes (one to
 * four 32-bit values) copy with a size the compiler knows. */
template <int Size> static void rna_raw_block_copy_sized(char *raw, int stride, char *values,
                                                          int len, bool set)
{
  if (set) {
    // The two sides advance differently: raw by the full item stride, values by just the bytes
    // copied, which keeps the array packed.
    for (int i = 0; i < len; i++, raw += stride, values += Size) {
      memcpy(raw, values, Size);
    }
  }
  else {
    for (int i = 0; i < len; i++, raw += stride, values += Size) {
      memcpy(values, raw, Size);
    }
  }
}

static void rna_raw_block_copy(char *raw, int stride, char *values, int size, int len, bool set)
{
  // The size is in bytes for all values of one item, so three floats give 12. Other sizes, such as
  // a single char or a 4x4 float matrix, take the general loop.
  switch (size) {
    case 4:
      rna_raw_block_copy_sized<4>(raw, stride, values, len, set);
      return;
    case 8:
      rna_raw_block_copy_sized<8>(raw, stride, values, len, set);
      return;
    case 12:
      rna_raw_block_copy_sized<12>(raw, stride, values, len, set);
      return;
    case 16:
      rna_raw_block_copy_sized<16>(raw, stride, values, len, set);
      return;
    default:
      for (int i = 0; i < len; i++, raw += stride, values += size) {
        memcpy(set ? raw : values, set ? values : raw, size);
      }
  }
}

// Shared by reading and writing. It copies memory directly if the collection offers a raw block of
// the requested type, and otherwise goes item by item through the property functions, converting
// on the way. len counts single values, not items.
static int rna_raw_transfer(ReportList *reports, PointerRNA *ptr, PropertyRNA *prop,
                            const char *propname, void *array, int type, int len, bool set)
{
  CollectionPropertyRNA *cprop = reinterpret_cast<CollectionPropertyRNA *>(
      rna_ensure_property(prop));
  // A pointer with a type but no data is enough to find a property defined on the item type, and
  // saves a lookup for each item.
  PointerRNA itemtype_ptr = {nullptr, cprop->item_type, nullptr};
  PropertyRNA *itemprop = cprop->item_type ? RNA_struct_lookup_property(&itemtype_ptr, propname)
                                           : nullptr;
  int itemlen = 0;
  if (itemprop) {
    if (!rna_raw_kind_supported(reports, itemprop)) {
      return 0;
    }
    itemlen = RNA_property_array_count(&itemtype_ptr, itemprop);
  }

  RawBlock block;
  if (itemprop && RNA_property_collection_raw_block(ptr, prop, itemprop, &block)) {
    int per_item = itemlen > 0 ? itemlen : 1;
    // The length must match exactly here and is checked before anything is copied: ten items of
    // three values need 30. If only the type differs, control falls through to the loop below,
    // which converts.
    int expected = per_item * block.len;
    if (expected != len) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Array length mismatch (expected %d, got %d).", expected, len);
      return 0;
    }
    if (block.type == type) {
      rna_raw_block_copy(static_cast<char *>(block.array), block.stride,
                         static_cast<char *>(array), rna_raw_type_size(type) * per_item,
                         block.len, set);
      return 1;
    }
  }

  CollectionIterator iter;
  void *tmparray = nullptr;
  int tmplen = 0;
  int pos = 0;
  int ok = 1;
  RNA_property_collection_start(ptr, prop, &iter);
  for (; iter.valid; RNA_property_collection_advance(&iter)) {
    // An empty slot takes no positions in the array, so the next item's values follow directly.
    if (!iter.ptr.data) {
      continue;
    }
    PropertyRNA *iprop = itemprop;
    int ilen = itemlen;
    // Without a property common to the item type, each item is asked for its own, so kind and
    // array length may differ from one item to the next.
    if (!iprop) {
      iprop = RNA_struct_lookup_property(&iter.ptr, propname);
      if (!iprop) {
        QKE_report_list_add_formatted(reports, RPT_ERROR, "Property named %s not found.",
                                      propname);
        ok = 0;
        break;
      }
      if (!rna_raw_kind_supported(reports, iprop)) {
        ok = 0;
        break;
      }
      ilen = RNA_property_array_count(&iter.ptr, iprop);
    }
    // Items that are not editable are passed over in both directions and use no array positions.
    if (!RNA_property_is_editable(&iter.ptr, iprop)) {
      continue;
    }
    int need = ilen > 0 ? ilen : 1;
    // Checked item by item, so items before the failure have already been transferred. With len 7
    // and three values per item, two items go through and the third stops at position 6 because it
    // would need 9.
    if (len < pos + need) {
      QKE_report_list_add_formatted(reports, RPT_ERROR,
                                    "Array length mismatch (got %d, expected more).", len);
      ok = 0;
      break;
    }
    rna_raw_transfer_item(&iter.ptr, iprop, array, type, pos, ilen, set, &tmparray, &tmplen);
    pos += need;
  }
  // Errors in the loop leave it with break instead of returning, so the iterator and the temporary
  // buffer are released on every path.
  RNA_property_collection_finish(&iter);
  if (tmparray) {
    MEM_free_block(tmparray);
  }
  return ok;
}

// Fills array from the collection. type names the element type of array, which may differ from
// that of the property; a result of 0 comes with an error in reports.
int RNA_property_collection_raw_read(ReportList *reports, PointerRNA *ptr, PropertyRNA *prop,
                                     const char *propname, void *array, int type, int len)
{
  return rna_raw_transfer(reports, ptr, prop, propname, array, type, len, false);
}

// The opposite direction: array is the source, and values are converted to the kind of the
// property where the types differ.
int RNA_property_collection_raw_write(ReportList *reports, PointerRNA *ptr, PropertyRNA *prop,
                                      const char *propname, void *array, int type, int len)
{
  return rna_raw_transfer(reports, ptr, prop, propname, array, type, len, true);
}
