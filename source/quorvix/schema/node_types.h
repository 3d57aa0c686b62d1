/* Node trees: the shader tree of a material, the compositing tree of a scene, the texture tree
 * of a texture, and node groups, which are data blocks of their own (code "NT"). A tree owns its
 * nodes and links; a node owns its sockets, its type-specific storage record and its preview.
 * Fields marked runtime belong to the node system while it runs and mean nothing in a file. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "rect_types.h"

struct AnimData;
struct bGPdata;
struct bNodeLink;
struct bNodePreview;
struct bNodeType;

/* One execution value: a socket's own default, or an entry of a tree's execution stack. */
struct bNodeStack {
  float vec[4];
  float min, max;
  void *data;      /* runtime: compositor buffer, texture delegate, GPU link or derivatives */
  short hasinput;  /* runtime: 1 in stack entries, 0 in a socket's own value */
  short hasoutput; /* runtime: some input reads the entry */
  short datatype;  /* runtime, shader trees: 1 data holds two vectors, 2 two values */
  short sockettype; /* runtime: the data type of the socket that produced the value */
};

struct bNodeSocket {
  struct bNodeSocket *next, *prev;
  struct bNodeSocket *new_sock; /* runtime: the matching socket of the last copy */
  char name[32];
  bNodeStack ns;       /* the editable default used while the input is unlinked */
  short type;          /* SOCK_VALUE, SOCK_VECTOR, SOCK_RGBA */
  short flag;          /* SOCK_* flags */
  short limit;         /* most links allowed */
  short stack_index;   /* runtime, outputs: the value's index in the execution stack */
  short intern;        /* group trees: 1 when not exposed on the group node */
  short stack_index_ext; /* group trees: position among the group node's sockets */
  int own_index;       /* group trees: unique number of an exposed socket */
  int to_index;        /* group nodes: own_index of the internal socket this one stands for */
  int _pad0;
  struct bNodeSocket *tosock; /* group nodes: the internal socket this one stands for */
  struct bNodeLink *link;     /* runtime, inputs: the feeding link, rebuilt by sorting */
  float locx, locy;           /* editor: the socket's centre from the last layout */
};

struct bNodeLink {
  struct bNodeLink *next, *prev;
  struct bNode *fromnode, *tonode;
  struct bNodeSocket *fromsock, *tosock;
  int flag;
  int _pad0;
};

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
  /* Editor layout of the last draw: the covered rectangle, the button area (relative to the
   * layout origin) and the preview rectangle; the button block lives only during a draw. */
  rctf totr, butr, prvr;
  void *block;
  short menunr; /* script node: the chosen entry of its text menu */
  short _pad1[3];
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

/* Storage of the compositor's bilateral blur node. */
struct NodeBilateralBlurData {
  float sigma_color, sigma_space;
  short iter, pad;
};

/* Storage of the compositor's directional blur node: centre as fractions of the image size,
 * distance as a fraction of its diagonal, angle and spin in degrees. */
struct NodeDBlurData {
  float center_x, center_y, distance, angle, spin, zoom;
  short iter;
  char wrap, pad;
};

/* Storage of the compositor's glare node. */
struct NodeGlare {
  char quality, type, iter, angle, angle_ofs, size, pad[2];
  float colmod, mix, threshold, fade;
};

/* Storage of the compositor's tonemap node. */
struct NodeTonemap {
  float key, offset, gamma;
  float f, m, a, c;
  int type;
};

/* Storage of the compositor's lens distortion node: flags, bit value 1 each. */
struct NodeLensDist {
  short jit, proj, fit, pad;
};

/* Storage of the compositor's crop node: corners in pixels. */
struct NodeTwoXYs {
  short x1, x2, y1, y2;
};

/* Storage of the compositor's keying nodes; the fields' meaning depends on the node. */
struct NodeChroma {
  float t1, t2, t3;
  float fsize, fstrength, falpha;
  float key[4];
  short algorithm, channel;
};

/* Storage of the compositor's colour spill node. */
struct NodeColorspill {
  short limchan, unspill;
  float limscale;
  float uspillr, uspillg, uspillb;
};

/* Storage of the compositor's defocus node. */
struct NodeDefocus {
  char bktype, rotation, preview, gamco;
  short samples, no_zbuf;
  float fstop, maxblur, bthresh, scale;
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

/* Storage of the compositor's file output node: path, format and the frames it writes. */
struct NodeImageFile {
  char name[256];
  short imtype, subimtype, quality, codec;
  int sfra, efra;
};

/* Storage of a texture tree's output node: the output's name. */
struct TexNodeOutput {
  char name[32];
};

/* bNodeSocket.type */
#define SOCK_VALUE 0
#define SOCK_VECTOR 1
#define SOCK_RGBA 2

/* bNodeSocket.flag */
#define SOCK_HIDDEN 0x2
#define SOCK_IN_USE 0x4
#define SOCK_UNAVAIL 0x8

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

static_assert(sizeof(bNode) == 188 + 13 * (sizeof(void *) - 4),
              "bNode is 188 bytes with 4-byte pointers");
static_assert(sizeof(bNodeTree) % 8 == 0, "bNodeTree holds pointers");
static_assert(sizeof(bNodeStack) == 32 + sizeof(void *), "bNodeStack holds one pointer");
static_assert(sizeof(bNodeSocket) == 96 + 6 * sizeof(void *),
              "bNodeSocket has no implicit padding");
static_assert(sizeof(bNodeLink) == 8 + 6 * sizeof(void *), "bNodeLink holds six pointers");
static_assert(sizeof(NodeTwoFloats) == 8, "NodeTwoFloats has no implicit padding");
static_assert(sizeof(NodeBlurData) == 40, "NodeBlurData has no implicit padding");
static_assert(sizeof(NodeBilateralBlurData) == 12, "NodeBilateralBlurData has no implicit padding");
static_assert(sizeof(NodeDBlurData) == 28, "NodeDBlurData has no implicit padding");
static_assert(sizeof(NodeGlare) == 24, "NodeGlare has no implicit padding");
static_assert(sizeof(NodeTonemap) == 32, "NodeTonemap has no implicit padding");
static_assert(sizeof(NodeLensDist) == 8, "NodeLensDist has no implicit padding");
static_assert(sizeof(NodeTwoXYs) == 8, "NodeTwoXYs has no implicit padding");
static_assert(sizeof(NodeChroma) == 44, "NodeChroma has no implicit padding");
static_assert(sizeof(NodeColorspill) == 20, "NodeColorspill has no implicit padding");
static_assert(sizeof(NodeDefocus) == 24, "NodeDefocus has no implicit padding");
static_assert(sizeof(NodeGeometry) == 64, "NodeGeometry has no implicit padding");
static_assert(sizeof(NodeImageAnim) == 8, "NodeImageAnim has no implicit padding");
static_assert(sizeof(NodeColorBalance) == 72, "NodeColorBalance has no implicit padding");
static_assert(sizeof(NodeImageFile) == 272, "NodeImageFile has no implicit padding");
static_assert(sizeof(TexNodeOutput) == 32, "TexNodeOutput has no implicit padding");
