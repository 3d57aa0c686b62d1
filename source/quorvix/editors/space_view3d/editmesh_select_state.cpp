#include "ED_editmesh_index.h"

#include "QVI_math.h"

#include "QVI_editmesh_types.h"

#include "MEM_guardedalloc.h"
#include "QVI_listbase.h"

template <typename T> static T *first(const ListBase &list)
{
  return static_cast<T *>(list.first);
}

void EM_deselect_all(EditMesh *em)
{
  for (EditMeshVert *v = first<EditMeshVert>(em->verts); v; v = v->next) {
    v->select &= ~EM_SELECT;
  }
  for (EditMeshEdge *e = first<EditMeshEdge>(em->edges); e; e = e->next) {
    e->select &= ~EM_SELECT;
  }
  for (EditMeshFace *f = first<EditMeshFace>(em->faces); f; f = f->next) {
    f->select &= ~EM_SELECT;
  }
  QVI_list_free_links(&em->selected);
}

static void set(unsigned char *f, bool on)
{
  *f = on ? (*f | EM_SELECT) : (*f & ~EM_SELECT);
}

void EM_select_flush_by_mode(EditMesh *em, int selectmode)
{
  if (selectmode & 0x1) {
    for (EditMeshEdge *e = first<EditMeshEdge>(em->edges); e; e = e->next) {
      if (!e->hide) {
        set(&e->select, (e->v1->select & e->v2->select & EM_SELECT) != 0);
      }
    }
    for (EditMeshFace *f = first<EditMeshFace>(em->faces); f; f = f->next) {
      if (!f->hide) {
        unsigned char all = f->v1->select & f->v2->select & f->v3->select;
        if (f->v4) {
          all &= f->v4->select;
        }
        set(&f->select, (all & EM_SELECT) != 0);
      }
    }
  }
  else if (selectmode & 0x2) {
    for (EditMeshFace *f = first<EditMeshFace>(em->faces); f; f = f->next) {
      if (!f->hide && f->e1 && f->e2 && f->e3) {
        unsigned char all = f->e1->select & f->e2->select & f->e3->select;
        if (f->e4) {
          all &= f->e4->select;
        }
        set(&f->select, (all & EM_SELECT) != 0);
      }
    }
  }
}

int EM_active_element_get(EditMesh *em, EditMeshSelection *r_element)
{
  if (EditMeshSelection *last = static_cast<EditMeshSelection *>(em->selected.last)) {
    *r_element = *last;
    return 1;
  }
  if (em->act_face && (em->act_face->select & EM_SELECT)) {
    *r_element = EditMeshSelection{};
    r_element->type = 2;
    r_element->data = em->act_face;
    return 1;
  }
  return 0;
}

static void face_centre(float r[3], const EditMeshFace *f)
{
  const EditMeshVert *v[4] = {f->v1, f->v2, f->v3, f->v4};
  const int n = f->v4 ? 4 : 3;
  r[0] = r[1] = r[2] = 0.0f;
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) {
      r[k] += v[i]->co[k] / float(n);
    }
  }
}

void EM_element_center(float r_point[3], const EditMeshSelection *element)
{
  switch (element->type) {
    case 0:
      QVI_v3_copy(r_point, static_cast<const EditMeshVert *>(element->data)->co);
      break;
    case 1: {
      const EditMeshEdge *e = static_cast<const EditMeshEdge *>(element->data);
      for (int k = 0; k < 3; k++) {
        r_point[k] = 0.5f * (e->v1->co[k] + e->v2->co[k]);
      }
      break;
    }
    default:
      face_centre(r_point, static_cast<const EditMeshFace *>(element->data));
      break;
  }
}
