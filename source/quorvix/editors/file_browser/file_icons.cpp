/* The built-in 48 x 48 file icons, cut from the sheet our build-time tool draws. */
#include "file_thumbnails.h"

#include "filelist.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_rect.h"

#include <cstring>
#include <sys/stat.h>

// Decodes the embedded sheet into separate images and picks one of them for a list entry from its
// file mode, name and type flags. The images live in one static array indexed by icon kind, which
// file_icons_load fills and file_icons_free empties. Before a successful load the lookup returns
// null.
extern const unsigned char file_icon_sheet_png_data[];
extern const int file_icon_sheet_png_size;

namespace
{

constexpr int SHEET_COLUMNS = 4;
ImBuf *icons[FILE_ICON_COUNT];

} // namespace

void file_icons_load()
{
  // Releases the images of an earlier load, since the loop below overwrites the pointers.
  file_icons_free();
  ImBuf *sheet = ibImageFromMemory(file_icon_sheet_png_data, size_t(file_icon_sheet_png_size),
                                   IMBUF_BYTE_PIXELS);
  if (!sheet) {
    return;
  }
  // A sheet too small for the grid leaves every icon null, so nothing is copied from outside it.
  if (sheet->byte_pixels && sheet->width >= SHEET_COLUMNS * FILE_ICON_SIZE &&
      sheet->height >= SHEET_COLUMNS * FILE_ICON_SIZE) {
    for (int k = 0; k < FILE_ICON_COUNT; k++) {
      icons[k] = IMB_imbuf_create(FILE_ICON_SIZE, FILE_ICON_SIZE, 32, IMBUF_BYTE_PIXELS);
      // Icon 6 comes from column 6 % 4 = 2 and row 6 / 4 = 1, that is x = 96, y = 48.
      IMB_rect_region_copy(icons[k], sheet, 0, 0, FILE_ICON_SIZE * (k % SHEET_COLUMNS),
                           FILE_ICON_SIZE * (k / SHEET_COLUMNS), FILE_ICON_SIZE, FILE_ICON_SIZE);
    }
  }
  IMB_imbuf_release(sheet);
}

void file_icons_free()
{
  for (ImBuf *&icon : icons) {
    if (icon) {
      IMB_imbuf_release(icon);
      icon = nullptr;
    }
  }
}

FileIcon file_icon_kind(unsigned int mode, const char *name, int flags)
{
  FileIcon kind = FILE_BIG_ICON_OTHER;
  if (S_ISDIR(mode)) {
    kind = std::strcmp(name, "..") == 0  ? FILE_BIG_ICON_PARENT
           : std::strcmp(name, ".") == 0 ? FILE_BIG_ICON_CURRENT
                                         : FILE_BIG_ICON_FOLDER;
  }
  static const struct {
    int bits;
    FileIcon icon;
  } by_type[] = {
      {FILE_TYPE_DOCUMENT, FILE_BIG_ICON_DOCUMENT},
      {FILE_TYPE_MOVIE | FILE_TYPE_MOVIE_NO_THUMB, FILE_BIG_ICON_MOVIE},
      {FILE_TYPE_SOUND, FILE_BIG_ICON_SOUND},
      {FILE_TYPE_SCRIPT, FILE_BIG_ICON_SCRIPT},
      {FILE_TYPE_FONT, FILE_BIG_ICON_FONT},
      {FILE_TYPE_TEXT, FILE_BIG_ICON_TEXT},
      {FILE_TYPE_IMAGE, FILE_BIG_ICON_IMAGE},
  };
  // A type bit wins over the folder kinds set above, and with several bits set the first matching
  // row decides.
  for (const auto &type : by_type) {
    if (flags & type.bits) {
      return type.icon;
    }
  }
  return kind;
}

ImBuf *file_icon_for_entry(const FileList *list, int position)
{
  const BrowseEntry *entry = filelist_entry_at(list, position);
  if (!entry) {
    return nullptr;
  }
  // The array keeps ownership of the image, so callers must not release it.
  return icons[file_icon_kind(entry->type, entry->name ? entry->name : "", entry->flags)];
}
