/* Command-line argument table: options in a GHash keyed by (text, pass, case flag). */
#include "QVI_args.h"

#include "MEM_guardedalloc.h"
#include "QVI_ghash.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

struct bAKey {
  const char *arg;
  /* -1 matches every pass. */
  int pass;
  /* 1: match regardless of letter case, 0: exactly; lookups use -1 so the registered key
   * decides. */
  int case_str;
};

struct bArgument {
  bAKey *key;
  QVI_ArgCallback func;
  void *data;
};

struct bArgs {
  GHash *items;
  const char *const *argv;
  /* Per argument: 0 while unconsumed, else the pass that consumed it. */
  int *passes;
  int argc;
  int _pad;
};

static unsigned char qvi_fold_case(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}

static int qvi_strcmp_nocase(const char *a, const char *b)
{
  const unsigned char *pa = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *pb = reinterpret_cast<const unsigned char *>(b);
  for (;; pa++, pb++) {
    const unsigned char ca = qvi_fold_case(*pa), cb = qvi_fold_case(*pb);
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
    if (ca == 0) {
      return 0;
    }
  }
}

/* Folded for every key, so that exact and case-insensitive keys of one text share a bucket
 * and the comparison can decide. */
static unsigned int qvi_args_str_hash_nocase(const char *text)
{
  unsigned int hash = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    hash = hash * 37 + qvi_fold_case(*p);
  }
  return hash;
}

static unsigned int qvi_args_key_hash(const void *ptr)
{
  const bAKey *key = static_cast<const bAKey *>(ptr);
  const void *pass = reinterpret_cast<const void *>(intptr_t(key->pass));
  return QVI_ghash_int_hash(pass) ^ qvi_args_str_hash_nocase(key->arg);
}

static int qvi_args_key_compare(const void *a, const void *b)
{
  const bAKey *ka = static_cast<const bAKey *>(a);
  const bAKey *kb = static_cast<const bAKey *>(b);
  if (ka->pass != kb->pass && ka->pass != -1 && kb->pass != -1) {
    return ka->pass < kb->pass ? -1 : 1;
  }
  if (ka->case_str == 1 || kb->case_str == 1) {
    return qvi_strcmp_nocase(ka->arg, kb->arg);
  }
  return std::strcmp(ka->arg, kb->arg);
}

static void qvi_args_free_block(void *block)
{
  MEM_free_block(block);
}

bArgs *QVI_args_create(int argc, const char *const *argv)
{
  if (argc < 0 || argv == nullptr) {
    argc = 0;
  }
  bArgs *ba = MEM_calloc_struct<bArgs>("bArgs");
  if (ba == nullptr) {
    return nullptr;
  }
  ba->argc = argc;
  ba->argv = argc > 0 ? argv : nullptr;
  /* One entry at least, so an empty command line still gets a block to free. */
  ba->passes = MEM_calloc_array<int>(argc > 0 ? size_t(argc) : 1, "bArgs passes");
  ba->items = QVI_ghash_create(qvi_args_key_hash, qvi_args_key_compare, "bArgs passes gh");
  if (ba->passes == nullptr || ba->items == nullptr) {
    QVI_args_free(ba);
    return nullptr;
  }
  return ba;
}

static void qvi_args_add_case(bArgs *ba, const char *text, int pass, int case_str,
                              QVI_ArgCallback cb, void *data)
{
  if (ba == nullptr || text == nullptr) {
    return;
  }
  const bAKey probe = {text, pass, case_str};
  const bArgument *existing = static_cast<const bArgument *>(QVI_ghash_lookup(ba->items, &probe));
  if (existing != nullptr) {
    std::printf("WARNING: conflicting argument\n");
    std::printf("\ttrying to add '%s' on pass %i, %scase sensitive\n", text, pass,
                case_str == 1 ? "not " : "");
    std::printf("\tconflict with '%s' on pass %i, %scase sensitive\n\n", existing->key->arg,
                existing->key->pass, existing->key->case_str == 1 ? "not " : "");
  }

  bAKey *key = MEM_calloc_struct<bAKey>("bAKey");
  bArgument *argument = MEM_calloc_struct<bArgument>("bArgument");
  if (key != nullptr && argument != nullptr) {
    key->arg = text;
    key->pass = pass;
    key->case_str = case_str;
    argument->key = key;
    argument->func = cb;
    argument->data = data;
    if (QVI_ghash_insert(ba->items, key, argument)) {
      return;
    }
  }
  std::printf("ERROR: out of memory registering argument '%s' on pass %i\n", text, pass);
  if (key != nullptr) {
    MEM_free_block(key);
  }
  if (argument != nullptr) {
    MEM_free_block(argument);
  }
}

void QVI_args_add(bArgs *ba, const char *text, int pass, QVI_ArgCallback cb, void *data)
{
  qvi_args_add_case(ba, text, pass, 0, cb, data);
}

void QVI_args_add_nocase(bArgs *ba, const char *text, int pass, QVI_ArgCallback cb, void *data)
{
  qvi_args_add_case(ba, text, pass, 1, cb, data);
}

/* One pass: each unconsumed argument goes to its option's callback (or the default one); the
 * result says how many arguments to mark with the pass and whether to go on. A lone "--" ends
 * the pass even when it was consumed earlier, so nothing after it is ever offered. */
void QVI_args_parse(bArgs *ba, int pass, QVI_ArgCallback default_cb, void *default_data)
{
  if (ba == nullptr) {
    return;
  }
  for (int i = 1; i < ba->argc; i++) {
    const char *arg = ba->argv[i];
    if (arg == nullptr) {
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      return;
    }
    if (ba->passes[i] != 0) {
      continue;
    }
    const bAKey probe = {arg, pass, -1};
    const bArgument *argument = static_cast<const bArgument *>(QVI_ghash_lookup(ba->items, &probe));
    QVI_ArgCallback cb = argument ? argument->func : default_cb;
    void *data = argument ? argument->data : default_data;
    if (cb == nullptr) {
      continue;
    }

    int used = cb(ba->argc - i, ba->argv + i, data);
    if (used >= 0) {
      /* A callback that claims more parameters than remain must not mark past the end. */
      if (used > ba->argc - 1 - i) {
        used = ba->argc - 1 - i;
      }
      for (int j = i; j <= i + used; j++) {
        ba->passes[j] = pass;
      }
      i += used;
    } else if (used == -1) {
      ba->passes[i] = pass;
      return;
    }
  }
}

void QVI_args_print(const bArgs *ba)
{
  if (ba == nullptr) {
    return;
  }
  for (int i = 0; i < ba->argc; i++) {
    std::printf("argv[%d] = %s\n", i, ba->argv[i] ? ba->argv[i] : "(null)");
  }
}

void QVI_args_free(bArgs *ba)
{
  if (ba == nullptr) {
    return;
  }
  if (ba->items != nullptr) {
    QVI_ghash_delete(ba->items, qvi_args_free_block, qvi_args_free_block);
  }
  if (ba->passes != nullptr) {
    MEM_free_block(ba->passes);
  }
  MEM_free_block(ba);
}
