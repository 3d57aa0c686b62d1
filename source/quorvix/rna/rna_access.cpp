/* Start and end of the layer, pointers, struct-level queries and the mapping of ID-property
 * handles to their template properties. */
#include "RNA_access.h"
#include "HOOK_registry.h"
#include "QKE_key.h"

#include "rna_internal.h"

#include "MEM_guardedalloc.h"
#include "QKE_id.h"
#include "QKE_idprop.h"
#include "QKE_rna_pointer.h"
#include "QVI_ghash.h"
#include "QVI_listbase.h"

#include "id_types.h"

#include <cstdio>
#include <cstring>

const PointerRNA PointerRNA_NULL = {nullptr, nullptr, nullptr};

// Cached results of RNA_struct_find for types the layer needs often. All members are null until
// the first refresh, and a member stays null while no type of that name is registered.
RNAKnownTypes rna_known_types = {};

/* Identifier -> StructRNA of every type in the root list. */
static GHash *rna_struct_hash = nullptr;

// Does nothing before RNA_init has created the hash, which then picks up the whole root list
// itself. The key is the type's own identifier text, not a copy, so the entry has to be removed
// before that text goes away.
static void rna_struct_hash_add(StructRNA *srna)
{
  if (rna_struct_hash && srna->identifier) {
    QVI_ghash_insert(rna_struct_hash, const_cast<char *>(srna->identifier), srna);
  }
}

// Looks every name up again instead of patching one member, so it must run after the hash has been
// changed.
static void rna_known_types_refresh(void)
{
  rna_known_types.id = RNA_struct_find("ID");
  rna_known_types.main = RNA_struct_find("Main");
  rna_known_types.unknown = RNA_struct_find("UnknownType");
  rna_known_types.idpropertygroup = RNA_struct_find("IDPropertyGroup");
}

/* Keeps the identifier hash and the known types in step with run-time definitions. */
void rna_struct_registered(StructRNA *srna)
{
  rna_struct_hash_add(srna);
  rna_known_types_refresh();
}

void rna_struct_unregistered(StructRNA *srna)
{
  if (rna_struct_hash && srna->identifier) {
    /* Several types may share an identifier at run time, each entry keyed by its own type's
     * text, which may go with that type: this one's entry goes whether or not it is the
     * newest, and the others are keyed anew by their own texts, oldest first. */
    const bool newest = QVI_ghash_lookup(rna_struct_hash, srna->identifier) == srna;
    int removed = 0;
    // Removes every entry under this identifier, since one removal takes out a single entry that
    // may belong to another type. With an older and a newer type both called "Foo", unregistering
    // the older one finds the newer by lookup, removes two entries and has to put the newer one
    // back.
    while (QVI_ghash_remove(rna_struct_hash, srna->identifier, nullptr, nullptr)) {
      removed++;
    }
    // One removed entry that was this type's own means nobody shared the name, so the walk over
    // the root list can be skipped.
    if (removed > 1 || !newest) {
      for (StructRNA *other = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); other;
           other = static_cast<StructRNA *>(other->cont.next)) {
        // The type being removed may still be linked in the root list, so it is passed over
        // explicitly.
        if (other != srna && other->identifier &&
            strcmp(other->identifier, srna->identifier) == 0) {
          QVI_ghash_insert(rna_struct_hash, const_cast<char *>(other->identifier), other);
        }
      }
    }
  }
  if (rna_known_types.id == srna || rna_known_types.main == srna ||
      rna_known_types.unknown == srna || rna_known_types.idpropertygroup == srna) {
    // The cached pointer would otherwise outlive its type. The new lookup may find another type
    // with the same identifier, or leave the member null.
    rna_known_types = {};
    rna_known_types_refresh();
  }
}

static void hook_pointer_make(ID *owner_id, StructRNA *type, void *data, PointerRNA *r_ptr)
{
  RNA_pointer_make(owner_id, type, data, r_ptr);
}

static void hook_pointer_make_for_id(ID *id, PointerRNA *r_ptr)
{
  RNA_pointer_make_for_id(id, r_ptr);
}

static int hook_struct_derives_from(const StructRNA *type, const StructRNA *base)
{
  return RNA_struct_derives_from(type, base);
}

// Order matters here: property hashes and the identifier hash are filled first, then the known
// types are looked up, and the hooks come last because one of them stores the result of a type
// lookup. The hash steps are skipped where a hash exists, so a repeated call does not build them
// twice.
void RNA_init(void)
{
  DefRNA.builtin.properties_begin = rna_builtin_properties_begin;
  DefRNA.builtin.properties_next = rna_builtin_properties_next;
  DefRNA.builtin.properties_get = rna_builtin_properties_get;
  DefRNA.builtin.listbase_end = rna_iterator_listbase_end;
  DefRNA.builtin.properties_lookup_string = rna_builtin_properties_lookup_string;
  DefRNA.builtin.type_get = rna_builtin_type_get;
  DefRNA.builtin.struct_added = rna_struct_registered;
  DefRNA.builtin.struct_removed = rna_struct_unregistered;

  for (StructRNA *srna = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    if (!srna->cont.prophash) {
      srna->cont.prophash = rna_prophash_build(&srna->cont, false);
    }
  }

  if (!rna_struct_hash) {
    rna_struct_hash = QVI_ghash_create(QVI_ghash_str_hash, QVI_ghash_str_compare,
                                       "RNA_init struct gh");
    /* Inserted from the tail so that a lookup finds the first type of a shared identifier. */
    for (StructRNA *srna = static_cast<StructRNA *>(QUORVIX_RNA.structs.last); srna;
         srna = static_cast<StructRNA *>(srna->cont.prev)) {
      rna_struct_hash_add(srna);
    }
  }
  rna_known_types_refresh();

  HOOK_SET(QKE_rna_hooks, pointer_make, hook_pointer_make);
  HOOK_SET(QKE_rna_hooks, pointer_make_for_id, hook_pointer_make_for_id);
  HOOK_SET(QKE_rna_hooks, struct_derives_from, hook_struct_derives_from);
  /* Shape keys name their animated values by data path. */
  HOOK_SET(QKE_key_hooks, key_block_struct, RNA_struct_find("ShapeKey"));
  HOOK_SET(QKE_key_hooks, struct_lookup_property, RNA_struct_lookup_property);
  HOOK_SET(QKE_key_hooks, path_from_id_to_property, RNA_path_from_id_to_property_build);
}

void RNA_shutdown(void)
{
  QKE_rna_hooks = QKE_RNAHooks{};
  for (StructRNA *srna = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    if (srna->cont.prophash) {
      rna_prophash_free(srna->cont.prophash);
      srna->cont.prophash = nullptr;
    }
  }
  RNA_root_release(&QUORVIX_RNA);
  QVI_ghash_delete(rna_struct_hash, nullptr, nullptr);
  // Null makes RNA_struct_find fall back to walking the list and lets a later RNA_init build the
  // hash again.
  rna_struct_hash = nullptr;
  rna_known_types = {};
}

void RNA_struct_release_from_root(StructRNA *type)
{
  RNA_struct_release(&QUORVIX_RNA, type);
}

// Describes a pointer's type as data: the result points at the type record itself, typed as
// RNA_Struct, and has no owner because a type belongs to no data-block.
PointerRNA rna_builtin_type_get(PointerRNA *ptr)
{
  PointerRNA result = {nullptr, &RNA_Struct, ptr->type};
  return result;
}

// Works before RNA_init too, by a linear walk over the root list. A null or unknown identifier
// gives null.
StructRNA *RNA_struct_find(const char *identifier)
{
  if (!identifier) {
    return nullptr;
  }
  if (rna_struct_hash) {
    return static_cast<StructRNA *>(QVI_ghash_lookup(rna_struct_hash, identifier));
  }
  for (StructRNA *srna = static_cast<StructRNA *>(QUORVIX_RNA.structs.first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    if (srna->identifier && strcmp(srna->identifier, identifier) == 0) {
      return srna;
    }
  }
  return nullptr;
}

/* Pointers. */

static StructRNA *rna_refine(StructRNA *type, void *data, ID *owner_id)
{
  PointerRNA ptr = {owner_id, type, data};
  // Refining repeats until a callback returns null or the type it was given, because a refined
  // type may have a callback of its own. Each round passes the type reached so far, so the
  // callbacks must not lead back to an earlier type or the loop would not end.
  while (ptr.type && ptr.type->refine) {
    StructRNA *refined = ptr.type->refine(&ptr);
    if (!refined || refined == ptr.type) {
      break;
    }
    ptr.type = refined;
  }
  return ptr.type;
}

// The three members are set first, and the type is refined only when there is data for the
// callback to inspect. With null data the pointer keeps the type exactly as given.
void RNA_pointer_make(ID *owner_id, StructRNA *type, void *data, PointerRNA *r_ptr)
{
  r_ptr->owner_id = owner_id;
  r_ptr->type = type;
  r_ptr->data = data;
  if (type && data) {
    r_ptr->type = rna_refine(type, data, owner_id);
  }
}

// The type comes from the two letters that start the data-block's name: "OBCube" yields the code
// of 'O' and 'B', hence "Object", which is then refined. A null id gives a pointer whose members
// are all null.
void RNA_pointer_make_for_id(ID *id, PointerRNA *r_ptr)
{
  StructRNA *type = id ? RNA_id_code_struct(ID_CODE(id->name[0], id->name[1])) : nullptr;
  RNA_pointer_make(id, type, id, r_ptr);
}

// The type is read from the cache, so it is null until RNA_init has run. Main is not a data-block,
// hence no owner.
void RNA_pointer_make_for_main(Main *main, PointerRNA *r_ptr)
{
  r_ptr->owner_id = nullptr;
  r_ptr->type = rna_known_types.main;
  r_ptr->data = main;
}

void RNA_pointer_make_for_root(PointerRNA *r_ptr)
{
  r_ptr->owner_id = nullptr;
  r_ptr->type = &RNA_QuorvixRNA;
  r_ptr->data = &QUORVIX_RNA;
}

PointerRNA rna_pointer_derive_child(PointerRNA *ptr, StructRNA *type, void *data)
{
  if (!data) {
    return PointerRNA_NULL;
  }
  PointerRNA result;
  // Data of an ID type is a data-block and becomes its own owner; other data stays with the
  // parent's owner. The flag is tested on the type as passed in, before refinement, and the refine
  // callback already sees the new owner.
  result.owner_id = (type && (type->flag & SF_ID)) ? static_cast<ID *>(data) : ptr->owner_id;
  result.type = type;
  result.data = data;
  if (type) {
    result.type = rna_refine(type, data, result.owner_id);
  }
  return result;
}

// Walks the whole base chain without stopping at the first hit, so the last candidate that differs
// from the original type wins. For a chain leaf, middle, root without refine callbacks, the result
// is first middle and finally root. A base that refines back to the original type is ignored, and
// a type without a base returns an unchanged copy.
PointerRNA RNA_pointer_recast_to_base(PointerRNA *ptr)
{
  PointerRNA result = *ptr;
  if (!ptr->type) {
    return result;
  }
  for (StructRNA *base = ptr->type->base; base; base = base->base) {
    PointerRNA candidate = rna_pointer_derive_child(ptr, base, ptr->data);
    if (candidate.type != ptr->type) {
      result = candidate;
    }
  }
  return result;
}

/* The data-block codes and the identifiers of their types. */
struct IDCodeType {
  // Two letters and the terminating zero.
  char code[3];
  const char *identifier;
};

/* In the order RNA_struct_id_code tests them. */
static const IDCodeType rna_id_code_types[] = {
    {"AC", "Action"},   {"AR", "Armature"},         {"BR", "Brush"},
    {"CA", "Camera"},   {"CU", "Curve"},            {"GD", "GreasePencil"},
    {"GR", "Group"},    {"IM", "Image"},            {"KE", "Key"},
    {"LA", "Lamp"},     {"LI", "Library"},          {"LT", "Lattice"},
    {"MA", "Material"}, {"MB", "MetaBall"},         {"NT", "NodeTree"},
    {"ME", "Mesh"},     {"OB", "Object"},           {"PA", "ParticleSettings"},
    {"SC", "Scene"},    {"SR", "Screen"},           {"SO", "Sound"},
    {"TX", "Text"},     {"TE", "Texture"},          {"VF", "VectorFont"},
    {"WO", "World"},    {"WM", "WindowManager"},
};

// Falls back to the general ID type both for a code missing from the table and for a listed one
// whose type is not registered, so callers still get a usable type once the ID type is known.
StructRNA *RNA_id_code_struct(short code)
{
  for (const IDCodeType &row : rna_id_code_types) {
    if (ID_CODE(row.code[0], row.code[1]) == code) {
      StructRNA *type = RNA_struct_find(row.identifier);
      return type ? type : rna_known_types.id;
    }
  }
  return rna_known_types.id;
}

// Matches by derivation, so a subtype answers with the code of its listed base, and the earlier
// row wins if a type derives from two listed ones. 0 means that no listed type is among its bases.
short RNA_struct_id_code(const StructRNA *type)
{
  for (const IDCodeType &row : rna_id_code_types) {
    StructRNA *listed = RNA_struct_find(row.identifier);
    if (listed && RNA_struct_derives_from(type, listed)) {
      return ID_CODE(row.code[0], row.code[1]);
    }
  }
  return 0;
}

/* Struct queries. */

const char *RNA_struct_identifier_get(const StructRNA *type)
{
  return type->identifier;
}

const char *RNA_struct_ui_name_get(const StructRNA *type)
{
  return type->name;
}

const char *RNA_struct_ui_description_get(const StructRNA *type)
{
  return type->description;
}

// Accepts a null type, unlike the getters above, which read through type directly.
int RNA_struct_icon(const StructRNA *type)
{
  return type ? type->icon : 17;
}

StructRNA *RNA_struct_base_get(const StructRNA *type)
{
  return type->base;
}

StructRNA *RNA_struct_nested_get(const StructRNA *type)
{
  return type->nested;
}

PropertyRNA *RNA_struct_iter_property(StructRNA *type)
{
  return type->iteratorproperty;
}

PropertyRNA *RNA_struct_name_property(StructRNA *type)
{
  return type->nameproperty;
}

int RNA_struct_is_id_type(const StructRNA *type)
{
  return (type->flag & SF_ID) != 0;
}

// A type counts as derived from itself. A null type derives from nothing and gives 0.
int RNA_struct_derives_from(const StructRNA *type, const StructRNA *other)
{
  for (const StructRNA *base = type; base; base = base->base) {
    if (base == other) {
      return 1;
    }
  }
  return 0;
}

// Searches the type's own methods before those of its base, so a method redefined in a subtype
// hides the inherited one.
MethodRNA *RNA_struct_find_method(PointerRNA *ptr, const char *identifier)
{
  for (StructRNA *type = ptr->type; type; type = type->base) {
    for (MethodRNA *method = static_cast<MethodRNA *>(type->functions.first); method;
         method = static_cast<MethodRNA *>(method->cont.next)) {
      if (strcmp(method->identifier, identifier) == 0) {
        return method;
      }
    }
  }
  return nullptr;
}

int RNA_method_has_call(const MethodRNA *method)
{
  return method->call != nullptr;
}

const char *RNA_method_identifier_get(const MethodRNA *method)
{
  return method->identifier;
}

int RNA_method_flags_get(const MethodRNA *method)
{
  return method->flag;
}

PropertyRNA *RNA_method_return_get(const MethodRNA *method)
{
  return method->c_ret;
}

// Reads the type's own callback only, whereas the unregister callback below is inherited from the
// nearest base that has one.
StructRegisterFunc RNA_struct_register_callback(const StructRNA *type)
{
  return type->reg;
}

StructUnregisterFunc RNA_struct_unregister_callback(const StructRNA *type)
{
  for (const StructRNA *base = type; base; base = base->base) {
    if (base->unreg) {
      return base->unreg;
    }
  }
  return nullptr;
}

// Hands out the type's live list, so changes to it change the type. Methods of base types are not
// in it.
ListBase *RNA_struct_methods_list(StructRNA *type)
{
  return &type->functions;
}

void *RNA_struct_py_type_get(const StructRNA *type)
{
  return type->py_type;
}

void RNA_struct_py_type_set(StructRNA *type, void *py_type)
{
  type->py_type = py_type;
}

void *RNA_struct_extension_get(const StructRNA *type)
{
  return type->extension;
}

int RNA_struct_supports_id_properties(const StructRNA *type)
{
  return type->idproperties != nullptr;
}

// The type's callback finds the group, and create is passed on to it. Null comes back for a
// pointer without a type or a type without such a callback, so callers have to test the result.
IDProperty *RNA_struct_id_properties_get(PointerRNA *ptr, int create)
{
  if (ptr->type && ptr->type->idproperties) {
    return ptr->type->idproperties(ptr, create);
  }
  return nullptr;
}

// The settings lie beside the property, in a sibling group named "_RNA_UI" that has a member of
// the same name. As prop may stand anywhere in its list, the search runs backwards and then
// forwards from it. For a property "speed" the result is the "speed" member of that group, or null
// if the sibling is missing or not a group.
IDProperty *rna_idprop_ui_settings_find(IDProperty *prop)
{
  IDProperty *ui = nullptr;
  for (IDProperty *sibling = prop->prev; sibling && !ui; sibling = sibling->prev) {
    if (strcmp(sibling->name, "_RNA_UI") == 0) {
      ui = sibling;
    }
  }
  for (IDProperty *sibling = prop->next; sibling && !ui; sibling = sibling->next) {
    if (strcmp(sibling->name, "_RNA_UI") == 0) {
      ui = sibling;
    }
  }
  if (!ui || ui->type != IDP_GROUP) {
    return nullptr;
  }
  return IDP_group_find_by_name(ui, prop->name);
}

/* ID-property handles and their templates. */

int RNA_property_is_id_property(const PropertyRNA *prop)
{
  // A PropertyRNA handle may really be a cast IDProperty. Static and defined records carry -1 in
  // magic, and any other value marks the handle as an IDProperty, so test this before reading
  // other members.
  return prop->magic != -1;
}

// Gives a real property record for either kind of handle. The templates are shared by all ID
// properties of a kind, so the result tells nothing about the particular one: its name has to come
// from rna_ensure_property_identifier, called with the original handle.
PropertyRNA *rna_ensure_property(PropertyRNA *prop)
{
  if (prop->magic == -1) {
    return prop;
  }
  const IDProperty *idprop = reinterpret_cast<const IDProperty *>(prop);
  if (idprop->type == IDP_ARRAY) {
    switch (idprop->subtype) {
      case IDP_INT:
        return &rna_IDProperty_int_array.property;
      case IDP_FLOAT:
        return &rna_IDProperty_float_array.property;
      case IDP_DOUBLE:
        return &rna_IDProperty_double_array.property;
      case IDP_GROUP:
        return &rna_IDProperty_collection.property;
    }
    // An array subtype without a case above reads through the int template.
    return &rna_IDProperty_int_array.property;
  }
  switch (idprop->type) {
    case IDP_STRING:
      return &rna_IDProperty_string.property;
    case IDP_INT:
      return &rna_IDProperty_int.property;
    case IDP_FLOAT:
      return &rna_IDProperty_float.property;
    case IDP_GROUP:
      return &rna_IDProperty_group.property;
    case IDP_DOUBLE:
      return &rna_IDProperty_double.property;
  }
  /* A kind without a template (a property array, a reserved kind) reads as an untyped group. */
  return &rna_IDProperty_group.property;
}

const char *rna_ensure_property_identifier(PropertyRNA *prop)
{
  if (prop->magic == -1) {
    return prop->identifier;
  }
  return reinterpret_cast<IDProperty *>(prop)->name;
}

IDProperty *rna_idproperty_find(PointerRNA *ptr, const char *name)
{
  // Passes 0 for create, so a mere lookup does not ask for a group to be made.
  IDProperty *group = RNA_struct_id_properties_get(ptr, 0);
  if (!group) {
    return nullptr;
  }
  return rna_idprop_group_find(group, name);
}

// Tells whether a stored value can stand for the declared property. Booleans, integers and enums
// share the int storage, and float properties accept both float and double values.
static int rna_idproperty_compatible(PropertyRNA *prop, IDProperty *idprop, PointerRNA *ptr)
{
  int type = prop->type;
  switch (idprop->type) {
    case IDP_STRING:
      return type == PROP_STRING;
    case IDP_INT:
      return type == PROP_BOOLEAN || type == PROP_INT || type == PROP_ENUM;
    case IDP_FLOAT:
    case IDP_DOUBLE:
      return type == PROP_FLOAT;
    case IDP_GROUP:
      return type == PROP_POINTER;
    case IDP_IDPARRAY:
      return type == PROP_COLLECTION;
    case IDP_ARRAY: {
      // Lengths must match exactly: three stored values do not serve a property of four, whatever
      // their subtype.
      if (idprop->len != RNA_property_array_count(ptr, prop)) {
        return 0;
      }
      if (idprop->subtype == IDP_FLOAT) {
        return type == PROP_FLOAT;
      }
      if (idprop->subtype == IDP_INT) {
        return type == PROP_BOOLEAN || type == PROP_INT || type == PROP_ENUM;
      }
      return 1;
    }
  }
  return 0;
}

// Resolves a handle to its stored value. An ID-property handle returns itself and *prop is swapped
// for the template, so the caller can go on with a real record; a real record stays in *prop and
// yields its backing member, if any. Null tells the caller that no usable stored value exists.
IDProperty *rna_idproperty_check(PropertyRNA **prop, PointerRNA *ptr)
{
  if ((*prop)->magic != -1) {
    // Kept before *prop is overwritten, as the template no longer leads to the value.
    IDProperty *idprop = reinterpret_cast<IDProperty *>(*prop);
    *prop = rna_ensure_property(*prop);
    return idprop;
  }
  if (!((*prop)->flag & PF_ID_PROPERTY_BACKED) || !ptr->data) {
    return nullptr;
  }
  IDProperty *group = RNA_struct_id_properties_get(ptr, 0);
  if (!group) {
    return nullptr;
  }
  IDProperty *idprop = rna_idprop_group_find(group, (*prop)->identifier);
  if (!idprop) {
    return nullptr;
  }
  /* An incompatible member is left alone here: reads fall back to callbacks or the default,
   * and a write replaces it (rna_idproperty_store), so reading never loses data. */
  if (rna_idproperty_compatible(*prop, idprop, ptr)) {
    return idprop;
  }
  return nullptr;
}

// Takes over idprop in every case: it either ends up in the group or is freed here, so the caller
// must not use it after a 0. Unlike the read paths it passes 1 for create, so that a first write
// can bring the group into being.
int rna_idproperty_store(PointerRNA *ptr, IDProperty *idprop)
{
  IDProperty *group = ptr->data ? RNA_struct_id_properties_get(ptr, 1) : nullptr;
  if (!group || !idprop) {
    IDP_free_property(idprop);
    return 0;
  }
  /* The member this replaces is freed: its wrappers, and those of what it owns, are told. */
  if (const IDProperty *old = rna_idprop_group_find(group, idprop->name)) {
    // Both notices go out before the replacement, while the old member and what it owns can still
    // be read.
    QKE_id_data_freed(ptr->owner_id, old, sizeof(IDProperty));
    rna_idprop_owned_freed(ptr->owner_id, old);
  }
  rna_idprop_group_replace(group, idprop);
  return 1;
}

void RNA_struct_chain_register(StructRNA *first, StructRNA *last)
{
  ListBase *structs = &QUORVIX_RNA.structs;
  for (StructRNA *srna = static_cast<StructRNA *>(structs->first); srna;
       srna = static_cast<StructRNA *>(srna->cont.next)) {
    // Finding the first type in the root means the chain was linked earlier. Linking it again
    // would corrupt the list, so a repeated call does nothing.
    if (srna == first) {
      return;
    }
  }
  /* Both lists are sorted: one walk merges them. */
  StructRNA *at = static_cast<StructRNA *>(structs->first);
  for (StructRNA *srna = first, *next; srna; srna = next) {
    // The successor is read before the links are cleared for insertion, and last ends the walk
    // even if it has a next link.
    next = srna == last ? nullptr : static_cast<StructRNA *>(srna->cont.next);
    // The position only moves forward, which is why both lists must be in ascending order. With
    // Bone and Mesh in the root and a chain of Cloth and Node, Cloth goes in before Mesh and Node
    // is appended. A type whose identifier is already present lands ahead of the existing one.
    while (at && strcmp(at->identifier, srna->identifier) < 0) {
      at = static_cast<StructRNA *>(at->cont.next);
    }
    srna->cont.next = srna->cont.prev = nullptr;
    if (at) {
      QVI_list_insert_before(structs, at, srna);
    }
    else {
      QVI_list_push_back(structs, srna);
    }
    // Once the identifier hash exists, RNA_init has already passed over the list, so late types
    // get their property hash and entry here. Before that, RNA_init will do it for them.
    if (rna_struct_hash) {
      if (!srna->cont.prophash) {
        srna->cont.prophash = rna_prophash_build(&srna->cont, false);
      }
      rna_struct_hash_add(srna);
    }
  }
  if (rna_struct_hash) {
    rna_known_types_refresh();
  }
}
