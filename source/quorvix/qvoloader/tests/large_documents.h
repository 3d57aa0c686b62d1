/* Large documents built byte by byte, for the reader's growth and its hostile-input limits:
 * a camera whose ID-property group holds many entries, linked in block order or against it,
 * and a document using many data blocks of a library through placeholders, with that library.
 * Shared by the tests, the benchmarks and the fuzz seeds (who link zlib for gzip_bytes);
 * gtest-free. */
#pragma once

#include "readfile_doc_writer.h"

#include "idprop_types.h"

#include <zlib.h>

#include <cstdio>
#include <string>

namespace qvo_test
{

/* bytes as one gzip member, as gzwrite makes it. */
inline Bytes gzip_bytes(const Bytes &bytes, int level = Z_DEFAULT_COMPRESSION)
{
  z_stream stream = {};
  deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, uLong(bytes.size())) + 64);
  stream.next_in = const_cast<Bytef *>(bytes.data());
  stream.avail_in = uInt(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

/* Address of the i-th property record: the block order is i = 0, 1, ... */
inline uint64_t large_list_address(int i)
{
  return 0x100000 + uint64_t(i) * 0x40;
}

/* "CAcam" whose property group "root" holds count integer properties "p<i>" of value i, written
 * in the order i = 0 .. count - 1. In block order the list runs the same way; reversed, it
 * starts at the last block and each entry's next is the block before it, so a reader whose
 * lookups expect the next block in line misses every time. */
inline Bytes idprop_list_document(int count, bool reversed)
{
  DocWriter doc(8, false);
  add_test_structs(doc.schema);
  doc.dna1();
  DocRecord cam = datablock(doc, "Camera", "CAcam");
  cam.set_float("lens", 35).set_pointer("id.properties", 0x3000);
  doc.struct_block("CA", 0x2000, cam);

  DocRecord root = doc.record("IDProperty");
  root.set_int("type", IDP_GROUP).set_chars("name", "root").set_int("len", count);
  if (count > 0) {
    const int first = reversed ? count - 1 : 0;
    const int last = reversed ? 0 : count - 1;
    root.set_pointer("data.group.first", large_list_address(first));
    root.set_pointer("data.group.last", large_list_address(last));
  }
  doc.struct_block("DATA", 0x3000, root);
  const int step = reversed ? -1 : 1;
  for (int i = 0; i < count; i++) {
    DocRecord prop = doc.record("IDProperty");
    char name[32];
    std::snprintf(name, sizeof(name), "p%d", i);
    prop.set_int("type", IDP_INT).set_chars("name", name).set_int("data.val", i);
    const int next = i + step, prev = i - step;
    if (next >= 0 && next < count) {
      prop.set_pointer("next", large_list_address(next));
    }
    if (prev >= 0 && prev < count) {
      prop.set_pointer("prev", large_list_address(prev));
    }
    doc.struct_block("DATA", large_list_address(i), prop);
  }
  doc.endb();
  return doc.bytes();
}

/* The name of the i-th camera of a placeholder library, or of its i-th object ("OB" code). */
inline std::string placeholder_camera_name(int i, const char *code = "CA")
{
  char name[24];
  std::snprintf(name, sizeof(name), "%scam%06d", code, i);
  return name;
}

inline void add_placeholder_cameras(DocWriter &doc, int count)
{
  for (int i = 0; i < count; i++) {
    DocRecord cam = datablock(doc, "Camera", placeholder_camera_name(i));
    cam.set_float("lens", float(i));
    doc.struct_block("CA", 0x10000 + uint64_t(i) * 0x100, cam);
  }
}

/* A library document holding count cameras "CAcam000000" ...; with objects, also count objects
 * "OBcam000000" ..., each the user of the camera of its number, all objects first. */
inline Bytes placeholder_library(int count, bool objects = false)
{
  DocWriter doc(8, false);
  add_test_structs(doc.schema);
  doc.dna1();
  for (int i = 0; objects && i < count; i++) {
    DocRecord ob = datablock(doc, "Object", placeholder_camera_name(i, "OB"));
    ob.set_pointer("data", 0x10000 + uint64_t(i) * 0x100).set_int("type", 11 /* camera */);
    doc.struct_block("OB", 0x40000000 + uint64_t(i) * 0x100, ob);
  }
  add_placeholder_cameras(doc, count);
  doc.endb();
  return doc.bytes();
}

/* One "LI" block naming library_path and a placeholder per camera (or object) of
 * placeholder_library(count), the last first, so that each is looked up far from where the one
 * before was found. */
inline void add_placeholders(DocWriter &doc, const std::string &library_path, int count,
                             const char *code = "CA")
{
  DocRecord lib = datablock(doc, "Library", "LIlib");
  lib.set_chars("name", library_path);
  doc.struct_block("LI", 0x200, lib);
  for (int i = count - 1; i >= 0; i--) {
    DocRecord placeholder = doc.record("ID");
    placeholder.set_chars("name", placeholder_camera_name(i, code));
    doc.struct_block("ID", 0x20000000 + uint64_t(i) * 0x100, placeholder);
  }
}

/* A document that uses every camera of placeholder_library(count) at library_path, or every
 * object, whose cameras then come in through expansion. */
inline Bytes placeholder_document(const std::string &library_path, int count,
                                  bool objects = false)
{
  DocWriter doc(8, false);
  add_test_structs(doc.schema);
  doc.dna1();
  add_placeholders(doc, library_path, count, objects ? "OB" : "CA");
  doc.endb();
  return doc.bytes();
}

/* Cameras and placeholders of them in one document whose library is the document itself, named
 * relatively ("//" and file_name): read from a file of that name, every placeholder resolves. */
inline Bytes self_library_document(const std::string &file_name, int count)
{
  DocWriter doc(8, false);
  add_test_structs(doc.schema);
  doc.dna1();
  add_placeholder_cameras(doc, count);
  add_placeholders(doc, "//" + file_name, count);
  doc.endb();
  return doc.bytes();
}

} // namespace qvo_test
