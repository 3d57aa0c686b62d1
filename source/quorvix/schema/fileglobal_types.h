/* The file-globals record: the "GLOB" block of every document. */
#pragma once

struct Scene;
struct bScreen;

struct FileGlobal {
  char subvstr[4]; /* the sub-version printed with "%4d", no terminator */
  short subversion;
  short pads;
  short minversion, minsubversion; /* the oldest program version able to read the document */
  short displaymode, winpos;
  struct bScreen *curscreen; /* old addresses of the current screen and its scene */
  struct Scene *curscene;
  int fileflags; /* the save flags, without the no-UI bit 0x400 */
  int globalf;   /* the program-wide flag word */
  char filename[240];
};

static_assert(sizeof(FileGlobal) == 280, "FileGlobal is laid out without implicit padding");
