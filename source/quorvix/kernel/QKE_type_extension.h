/* What a script-registered type record carries for its class: panels, menus, headers, operators
 * and render engines alike. */
#pragma once

struct MethodParameterList;
struct MethodRNA;
struct PointerRNA;
struct StructRNA;

/* The script class (data), the struct type made for it, the function that runs one of the
 * class's methods with a parameter list, and free (may be null), called with data when the type
 * is freed. */
struct QKE_TypeExtension {
  void *data;
  StructRNA *srna;
  int (*call)(PointerRNA *ptr, MethodRNA *method, MethodParameterList *parms);
  void (*free)(void *data);
};
