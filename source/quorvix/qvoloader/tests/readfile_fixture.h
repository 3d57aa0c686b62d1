/* Reader test helpers: the stored forms of the structs the tests write, reading a document from
 * bytes with its error reports collected, and freeing what a read returns. */
#pragma once

#include "readfile_doc_writer.h"

#include "QVO_memfile.h"
#include "QVO_readfile.h"
#include "readfile_intern.h"

#include "QKE_main.h"
#include "QKE_report.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

#include "userdef_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvo_test
{

inline void free_userdef(UserDef *user)
{
  if (!user) {
    return;
  }
  QVI_list_free_links(&user->themes);
  QVI_list_free_links(&user->keymaps);
  QVI_list_free_links(&user->addons);
  MEM_free_block(user);
}

inline void free_result(QuorvFileData *qfd)
{
  if (!qfd) {
    return;
  }
  QKE_main_destroy(qfd->main);
  free_userdef(qfd->user);
  MEM_free_block(qfd);
}

/* Error texts stored in reports, in order; the list is emptied. */
inline std::vector<std::string> take_messages(ReportList *reports)
{
  std::vector<std::string> out;
  for (Report *r = static_cast<Report *>(reports->list.first); r; r = r->next) {
    out.push_back(r->message);
  }
  QKE_report_list_clear(reports);
  return out;
}

/* A whole read of bytes from memory; null when opening failed (messages then in errors). */
inline QuorvFileData *read_memory(const Bytes &bytes, std::vector<std::string> *errors = nullptr)
{
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  FileData *fd = qvo_open_memory(bytes.data(), int64_t(bytes.size()), &reports);
  QuorvFileData *qfd = nullptr;
  if (fd) {
    fd->reports = &reports;
    qfd = qvo_read_document(fd, "");
    qvo_filedata_free(fd);
  }
  std::vector<std::string> messages = take_messages(&reports);
  if (errors) {
    *errors = messages;
  }
  return qfd;
}

/* A memory file holding bytes cut into chunks of the given sizes (the rest in one chunk). */
inline void fill_memfile(MemFile *mf, const Bytes &bytes, const std::vector<int> &sizes)
{
  QVO_memfile_add_chunk(nullptr, nullptr, nullptr, 0);
  size_t at = 0;
  for (int size : sizes) {
    if (at >= bytes.size()) {
      break;
    }
    const int n = int(std::min(size_t(size), bytes.size() - at));
    QVO_memfile_add_chunk(nullptr, mf, bytes.data() + at, n);
    at += size_t(n);
  }
  if (at < bytes.size()) {
    QVO_memfile_add_chunk(nullptr, mf, bytes.data() + at, int(bytes.size() - at));
  }
}

/* The n-th data block of a list, or null. */
template <typename T> T *nth(const ListBase &list, int n)
{
  return static_cast<T *>(QVI_list_link_at(&list, n));
}

/* Puts a type's reader slots back after a test. */
struct SlotGuard {
  short code;
  QVO_ReadTypeSlots saved;
  explicit SlotGuard(short code_) : code(code_), saved(*qvo_read_type_slots(code_)) {}
  ~SlotGuard() { *qvo_read_type_slots(code) = saved; }
  QVO_ReadTypeSlots &slots() { return *qvo_read_type_slots(code); }
};

} // namespace qvo_test
