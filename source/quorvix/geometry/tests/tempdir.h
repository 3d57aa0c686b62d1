/* A fresh folder under the system's temporary folder, deleted with everything in it. */
#pragma once

#include "QVI_fileops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct TempDir {
  std::string path;

  TempDir()
  {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/qgeometry_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    /* mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a
       NUL. */
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) {
      path = buffer.data();
    }
  }
  ~TempDir()
  {
    /* The path is still empty when mkdtemp failed, and then nothing is deleted. */
    if (!path.empty()) {
      QVI_file_delete(path.c_str(), 0, 1);
    }
  }
  /* A copy would delete the same folder a second time, while the other was still using it. */
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  std::string file(const std::string &name) const { return path + "/" + name; }
};

inline void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  /* An empty vector may have a null data pointer; opening has already made the empty file. */
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

inline std::vector<unsigned char> read_bytes(const std::string &path)
{
  std::vector<unsigned char> bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    return bytes;
  }
  /* An int, so that byte 0xFF stays distinct from EOF. */
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    bytes.push_back(static_cast<unsigned char>(c));
  }
  std::fclose(f);
  return bytes;
}
