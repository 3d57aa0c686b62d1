/* The 3D view's Insert Keyframe menu in the real program: I over the view lists the built-in
 * keying sets, and choosing one keys the selected object's channels. */

#include "QKE_document.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QVO_datablocks.h"
#include "QVO_readfile.h"

#include "action_types.h"
#include "anim_types.h"
#include "fcurve_types.h"
#include "object_types.h"

/* Last: it brings Xlib, whose macros would clash with the names above. */
#include "kernel_program_window.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace
{

namespace fs = std::filesystem;

using KeyframeMenuWindow = KernelProgramWindow;

/* The data paths of the object's keyed curves with at least one key, from a saved document. */
std::set<std::string> keyed_paths(const fs::path &path, const char *object)
{
  std::set<std::string> paths;
  QuorvFileData *qfd = QVO_read_document_file(path.c_str(), nullptr);
  if (!qfd) {
    return paths;
  }
  for (auto *ob = static_cast<Object *>(qfd->main->objects.first); ob;
       ob = static_cast<Object *>(ob->id.next)) {
    if (std::strcmp(ob->id.name + 2, object) != 0 || !ob->adt || !ob->adt->action) {
      continue;
    }
    for (auto *fcu = static_cast<FCurve *>(ob->adt->action->curves.first); fcu; fcu = fcu->next) {
      if (fcu->rna_path && fcu->totvert > 0) {
        paths.insert(fcu->rna_path);
      }
    }
  }
  QVO_free_document_data(qfd);
  return paths;
}

TEST_F(KeyframeMenuWindow, IOverTheViewOffersTheBuiltInSetsAndKeysTheChosenOne)
{
  WindowShot first, menu, after;
  start(&first);
  if (HasFatalFailure()) {
    return;
  }
  /* The pointer is over the 3D view, where the start-up cube is selected. */
  key(XK_i);
  ASSERT_TRUE(wait_changed(first, &menu)) << "I opened nothing\n" << output();
  settle(&menu);
  /* The menu opens with its first item, "Location", under the pointer; an empty one has none
   * to choose. */
  key(XK_Return);
  settle(&after);
  close_window();
  expect_clean_end(wait_exit());

  const fs::path recovery = folder / "quorvix-0" / "quit.quorv";
  ASSERT_TRUE(fs::exists(recovery)) << output();
  EXPECT_EQ(keyed_paths(recovery, "Cube"), std::set<std::string>{"location"}) << output();
}

} // namespace
