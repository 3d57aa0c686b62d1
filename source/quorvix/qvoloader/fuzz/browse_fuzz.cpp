/* libFuzzer target of browsing a document as the file browser does before linking or appending
 * from it: each input is written to a document file, opened as a handle, and its block names of
 * every type, the previews of the types that have them and its linkable groups are listed and
 * freed. A crash, a sanitizer report or a guarded block left allocated is a finding. */

#include "fuzz_read.h"

#include "QKE_icons.h"
#include "QKE_idtype.h"

#include "QVI_linklist.h"

#include "previewimage_types.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  qvo_fuzz_init();
  return 0;
}

static void fuzz_free_previews(LinkNode *previews)
{
  for (LinkNode *node = previews; node; node = node->next) {
    PreviewImage *prv = static_cast<PreviewImage *>(node->value);
    QKE_previewimg_free(&prv);
  }
  QVI_linknode_free_all(previews, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  qvo_fuzz_write_document(data, size, false);
  const size_t blocks_before = MEM_blocks_in_use();
  QVO_DocumentHandle *handle = QVO_open_document_handle(qvo_fuzz_document_path().c_str());
  if (handle) {
    for (int row = 0; row < QKE_idcode_table_len; row++) {
      const short code = QKE_idcode_table[row].code;
      QVI_linknode_free_all(QVO_handle_datablock_names(handle, code), std::free);
      fuzz_free_previews(QVO_handle_previews(handle, code));
    }
    QVI_linknode_free_all(QVO_handle_linkable_groups(handle), std::free);
    QVO_close_document_handle(handle);
  }
  MEM_fuzz_check_blocks(blocks_before, "browsing the document");
  return 0;
}
