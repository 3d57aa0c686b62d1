/* Shared steps of the channel filter, between the per-animation-data part and the scene walk. */
#pragma once

#include <cstddef>

struct AnimData;
struct AnimFilterContext;
struct FCurve;
struct ID;
struct ListBase;
struct bAction;
struct bActionGroup;
struct bDopeSheet;

int animdata_filter_action(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, bAction *act,
                           int filter, void *owner, short ownertype, ID *owner_id);
int animdata_filter_nla(ListBase *list, AnimData *adt, int filter, void *owner, short ownertype,
                        ID *owner_id);
/* The run of F-curves from first whose group is grp. */
int anim_filter_fcurves(ListBase *list, bDopeSheet *ads, FCurve *first, bActionGroup *grp,
                        void *owner, short ownertype, int filter, ID *owner_id);
int animdata_filter_dopesheet(AnimFilterContext *ac, ListBase *list, bDopeSheet *ads, int filter);
bool anim_filter_passes_selection(bool selected, int filter);
/* The data block's flag word (Material, Lamp, World ... by ID code), 0 for others. */
int anim_filter_block_flag(ID *id);
/* The expanded bit of a data-block channel kind, from its flag. */
int anim_filter_expanded_flag(int type, ID *id);
/* The quoted name after prefix in path; false when prefix is missing or its quote never
 * closes. Never reads past the string; the name is cut to size - 1 bytes. */
bool anim_path_quoted_name(const char *path, const char *prefix, char *r_name, size_t size);
struct Key;
struct Object;
/* Appends a new element for data (nothing for null data); 1 when one was appended. */
int anim_filter_append(ListBase *list, void *data, int type, void *owner, short ownertype,
                       ID *id);
/* Appends an ANIMCHAN_ANIMDATA element for adt owned by owner; 1. */
int anim_filter_append_animdata(ListBase *list, AnimData *adt, ID *owner);
/* The shape key of the object's data (mesh, curve, surface, lattice), or null. */
Key *anim_object_shapekey(Object *ob);
/* id's animation data, or null when its kind carries none. */
AnimData *anim_filter_id_animdata(ID *id);
/* The dopesheet filter bit that hides an object's data of type; -1 for types without one. */
int anim_object_data_hide_bit(short type);
