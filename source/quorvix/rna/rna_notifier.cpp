/*
 * Passes notifiers to the installed hooks and, where no hook takes them, keeps the latest 64 in a
 * static array. A call with a context tries the add hook first and otherwise falls back to the
 * global route, which records only if add_global is unset too.
 */
#include "RNA_notifier.h"

#include "HOOK_registry.h"

RNA_NotifierHooks RNA_notifier_hooks = {};
HOOK_TABLE_BEGIN(RNA_NotifierHooks, RNA_notifier_hooks)
  HOOK_SLOT(add_global)
  HOOK_SLOT(add)
HOOK_TABLE_END(RNA_notifier_hooks)

static constexpr int RNA_NOTIFIER_RECORDS_MAX = 64;
static RNANotifierRecord rna_notifier_records[RNA_NOTIFIER_RECORDS_MAX];
static int rna_notifier_records_used = 0;

void rna_notifier_add_global(unsigned int type, void *reference)
{
  if (RNA_notifier_hooks.add_global) {
    RNA_notifier_hooks.add_global(type, reference);
    return;
  }
  if (rna_notifier_records_used == RNA_NOTIFIER_RECORDS_MAX) {
    // When full, the records shift down by one and the oldest drops out, so index 0 stays the
    // oldest one kept.
    for (int i = 1; i < RNA_NOTIFIER_RECORDS_MAX; i++) {
      rna_notifier_records[i - 1] = rna_notifier_records[i];
    }
    rna_notifier_records_used--;
  }
  rna_notifier_records[rna_notifier_records_used++] = {type, reference};
}

void rna_notifier_add(bContext *C, unsigned int type, void *reference)
{
  if (C && RNA_notifier_hooks.add) {
    RNA_notifier_hooks.add(C, type, reference);
  }
  else {
    rna_notifier_add_global(type, reference);
  }
}

int RNA_notifier_record_count(void)
{
  return rna_notifier_records_used;
}

const RNANotifierRecord *RNA_notifier_record_at(int index)
{
  if (index < 0 || index >= rna_notifier_records_used) {
    return nullptr;
  }
  // Points into the static array, so a later shift or refill changes what the caller sees through
  // it.
  return &rna_notifier_records[index];
}

void RNA_notifier_record_clear(void)
{
  rna_notifier_records_used = 0;
}
