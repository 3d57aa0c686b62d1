/* The module stack the registry places installers in: one line per line of
 * testing/layering/module_order.txt, lowest first. */
#pragma once

struct HookModuleLine {
  const char *folder;
  /* The line stands for each sub-folder of folder. */
  bool wildcard;
};

extern const HookModuleLine hook_module_order[];
extern const int hook_module_order_num;
