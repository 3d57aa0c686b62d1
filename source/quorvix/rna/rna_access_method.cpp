/* Method calls: the flat parameter buffer, its creation with defaults, iteration, access by
 * parameter and by name, release, and the call.
 *
 * Slots hold this build's pointer-sized addresses, whole PointerRNA records and list heads, and
 * every slot is rounded up to the pointer size, so that each address in the buffer is aligned. */
#include "RNA_access.h"

#include "rna_internal.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include <cstring>

// Lays a method's parameters out in one zeroed block, in the order of the method's property list,
// and moves values in and out of it. Create sizes the block with rna_parameter_slot_size and
// stores defaults; release and the iterator find each slot by adding up the same sizes, so a
// change to the sizing or the property list between create and release shifts later slots.
// Locating a parameter walks the iterator from the start. A call hands the whole list to the
// method's callback, and release frees the block and what its dynamic and collection slots hold.
static constexpr int RNA_SLOT_ALIGN = static_cast<int>(sizeof(void *));

static bool rna_parameter_is_value_array(PropertyRNA *parm)
{
  return parm->type == PROP_BOOLEAN || parm->type == PROP_INT || parm->type == PROP_FLOAT;
}

// Bytes the value itself takes, before the count of a dynamic array and before padding. Three
// fixed floats give 4 * 3 = 12; fixed arrays of other kinds, and dynamic arrays, are held by
// address.
int rna_parameter_value_size(PropertyRNA *parm)
{
  parm = rna_ensure_property(parm);
  int len = parm->totarraylength;
  if (parm->flag & PF_DYNAMIC_LENGTH) {
    if (len > 0 || rna_parameter_is_value_array(parm)) {
      return sizeof(void *);
    }
  }
  if (len > 0) {
    return rna_parameter_is_value_array(parm) ? 4 * len : static_cast<int>(sizeof(void *));
  }
  switch (parm->type) {
    case PROP_STRING:
      // A by-value string lies in the slot as maxlength bytes; otherwise the slot has just the
      // address of the text.
      if (parm->flag & PF_BY_VALUE) {
        return reinterpret_cast<StringPropertyRNA *>(parm)->maxlength;
      }
      return sizeof(char *);
    case PROP_POINTER:
      if (parm->flag & PF_PASS_POINTER_RECORD) {
        return sizeof(PointerRNA);
      }
      return sizeof(void *);
    case PROP_COLLECTION:
      return sizeof(ListBase);
  }
  return 4;
}

int rna_parameter_slot_size(PropertyRNA *parm)
{
  int size = rna_parameter_value_size(parm);
  // The element count follows the address. With 8-byte pointers, 8 + 4 = 12 rounds up to 16; a
  // lone int goes from 4 to 8.
  if (rna_ensure_property(parm)->flag & PF_DYNAMIC_LENGTH) {
    size += 4;
  }
  return (size + RNA_SLOT_ALIGN - 1) / RNA_SLOT_ALIGN * RNA_SLOT_ALIGN;
}

static void rna_parameter_store_default(PropertyRNA *parm, char *slot)
{
  PropertyRNA *prop = rna_ensure_property(parm);
  int len = prop->totarraylength;
  // The slot stays zeroed: a null address and a count of 0, which release skips.
  if (prop->flag & PF_DYNAMIC_LENGTH) {
    return;
  }
  switch (prop->type) {
    case PROP_BOOLEAN: {
      BooleanPropertyRNA *bprop = reinterpret_cast<BooleanPropertyRNA *>(prop);
      if (len == 0) {
        memcpy(slot, &bprop->defaultvalue, sizeof(int));
      }
      else if (bprop->defaultarray) {
        memcpy(slot, bprop->defaultarray, sizeof(int) * len);
      }
      break;
    }
    case PROP_INT: {
      IntPropertyRNA *iprop = reinterpret_cast<IntPropertyRNA *>(prop);
      if (len == 0) {
        memcpy(slot, &iprop->defaultvalue, sizeof(int));
      }
      else if (iprop->defaultarray) {
        memcpy(slot, iprop->defaultarray, sizeof(int) * len);
      }
      break;
    }
    case PROP_FLOAT: {
      FloatPropertyRNA *fprop = reinterpret_cast<FloatPropertyRNA *>(prop);
      if (len == 0) {
        memcpy(slot, &fprop->defaultvalue, sizeof(float));
      }
      else if (fprop->defaultarray) {
        memcpy(slot, fprop->defaultarray, sizeof(float) * len);
      }
      break;
    }
    case PROP_ENUM:
      memcpy(slot, &reinterpret_cast<EnumPropertyRNA *>(prop)->defaultvalue, sizeof(int));
      break;
    case PROP_STRING: {
      StringPropertyRNA *sprop = reinterpret_cast<StringPropertyRNA *>(prop);
      const char *text = sprop->defaultvalue;
      if (!text || !text[0]) {
        break;
      }
      if (prop->flag & PF_BY_VALUE) {
        /* The default text, cut to the buffer. */
        int room = sprop->maxlength;
        if (room > 0) {
          strncpy(slot, text, room - 1);
          slot[room - 1] = '\0';
        }
      }
      else {
        // The slot borrows the definition's own text; release does not free string slots, and a
        // callee must not free this one either.
        memcpy(slot, &text, sizeof(text));
      }
      break;
    }
  }
}

MethodParameterList *RNA_parameter_list_create(MethodParameterList *parms, PointerRNA * /*ptr*/,
                                               MethodRNA *method)
{
  parms->arg_count = 0;
  parms->ret_count = 0;
  int size = 0;
  // First walk: totals the slots, since the block must have its full size before the second walk
  // can fill it.
  for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
       parm = parm->next) {
    if (rna_ensure_property(parm)->flag & PF_OUTPUT) {
      parms->ret_count++;
    }
    else {
      parms->arg_count++;
    }
    size += rna_parameter_slot_size(parm);
  }
  parms->data = MEM_alloc_block_zeroed(size, "RNA_parameter_list_create");
  parms->alloc_size = size;
  parms->method = method;

  char *slot = static_cast<char *>(parms->data);
  for (PropertyRNA *parm = static_cast<PropertyRNA *>(method->cont.properties.first); parm;
       parm = parm->next) {
    // Required parameters get no default and stay zero until the caller stores them.
    if (!(rna_ensure_property(parm)->flag & PF_REQUIRED)) {
      rna_parameter_store_default(parm, slot);
    }
    slot += rna_parameter_slot_size(parm);
  }
  return parms;
}

void RNA_parameter_list_release(MethodParameterList *parms)
{
  // data is cleared at the end, so releasing the same list twice does nothing the second time.
  if (!parms->data) {
    return;
  }
  char *slot = static_cast<char *>(parms->data);
  for (PropertyRNA *parm = static_cast<PropertyRNA *>(parms->method->cont.properties.first); parm;
       parm = parm->next) {
    PropertyRNA *prop = rna_ensure_property(parm);
    if (prop->type == PROP_COLLECTION) {
      QVI_list_free_links(reinterpret_cast<ListBase *>(slot));
    }
    else if (prop->flag & PF_DYNAMIC_LENGTH) {
      // The list owns a dynamic array's element block, so an address stored there must come from
      // the MEM allocator and must not be freed elsewhere.
      void *elements;
      memcpy(&elements, slot, sizeof(elements));
      if (elements) {
        MEM_free_block(elements);
      }
    }
    slot += rna_parameter_slot_size(parm);
  }
  MEM_free_block(parms->data);
  parms->data = nullptr;
  parms->method = nullptr;
}

static void rna_parameter_iter_fill(MethodParameterIterator *iter)
{
  iter->valid = iter->parm != nullptr;
  if (iter->valid) {
    iter->size = rna_parameter_slot_size(iter->parm);
    iter->data = static_cast<char *>(iter->parms->data) + iter->offset;
  }
}

void RNA_parameter_list_begin(MethodParameterList *parms, MethodParameterIterator *iter)
{
  RNA_pointer_make(nullptr, &RNA_Function, parms->method, &iter->funcptr);
  iter->parms = parms;
  iter->offset = 0;
  iter->size = 0;
  iter->data = nullptr;
  iter->parm = static_cast<PropertyRNA *>(parms->method->cont.properties.first);
  rna_parameter_iter_fill(iter);
}

// iter must still be valid here. The offset moves first because size still belongs to the current
// parameter.
void RNA_parameter_list_next(MethodParameterIterator *iter)
{
  iter->offset += iter->size;
  iter->parm = iter->parm->next;
  rna_parameter_iter_fill(iter);
}

void RNA_parameter_locate(MethodParameterList *parms, PropertyRNA *parm, void **r_value)
{
  MethodParameterIterator iter;
  for (RNA_parameter_list_begin(parms, &iter); iter.valid; RNA_parameter_list_next(&iter)) {
    if (iter.parm == parm) {
      *r_value = iter.data;
      return;
    }
  }
  *r_value = nullptr;
}

static PropertyRNA *rna_parameter_find(MethodParameterList *parms, const char *identifier)
{
  for (PropertyRNA *parm = static_cast<PropertyRNA *>(parms->method->cont.properties.first); parm;
       parm = parm->next) {
    if (strcmp(rna_ensure_property_identifier(parm), identifier) == 0) {
      return parm;
    }
  }
  return nullptr;
}

// An unknown name leaves r_value as it was, while RNA_parameter_locate stores null for an unknown
// parameter; set r_value before the call.
void RNA_parameter_locate_by_name(MethodParameterList *parms, const char *identifier,
                                  void **r_value)
{
  if (PropertyRNA *parm = rna_parameter_find(parms, identifier)) {
    RNA_parameter_locate(parms, parm, r_value);
  }
}

void RNA_parameter_store(MethodParameterList *parms, PropertyRNA *parm, const void *value)
{
  void *slot = nullptr;
  RNA_parameter_locate(parms, parm, &slot);
  if (slot) {
    // Copies the value size and not the padded slot size, so value need not be padded. A dynamic
    // parameter expects an address directly followed by an int count, 12 bytes with 8-byte
    // pointers.
    int size = rna_parameter_value_size(parm);
    if (rna_ensure_property(parm)->flag & PF_DYNAMIC_LENGTH) {
      size += 4;
    }
    memcpy(slot, value, size);
  }
}

void RNA_parameter_store_by_name(MethodParameterList *parms, const char *identifier,
                                 const void *value)
{
  if (PropertyRNA *parm = rna_parameter_find(parms, identifier)) {
    RNA_parameter_store(parms, parm, value);
  }
}

// data is the slot's start, as RNA_parameter_locate gives it; the count sits right behind the
// address, so the list itself is not needed.
int RNA_parameter_dynamic_length_read(MethodParameterList * /*parms*/, PropertyRNA *parm,
                                      void *data)
{
  int length;
  memcpy(&length, static_cast<char *>(data) + rna_parameter_value_size(parm), sizeof(length));
  return length;
}

void RNA_parameter_dynamic_length_write(MethodParameterList * /*parms*/, PropertyRNA *parm,
                                        void *data, int length)
{
  memcpy(static_cast<char *>(data) + rna_parameter_value_size(parm), &length, sizeof(length));
}

// Returns -1 when the method has no callback; 0 says that the callback ran, not that it succeeded.
int RNA_method_call(bContext *C, ReportList *reports, PointerRNA *ptr, MethodRNA *method,
                    MethodParameterList *parms)
{
  if (!method->call) {
    return -1;
  }
  method->call(C, reports, ptr, parms);
  return 0;
}
