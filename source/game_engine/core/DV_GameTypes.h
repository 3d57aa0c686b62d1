/* The "GameTypes" script module: every engine type that scripts can see, under its name, so that
 * scripts can test object kinds and derive classes of their own from engine types. */
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* A type of a module above the core (the converter's): it joins the module from the next
 * DV_InitGameTypes on. type readies the type (and its bases) and returns it. A name that is not
 * one of the engine's type names is refused with one line on standard error; registering a
 * name again replaces its function. */
void DV_RegisterGameType(const char *name, PyTypeObject *(*type)());

/* Once per engine script set-up, with the interpreter running: readies every registered type,
 * publishes them in a new module "GameTypes" (entered in sys.modules) in the engine's order of
 * type names, readies the sequence view type (which the module does not list) and registers
 * the linked math values' callbacks. Types already readied keep their attribute tables. */
void DV_InitGameTypes();
