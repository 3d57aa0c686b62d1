/* Legacy IPO animation of documents written before version 250: curves addressed by a block
 * type and a channel code, their drivers, and the channels of old actions. Reading converts
 * them into F-curves once; no writer stores them.
 *
 * Fields are in stored order with explicit pads, so no record has implicit padding. */
#pragma once

#include "id_types.h"
#include "listbase_types.h"
#include "rect_types.h"

struct BPoint;
struct BezTriple;
struct Object;
struct bActionGroup;

struct IpoDriver {
  struct Object *ob;
  short blocktype; /* ID_AR: a bone driver, else an object driver */
  short adrcode;   /* transform code; 100 rotation difference of two bones */
  short type;      /* 1 scripted expression */
  short flag;
  char name[128]; /* expression, or bone name; the second bone name starts at 32 */
};

struct IpoCurve {
  struct IpoCurve *next, *prev;
  struct BPoint *bp;
  struct BezTriple *bezt; /* totvert keys */
  rctf maxrct, totrct;
  short blocktype, adrcode, vartype;
  short totvert;
  short ipo;    /* 0 constant, 1 linear, 2 Bezier, 3 mixed per key */
  short extrap; /* 0 constant, 1 linear, 2 cyclic, 3 cyclic with offset */
  short flag;   /* 0x1 visible, 0x2 selected, 0x10 auto-clamped, 0x20 active, 0x40 locked, 0x80 muted */
  short rt;
  float ymin, ymax;
  int bitmask;
  float slide_min, slide_max;
  float curval;
  struct IpoDriver *driver;
};

struct Ipo {
  ID id;
  ListBase curve; /* IpoCurve */
  rctf cur;
  short blocktype; /* the ID code of the data it animates */
  short showkey;
  short muteipo; /* the whole block is muted */
  short pad;
};

/* One channel of an old action: a bone's curves and its constraint channels. */
struct bActionChannel {
  struct bActionChannel *next, *prev;
  struct bActionGroup *grp;
  struct Ipo *ipo;
  ListBase constraintChannels; /* bConstraintChannel */
  int flag;
  char name[32];
  int temp;
};

static_assert(sizeof(IpoDriver) == 144, "IpoDriver is laid out without implicit padding");
static_assert(sizeof(IpoCurve) == 112, "IpoCurve is laid out without implicit padding");
static_assert(sizeof(Ipo) == 72 + 16 + 16 + 8, "Ipo is laid out without implicit padding");
static_assert(sizeof(bActionChannel) == 88, "bActionChannel is laid out without implicit padding");
