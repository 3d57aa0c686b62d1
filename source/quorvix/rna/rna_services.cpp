#include "RNA_services.h"

#include "rna_services.h"

#include "HOOK_registry.h"

RNA_ServiceHooks RNA_service_hooks = {};
RNA_GLHooks RNA_gl_hooks = {};
RNA_AnimHooks RNA_anim_hooks = {};

HOOK_TABLE_BEGIN(RNA_AnimHooks, RNA_anim_hooks, "anim")
HOOK_SLOT(animdata_ensure)
HOOK_SLOT(animdata_rename_paths_all)
HOOK_SLOT(action_create)
HOOK_SLOT(rotation_mode_convert)
HOOK_SLOT(constraint_active_get)
HOOK_SLOT(constraint_make_active)
HOOK_SLOT(constraint_add_to_object)
HOOK_SLOT(constraint_remove_at)
HOOK_TABLE_END(RNA_anim_hooks)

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
