/* Conversion of the legacy IPO curves of documents older than version 250 into animation data:
 * F-curves with data paths, drivers, Cycles modifiers, action groups and NLA strips. Called once
 * by the version patching of the document reader, on the main thread. */
#pragma once

#include "listbase_types.h"

struct ChannelDriver;
struct FCurve;
struct ID;
struct Ipo;
struct IpoCurve;
struct IpoDriver;
struct Main;
struct Sequence;
struct bAction;

void do_versions_ipos_to_vevorud(Main *main);

void ipo_to_animdata(ID *id, Ipo *ipo, const char *actname, const char *constname,
                     Sequence *seq);
void act_to_adt(ID *id, bAction *act);
void ipo_to_vevorud(Ipo *ipo, ID *id, const char *actname, const char *constname, Sequence *seq,
                    ListBase *groups, ListBase *anim, ListBase *drivers);
void ipo_action_channels_convert(bAction *act, ID *id, ListBase *groups, ListBase *curves,
                                 ListBase *drivers);
void ipo_strips_to_nla(ID *id, ListBase *strips);
void ipo_curve_convert(ID *id, ListBase *groups, ListBase *list, IpoCurve *icu,
                       const char *actname, const char *constname, Sequence *seq, int muteipo);
/* A new guarded path text, or null; *r_array_index receives the element. */
char *ipo_path_for_code(Sequence *seq, int *r_array_index, int blocktype, int adrcode,
                        const char *actname, const char *constname);
ChannelDriver *ipo_driver_convert(IpoDriver *idriver);
void ipo_curve_add_grouped(ListBase *groups, ListBase *list, FCurve *fcu, const char *grpname,
                           int muteipo);
void ipo_curves_release(Ipo *ipo);
int ipo_code_to_transform_channel(int adrcode);
