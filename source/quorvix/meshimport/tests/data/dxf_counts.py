"""Prints, for each DXF file named, the vertices and edges the reader is expected to build,
from ezdxf's entities: "<path> <vertices> <edges>", or "<path> -1 -1" when ezdxf finds the file's
structure broken.

Per entity: POINT 1 vertex; LINE 2 and 1 edge; 3DFACE 3 or 4 corners and their sides; CIRCLE,
ELLIPSE and (outside blocks) ARC 33 and 32; LWPOLYLINE n and n - 1, plus a closing edge when
closed; a closed or 3D POLYLINE n and n - 1; a polyface its vertices and the sides of its faces.
Entities of every block are counted, and INSERT adds no vertices."""
import sys

import ezdxf


def sides(indices):
    pairs = set()
    for a, b in zip(indices, indices[1:] + indices[:1]):
        if a != b:
            pairs.add((min(a, b), max(a, b)))
    return len(pairs)


def count(entity, in_block):
    kind = entity.dxftype()
    if kind == "POINT":
        return 1, 0
    if kind == "LINE":
        return 2, 1
    if kind == "3DFACE":
        return 4, 4
    if kind in ("CIRCLE", "ELLIPSE") or (kind == "ARC" and not in_block):
        return 33, 32
    if kind == "LWPOLYLINE":
        n = len(entity)
        closed = entity.closed and n > 0
        if n == 0:
            return 0, 0
        edges = max(n - 1, 0) + (1 if closed else 0)
        if n == 2 and closed:
            edges = 1
        return n, edges
    if kind == "POLYLINE":
        flags = entity.dxf.flags
        if flags & 64:
            verts = [v for v in entity.vertices if v.dxf.flags & 64 and v.dxf.flags & 128]
            faces = set()
            edges = 0
            for v in entity.vertices:
                f = v.dxf.flags
                if f & 128 and not f & 64 and v.get_dxf_attrib("vtx2", 0) != 0:
                    ix = [abs(v.get_dxf_attrib(n, 0)) for n in ("vtx0", "vtx1", "vtx2", "vtx3")]
                    if ix[3] == 0 or ix[3] == ix[0]:
                        ix = ix[:3]
                    if all(1 <= i <= len(verts) for i in ix):
                        edges += sides(ix)
            return len(verts), edges
        if flags & (1 | 8):
            n = len(entity.vertices)
            return n, max(n - 1, 0)
    return 0, 0


for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        print(path, "-1 -1")
        continue
    verts = edges = 0
    for block in doc.blocks:
        layout = block.block_record.is_any_layout
        for entity in block:
            v, e = count(entity, not layout)
            verts += v
            edges += e
    print(path, verts, edges)
