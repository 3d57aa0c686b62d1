/* The run-time node-type record every node is bound to (bNode.typeinfo) and its socket
 * templates. Not stored: the document writer only reads storagename to write a node's
 * storage record. The node library fills and owns the type lists. */
#pragma once

#include "node_types.h"

struct GPUMaterial;
struct GPUStackSlot;

/* A socket template; arrays of them end with type -1. */
struct bNodeSocketType {
  int type;  /* SOCK_VALUE, SOCK_VECTOR, SOCK_RGBA; -1 ends an array */
  int limit; /* most links; 0 stands for 4095 */
  const char *name;
  float val1, val2, val3, val4;
  float min, max;
  /* Run time: the socket matched during verification; for a group's type the internal
   * socket the template stands for and its own index. */
  bNodeSocket *sock;
  bNodeSocket *internsock;
  int own_index;
};

typedef void (*bNodeExecFn)(void *data, bNode *node, bNodeStack **in, bNodeStack **out);
typedef int (*bNodeGPUFn)(GPUMaterial *mat, bNode *node, GPUStackSlot *in, GPUStackSlot *out);

struct bNodeType {
  bNodeType *next, *prev;
  int type;
  const char *name;
  float width, minwidth, maxwidth;
  short nclass, flag; /* NODE_CLASS_*; NODE_OPTIONS, NODE_PREVIEW */
  bNodeSocketType *inputs, *outputs;
  char storagename[64];
  bNodeExecFn execfunc;
  void (*butfunc)(void *layout, void *C, void *ptr); /* filled by the node editor */
  void (*initfunc)(bNode *node);
  void (*freestoragefunc)(bNode *node);
  void (*copystoragefunc)(bNode *node, bNode *target);
  ID *id; /* the text defining a script node type; null for built-in types */
  void *pynode, *pydict;
  bNodeGPUFn gpufunc;
};

/* NodeClassCode */
#define NODE_CLASS_INPUT 0
#define NODE_CLASS_OUTPUT 1
#define NODE_CLASS_OP_COLOR 3
#define NODE_CLASS_OP_VECTOR 4
#define NODE_CLASS_OP_FILTER 5
#define NODE_CLASS_GROUP 6
#define NODE_CLASS_CONVERTOR 8
#define NODE_CLASS_MATTE 9
#define NODE_CLASS_DISTORT 10
#define NODE_CLASS_PATTERN 12
#define NODE_CLASS_TEXTURE 13

/* Type numbers the engine itself knows. */
#define NODE_GROUP 2
#define NODE_DYNAMIC 123
#define NODE_DYNAMIC_MENU 4000
