/* The thumbnails job on a real folder of pictures, through the window manager's jobs: pictures
 * reach their entries from the user's thumbnail cache, unreadable movies fall back to the movie
 * icon for good, and every change of the list stops the job before the entries go. Also the
 * built-in icons cut from the sheet our build-time tool draws. */
#include "file_browser_test_space.h"
#include "file_intern.h"
#include "file_layout.h"
#include "file_operators.h"
#include "file_params.h"
#include "file_thumbnails.h"
#include "filelist.h"

#include "IMB_formats.h"
#include "IMB_imbuf.h"
#include "IMB_thumbs.h"
#include "MEM_guardedalloc.h"
#include "QKE_context.h"
#include "QVI_listbase.h"
#include "QVI_threads.h"
#include "WM_hooks.h"
#include "WM_jobs_api.h"
#include "WM_notifier_api.h"
#include "WM_window_api.h"
#include "qv_test_scratch_home.h"

#include "screen_types.h"
#include "space_editors_types.h"
#include "space_types.h"
#include "windowmanager_types.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

void write_picture(const std::string &path, int width, int height, unsigned char red)
{
  ImBuf *ibuf = IMB_imbuf_create(width, height, 32, IMBUF_BYTE_PIXELS);
  auto *px = reinterpret_cast<unsigned char *>(ibuf->byte_pixels);
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
    px[4 * i] = red;
    px[4 * i + 1] = 10;
    px[4 * i + 2] = 20;
    px[4 * i + 3] = 255;
  }
  ibuf->file_type = IMBUF_FTYPE_PNG;
  ASSERT_EQ(IMB_imbuf_save_file(ibuf, path.c_str(), 0), 1) << path;
  IMB_imbuf_release(ibuf);
}

/* prefix, i and ".png" (built step by step: g++ 12 warns falsely on the chained form). */
std::string numbered(const char *prefix, int i)
{
  std::string name = prefix;
  name += std::to_string(i);
  name += ".png";
  return name;
}

std::string thumbnail_path(const std::string &path, int size)
{
  char uri[IMB_THUMB_URI_LEN], thumb[IMB_THUMB_PATH_LEN];
  if (!IMB_thumb_uri_from_path(path.c_str(), uri) || !IMB_thumb_path(uri, thumb, size)) {
    return "";
  }
  return thumb;
}

class FileThumbnailsTest : public FileBrowserSpaceTest
{
protected:
  QV_ScratchHome home; /* the thumbnails go below it */
  wmWindow *win = nullptr;
  WM_WindowHooks saved_window_hooks = {};

  void SetUp() override
  {
    FileBrowserSpaceTest::SetUp();
    IMB_thumb_dirs_create();
    saved_window_hooks = WM_window_hooks;
    win = wm_window_create(C);
    CTX_set_window(C, win);
    wm_jobs_hooks_install();
    space.params->display = FILE_IMGDISPLAY;
  }
  void TearDown() override
  {
    WM_jobs_end_all(&wm);
    while (auto *w = static_cast<wmWindow *>(wm.windows.first)) {
      QVI_list_unlink(&wm.windows, w);
      wm_window_release(C, &wm, w);
    }
    CTX_set_window(C, nullptr);
    WM_window_hooks = saved_window_hooks;
    FileBrowserSpaceTest::TearDown();
  }
  void picture(const std::string &name, int width, int height)
  {
    write_picture(dir + name, width, height, 200);
  }
  wmWorkerJob *job() const
  {
    for (auto *j = static_cast<wmWorkerJob *>(wm.jobs.first); j; j = j->next) {
      if (space.files && j->owner == space.files) {
        return j;
      }
    }
    return nullptr;
  }
  /* Polls the job's timer as the main loop would, until the job has ended and gone. */
  void run_job_to_end()
  {
    const double until = QVI_time_now_seconds() + 30.0;
    while (wmWorkerJob *j = job()) {
      ASSERT_LT(QVI_time_now_seconds(), until) << "thumbnail job did not end";
      QVI_sleep_ms(5);
      if (j->timer) {
        wm_jobs_timer_fire(C, &wm, j->timer);
      }
    }
  }
};

} // namespace

TEST_F(FileThumbnailsTest, PicturesComeFromTheUsersThumbnailCache)
{
  picture("wide.png", 256, 128);
  picture("tall.png", 128, 256);
  make_file("broken.avi", 64);
  make_file("notes.txt");
  refresh();
  ASSERT_NE(job(), nullptr) << "thumbnail display starts the job";
  run_job_to_end();

  const struct {
    const char *name;
    int width, height;
  } expected[] = {{"wide.png", 128, 64}, {"tall.png", 64, 128}};
  for (const auto &row : expected) {
    SCOPED_TRACE(row.name);
    const int at = filelist_find_visible(space.files, row.name);
    ImBuf *image = file_entry_image(space.files, at);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, row.width);
    EXPECT_EQ(image->height, row.height);
    /* Stored in the user's normal-size folder under the digest of the file's URI. */
    const std::string stored = thumbnail_path(dir + row.name, THB_NORMAL);
    EXPECT_TRUE(std::filesystem::exists(stored)) << stored;
    char normal[IMB_THUMB_PATH_LEN];
    ASSERT_EQ(IMB_thumb_dir(normal, THB_NORMAL), 1);
    EXPECT_EQ(stored.rfind(normal, 0), 0u) << stored;
  }
  EXPECT_EQ(file_entry_image(space.files, filelist_find_visible(space.files, "notes.txt")),
            nullptr);
  EXPECT_EQ(file_entry_image(space.files, -1), nullptr);
  EXPECT_EQ(file_entry_image(space.files, space.files->visible_count), nullptr);
  /* Nothing of the browsed folder itself is written. */
  std::set<std::string> names;
  for (const auto &p : std::filesystem::directory_iterator(dir)) {
    names.insert(p.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"wide.png", "tall.png", "broken.avi", "notes.txt"}));

  /* The unreadable movie shows the movie icon from now on and is not tried again. */
  const BrowseEntry *movie = entry("broken.avi");
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->flags & (FILE_TYPE_MOVIE | FILE_TYPE_MOVIE_NO_THUMB),
            FILE_TYPE_MOVIE_NO_THUMB);
  EXPECT_EQ(file_icon_kind(movie->type, movie->name, movie->flags), FILE_BIG_ICON_MOVIE);
  std::filesystem::remove(thumbnail_path(dir + "broken.avi", THB_FAIL));
  refresh(); /* a sort key restarts the job, with nothing left to make */
  run_job_to_end();
  EXPECT_FALSE(std::filesystem::exists(thumbnail_path(dir + "broken.avi", THB_FAIL)))
      << "the movie was tried again";
}

TEST_F(FileThumbnailsTest, ClearingTheListStopsARunningJobFirst)
{
  for (int i = 0; i < 40; i++) {
    picture(numbered("p", i), 160, 160);
  }
  refresh();
  ASSERT_TRUE(file_thumbnails_running(space.files, C));
  /* What the refresh operator does while pictures are still being made. */
  ED_file_browser_clear(C, &space);
  EXPECT_EQ(job(), nullptr) << "the job is ended and freed, not only asked to stop";
  EXPECT_TRUE(filelist_is_empty(space.files));
  EXPECT_FALSE(file_thumbnails_running(space.files, C));

  /* The next refresh reads the folder again and starts a new job for the new entries. */
  refresh();
  EXPECT_EQ(space.files->visible_count, 41);
  ASSERT_NE(job(), nullptr);
  file_browser_exit(C, &area);
  EXPECT_EQ(job(), nullptr) << "leaving the browser stops the job";
}

TEST_F(FileThumbnailsTest, DisplayAndSortChangesStopOrRestartTheJob)
{
  /* Sizes order these differently from their names. */
  picture("a.png", 300, 150);
  picture("b.png", 150, 300);
  picture("c.png", 200, 200);
  for (int i = 0; i < 20; i++) {
    picture(numbered("z", i), 140, 140);
  }
  refresh();
  ASSERT_NE(job(), nullptr);

  space.params->display = FILE_SHORTDISPLAY;
  space.params->sort = 0;
  refresh();
  EXPECT_EQ(job(), nullptr) << "a list display has no job";

  space.params->display = FILE_IMGDISPLAY;
  refresh();
  EXPECT_NE(job(), nullptr) << "back to thumbnails starts it";

  /* A new sort order while the job runs: every picture must land on its own entry. */
  space.params->sort = FILE_SORT_SIZE;
  refresh();
  ASSERT_NE(job(), nullptr);
  run_job_to_end();
  const std::map<std::string, std::pair<int, int>> expected = {
      {"a.png", {128, 64}}, {"b.png", {64, 128}}, {"c.png", {128, 128}}};
  for (const auto &[name, size] : expected) {
    SCOPED_TRACE(name);
    ImBuf *image = file_entry_image(space.files, filelist_find_visible(space.files, name.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, size.first);
    EXPECT_EQ(image->height, size.second);
  }
}

TEST(FileIcons, EveryKindGetsItsOwnIconFromTheSheet)
{
  file_icons_load();
  const struct {
    unsigned int mode;
    const char *name;
    int flags;
    FileIcon icon;
  } rows[] = {
      {S_IFDIR, "photos", 0, FILE_BIG_ICON_FOLDER},
      {S_IFDIR, "..", 0, FILE_BIG_ICON_PARENT},
      {S_IFDIR, ".", 0, FILE_BIG_ICON_CURRENT},
      {S_IFDIR, "scenes.quorv", FILE_TYPE_DOCUMENT, FILE_BIG_ICON_DOCUMENT},
      {S_IFREG, "a.quorv", FILE_TYPE_DOCUMENT, FILE_BIG_ICON_DOCUMENT},
      {S_IFREG, "a.wav", FILE_TYPE_SOUND, FILE_BIG_ICON_SOUND},
      {S_IFREG, "a.avi", FILE_TYPE_MOVIE, FILE_BIG_ICON_MOVIE},
      {S_IFREG, "b.avi", FILE_TYPE_MOVIE_NO_THUMB, FILE_BIG_ICON_MOVIE},
      {S_IFREG, "a.py", FILE_TYPE_SCRIPT, FILE_BIG_ICON_SCRIPT},
      {S_IFREG, "a.txt", FILE_TYPE_TEXT, FILE_BIG_ICON_TEXT},
      {S_IFREG, "a.ttf", FILE_TYPE_FONT, FILE_BIG_ICON_FONT},
      {S_IFREG, "a.bin", 0, FILE_BIG_ICON_OTHER},
      {S_IFREG, "a.png", FILE_TYPE_IMAGE, FILE_BIG_ICON_IMAGE},
  };
  FileList *list = filelist_create(FILE_BROWSE_FOLDER_DEFAULT);
  list->entry_count = int(std::size(rows));
  list->entries = MEM_calloc_array<BrowseEntry>(std::size(rows), "test entries");
  for (size_t i = 0; i < std::size(rows); i++) {
    list->entries[i].type = rows[i].mode;
    list->entries[i].name = const_cast<char *>(rows[i].name);
    list->entries[i].flags = rows[i].flags;
  }
  list->visible = MEM_calloc_array<int>(std::size(rows), "test index");
  for (size_t i = 0; i < std::size(rows); i++) {
    list->visible[i] = int(i);
  }
  list->visible_count = int(std::size(rows));

  std::map<FileIcon, ImBuf *> seen;
  for (size_t i = 0; i < std::size(rows); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(file_icon_kind(rows[i].mode, rows[i].name, rows[i].flags), rows[i].icon);
    ImBuf *icon = file_icon_for_entry(list, int(i));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, FILE_ICON_SIZE);
    EXPECT_EQ(icon->height, FILE_ICON_SIZE);
    seen.emplace(rows[i].icon, icon);
  }
  EXPECT_EQ(seen.size(), size_t(FILE_ICON_COUNT));
  /* Each icon is a drawing of its own: no two cells are alike and none is empty. */
  std::set<std::vector<unsigned int>> drawings;
  for (const auto &[kind, icon] : seen) {
    std::vector<unsigned int> pixels(icon->byte_pixels,
                                     icon->byte_pixels + FILE_ICON_SIZE * FILE_ICON_SIZE);
    bool any = false;
    for (unsigned int p : pixels) {
      any = any || (p >> 24) != 0;
    }
    EXPECT_TRUE(any) << "icon " << kind << " is empty";
    drawings.insert(pixels);
  }
  EXPECT_EQ(drawings.size(), size_t(FILE_ICON_COUNT));
  EXPECT_EQ(file_icon_for_entry(list, -1), nullptr);
  EXPECT_EQ(file_icon_for_entry(list, list->visible_count), nullptr);

  for (int i = 0; i < list->entry_count; i++) {
    list->entries[i].name = nullptr;
  }
  filelist_free(list);
  file_icons_free();
  EXPECT_EQ(file_icon_for_entry(nullptr, 0), nullptr);
}
