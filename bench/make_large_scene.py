#!/usr/bin/env python3
"""Writes large COLLADA scenes for the conversion benchmark (never committed).

  make_large_scene.py OUTDIR

OUTDIR/many_meshes.dae: 30 height-field meshes of 50,000 triangles each (1.5 million triangles),
each with positions, normals and one texture-coordinate set indexed per corner, like the files
real exporters write. OUTDIR/single_mesh.dae: one mesh of about 60,000 vertices.
OUTDIR/mixed_groups.dae: the meshes of many_meshes.dae, each written as a triangles group for
half of its rows and a polylist of quads for the other half (1.5 million triangles).
"""
import math
import os
import sys


def grid_geometry(gid, columns, rows, phase, mixed=False):
    """A (columns x rows)-quad height field as a COLLADA geometry element (list of strings);
    with `mixed`, the upper half of the rows is a polylist of quads."""
    vx, vy = columns + 1, rows + 1
    positions, normals, uvs = [], [], []
    for j in range(vy):
        for i in range(vx):
            x, z = i * 0.1, j * 0.1
            y = 0.3 * math.sin(x * 1.7 + phase) * math.cos(z * 1.3 - phase)
            dx = 0.3 * 1.7 * math.cos(x * 1.7 + phase) * math.cos(z * 1.3 - phase)
            dz = -0.3 * 1.3 * math.sin(x * 1.7 + phase) * math.sin(z * 1.3 - phase)
            length = math.sqrt(dx * dx + 1 + dz * dz)
            positions.append("%.5f %.5f %.5f" % (x, y, z))
            normals.append("%.5f %.5f %.5f" % (-dx / length, 1 / length, -dz / length))
            uvs.append("%.5f %.5f" % (i / columns, j / rows))
    corners, quads = [], []
    triangle_rows = rows // 2 if mixed else rows
    for j in range(rows):
        for i in range(columns):
            a = j * vx + i
            b, c, d = a + 1, a + vx + 1, a + vx
            if j < triangle_rows:
                for v in (a, d, c, a, c, b):
                    corners.append("%d %d %d" % (v, v, v))
            else:
                for v in (a, d, c, b):
                    quads.append("%d %d %d" % (v, v, v))
    count = vx * vy
    out = ['    <geometry id="%s" name="%s"><mesh>' % (gid, gid)]
    for name, values, stride, params in (("pos", positions, 3, "XYZ"), ("nor", normals, 3, "XYZ"), ("uv", uvs, 2, "ST")):
        out.append('      <source id="%s-%s"><float_array id="%s-%s-a" count="%d">%s</float_array>'
                   % (gid, name, gid, name, count * stride, " ".join(values)))
        out.append('        <technique_common><accessor source="#%s-%s-a" count="%d" stride="%d">%s</accessor>'
                   '</technique_common></source>'
                   % (gid, name, count, stride, "".join('<param name="%s" type="float"/>' % p for p in params)))
    out.append('      <vertices id="%s-v"><input semantic="POSITION" source="#%s-pos"/></vertices>' % (gid, gid))
    inputs = ['        <input semantic="VERTEX" source="#%s-v" offset="0"/>' % gid,
              '        <input semantic="NORMAL" source="#%s-nor" offset="1"/>' % gid,
              '        <input semantic="TEXCOORD" source="#%s-uv" offset="2" set="0"/>' % gid]
    out.append('      <triangles count="%d" material="m">' % (2 * columns * triangle_rows))
    out += inputs
    out.append('        <p>%s</p></triangles>' % " ".join(corners))
    if quads:
        count = columns * (rows - triangle_rows)
        out.append('      <polylist count="%d" material="m">' % count)
        out += inputs
        out.append('        <vcount>%s</vcount>' % " ".join(["4"] * count))
        out.append('        <p>%s</p></polylist>' % " ".join(quads))
    out.append('    </mesh></geometry>')
    return out


def write_scene(path, grids, mixed=False):
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">',
             '  <asset><up_axis>Y_UP</up_axis></asset>',
             '  <library_geometries>']
    for k, (columns, rows) in enumerate(grids):
        lines += grid_geometry("g%d" % k, columns, rows, 0.37 * k, mixed)
    lines.append('  </library_geometries>')
    lines.append('  <library_visual_scenes><visual_scene id="vs">')
    for k in range(len(grids)):
        lines.append('    <node id="n%d" name="n%d"><translate>%d 0 0</translate>'
                     '<instance_geometry url="#g%d"/></node>' % (k, k, 25 * k, k))
    lines.append('  </visual_scene></library_visual_scenes>')
    lines.append('  <scene><instance_visual_scene url="#vs"/></scene>')
    lines.append('</COLLADA>')
    with open(path, "w") as f:
        f.write("\n".join(lines))
        f.write("\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_scene(os.path.join(out, "many_meshes.dae"), [(200, 125)] * 30)
    write_scene(os.path.join(out, "single_mesh.dae"), [(244, 244)])
    write_scene(os.path.join(out, "mixed_groups.dae"), [(200, 125)] * 30, mixed=True)


if __name__ == "__main__":
    main()
