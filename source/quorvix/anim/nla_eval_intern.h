/* The records of one NLA evaluation, shared by the evaluation and its tests and benchmark. */
#pragma once

#include "anim_types.h"
#include "listbase_types.h"

#include "RNA_types.h"

struct FCurve;
struct GHash;
struct ListBase;

struct NlaEvalStrip {
  NlaEvalStrip *next, *prev;
  NlaTrack *track; /* none for the active action */
  NlaStrip *strip;
  short track_index; /* -1 for the active action and strips inside metas */
  short strip_mode;  /* NES_TIME_* */
  float strip_time;
};

#define NES_TIME_BEFORE -1
#define NES_TIME_WITHIN 0
#define NES_TIME_AFTER 1
#define NES_TIME_TRANSITION_START 2
#define NES_TIME_TRANSITION_END 3

struct NlaEvalChannel {
  NlaEvalChannel *next, *prev;
  PointerRNA ptr;
  PropertyRNA *prop;
  int index;
  float value;
};

/* The channels of one evaluation, with an index by (data, property, index) when `hash` is set
 * (the plain scan otherwise). */
struct NlaEvalChannels {
  ListBase list;
  GHash *hash;
};

void nla_channels_init(NlaEvalChannels *channels, bool hashed);
void nla_channels_free(NlaEvalChannels *channels);
NlaEvalChannel *nla_channel_find(NlaEvalChannels *channels, const PointerRNA *ptr,
                                 PropertyRNA *prop, int index);
/* The channel of (ptr's data, prop, index), appended (*r_newchan 1) when there is none. */
NlaEvalChannel *nla_channel_ensure(NlaEvalChannels *channels, const PointerRNA *ptr,
                                   PropertyRNA *prop, int index, short *r_newchan);
NlaEvalChannel *nla_channel_verify(FCurve *fcu, NlaEvalChannels *channels, PointerRNA *ptr,
                                   short *r_newchan);
void nla_channel_accumulate(const NlaEvalStrip *nes, NlaEvalChannel *nec, short newchan,
                            float value);
void nla_channels_merge(NlaEvalChannels *channels, NlaEvalChannels *tmp_channels,
                        const NlaEvalStrip *nes);
void nla_channels_write(NlaEvalChannels *channels);

NlaEvalStrip *nlastrips_strip_at_time(ListBase *list, ListBase *strips, short index, float ctime);
void nlastrip_update_controls(NlaStrip *strip, float ctime);
float nlastrip_influence_at(NlaStrip *strip, float ctime);
void nlastrip_eval(PointerRNA *ptr, NlaEvalChannels *channels, ListBase *modifiers,
                   NlaEvalStrip *nes);

/* Whether evaluations index their channels by hash (the default) or scan the list. */
extern bool nla_channels_hashed;
