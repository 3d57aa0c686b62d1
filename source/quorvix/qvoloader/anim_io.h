/* F-curves, their modifiers and drivers, actions and legacy IPO blocks in documents: what the
 * animation kernel tells the writer and reader about its modifier types, and the records-level
 * releases a read can be freed with when that kernel is not there. */
#pragma once

#include "listbase_types.h"

struct ID;
struct bAction;

struct QVO_AnimIOHooks {
  /* The schema struct name of the settings record of an F-curve modifier type; null for a type
   * without one or an unknown type. While null, modifiers are stored and read without their
   * settings. */
  const char *(*fmodifier_data_struct)(int type);
};

extern QVO_AnimIOHooks QVO_anim_io_hooks;

/* Releases of exactly what the reader restores: curves with their keys, samples, paths,
 * drivers and modifiers; modifiers with their settings (coefficients, envelope points, script
 * properties); an action's curves, groups, markers and old channels; an IPO block's curves.
 * Lists end empty; null is accepted. */
void qvo_release_fcurves(ListBase *fcurves);
void qvo_release_fmodifiers(ListBase *modifiers);
void qvo_release_action_contents(ID *action);
void qvo_release_ipo_contents(ID *ipo);

/* Fills the reader's, writer's and expansion's slots of actions and IPO blocks and the F-curve
 * expansion hooks; installs the releases above into the kernel's NLA and ID-type slots that are
 * still null, so the animation kernel's own frees always win. Main thread, at start-up. */
void qvo_register_anim_io(void);
