/*
 * Forwards the beginning and end of a run to two replaceable function pointers, doing nothing for
 * one that is null.
 */
#include "AUD_ThreadHooks.h"

#include "HOOK_registry.h"

AUD_ThreadHooks AUD_thread_hooks = {nullptr, nullptr};
HOOK_TABLE_BEGIN(AUD_ThreadHooks, AUD_thread_hooks)
  HOOK_SLOT(run_begin)
  HOOK_SLOT(run_end)
HOOK_TABLE_END(AUD_thread_hooks)

void AUD_thread_run_begin()
{
  if (AUD_thread_hooks.run_begin) {
    AUD_thread_hooks.run_begin();
  }
}

void AUD_thread_run_end()
{
  if (AUD_thread_hooks.run_end) {
    AUD_thread_hooks.run_end();
  }
}
