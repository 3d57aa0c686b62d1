/* Scenes built in code, exported, and the document read back through XPath. */
#pragma once

#include "COLLADA_export.h"
#include "collada_fixture.h"

#include "QKE_customdata.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"

#include "customdata_types.h"
#include "material_types.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <array>

using Numbers = std::vector<double>;

class ColladaExportTest : public ColladaTest
{
protected:
  xmlDocPtr doc = nullptr;
  std::string exported;

  void TearDown() override
  {
    if (doc) {
      xmlFreeDoc(doc);
    }
    ColladaTest::TearDown();
  }

  Object *add(int type, const char *name)
  {
    Object *ob = QKE_object_add_of_type(scene, type);
    EXPECT_NE(ob, nullptr);
    QKE_id_rename(&ob->id, name);
    return ob;
  }

  /* Faces of three or four corners (v4 = 0 for a triangle); smooth vertices get the normal
   * (0, 0, 1). */
  static Mesh *fill_mesh(Object *ob, const std::vector<std::array<float, 3>> &co,
                         const std::vector<std::array<unsigned, 4>> &faces, bool smooth = false)
  {
    Mesh *me = static_cast<Mesh *>(ob->data);
    me->totvert = int(co.size());
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert);
    me->totface = int(faces.size());
    CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface);
    QKE_mesh_refresh_layer_pointers(me);
    for (size_t i = 0; i < co.size(); i++) {
      std::memcpy(me->mvert[i].co, co[i].data(), sizeof(float) * 3);
      me->mvert[i].no[2] = 32767;
    }
    for (size_t i = 0; i < faces.size(); i++) {
      me->mface[i].v1 = faces[i][0];
      me->mface[i].v2 = faces[i][1];
      me->mface[i].v3 = faces[i][2];
      me->mface[i].v4 = faces[i][3];
      me->mface[i].flag = smooth ? 1 : 0;
    }
    return me;
  }

  /* A unit quad in the XY plane, or two quads side by side, and so on. */
  static Mesh *quad_strip(Object *ob, int quads, bool smooth = false)
  {
    std::vector<std::array<float, 3>> co;
    std::vector<std::array<unsigned, 4>> faces;
    for (int i = 0; i <= quads; i++) {
      co.push_back({float(i), 0, 0});
      co.push_back({float(i), 1, 0});
    }
    for (unsigned i = 0; i < unsigned(quads); i++) {
      faces.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    }
    return fill_mesh(ob, co, faces, smooth);
  }

  static MTFace *add_uv_layer(Mesh *me, const char *name)
  {
    CustomData_insert_layer(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface, name);
    QKE_mesh_refresh_layer_pointers(me);
    const int n = CustomData_count_layers_of_type(&me->fdata, CDMTFace);
    return static_cast<MTFace *>(CustomData_nth_layer_data(&me->fdata, CDMTFace, n - 1));
  }

  bool export_scene(const std::string &name = "out.dae")
  {
    exported = dir + "/" + name;
    ::testing::internal::CaptureStderr();
    const bool ok = collada_write_document(scene, exported.c_str());
    messages = ::testing::internal::GetCapturedStderr();
    if (doc) {
      xmlFreeDoc(doc);
    }
    doc = ok ? xmlReadFile(exported.c_str(), nullptr, XML_PARSE_NONET) : nullptr;
    return ok && doc;
  }

  /* String values of the nodes an XPath selects; "c:" is the COLLADA namespace. */
  std::vector<std::string> all(const std::string &xpath) const
  {
    std::vector<std::string> out;
    if (!doc) {
      return out;
    }
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(ctx, BAD_CAST "c", BAD_CAST "http://www.collada.org/2005/11/COLLADASchema");
    xmlXPathObjectPtr res = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx);
    if (res && res->nodesetval) {
      for (int i = 0; i < res->nodesetval->nodeNr; i++) {
        xmlChar *s = xmlNodeGetContent(res->nodesetval->nodeTab[i]);
        out.push_back(s ? reinterpret_cast<const char *>(s) : "");
        xmlFree(s);
      }
    }
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return out;
  }

  std::string one(const std::string &xpath) const
  {
    const std::vector<std::string> v = all(xpath);
    EXPECT_EQ(v.size(), 1u) << xpath;
    return v.empty() ? "" : v[0];
  }

  size_t count(const std::string &xpath) const { return all(xpath).size(); }

  /* Whitespace-separated numbers of one element's text. */
  std::vector<double> numbers(const std::string &xpath) const
  {
    std::vector<double> out;
    const std::string text = one(xpath);
    const char *p = text.c_str();
    char *end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
      out.push_back(v);
      p = end;
    }
    return out;
  }
};
