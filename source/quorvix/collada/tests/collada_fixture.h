/* A fresh main database and scene behind a context, documents written to a temporary folder,
 * and what the import printed on standard error. */
#pragma once

#include "COLLADA_import.h"

#include "QKE_anim.h"
#include "QKE_context.h"
#include "QKE_geometry.h"
#include "QKE_global.h"
#include "QKE_kernel.h"
#include "QKE_main.h"
#include "QKE_scene.h"

#include "mesh_types.h"
#include "meshdata_types.h"
#include "object_types.h"
#include "scene_types.h"

#include "QVI_fileops.h"
#include "QVI_listbase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* Gives a test its own main database, scene, context and temporary folder, and runs imports in
   them. Control goes from import_body, which wraps XML fragments into a whole document, through
   write_file to import_path, which calls the importer and replaces messages with what this one
   import printed. The free functions below build fragments that fit together by id: import_body
   instantiates the visual scene "Scene", and primitives given to geometry refer to its vertices as
   the id plus "-v". SetUp and TearDown can be repeated in pairs within a test to start afresh. */
class ColladaTest : public ::testing::Test
{
protected:
  std::string dir;
  Scene *scene = nullptr;
  bContext *C = nullptr;
  std::string messages;

  void SetUp() override
  {
    QKE_globals_init();
    QKE_kernel_init();
    QKE_geometry_init();
    QKE_anim_hooks_install();
    scene = QKE_scene_add("Scene");
    ASSERT_NE(scene, nullptr);
    C = CTX_create();
    CTX_set_main(C, QKE_globals.main);
    CTX_set_scene(C, scene);
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/qcollada_XXXXXX";
    /* mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending in a
       null byte, not the string's const data. */
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    dir = buffer.data();
  }

  /* The context points into the main database and is freed first. The global is then cleared so
     that nothing finds the destroyed database before the next SetUp. */
  void TearDown() override
  {
    CTX_free(C);
    QKE_main_destroy(QKE_globals.main);
    QKE_globals.main = nullptr;
    QVI_file_delete(dir.c_str(), 0, 1);
  }

  /* Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
     that returns one; the null check takes over. Folders inside name must exist already. */
  std::string write_file(const std::string &name, const std::string &bytes) const
  {
    const std::string path = dir + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return path;
  }

  /* Imports a document made of the library and scene elements given; keeps the messages. */
  bool import_body(const std::string &body, const std::string &name = "doc.dae")
  {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "<asset><up_axis>Z_UP</up_axis></asset>\n" +
        body + "<scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n";
    return import_path(write_file(name, doc));
  }

  bool import_path(const std::string &path)
  {
    ::testing::internal::CaptureStderr();
    const bool ok = collada_read_document(C, path.c_str());
    messages = ::testing::internal::GetCapturedStderr();
    return ok;
  }

  static Object *object_named(const char *name)
  {
    for (ID *id = static_cast<ID *>(QKE_globals.main->objects.first); id;
         id = static_cast<ID *>(id->next)) {
      /* ID names begin with a two-character type code, which the + 2 skips. The cast back relies
         on ID being the first member of Object. */
      if (std::strcmp(id->name + 2, name) == 0) {
        return reinterpret_cast<Object *>(id);
      }
    }
    return nullptr;
  }

  static int count_of(const ListBase &list) { return QVI_list_count(&list); }
};

/* A visual scene "Scene" holding the given nodes. */
inline std::string visual_scene(const std::string &nodes)
{
  return "<library_visual_scenes><visual_scene id=\"Scene\">" + nodes +
         "</visual_scene></library_visual_scenes>\n";
}

/* A mesh geometry with positions (x y z ...), the primitives' XML and optional extra sources. */
inline std::string geometry(const std::string &id, const std::string &positions, int count,
                            const std::string &primitives, const std::string &extra = "")
{
  /* The count is in vertices while the float array counts single numbers: 4 vertices declare 12
     floats read with a stride of 3. */
  return "<geometry id=\"" + id + "\"><mesh>"
         "<source id=\"" + id + "-pos\"><float_array id=\"" + id + "-pos-a\" count=\"" +
         std::to_string(count * 3) + "\">" + positions +
         "</float_array><technique_common><accessor source=\"#" + id + "-pos-a\" count=\"" +
         std::to_string(count) +
         "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
         "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>" +
         extra + "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
         "-pos\"/></vertices>" + primitives + "</mesh></geometry>";
}
