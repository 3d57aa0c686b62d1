/* The document a game that restarts or starts another game runs next, and its loading. */
#pragma once

struct Main;
struct QuorvFileData;
class TextString;

constexpr int QV_GAME_PATH_SIZE = 240;

struct QV_NextGameDocument {
  /* The editor's main until a document has loaded, then the loaded one's. */
  Main *main = nullptr;
  char start_scene_name[64] = "";
  /* Relative paths resolve against it. */
  char document_path[QV_GAME_PATH_SIZE] = "";
  /* Kept from one load to the next: an empty exit text loads it again. */
  char load_path[QV_GAME_PATH_SIZE] = "";
  QuorvFileData *loaded = nullptr;
};

/* Loads the document exit_text names (resolved against the document path, then with "//" in
 * front), printing "Loading %s failed: " and the reasons for each failure. On success the next
 * document, the program's current-file path and the game's document path follow it and 0 is
 * returned; after two failures nothing changes and the request is 1, to end the game. The
 * document loaded before stays until another loads, so a failed load keeps it usable. */
int QV_LoadNextGameDocument(const TextString &exit_text, QV_NextGameDocument *next);
/* Frees the loaded document, if any. */
void QV_FreeNextGameDocument(QV_NextGameDocument *next);
