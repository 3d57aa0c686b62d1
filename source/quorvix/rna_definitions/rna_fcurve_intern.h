/* Key insertion into one curve, shared by the curve and action definitions. */
#pragma once


struct AnimData;
struct EnumPropertyItem;
struct BezTriple;
struct FCurve;
struct FModifier;
struct ID;
struct ListBase;


/* A data path the record owns as an allocated text (F-curves, driver targets, keying-set
 * paths): read as empty while unset; written as a new copy, an empty text unsetting it. */
void rna_owned_path_get(const char *path, char *value);
int rna_owned_path_length(const char *path);
void rna_owned_path_set(char **path, const char *value);

/* Null without animation data or before the animation kernel is installed. */
AnimData *rna_anim_data_of(ID *id);
/* Only active: clears the active bit on every other modifier. */
void rna_fmodifier_list_set_active(ListBase *modifiers, FModifier *active);

/* "NULL" .. "STEPPED" by F-curve modifier type code. */
extern const EnumPropertyItem rna_fmodifier_type_items[];
/* Blend and extend modes of strips and of the animation data's action (rna_nla.cc). */
extern const EnumPropertyItem rna_nla_blend_items[];
extern const EnumPropertyItem rna_nla_extend_items[];
