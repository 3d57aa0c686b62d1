/*
 * Builds PointerRNA values and tests type derivation through a table of optional hooks, with a
 * plain fallback in each function for a hook that is not set.
 */
#include "QKE_rna_pointer.h"
#include "HOOK_registry.h"

QKE_RNAHooks QKE_rna_hooks = {};
HOOK_TABLE_BEGIN(QKE_RNAHooks, QKE_rna_hooks)
  HOOK_SLOT(pointer_make)
  HOOK_SLOT(pointer_make_for_id)
  HOOK_SLOT(struct_derives_from)
HOOK_TABLE_END(QKE_rna_hooks)

PointerRNA QKE_rna_pointer_make(ID *owner_id, StructRNA *type, void *data)
{
  PointerRNA ptr = {owner_id, type, data};
  if (QKE_rna_hooks.pointer_make) {
    // The hook starts from a zeroed pointer, so the fallback values never mix with what it writes.
    ptr = PointerRNA{};
    QKE_rna_hooks.pointer_make(owner_id, type, data, &ptr);
  }
  return ptr;
}

PointerRNA QKE_rna_pointer_make_for_id(ID *id)
{
  /* Only the data-access layer knows the struct type of an ID code. */
  PointerRNA ptr = {id, nullptr, id};
  if (QKE_rna_hooks.pointer_make_for_id) {
    ptr = PointerRNA{};
    QKE_rna_hooks.pointer_make_for_id(id, &ptr);
  }
  return ptr;
}

int QKE_rna_struct_derives_from(const StructRNA *type, const StructRNA *base)
{
  if (!type) {
    return 0;
  }
  if (QKE_rna_hooks.struct_derives_from) {
    return QKE_rna_hooks.struct_derives_from(type, base);
  }
  // Without the hook no ancestors are walked.
  return type == base;
}
