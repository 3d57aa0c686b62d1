/* Every mesh operator run by exec on meshes that are empty, tiny, hidden, unselected or made of
 * zero-length edges and collapsed faces: none may crash, leak or leave the edit mesh with
 * records that name elements no longer in its lists. */

#include "editmesh_tool_ops_fixture.h"

#include <set>
#include <string>

namespace
{

/* AllWithHistory: everything selected, the first vertex, edge and face in the selection history
 * and the last face active, so a tool that frees them must drop them from both. */
enum class Selection { All, AllWithHistory, None, AllHidden };

struct Case {
  const char *name;
  std::vector<std::array<float, 3>> verts;
  std::vector<std::array<int, 4>> faces;
  std::vector<std::array<int, 2>> loose_edges;
  Selection selection;
  short selectmode;
};

const std::vector<std::array<float, 3>> cube_verts = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
const std::vector<std::array<int, 4>> cube_faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                    {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

const Case cases[] = {
    {"empty mesh", {}, {}, {}, Selection::All, SCE_SELECT_VERTEX},
    {"one vertex", {{0, 0, 0}}, {}, {}, Selection::All, SCE_SELECT_VERTEX},
    {"zero-length edge", {{1, 1, 1}, {1, 1, 1}}, {}, {{0, 1}}, Selection::All, SCE_SELECT_VERTEX},
    {"zero-length edge, edge mode", {{1, 1, 1}, {1, 1, 1}}, {}, {{0, 1}}, Selection::All,
     SCE_SELECT_EDGE},
    {"collapsed triangle", {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, {{0, 1, 2, 0}}, {}, Selection::All,
     SCE_SELECT_VERTEX},
    {"collapsed quad, face mode", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 1, 2, 3}}, {},
     Selection::All, SCE_SELECT_FACE},
    {"cube, all selected", cube_verts, cube_faces, {}, Selection::AllWithHistory,
     SCE_SELECT_VERTEX},
    {"cube, all selected, face mode", cube_verts, cube_faces, {}, Selection::AllWithHistory,
     SCE_SELECT_FACE},
    {"cube, nothing selected", cube_verts, cube_faces, {}, Selection::None, SCE_SELECT_VERTEX},
    {"cube, all hidden", cube_verts, cube_faces, {}, Selection::AllHidden, SCE_SELECT_VERTEX},
    {"cube, all hidden, face mode", cube_verts, cube_faces, {}, Selection::AllHidden,
     SCE_SELECT_FACE},
};

class MeshDegenerateOps : public MeshToolOps
{
protected:
  EditMesh *edit_case(const Case &c)
  {
    Object *ob = mesh_object(c.verts, c.faces);
    Mesh *me = static_cast<Mesh *>(ob->data);
    for (const auto &e : c.loose_edges) {
      add_loose_edge(me, e[0], e[1]);
    }
    scene->toolsettings->selectmode = c.selectmode;
    EM_editmesh_from_mesh(scene, ob);
    scene->obedit = ob;
    EditMesh *em = me->edit_mesh;
    switch (c.selection) {
      case Selection::All: EM_flag_set_all(em, EM_SELECT); break;
      case Selection::AllWithHistory:
        EM_flag_set_all(em, EM_SELECT);
        EM_selection_history_add(em, em->verts.first, EDITVERT);
        EM_selection_history_add(em, em->edges.first, EDITEDGE);
        EM_selection_history_add(em, em->faces.first, EDITFACE);
        em->act_face = static_cast<EditMeshFace *>(em->faces.last);
        break;
      case Selection::None: EM_flag_clear_all(em, EM_SELECT); break;
      case Selection::AllHidden:
        EM_flag_set_all(em, EM_SELECT);
        EM_hide_mesh(em, 0);
        break;
    }
    return em;
  }

  /* The lists, the counts and every record's references agree. */
  static std::string check_consistent(const EditMesh *em)
  {
    std::set<const void *> verts, edges, faces;
    int n = 0;
    for (auto *v = static_cast<EditMeshVert *>(em->verts.first); v; v = v->next, n++) {
      verts.insert(v);
    }
    if (n != em->totvert) {
      return "totvert " + std::to_string(em->totvert) + " for " + std::to_string(n) + " vertices";
    }
    n = 0;
    for (auto *e = static_cast<EditMeshEdge *>(em->edges.first); e; e = e->next, n++) {
      edges.insert(e);
      if (!verts.count(e->v1) || !verts.count(e->v2)) {
        return "an edge names a vertex not in the mesh";
      }
    }
    if (n != em->totedge) {
      return "totedge " + std::to_string(em->totedge) + " for " + std::to_string(n) + " edges";
    }
    n = 0;
    for (auto *f = static_cast<EditMeshFace *>(em->faces.first); f; f = f->next, n++) {
      faces.insert(f);
      const void *corners[] = {f->v1, f->v2, f->v3};
      for (const void *v : corners) {
        if (!verts.count(v)) {
          return "a face names a vertex not in the mesh";
        }
      }
      if ((f->v4 && !verts.count(f->v4)) || !edges.count(f->e1) || !edges.count(f->e2) ||
          !edges.count(f->e3) || (f->v4 ? !edges.count(f->e4) : f->e4 != nullptr)) {
        return "a face names an edge or corner not in the mesh";
      }
    }
    if (n != em->totface) {
      return "totface " + std::to_string(em->totface) + " for " + std::to_string(n) + " faces";
    }
    if (em->act_face && !faces.count(em->act_face)) {
      return "the active face is not in the mesh";
    }
    for (auto *s = static_cast<EditMeshSelection *>(em->selected.first); s; s = s->next) {
      const std::set<const void *> &of = s->type == EDITVERT ? verts
                                         : s->type == EDITEDGE ? edges
                                                               : faces;
      if (!of.count(s->data)) {
        return "the selection history names an element not in the mesh";
      }
    }
    return "";
  }
};

TEST_F(MeshDegenerateOps, EveryOperatorKeepsTheEditMeshWhole)
{
  /* Operators that want a view run here without one too: a missing region must be refused, not
   * dereferenced. */
  std::vector<std::string> idnames;
  for (wmOperatorType *ot = WM_operatortype_list_head(); ot; ot = ot->next) {
    if (std::strncmp(ot->idname, "MESH_OT_", 8) == 0 && ot->on_exec) {
      idnames.push_back(ot->idname);
    }
  }
  ASSERT_FALSE(idnames.empty());
  for (const Case &c : cases) {
    for (const std::string &idname : idnames) {
      SCOPED_TRACE(std::string(c.name) + ": " + idname);
      if (scene->obedit) {
        edit_mesh_free(scene->obedit);
        scene->obedit = nullptr;
      }
      WM_operator_stack_empty(C);
      EditMesh *em = edit_case(c);
      run(idname.c_str());
      Mesh *me = static_cast<Mesh *>(scene->obedit ? scene->obedit->data : nullptr);
      if (me && me->edit_mesh == em) {
        EXPECT_EQ(check_consistent(em), "");
      }
    }
  }
}

} // namespace
