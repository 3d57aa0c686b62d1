/* Registration of the grease-pencil operator types. */
#include "ED_gpencil.h"
#include "gpencil_intern.h"

#include "ED_space_api.h"
#include "HOOK_registry.h"

void ED_gpencil_operatortypes(void)
{
  gpencil_edit_operatortypes_register();
}

void ED_gpencil_hooks_install(void)
{
  HOOK_SET(ED_editor_hooks, operatortypes[ED_OPS_GPENCIL], ED_gpencil_operatortypes);
}
