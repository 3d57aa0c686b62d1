/*
 * Loads vector fonts into the main database and keeps their glyph data and raw bytes available. A
 * load parses the file's bytes into glyph outlines stored on the VFont, and files a second copy of
 * the bytes in a module-wide list, keyed by font pointer, from which single characters can be
 * converted later. When a font's cached glyphs are absent they are rebuilt from the built-in
 * bytes, the packed file or the path in its name, with the built-in font as fallback. The built-in
 * bytes must be registered before a font can use them. Wide-character and UTF-8 conversion helpers
 * complete the code.
 */
#include "QKE_vfont.h"
#include "HOOK_registry.h"

#include "QKE_global.h"
#include "QKE_id.h"
#include "QKE_idtype.h"
#include "QKE_main.h"
#include "QKE_packedfile.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_error.h"
#include "QVI_listbase.h"
#include "QVI_path.h"
#include "QVI_string_utf8.h"

#include "curve_types.h"
#include "packedfile_types.h"
#include "vfont_types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

/* Generated at build time from the font file. */
extern const unsigned char qke_builtin_font_data[];
extern const int qke_builtin_font_size;

/* A private copy of a font's bytes from which glyphs are read on demand ("temp_font"). */
struct qke_TempFont {
  qke_TempFont *next, *prev;
  PackedFile *pf; /* owned */
  VFont *vfont;   /* not owned */
};

static ListBase qke_temp_fonts = {nullptr, nullptr};
static const void *qke_builtin_bytes = nullptr;
static int qke_builtin_size = 0;

// Capacity counts the terminator and must be at least 1. A 21-byte buffer keeps up to 20 bytes of
// src, and the result is terminated even when it is cut.
static void qke_copy_bounded(char *dst, const char *src, size_t capacity)
{
  size_t len = strnlen(src, capacity - 1);
  memcpy(dst, src, len);
  dst[len] = '\0';
}

static bool qke_is_builtin_name(const char *name)
{
  return strcmp(name, QKE_VFONT_BUILTIN_NAME) == 0;
}

void QKE_vfont_set_builtin(const void *bytes, int size)
{
  qke_builtin_bytes = bytes;
  qke_builtin_size = size;
}

// Callers release the result with freePackedFile like a file read from disk, so it wraps a fresh
// copy and not the registered bytes themselves.
PackedFile *QKE_vfont_builtin_packedfile(void)
{
  if (!qke_builtin_bytes || qke_builtin_size <= 0) {
    printf("Internal error, builtin font not loaded\n");
    return nullptr;
  }
  void *copy = MEM_alloc_block(size_t(qke_builtin_size), "vfd_builtin");
  if (!copy) {
    return nullptr;
  }
  memcpy(copy, qke_builtin_bytes, size_t(qke_builtin_size));
  return QKE_packedfile_new_from_memory(copy, qke_builtin_size);
}

// Takes over pf in every case: it is freed here when no entry can be allocated, so the caller must
// not touch it afterwards. Duplicates are not checked for, which is why QKE_vfont_get_data looks
// for an entry first.
static void qke_temp_font_add(VFont *vfont, PackedFile *pf)
{
  qke_TempFont *entry = MEM_calloc_struct<qke_TempFont>("temp_font");
  if (!entry) {
    freePackedFile(pf);
    return;
  }
  entry->pf = pf;
  entry->vfont = vfont;
  QVI_list_push_back(&qke_temp_fonts, entry);
}

static qke_TempFont *qke_temp_font_find(const VFont *vfont)
{
  if (!vfont) {
    return nullptr;
  }
  for (qke_TempFont *entry = static_cast<qke_TempFont *>(qke_temp_fonts.first); entry;
       entry = entry->next) {
    if (entry->vfont == vfont) {
      return entry;
    }
  }
  return nullptr;
}

// The result still belongs to the list and is null when the font has no entry. It stays valid
// until the font is freed or QKE_vfont_free_temp_all runs.
PackedFile *QKE_vfont_find_temp(VFont *font)
{
  qke_TempFont *entry = qke_temp_font_find(font);
  return entry ? entry->pf : nullptr;
}

void QKE_vfont_free_temp_all(void)
{
  for (qke_TempFont *entry = static_cast<qke_TempFont *>(qke_temp_fonts.first); entry;
       entry = entry->next) {
    // The packed files are released while the entries can still be reached, because the links
    // themselves go in one call at the end.
    if (entry->pf) {
      freePackedFile(entry->pf);
    }
    entry->pf = nullptr;
    entry->vfont = nullptr;
  }
  QVI_list_free_links(&qke_temp_fonts);
}

/* A new packed file holding a copy of pf's bytes. */
static PackedFile *qke_packedfile_copy(const PackedFile *pf)
{
  if (!pf || !pf->data || pf->size <= 0) {
    return nullptr;
  }
  void *copy = MEM_alloc_block(size_t(pf->size), "packFile");
  if (!copy) {
    return nullptr;
  }
  memcpy(copy, pf->data, size_t(pf->size));
  return QKE_packedfile_new_from_memory(copy, pf->size);
}

VFont *QKE_vfont_load(const char *path)
{
  if (!path || !QKE_globals.main) {
    return nullptr;
  }
  const bool builtin = qke_is_builtin_name(path);
  char block_name[QVI_FILE_MAX] = QKE_VFONT_BUILTIN_NAME;
  PackedFile *pf = nullptr;
  PackedFile *temp_pf = nullptr;

  if (builtin) {
    pf = QKE_vfont_builtin_packedfile();
  } else {
    /* The file part of any path length, cut to 79 characters. */
    const char *slash = strrchr(path, '/');
    // "/fonts/a.ttf" gives "a.ttf"; a path without a slash is used whole.
    qke_copy_bounded(block_name, slash ? slash + 1 : path, sizeof(block_name));
    /* The reason is kept so that a file that cannot be read is one line naming it. */
    ReportList reports;
    QKE_report_list_init(&reports, RPT_STORE);
    pf = QKE_packedfile_new(&reports, path);
    if (!pf) {
      char *why = QKE_report_list_to_string(&reports, RPT_ERROR);
      if (why) {
        std::fputs(why, stderr);
        MEM_free_block(why);
      } else {
        QVI_error_print(nullptr, 0, "%s: cannot read the font file", path);
      }
      QKE_report_list_clear(&reports);
      return nullptr;
    }
    QKE_report_list_clear(&reports);
    // The file is read a second time because the two copies have different owners: pf is parsed
    // and then freed or kept as the packed file, while temp_pf goes to the temporary list. If this
    // read fails the load still succeeds, only without a temporary copy.
    temp_pf = QKE_packedfile_new(nullptr, path);
  }
  if (!pf) {
    return nullptr;
  }

  VFontData *vfd = QKE_vfontdata_from_freetype(pf);
  if (!vfd) {
    QVI_error_print(nullptr, 0, "%s: not a font file FreeType can read", path);
    freePackedFile(pf);
    if (temp_pf) {
      freePackedFile(temp_pf);
    }
    return nullptr;
  }

  VFont *vfont =
      reinterpret_cast<VFont *>(QKE_id_create_in_list(&QKE_globals.main->fonts, ID_VF, block_name));
  if (!vfont) {
    // The parsed data has no font to own it yet, so a stack VFont carries it through the usual
    // free routine. Its packedfile is null, which leaves pf to be freed separately.
    VFont scratch = {};
    scratch.data = vfd;
    QKE_vfont_free_data(&scratch);
    freePackedFile(pf);
    if (temp_pf) {
      freePackedFile(temp_pf);
    }
    return nullptr;
  }
  vfont->data = vfd;
  if (vfd->name[0]) {
    char family[21];
    qke_copy_bounded(family, vfd->name, sizeof(family));
    QKE_id_rename(&vfont->id, family);
  }
  // The name keeps the path, not the family name: QKE_vfont_get_data reopens the file from it, and
  // the built-in font is recognised by it.
  qke_copy_bounded(vfont->name, path, sizeof(vfont->name));

  if (!builtin && (QKE_globals.file_flags & QKE_FILE_AUTOPACK)) {
    vfont->packedfile = pf;
  }
  if (!builtin && temp_pf) {
    qke_temp_font_add(vfont, temp_pf);
  }
  // Only the autopack case above hands pf to the font. Otherwise its bytes are no longer needed
  // once the outlines have been made.
  if (vfont->packedfile != pf) {
    freePackedFile(pf);
  }
  return vfont;
}

VFont *QKE_vfont_get_builtin(void)
{
  if (QKE_globals.main) {
    for (ID *id = static_cast<ID *>(QKE_globals.main->fonts.first); id;
         id = static_cast<ID *>(id->next)) {
      VFont *vfont = reinterpret_cast<VFont *>(id);
      if (qke_is_builtin_name(vfont->name)) {
        return vfont;
      }
    }
  }
  return QKE_vfont_load(QKE_VFONT_BUILTIN_NAME);
}

// Returns the cached glyphs or rebuilds them. A parse that fails leaves data null, so the next
// call tries again.
VFontData *QKE_vfont_get_data(VFont *font)
{
  if (!font) {
    return nullptr;
  }
  qke_TempFont *entry = qke_temp_font_find(font);
  if (font->data) {
    return font->data;
  }

  PackedFile *pf = nullptr;
  if (qke_is_builtin_name(font->name)) {
    pf = QKE_vfont_builtin_packedfile();
  } else if (font->packedfile) {
    pf = font->packedfile;
    // An existing entry is kept, so that a font does not collect a second temporary copy each time
    // its data is rebuilt.
    if (!entry) {
      PackedFile *temp_pf = qke_packedfile_copy(pf);
      if (temp_pf) {
        qke_temp_font_add(font, temp_pf);
      }
    }
  } else {
    // Cleared so that the message below does not show an error number left over from some earlier
    // call.
    errno = 0;
    pf = QKE_packedfile_new(nullptr, font->name);
    if (pf && !entry) {
      PackedFile *temp_pf = QKE_packedfile_new(nullptr, font->name);
      if (temp_pf) {
        qke_temp_font_add(font, temp_pf);
      }
    }
  }

  if (!pf) {
    QVI_error_print(nullptr, errno, "Font file doesn't exist: %s\n", font->name);
    // The fallback is lasting: with the built-in name stored, later calls go straight to the
    // built-in bytes and do not look for the missing file again.
    strcpy(font->name, QKE_VFONT_BUILTIN_NAME);
    pf = QKE_vfont_builtin_packedfile();
    if (!pf) {
      return nullptr;
    }
  }

  font->data = QKE_vfontdata_from_freetype(pf);
  if (pf != font->packedfile) {
    freePackedFile(pf);
  }
  return font->data;
}

// Clears both pointers, so a second call does nothing. The packed file goes too, so a later
// QKE_vfont_get_data depends on font->name. The temporary copy is left alone; qke_vfont_free_id
// handles that.
void QKE_vfont_free_data(VFont *font)
{
  if (!font) {
    return;
  }
  if (font->data) {
    VFontChar *che = static_cast<VFontChar *>(font->data->characters.first);
    while (che) {
      // The next pointer is read before its owner is freed, here and in the inner loop.
      VFontChar *next = che->next;
      Nurb *nu = static_cast<Nurb *>(che->nurbsbase.first);
      while (nu) {
        Nurb *next_nu = nu->next;
        if (nu->bezt) {
          MEM_free_block(nu->bezt);
        }
        MEM_free_block(nu);
        nu = next_nu;
      }
      MEM_free_block(che);
      che = next;
    }
    MEM_free_block(font->data);
    font->data = nullptr;
  }
  if (font->packedfile) {
    freePackedFile(font->packedfile);
    font->packedfile = nullptr;
  }
}

/* A freed font drops its temporary copy too: a later font at the same address must not read
 * glyphs from it. */
static void qke_vfont_free_id(ID *id)
{
  VFont *vfont = reinterpret_cast<VFont *>(id);
  QKE_vfont_free_data(vfont);
  qke_TempFont *entry = qke_temp_font_find(vfont);
  if (entry) {
    if (entry->pf) {
      freePackedFile(entry->pf);
    }
    QVI_list_unlink_free(&qke_temp_fonts, entry);
  }
}

// Has to run before the built-in font is first requested, since QKE_vfont_builtin_packedfile fails
// until the bytes are registered.
void QKE_vfont_idtype_init(void)
{
  QKE_IDTypeOps *ops = QKE_idtype_ops(ID_VF);
  ops->free = qke_vfont_free_id;
  QKE_vfont_set_builtin(qke_builtin_font_data, qke_builtin_font_size);
}

/* UTF-8 (RFC 3629 byte layout; sequences up to 21 bits as the old form allowed). */

int QKE_utf8_from_wide_char(unsigned int c, char *out)
{
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  // 0x20AC gives E2 82 AC: the top 4 bits go into the lead byte, then two groups of 6 bits follow.
  if (c <= 0xFFFF) {
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  if (c <= 0x1FFFFF) {
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
  }
  // Values above 21 bits write nothing, so the append and length functions below both pass over
  // them and stay in agreement.
  return 0;
}

// out must already hold a terminated string, with room for its length plus
// QKE_utf8_length_of_wide_string(wide) plus 1. The return value is 0 in every case and carries no
// length.
int QKE_utf8_append_wide_string(char *out, const qke_wchar *wide)
{
  char *end = out + strlen(out);
  for (; *wide; wide++) {
    end += QKE_utf8_from_wide_char(*wide, end);
  }
  *end = '\0';
  return 0;
}

int QKE_utf8_length_of_wide_string(const qke_wchar *wide)
{
  char bytes[4];
  int len = 0;
  for (; *wide; wide++) {
    len += QKE_utf8_from_wide_char(*wide, bytes);
  }
  return len;
}

// Returns the number of units written and adds no terminator, so the caller has to use the count.
int QKE_utf8_to_wide_string(qke_wchar *out, const char *utf8)
{
  if (!out || !utf8) {
    return 0;
  }
  const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
  const int len = int(std::strlen(utf8));
  int written = 0;
  /* A character is what the cursor steps over (qvilib's steps, stray continuation bytes going
   * with the character before them); one its lead byte does not account for is a '?'. */
  for (int pos = 0; pos < len;) {
    const int next = QVI_str_utf8_next(utf8, pos, len);
    const int n = next - pos;
    const unsigned char b = s[pos];
    if (b < 0x80 && n == 1) {
      out[written++] = qke_wchar(b);
    }
    else if ((b & 0xE0) == 0xC0 && n == 2) {
      // The mask removes the lead byte's marker bits: C3 A9 gives 0xC0 | 0x29 = 0xE9.
      out[written++] = qke_wchar(((b << 6) & 0x7FF) | (s[pos + 1] & 0x3F));
    }
    else if ((b & 0xF0) == 0xE0 && n == 3) {
      out[written++] = qke_wchar((b << 12) | ((s[pos + 1] << 6) & 0xFFF) | (s[pos + 2] & 0x3F));
    }
    else if ((b & 0xF8) == 0xF0 && n == 4) {
      out[written++] =
          qke_wchar((s[pos + 1] << 12) | ((s[pos + 2] << 6) & 0xFFF) | (s[pos + 3] & 0x3F));
    }
    else {
      out[written++] = '?';
    }
    pos = next;
  }
  return written;
}
