/* The editor data of an area (space data). Every editor's record begins like SpaceLink, so the
 * kernel can walk and free space data without knowing the editor. */
#pragma once

#include "listbase_types.h"

struct SpaceLink {
  struct SpaceLink *next, *prev;
  ListBase regionbase; /* regions kept while the editor is not the area's active one */
  int spacetype;       /* SPACE_* */
  float blockscale;
  short blockhandler[8];
};

/* SpaceLink.spacetype and ScrArea.spacetype */
#define SPACE_EMPTY 0
#define SPACE_VIEW3D 1
#define SPACE_IPO 2
#define SPACE_OUTLINER 3
#define SPACE_BUTS 4
#define SPACE_FILE 5
#define SPACE_IMAGE 6
#define SPACE_INFO 7
#define SPACE_SEQ 8
#define SPACE_TEXT 9
#define SPACE_IMASEL 10
#define SPACE_SOUND 11
#define SPACE_ACTION 12
#define SPACE_NLA 13
#define SPACE_SCRIPT 14
#define SPACE_TIME 15
#define SPACE_NODE 16
#define SPACE_LOGIC 17
#define SPACE_CONSOLE 18
#define SPACE_USERPREF 19

static_assert(sizeof(SpaceLink) == 56, "SpaceLink is laid out without implicit padding");
