/* What the fluid-simulation definitions need of the modifiers module, which sits above this
 * layer, as a named hook slot it fills at start-up. Main thread only. */
#pragma once

struct FluidsimSettings;
struct Object;

struct RNA_ModifierHooks {
  /* The fluid solver's memory estimate for baking ob as a domain of fss, written as text into
   * r_text (at most 31 characters); empty unless ob is a mesh. Stores the object's world-space
   * bounding box in fss->bbStart and bbSize. Unset: the text is empty. */
  void (*fluidsim_memory_estimate)(Object *ob, FluidsimSettings *fss, char r_text[32]);
};

extern RNA_ModifierHooks RNA_modifier_hooks;
