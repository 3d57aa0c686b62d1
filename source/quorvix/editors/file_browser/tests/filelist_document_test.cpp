/* Browsing documents as folders: a document written by the writer, listed by type and by block,
 * and the blocks of the current document. */
#include "filelist.h"
#include "file_browser_test_folder.h"

#include "IMB_imbuf_types.h"
#include "MEM_guardedalloc.h"
#include "QKE_global.h"
#include "QKE_icons.h"
#include "QKE_id.h"
#include "QKE_main.h"
#include "QKE_kernel.h"
#include "QVO_datablocks.h"
#include "QVO_writefile.h"
#include "id_types.h"
#include "material_types.h"
#include "previewimage_types.h"

#include <cstring>
#include <vector>

namespace {

// Checks how documents appear as folders in the file list, using real data blocks. Blocks are
// added to the global Main, which is either written to a document in the test folder and browsed
// by path, or browsed directly as the current document. The folder text picks the level: the
// document itself lists block types, and a type below it lists the blocks. Each list belongs to
// the test that made it, and entries taken from it are valid only until it is freed.
std::vector<std::string> visible_names(const FileList *list)
{
  std::vector<std::string> names;
  for (int i = 0; i < list->visible_count; i++) {
    names.push_back(filelist_entry_at(list, i)->name);
  }
  return names;
}

class FileListDocumentTest : public FileBrowserFolderTest
{
protected:
  Main *main = nullptr;
  void SetUp() override
  {
    FileBrowserFolderTest::SetUp();
    QKE_globals_init();
    QKE_kernel_init();
    QVO_register_datablock_types();
    // Main is the one held by the globals, so it can be taken only after they are set up. TearDown
    // destroys it and clears the global pointer, which would otherwise dangle.
    main = QKE_globals.main;
  }
  void TearDown() override
  {
    QKE_main_destroy(main);
    QKE_globals.main = nullptr;
    QKE_globals.document_path[0] = '\0';
    FileBrowserFolderTest::TearDown();
  }
  ID *add(short code, const char *name)
  {
    return QKE_id_create_in_list(QKE_main_list_of_idcode(main, code), code, name);
  }
  // The caller frees the returned list. EXPECT is used because the fatal ASSERT form cannot be
  // used in a function that returns a value.
  FileList *browse(int mode, const std::string &folder, short hide_dot = 0)
  {
    FileList *list = filelist_create(mode);
    EXPECT_TRUE(filelist_set_dir(list, folder.c_str()));
    filelist_set_hide_dot(list, hide_dot);
    filelist_read(list);
    return list;
  }
  /* A document with two materials (one with a 4 x 2 large preview) and an object. */
  std::string write_document()
  {
    Material *red = reinterpret_cast<Material *>(add(ID_MA, "Red"));
    add(ID_MA, "Blue");
    add(ID_OB, "Cube");
    red->preview = QKE_previewimg_create();
    red->preview->w[1] = 4;
    red->preview->h[1] = 2;
    // 4 x 2 pixels of 4 bytes each make 32 bytes.
    red->preview->rect[1] = static_cast<int *>(MEM_alloc_block_zeroed(4 * 2 * 4, "prv_rect"));
    // One nonzero pixel, the second in the second row (1 * 4 + 1 = 5), lets the reading test
    // recognise the picture.
    red->preview->rect[1][5] = 0x11223344;
    const std::string path = dir + "scene.quorv";
    /* The preference that keeps large previews in saved documents. */
    const int saved_flag = QKE_userdef.flag;
    QKE_userdef.flag |= 0x10000;
    EXPECT_EQ(QVO_write_file(main, path.c_str(), 0, nullptr), 1);
    // The preference is global, so it is put back right after writing.
    QKE_userdef.flag = saved_flag;
    return path;
  }
};

}  // namespace

TEST_F(FileListDocumentTest, TypesBlocksAndPreviews)
{
  const std::string doc = write_document();
  // A folder name under which this document has no blocks gives the same type list as the
  // document's root.
  for (const char *sub : {"/", "/Screen/"}) {
    SCOPED_TRACE(sub);
    FileList *list = browse(FILE_BROWSE_LIBRARY, doc + sub);
    const std::vector<std::string> names = visible_names(list);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "Material", "Object"}));
    for (int i = 0; i < list->visible_count; i++) {
      EXPECT_TRUE(S_ISDIR(filelist_entry_at(list, i)->type));
    }
    filelist_free(list);
  }

  FileList *list = browse(FILE_BROWSE_LIBRARY, doc + "/Material/");
  // Blue was added after Red but is listed first, and the fixed positions 1 and 2 below rely on
  // that.
  EXPECT_EQ(visible_names(list), (std::vector<std::string>{"..", "Blue", "Red"}));
  const BrowseEntry *red = filelist_entry_at(list, 2);
  EXPECT_EQ(red->flags, FILE_TYPE_IMAGE);
  EXPECT_NE(red->image, nullptr) << "materials carry their large previews";
  // EXPECT carries on after a failure, so a missing image must not be dereferenced.
  if (red->image) {
    EXPECT_EQ(red->image->width, 4);
    EXPECT_EQ(red->image->height, 2);
    EXPECT_EQ(red->image->byte_pixels[5], 0x11223344u);
  }
  EXPECT_EQ(filelist_entry_at(list, 1)->image, nullptr) << "Blue was saved without one";
  filelist_free(list);

  list = browse(FILE_BROWSE_LIBRARY, doc + "/Object/");
  EXPECT_EQ(visible_names(list), (std::vector<std::string>{"..", "Cube"}));
  EXPECT_EQ(filelist_entry_at(list, 1)->image, nullptr);
  filelist_free(list);
}

TEST_F(FileListDocumentTest, OpenDocumentStaysAPlainFile)
{
  const std::string doc = write_document();
  make_file("other.quorv");
  make_file("notes.txt");
  // The path has to be that of the written document for its entry to count as the open one.
  std::strcpy(QKE_globals.document_path, doc.c_str());
  FileList *list = browse(FILE_BROWSE_LIBRARY, dir);
  filelist_order_by(list, FILE_SORT_ALPHA);
  // Folders sort first, and a closed document counts as one, so other.quorv comes before
  // notes.txt. The open scene.quorv is sorted among the files, after notes.txt.
  EXPECT_EQ(visible_names(list),
            (std::vector<std::string>{"..", "other.quorv", "notes.txt", "scene.quorv"}));
  filelist_free(list);
}

TEST_F(FileListDocumentTest, CurrentDocumentTypesAndBlocks)
{
  add(ID_MA, "Alpha");
  add(ID_MA, ".Hidden");
  add(ID_MA, "Gamma");
  FileList *list = browse(FILE_BROWSE_MAIN, "");
  // The parent entry plus 21 types. Types are listed here whether or not the test added blocks of
  // them, unlike in a written document.
  EXPECT_EQ(list->visible_count, 22);
  EXPECT_EQ(std::string(filelist_entry_at(list, 0)->name), "..");
  filelist_free(list);

  list = browse(FILE_BROWSE_MAIN, "Material/", 1);
  ASSERT_EQ(list->visible_count, 3);
  const struct {
    const char *name;
    // Numbers are given before hiding: .Hidden takes 1, so Alpha keeps 2 and Gamma 3, while the
    // parent entry has 0.
    int number;
  } expected[] = {{"..", 0}, {"Alpha", 2}, {"Gamma", 3}};
  for (int i = 0; i < 3; i++) {
    const BrowseEntry *entry = filelist_entry_at(list, i);
    EXPECT_STREQ(entry->name, expected[i].name);
    EXPECT_EQ(entry->number, expected[i].number) << "numbers keep the gap of the hidden one";
  }
  EXPECT_STREQ(filelist_entry_at(list, 1)->extra, "      1");
  filelist_free(list);
}
