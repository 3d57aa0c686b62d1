/* Node trees: the shader tree of a material, the compositing tree of a scene, the texture tree
 * of a texture, and node groups, which are data blocks of their own (code "NT"). A tree owns its
 * nodes and links; a node owns its sockets, its type-specific storage record and its preview.
 * Fields marked runtime belong to the node system while it runs and mean nothing in a file. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"

struct AnimData;
struct bGPdata;
struct bNodePreview;
struct bNodeStack;
struct bNodeType;

struct bNode {
  struct bNode *next, *prev;
  struct bNode *new_node; /* runtime: the copy the last tree copy made */
  char name[32];          /* unique within the tree */
  short type;             /* node type number; 2 the group node */
  short flag;             /* NODE_* */
  short done, level;      /* runtime: sorting marks and dependency level */
  short lasty;            /* runtime: shader output node's last shaded row */
  short _pad0;
  int stack_index;  /* runtime, group nodes: where the group's values start in the stack */
  ListBase inputs;  /* bNodeSocket */
  ListBase outputs; /* bNodeSocket */
  struct ID *id;    /* the data block the node uses: image, scene, material, texture, group */
  void *storage;    /* owned: the settings record of the node's type */
  float locx, locy; /* editor placement */
  float width, miniwidth;
  short custom1, custom2; /* type-specific settings */
  float custom3, custom4;
  short need_exec;              /* the node must run */
  short exec;                   /* runtime: compositing state */
  void *threaddata;             /* runtime: the executor's thread data while the node runs */
  struct bNodePreview *preview; /* runtime, owned */
  struct bNodeType *typeinfo;   /* runtime: resolved from type on load */
};

struct bNodeTree {
  ID id;
  struct AnimData *adt;
  struct bGPdata *gpd;
  ListBase nodes;            /* bNode, in execution order once sorted */
  ListBase links;            /* bNodeLink */
  struct bNodeStack *stack;  /* runtime: execution values */
  ListBase *threadstack;     /* runtime: per-thread stacks */
  int type;                  /* NTREE_* */
  int init;                  /* runtime: 0x1 types resolved, 0x2 execution data built */
  int stacksize;             /* runtime: entries of stack */
  int cur_index;             /* last own index given to an exposed group socket */
  ListBase alltypes;         /* runtime: the registered node types of the kind, not owned */
  struct bNodeType *owntype; /* runtime, owned: the node type built from a group */
  /* runtime: progress, statistics and cancel callbacks of compositing with their handles */
  void (*timecursor)(void *tch, int nr);
  void (*stats_draw)(void *sdh, char *str);
  int (*test_break)(void *tbh);
  void *tch, *sdh, *tbh;
};

/* Storage of the compositor's alpha-over node. */
struct NodeTwoFloats {
  float x, y;
};

/* Storage of the compositor's blur and vector blur nodes. */
struct NodeBlurData {
  short sizex, sizey;
  short samples, maxspeed, minspeed, relative;
  float fac;
  float percentx, percenty;
  short filtertype;
  char bokeh, gamma;
  short curved;
  short pad;
  int image_in_width, image_in_height; /* the input image's size at the last execution */
};

/* Storage of the shader's geometry node: the layers it reads, empty for the active ones. */
struct NodeGeometry {
  char uvname[32];
  char colname[32];
};

/* Storage of the compositor's hue saturation value node. */
struct NodeHueSat {
  float hue, sat, val;
};

/* Storage of the compositor's image and viewer nodes in old documents, replaced by an image
 * user. */
struct NodeImageAnim {
  short frames, sfra, nr;
  char cyclic, pad;
};

/* Storage of the compositor's colour balance node. */
struct NodeColorBalance {
  float slope[3];
  float offset[3];
  float power[3];
  float lift[3];
  float gamma[3];
  float gain[3];
};

/* Storage of a texture tree's output node: the output's name. */
struct TexNodeOutput {
  char name[32];
};

/* bNodeTree.type */
#define NTREE_SHADER 0
#define NTREE_COMPOSIT 1
#define NTREE_TEXTURE 2

/* bNode.flag */
#define NODE_SELECT 0x1
#define NODE_OPTIONS 0x2
#define NODE_PREVIEW 0x4
#define NODE_ACTIVE 0x10
#define NODE_ACTIVE_ID 0x20
#define NODE_DO_OUTPUT 0x40
#define NODE_GROUP_EDIT 0x80
#define NODE_MUTED 0x200

static_assert(sizeof(bNode) == 128 + 12 * (sizeof(void *) - 4),
              "bNode is 128 bytes with 4-byte pointers");
static_assert(sizeof(bNodeTree) % 8 == 0, "bNodeTree holds pointers");
static_assert(sizeof(NodeTwoFloats) == 8, "NodeTwoFloats has no implicit padding");
static_assert(sizeof(NodeBlurData) == 40, "NodeBlurData has no implicit padding");
static_assert(sizeof(NodeGeometry) == 64, "NodeGeometry has no implicit padding");
static_assert(sizeof(NodeImageAnim) == 8, "NodeImageAnim has no implicit padding");
static_assert(sizeof(NodeColorBalance) == 72, "NodeColorBalance has no implicit padding");
static_assert(sizeof(TexNodeOutput) == 32, "TexNodeOutput has no implicit padding");
