/* Time markers in the real program's timeline: M adds one at the current frame, and X asks
 * before deleting the selected ones. */

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVI_listbase.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "scene_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <filesystem>

namespace
{

namespace fs = std::filesystem;

using MarkersWindow = KernelProgramWindow;

/* The number of markers of the first scene of a saved document, -1 when it cannot be read. */
int marker_count(const fs::path &path)
{
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return -1;
  }
  auto *scene = static_cast<Scene *>(qfd->main->scenes.first);
  const int count = scene ? QVI_list_count(&scene->markers) : -1;
  QVO_free_document_data(qfd);
  return count;
}

TEST_F(MarkersWindow, XOverTheTimelineAsksBeforeDeletingTheSelectedMarkers)
{
  WindowShot first, added, asked, after;
  start(&first);
  if (HasFatalFailure()) {
    return;
  }
  /* The timeline's frame ruler runs along the window's bottom, above its header. */
  pointer_to(first.width / 2, first.height - 45);
  QV_xtest_sync(display);
  key(XK_m);
  ASSERT_TRUE(wait_changed(first, &added)) << "M added no marker\n" << output();
  settle(&added);
  key(XK_x);
  ASSERT_TRUE(wait_changed(added, &asked)) << "X did nothing\n" << output();
  settle(&asked);
  /* Escape answers the question with no: the new marker stays. */
  key(XK_Escape);
  settle(&after);
  close_window();
  expect_clean_end(wait_exit());

  const fs::path recovery = folder / "quorvix-0" / "quit.quorv";
  ASSERT_TRUE(fs::exists(recovery)) << output();
  EXPECT_EQ(marker_count(recovery), 1) << output();
}

} // namespace
