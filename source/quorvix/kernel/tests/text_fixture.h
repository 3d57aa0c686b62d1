/* Shared by the text tests: a fresh main database with the text type installed and the hooks
 * and preference flags put back afterwards, texts built from given lines, and readable views of
 * lines, ends, markers and the undo history. */
#pragma once

#include "scene_fixture.h"

#include "QKE_text.h"
#include "QKE_text_undo.h"

#include "text_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct TextFixture : SceneFixture {
  QKE_TextHooks saved_text_hooks = {};
  int saved_userdef_flag = 0;

  void SetUp() override
  {
    SceneFixture::SetUp();
    saved_text_hooks = QKE_text_hooks;
    saved_userdef_flag = QKE_userdef.flag;
    QKE_userdef.flag = 0;
    QKE_text_idtype_init();
  }

  void TearDown() override
  {
    SceneFixture::TearDown();
    QKE_text_hooks = saved_text_hooks;
    QKE_userdef.flag = saved_userdef_flag;
  }

  /* A text holding lines, cursor and selection at (0, 0), with an empty history. */
  static Text *make_text(const std::vector<std::string> &lines, int flags = 0)
  {
    Text *text = QKE_text_add_empty("Text");
    EXPECT_NE(text, nullptr);
    if (!text) {
      return nullptr;
    }
    QKE_text_line_free(static_cast<TextLine *>(text->lines.first));
    text->lines.first = text->lines.last = nullptr;
    for (const std::string &line : lines) {
      QVI_list_push_back(&text->lines, QKE_text_line_new(line.c_str()));
    }
    text->curl = text->sell = static_cast<TextLine *>(text->lines.first);
    text->curc = text->selc = 0;
    text->flags = flags;
    QKE_text_clean(text);
    return text;
  }

  static TextLine *line_at(const Text *text, int index)
  {
    return static_cast<TextLine *>(QVI_list_link_at(&text->lines, index));
  }

  /* Cursor at (cl, cc), selection end at (sl, sc). */
  static void set_ends(Text *text, int cl, int cc, int sl, int sc)
  {
    text->curl = line_at(text, cl);
    text->curc = cc;
    text->sell = line_at(text, sl);
    text->selc = sc;
  }
  static void set_cursor(Text *text, int line, int column)
  {
    set_ends(text, line, column, line, column);
  }

  /* The lines' texts; checks each length and the chain's links on the way. */
  static std::vector<std::string> lines_of(const Text *text)
  {
    std::vector<std::string> lines;
    const TextLine *prev = nullptr;
    for (const TextLine *line = static_cast<const TextLine *>(text->lines.first); line;
         line = line->next) {
      EXPECT_EQ(line->prev, prev);
      EXPECT_EQ(size_t(line->len), std::string(line->line).size()) << "line " << lines.size();
      lines.emplace_back(line->line);
      prev = line;
    }
    EXPECT_EQ(text->lines.last, prev);
    return lines;
  }

  /* "(line, column)" of the cursor and of the selection end, line indices from 0. */
  static std::string ends_of(const Text *text)
  {
    auto index = [&](const TextLine *line) { return QVI_list_index_of(&text->lines, line); };
    std::string ends = "(";
    ends += std::to_string(index(text->curl));
    ends += ",";
    ends += std::to_string(text->curc);
    ends += ")(";
    ends += std::to_string(index(text->sell));
    ends += ",";
    ends += std::to_string(text->selc);
    ends += ")";
    return ends;
  }

  /* The history's bytes up to and including the closing zero. */
  static std::vector<int> history_of(const Text *text)
  {
    std::vector<int> bytes;
    for (int i = 0; i <= text->undo_pos + 1; i++) {
      bytes.push_back(static_cast<unsigned char>(text->undo_buf[i]));
    }
    return bytes;
  }

  /* "line:start-end" per marker, in list order. */
  static std::vector<std::string> markers_of(const Text *text)
  {
    std::vector<std::string> out;
    for (const TextMarker *m = static_cast<const TextMarker *>(text->markers.first); m;
         m = m->next) {
      out.push_back(std::to_string(m->lineno) + ":" + std::to_string(m->start) + "-" +
                    std::to_string(m->end));
    }
    return out;
  }

  static TextMarker *add_marker(Text *text, int line, int start, int end, int group = 1,
                                int flags = 0)
  {
    static const char color[4] = {1, 2, 3, 4};
    return QKE_text_marker_add(text, line_at(text, line), start, end, color, group, flags);
  }
};
