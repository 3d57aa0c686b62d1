/* Scenes built in code, exported, and the document read back through XPath. */
#pragma once

#include "COLLADA_export.h"
#include "collada_fixture.h"

#include "QKE_action.h"
#include "QKE_animsys.h"
#include "QKE_armature.h"
#include "QKE_customdata.h"
#include "QKE_id.h"
#include "QKE_material.h"
#include "QKE_mesh.h"
#include "QKE_object.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"
#include "QVI_string.h"

#include "action_types.h"
#include "anim_types.h"
#include "armature_types.h"
#include "bone_types.h"
#include "camera_types.h"
#include "curve_types.h"
#include "customdata_types.h"
#include "deform_types.h"
#include "fcurve_types.h"
#include "image_types.h"
#include "lamp_types.h"
#include "modifier_types.h"
#include "pose_types.h"
#include "texture_types.h"

#include "QKE_image.h"
#include "QKE_texture.h"
#include "material_types.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <array>

using Numbers = std::vector<double>;

/* Builds scenes in memory, writes them out as COLLADA and answers XPath queries on the result. A
   test first fills the inherited scene through the building helpers, then calls export_scene,
   which writes a file and parses it into doc; the query methods read nothing but doc. The fixture
   owns doc: each export replaces it and TearDown frees the last one. Until an export succeeds,
   queries find no nodes. Helpers that take a mesh expect its vertices and faces to be there
   already, because new layers are sized by the current totals. */
class ColladaExportTest : public ColladaTest
{
protected:
  xmlDocPtr doc = nullptr;
  /* Path of the latest export, kept so that a test can import the same file again. */
  std::string exported;

  void TearDown() override
  {
    if (doc) {
      xmlFreeDoc(doc);
    }
    ColladaTest::TearDown();
  }

  /* The name matters beyond this call: tests find the object's node and mesh by ids made from it,
     such as "Two" and "Two-mesh". */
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
    /* The cast is unchecked, so the object must be a mesh object. */
    Mesh *me = static_cast<Mesh *>(ob->data);
    me->totvert = int(co.size());
    CustomData_add_layer_of_type(&me->vdata, CDMVert, CD_ZEROED, nullptr, me->totvert);
    me->totface = int(faces.size());
    CustomData_add_layer_of_type(&me->fdata, CDMFace, CD_ZEROED, nullptr, me->totface);
    /* The layers so far exist only in the two CustomData blocks. The loops below write through
       mvert and mface, so those pointers have to be refreshed first. */
    QKE_mesh_refresh_layer_pointers(me);
    for (size_t i = 0; i < co.size(); i++) {
      std::memcpy(me->mvert[i].co, co[i].data(), sizeof(float) * 3);
      /* The largest short stands for 1.0 here; x and y stay zero from the zeroed layer. */
      me->mvert[i].no[2] = 32767;
    }
    for (size_t i = 0; i < faces.size(); i++) {
      me->mface[i].v1 = faces[i][0];
      me->mface[i].v2 = faces[i][1];
      me->mface[i].v3 = faces[i][2];
      /* As 0 marks a triangle, a quad must not name vertex 0 as its last corner; list its corners
         so that 0 comes earlier. */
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
    /* One column of two vertices more than there are quads: 2 quads give 6 vertices, with vertex
       2i at y = 0 and 2i + 1 at y = 1. */
    for (int i = 0; i <= quads; i++) {
      co.push_back({float(i), 0, 0});
      co.push_back({float(i), 1, 0});
    }
    for (unsigned i = 0; i < unsigned(quads); i++) {
      /* Quad 1 is 2, 4, 5, 3, that is (1,0), (2,0), (2,1), (1,1): counterclockwise seen from +Z,
         which agrees with the vertex normals. The last corner is odd and so is not mistaken for a
         triangle's 0. */
      faces.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    }
    return fill_mesh(ob, co, faces, smooth);
  }

  /* Returns the data of the new layer, one entry per face, all zero until the caller fills in
     coordinates. */
  static MTFace *add_uv_layer(Mesh *me, const char *name)
  {
    CustomData_insert_layer(&me->fdata, CDMTFace, CD_ZEROED, nullptr, me->totface, name);
    QKE_mesh_refresh_layer_pointers(me);
    /* The new layer is taken to be the last of its type: if the mesh had one already, n is 2 and
       index 1 is read. */
    const int n = CustomData_count_layers_of_type(&me->fdata, CDMTFace);
    return static_cast<MTFace *>(CustomData_nth_layer_data(&me->fdata, CDMTFace, n - 1));
  }

  /* An armature object whose bones are given as (name, parent index or -1); each bone one
   * unit long along +Z from its parent's tail. */
  Object *armature(const char *name, const std::vector<std::pair<const char *, int>> &bones)
  {
    Object *ob = add(OB_ARMATURE, name);
    bArmature *arm = static_cast<bArmature *>(ob->data);
    std::vector<Bone *> made;
    for (const auto &[bone_name, parent] : bones) {
      Bone *bone = static_cast<Bone *>(MEM_alloc_block_zeroed(sizeof(Bone), "Bone"));
      QVI_str_copy_bounded(bone->name, bone_name, sizeof(bone->name));
      /* The head stays at zero from the zeroed block, so only the tail's z is needed for a bone of
         length one. */
      bone->tail[2] = 1.0f;
      bone->length = 1.0f;
      if (parent >= 0) {
        /* The index looks into the bones made so far, so a parent has to be listed before its
           children. */
        bone->parent = made[size_t(parent)];
        QVI_list_push_back(&bone->parent->childbase, bone);
      }
      else {
        QVI_list_push_back(&arm->bonebase, bone);
      }
      made.push_back(bone);
    }
    /* The order counts: the rest matrices follow from the heads and tails set above, the pose
       channels are built for those bones, and the solve works on both. */
    QKE_armature_rest_matrices(arm);
    QKE_pose_rebuild_channels(ob, arm);
    QKE_pose_solve(scene, ob);
    return ob;
  }

  /* Modifiers are appended, so a second call puts its armature after the first. The object is
     stored unchecked, which lets a test pass something that is not an armature. */
  static void add_armature_modifier(Object *ob, Object *armature)
  {
    /* The modifier types are registered above this module: the record alone is enough here. */
    ArmatureModifierData *amd = static_cast<ArmatureModifierData *>(
        MEM_alloc_block_zeroed(sizeof(ArmatureModifierData), "ArmatureModifierData"));
    amd->modifier.type = MODIFIER_TYPE_ARMATURE;
    amd->object = armature;
    QVI_list_push_back(&ob->modifiers, amd);
  }

  /* A group's number is its place in defbase, counted from 0; weigh refers to groups by that
     number, so the order of the calls matters. */
  static void add_group(Object *ob, const char *name)
  {
    bDeformGroup *dg = static_cast<bDeformGroup *>(MEM_alloc_block_zeroed(sizeof(bDeformGroup), "group"));
    QVI_str_copy_bounded(dg->name, name, sizeof(dg->name));
    QVI_list_push_back(&ob->defbase, dg);
  }

  /* Every vertex gets the weights given as (group, weight). */
  static void weigh(Mesh *me, const std::vector<std::pair<int, float>> &weights)
  {
    me->dvert = static_cast<MDeformVert *>(
        CustomData_add_layer_of_type(&me->vdata, CDMDeformVert, CD_ZEROED, nullptr, me->totvert));
    /* A fatal assertion only returns from the current function, and needs it to return void; the
       calling test goes on. */
    ASSERT_NE(me->dvert, nullptr);
    for (int v = 0; v < me->totvert; v++) {
      me->dvert[v].totweight = int(weights.size());
      /* Each vertex gets an array of its own. The weights are stored as given, not normalized, so
         they may add up to more than 1. */
      me->dvert[v].dw = static_cast<MDeformWeight *>(
          MEM_alloc_block_zeroed(sizeof(MDeformWeight) * weights.size(), "deformWeight"));
      for (size_t w = 0; w < weights.size(); w++) {
        me->dvert[v].dw[w].def_nr = weights[w].first;
        me->dvert[v].dw[w].weight = weights[w].second;
      }
    }
  }

  /* A curve on the ID's action with keys (frame, value). */
  static FCurve *keys(ID *id, const char *path, int index,
                      const std::vector<std::pair<float, float>> &points,
                      int ipo = BEZT_IPO_BEZ)
  {
    /* Curves added to the same ID share one action, which the first call creates. */
    AnimData *adt = QKE_animdata_ensure(id);
    if (!adt->action) {
      adt->action = QKE_action_create("Action");
    }
    FCurve *fcu = static_cast<FCurve *>(MEM_alloc_block_zeroed(sizeof(FCurve), "FCurve"));
    fcu->rna_path = QVI_str_dup_n(path, std::strlen(path));
    fcu->array_index = index;
    fcu->totvert = int(points.size());
    fcu->bezt = static_cast<BezTriple *>(MEM_alloc_block_zeroed(sizeof(BezTriple) * points.size(), "bezt"));
    for (size_t i = 0; i < points.size(); i++) {
      for (int h = 0; h < 3; h++) {
        /* h = 1 is the key itself; 0 and 2 are its handles, one frame before and after at the same
           value. A key (10, 1) has handles at frames 9 and 11, so the curve is flat there. Points
           are kept in the order given. */
        fcu->bezt[i].vec[h][0] = points[i].first + float(h - 1);
        fcu->bezt[i].vec[h][1] = points[i].second;
      }
      fcu->bezt[i].ipo = short(ipo);
    }
    QVI_list_push_back(&adt->action->curves, fcu);
    return fcu;
  }

  /* One object of every kind the document has a library for, so that no library is empty:
   * a camera, a lamp, a textured and animated mesh, and a mesh skinned by an armature. All
   * stay at the origin, unrotated. */
  void add_one_of_each()
  {
    add(OB_CAMERA, "Camera");
    add(OB_LAMP, "Lamp");
    /* The image's name starts with "//", relative to the document, so the document is placed in
       the folder that receives paint.png. */
    QVI_str_copy_bounded(QKE_globals.document_path, (dir + "/doc.quorv").c_str(),
                         sizeof(QKE_globals.document_path));
    write_file("paint.png", "png bytes");
    Material *ma = QKE_material_add("Painted");
    MTex *mtex = add_mtex();
    mtex->tex = QKE_texture_add("Paint");
    mtex->tex->type = 8;
    mtex->tex->ima = QKE_image_alloc("paint", IMA_SRC_FILE, IMA_TYPE_IMAGE);
    QVI_str_copy_bounded(mtex->tex->ima->name, "//paint.png", sizeof(mtex->tex->ima->name));
    mtex->texco = TEXCO_UV;
    mtex->mapto = 0x1;
    ma->mtex[0] = mtex;
    Object *painted = add(OB_MESH, "Canvas");
    add_uv_layer(quad_strip(painted, 2), "UVMap");
    QKE_object_material_assign(painted, ma, 1);
    /* Both keys hold 0, so there is a curve to export while the object stays at the origin. */
    keys(&painted->id, "location", 2, {{1, 0.0f}, {10, 0.0f}});

    Object *rig = armature("Rig", {{"Bone", -1}});
    Object *skinned = add(OB_MESH, "Skinned");
    Mesh *me = quad_strip(skinned, 1);
    add_group(skinned, "Bone");
    weigh(me, {{0, 1.0f}});
    add_armature_modifier(skinned, rig);
  }

  /* True only if the file was written and also parses as XML. What the exporter prints to stderr
     ends up in messages either way. */
  bool export_scene(const std::string &name = "out.dae")
  {
    exported = dir + "/" + name;
    ::testing::internal::CaptureStderr();
    const bool ok = collada_write_document(scene, exported.c_str());
    messages = ::testing::internal::GetCapturedStderr();
    if (doc) {
      xmlFreeDoc(doc);
    }
    /* After a failed write doc becomes null, so that later queries cannot answer from an earlier
       export. */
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
    /* XPath 1.0 has no default namespace: an unprefixed element name would match nothing in this
       document. Attributes such as @id are in no namespace and take no prefix. */
    xmlXPathRegisterNs(ctx, BAD_CAST "c", BAD_CAST "http://www.collada.org/2005/11/COLLADASchema");
    xmlXPathObjectPtr res = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx);
    /* An expression that cannot be evaluated gives a null result and ends as an empty list, just
       like one that matches nothing. */
    if (res && res->nodesetval) {
      for (int i = 0; i < res->nodesetval->nodeNr; i++) {
        /* For an element this is the text of all its descendants joined, for an attribute its
           value. The string is a copy that has to be released with xmlFree. */
        xmlChar *s = xmlNodeGetContent(res->nodesetval->nodeTab[i]);
        out.push_back(s ? reinterpret_cast<const char *>(s) : "");
        xmlFree(s);
      }
    }
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return out;
  }

  /* Anything but exactly one match is recorded as a failure, yet the test carries on with the
     first match or an empty string. */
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
    /* strtod skips leading whitespace and leaves end at p when no number follows, which ends the
       loop: "3 3 -1" gives three numbers. A word that is no number ends it too. */
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
      out.push_back(v);
      p = end;
    }
    return out;
  }
};
