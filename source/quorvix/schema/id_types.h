/* The header that begins every data block, the library record, the two-letter
 * type codes and the flag bits of the header. */
#pragma once

struct FileData;
struct IDProperty;
struct Library;

struct ID {
  void *next, *prev;   /* links of the block's list in its main database */
  struct ID *newid;    /* the copy made of this block by the last copy or make-local */
  struct Library *lib; /* the library document the block was read from; null when local */
  /* Two bytes of type code (the letters in memory order, "OB" reads 0x424F as a 16-bit value),
   * then the name of at most 21 characters and its terminator. */
  char name[24];
  short us;    /* user count; may be negative after a bad decrement and is never clamped */
  short flag;  /* ID_FLAG_* */
  int icon_id; /* preview-icon id, 0 until one is asked for */
  struct IDProperty *properties; /* the block's ID-property group, or null */
};

static_assert(sizeof(ID) == 72, "ID is laid out without implicit padding");

/* Longest block name after the two code bytes, without its terminator. */
#define MAX_ID_NAME_LEN 21

/* A linked document. */
struct Library {
  ID id;
  struct ID *idblock;
  struct FileData *filedata; /* reader state while the library document is open, else null */
  char name[240];            /* the path as the user gave it, possibly "//"-relative */
  char filename[240];        /* the resolved absolute path */
  int tot, pad;
  struct Library *parent; /* the library through which this one was linked, or null */
};

static_assert(sizeof(Library) == 584, "Library is laid out without implicit padding");

/* ID.flag */
#define ID_FLAG_EXTERN 0x0001       /* library block that the document uses directly */
#define ID_FLAG_INDIRECT 0x0002     /* library block reached only through other library blocks */
#define ID_FLAG_NEW 0x0100          /* made by the last copy operation */
#define ID_FLAG_FAKEUSER 0x0200     /* kept even without users */
#define ID_FLAG_TAG 0x0400          /* free tag for tools, set or cleared in bulk */
#define ID_FLAG_PRE_EXISTING 0x0800 /* existed before a library append */

/* The 16-bit value of a two-letter code as the two name bytes hold it on our little-endian
 * builds: the first letter in the low byte. */
#define ID_CODE(a, b) ((short)((((unsigned char)(b)) << 8) | ((unsigned char)(a))))

#define ID_SC ID_CODE('S', 'C') /* Scene */
#define ID_LI ID_CODE('L', 'I') /* Library */
#define ID_OB ID_CODE('O', 'B') /* Object */
#define ID_ME ID_CODE('M', 'E') /* Mesh */
#define ID_CU ID_CODE('C', 'U') /* Curve */
#define ID_MB ID_CODE('M', 'B') /* MetaBall */
#define ID_MA ID_CODE('M', 'A') /* Material */
#define ID_TE ID_CODE('T', 'E') /* Tex */
#define ID_IM ID_CODE('I', 'M') /* Image */
#define ID_WV ID_CODE('W', 'V') /* Wave */
#define ID_LT ID_CODE('L', 'T') /* Lattice */
#define ID_LA ID_CODE('L', 'A') /* Lamp */
#define ID_CA ID_CODE('C', 'A') /* Camera */
#define ID_IP ID_CODE('I', 'P') /* Ipo (legacy) */
#define ID_KE ID_CODE('K', 'E') /* Key */
#define ID_WO ID_CODE('W', 'O') /* World */
#define ID_SR ID_CODE('S', 'R') /* bScreen */
#define ID_PY ID_CODE('P', 'Y') /* Script (legacy, never created) */
#define ID_VF ID_CODE('V', 'F') /* VFont */
#define ID_TX ID_CODE('T', 'X') /* Text */
#define ID_SO ID_CODE('S', 'O') /* bSound */
#define ID_GR ID_CODE('G', 'R') /* Group */
#define ID_AR ID_CODE('A', 'R') /* bArmature */
#define ID_AC ID_CODE('A', 'C') /* bAction */
#define ID_NT ID_CODE('N', 'T') /* bNodeTree */
#define ID_BR ID_CODE('B', 'R') /* Brush */
#define ID_PA ID_CODE('P', 'A') /* ParticleSettings */
#define ID_WM ID_CODE('W', 'M') /* wmWindowManager */
#define ID_GD ID_CODE('G', 'D') /* bGPdata */
#define ID_ID ID_CODE('I', 'D') /* placeholder of a block linked through another library */
#define ID_SQ ID_CODE('S', 'Q') /* Sequence (no list in the main database) */
