#include "RNA_services.h"

#include "rna_services.h"

RNA_ServiceHooks RNA_service_hooks = {};
RNA_GLHooks RNA_gl_hooks = {};

static constexpr int RNA_NOTIFIER_RECORDS_MAX = 64;
static RNANotifierRecord rna_notifier_records[RNA_NOTIFIER_RECORDS_MAX];
static int rna_notifier_records_used = 0;

void rna_notifier_add_global(unsigned int type, void *reference)
{
  if (RNA_service_hooks.notifier_add_global) {
    RNA_service_hooks.notifier_add_global(type, reference);
    return;
  }
  if (rna_notifier_records_used == RNA_NOTIFIER_RECORDS_MAX) {
    for (int i = 1; i < RNA_NOTIFIER_RECORDS_MAX; i++) {
      rna_notifier_records[i - 1] = rna_notifier_records[i];
    }
    rna_notifier_records_used--;
  }
  rna_notifier_records[rna_notifier_records_used++] = {type, reference};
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
  return &rna_notifier_records[index];
}

void RNA_notifier_record_clear(void)
{
  rna_notifier_records_used = 0;
}
