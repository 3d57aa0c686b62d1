/* libFuzzer target of the text editor's file load: each input is a file loaded as a text, then
 * edited as a user would one that came with malformed UTF-8, stray carriage returns or odd line
 * lengths: cursor and word steps, deletions, insertions, indenting, commenting, search, undo and
 * redo, each followed by copying the text out. The input's first bytes choose the edits. A crash,
 * a sanitizer report or a guarded block left allocated is a finding. */
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_report.h"
#include "QKE_text.h"
#include "QKE_text_undo.h"

#include "MEM_fuzz_abort.h"
#include "MEM_guardedalloc.h"

#include "text_types.h"

#include "qv_fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

static std::string input_path;

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
  MEM_fuzz_abort_on_error();
  QKE_globals_init();
  QKE_kernel_init();
  QKE_text_idtype_init();
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  input_path = qv_fuzz::input_file_path("qkernel_text_fuzz", ".txt");
  return 0;
}

static void fuzz_free(char *buffer)
{
  if (buffer) {
    MEM_free_block(buffer);
  }
}

/* One edit chosen by a byte; its high bits extend a selection where the edit moves the cursor. */
static void fuzz_edit(Text *text, unsigned char choice)
{
  const int sel = choice >> 7;
  switch (choice % 24) {
    case 0: QKE_text_move_left(text, sel); break;
    case 1: QKE_text_move_right(text, sel); break;
    case 2: QKE_text_move_up(text, sel); break;
    case 3: QKE_text_move_down(text, sel); break;
    case 4: QKE_text_move_line_end(text, sel); break;
    case 5: QKE_text_move_text_end(text, sel); break;
    case 6: QKE_text_jump_word_left(text, sel); break;
    case 7: QKE_text_jump_word_right(text, sel); break;
    case 8: QKE_text_delete_char(text); break;
    case 9: QKE_text_backspace_char(text); break;
    case 10: QKE_text_delete_word_left(text); break;
    case 11: QKE_text_delete_word_right(text); break;
    case 12: QKE_text_split_line(text); break;
    case 13: QKE_text_add_char(text, char(0xC3)); break;
    case 14: QKE_text_replace_char(text, 'x'); break;
    case 15: QKE_text_indent(text); break;
    case 16: QKE_text_unindent(text); break;
    case 17: QKE_text_comment(text); break;
    case 18: QKE_text_uncomment(text); break;
    case 19: QKE_text_insert_buffer(text, "\xE2\x82\xAC\tx\r\ny"); break;
    case 20: QKE_text_select_line(text); break;
    case 21: QKE_text_find_string(text, "\xC3", 1); break;
    case 22: QKE_text_undo(text); break;
    case 23: QKE_text_redo(text); break;
  }
  QKE_text_move_to(text, choice % 5, choice % 11, sel);
  fuzz_free(QKE_text_selection_to_buffer(text));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (!qv_fuzz::write_input_file(input_path, data, size)) {
    return 0;
  }
  const size_t blocks_before = MEM_blocks_in_use();
  QKE_globals.main = MEM_calloc_struct<Main>("fuzz main");
  ReportList reports;
  QKE_report_list_init(&reports, RPT_STORE);
  Text *text = QKE_text_load_reported(input_path.c_str(), nullptr, &reports);
  if (text) {
    for (size_t i = 0; i < size && i < 48; i++) {
      fuzz_edit(text, data[i]);
    }
    QKE_text_select_all(text);
    fuzz_free(QKE_text_to_buffer(text));
  }
  QKE_report_list_clear(&reports);
  QKE_main_destroy(QKE_globals.main);
  QKE_globals.main = nullptr;
  MEM_fuzz_check_blocks(blocks_before, "loading and editing the text");
  std::remove(input_path.c_str());
  return 0;
}
