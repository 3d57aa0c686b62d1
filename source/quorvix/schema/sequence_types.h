/* The video sequencer's strips and the sequence editor of a scene, as far as the kernel walks
 * them. The sequencer completes these records with its strip settings. */
#pragma once

#include "listbase_types.h"

struct Object;

struct Sequence {
  struct Sequence *next, *prev;
  ListBase seqbase;            /* the strips inside a meta strip */
  struct Object *scene_camera; /* camera override of a scene strip, or null */
};

/* The sequence editor of a scene (Scene.ed). */
struct Editing {
  ListBase *seqbasep; /* the strip list shown: seqbase or that of an open meta strip */
  ListBase seqbase;   /* top-level strips */
};

static_assert(sizeof(Sequence) == 40, "Sequence is laid out without implicit padding");
static_assert(sizeof(Editing) == 24, "Editing is laid out without implicit padding");
