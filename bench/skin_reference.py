#!/usr/bin/env python3
"""Static-pose world triangles of a COLLADA 1.4 file, skins included, read by the rules alone.

An evaluator independent of the converter, for checking skinned output where assimp disagrees
(assimp's `export -ptv` does not pose skins). Standard library only.

  bench/skin_reference.py F.dae OUT.obj [--mode=skin|unskinned|placed|bsm|raw] [--max-influences=N]

Writes the triangles as OBJ in the converter's frame: Y-up (Z_UP (x,y,z) -> (x,z,-y), X_UP
(x,y,z) -> (-y,x,z)), file units kept. For example:

  meshwright-convert -i=F.dae -o=F.zum && zumdump --obj F.zum > ours.obj
  bench/skin_reference.py F.dae ref.obj && obj_compare ours.obj ref.obj
  assimp export F.dae theirs.obj -ptv -tri          # assimp scales by <unit meter="U">:
  bench/skin_reference.py F.dae placed.obj --mode=placed && obj_compare placed.obj theirs.obj --scale=U

What it computes, column vectors:
- node world = parent world . T1 . T2 ... Tn (translate, rotate, scale, matrix, lookat;
  skew is refused);
  instance_node puts a copy of the library node's subtree under the instancing node.
- instance_geometry: the mesh's positions times the node's world.
- instance_controller (skin, source a mesh or a morph whose base mesh is taken):
  v' = sum_j w_j . J_j . IBM_j . BSM . v, J_j the joint's world in the static pose; the node
  holding the instance does not move the skin. Name_array joints are sids, searched under the
  instance's <skeleton> roots first (document order, depth first; a visual_scene as root stands
  for all its nodes), then in the whole scene, then in library_nodes;
  IDREF_array joints are node ids (the first placed copy). A joint no instance_node brings into
  the scene takes its chain inside library_nodes alone. Joint index -1 stands for BSM . v.
  At most N influences per vertex (default 4): the first four are kept, then each further one
  replaces the last of slots 1..3 lighter than it, else slot 0 if that is lighter; the kept
  weights are normalised. --max-influences=0 keeps all.
- Other modes leave skins unposed: unskinned = node world . BSM . v, placed = node world . v,
  bsm = BSM . v, raw = v (the node holding the instance_controller being "node").
Prints to stderr, per skin, the largest deviation of J_j . IBM_j from identity (0 when the static
pose is the bind pose) and where each joint was found (skeleton, scene, library only).
"""
import math
import sys
import xml.etree.ElementTree as ET

I4 = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]


def mul(a, b):  # 4x4 row-major
    return [sum(a[4 * r + k] * b[4 * k + c] for k in range(4)) for r in range(4) for c in range(4)]


def apply(m, p):
    return [m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3] for r in range(3)]


def norm(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def rotation(x, y, z, degrees):
    x, y, z = norm([x, y, z])
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    t = 1 - c
    return [t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0,
            t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0,
            t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0, 0, 0, 0, 1]


def transform(tag, v):
    if tag == "translate":
        return [1, 0, 0, v[0], 0, 1, 0, v[1], 0, 0, 1, v[2], 0, 0, 0, 1]
    if tag == "scale":
        return [v[0], 0, 0, 0, 0, v[1], 0, 0, 0, 0, v[2], 0, 0, 0, 0, 1]
    if tag == "rotate":
        return rotation(*v[:4])
    if tag == "matrix":
        return v[:16]
    if tag == "lookat":
        z = norm([v[0] - v[3], v[1] - v[4], v[2] - v[5]])
        x = norm(cross(v[6:9], z))
        y = cross(z, x)
        return [x[0], y[0], z[0], v[0], x[1], y[1], z[1], v[1], x[2], y[2], z[2], v[2], 0, 0, 0, 1]
    if tag == "skew":
        raise NotImplementedError("skew is not covered")
    return None


def floats(text):
    return [float(x) for x in (text or "").split()]


class Scene:
    def __init__(self, path):
        root = ET.parse(path).getroot()
        for e in root.iter():
            e.tag = e.tag.rpartition("}")[2]
        self.root = root
        self.by_id = {e.get("id"): e for e in root.iter() if e.get("id")}
        axis = root.findtext("asset/up_axis", "Y_UP").strip()
        self.frame = {"Z_UP": lambda p: [p[0], p[2], -p[1]],
                      "X_UP": lambda p: [-p[1], p[0], p[2]]}.get(axis, lambda p: list(p))
        self.placed = []  # (element, world, index of parent or -1), document order
        scene = self.ref(root.find("scene/instance_visual_scene").get("url"))
        for node in scene.findall("node"):
            self.place(node, I4, -1, ())

    def ref(self, url):
        return self.by_id[url.strip().lstrip("#")]

    @staticmethod
    def local(node):
        local = list(I4)
        for e in node:
            m = transform(e.tag, floats(e.text))
            if m is not None:
                local = mul(local, m)
        return local

    def place(self, node, parent_world, parent, chain):
        world = mul(parent_world, self.local(node))
        index = len(self.placed)
        self.placed.append((node, world, parent))
        for e in node:
            if e.tag == "node":
                self.place(e, world, index, chain)
            elif e.tag == "instance_node":
                target = self.ref(e.get("url"))
                if id(target) not in chain:
                    self.place(target, world, index, chain + (id(target),))

    def under(self, index):
        """Placed indices of the subtree rooted at index, document order."""
        inside, out = {index}, [index]
        for i in range(index + 1, len(self.placed)):
            if self.placed[i][2] in inside:
                inside.add(i)
                out.append(i)
        return out

    def source(self, url):
        s = self.ref(url)
        for tag in ("float_array", "Name_array", "IDREF_array"):
            a = s.find(tag)
            if a is not None:
                data = floats(a.text) if tag == "float_array" else (a.text or "").split()
                acc = s.find("technique_common/accessor")
                stride = int(acc.get("stride", "1")) if acc is not None else 1
                return data, stride, tag
        raise ValueError("no array in source " + url)

    def mesh(self, geometry):
        """Positions and the position index of every triangle corner."""
        while geometry.tag == "morph":
            geometry = self.ref(geometry.get("source"))
            geometry = geometry.find("morph") if geometry.tag == "controller" else geometry
        mesh = geometry.find("mesh")
        data, stride, _ = self.source(mesh.find("vertices/input[@semantic='POSITION']").get("source"))
        points = [data[i:i + 3] for i in range(0, len(data) - 2, stride)]
        corners = []
        for prim in mesh:
            if prim.tag not in ("triangles", "polylist", "polygons", "tristrips", "trifans"):
                continue
            inputs = prim.findall("input")
            step = 1 + max(int(i.get("offset", "0")) for i in inputs)
            vo = next(int(i.get("offset", "0")) for i in inputs if i.get("semantic") == "VERTEX")

            def idx(text):
                v = [int(x) for x in text.split()]
                return v[vo::step]
            if prim.tag == "triangles":
                corners += idx(prim.findtext("p", ""))
                continue
            if prim.tag == "polylist":
                flat, at = idx(prim.findtext("p", "")), 0
                polys = []
                for n in map(int, prim.findtext("vcount", "").split()):
                    polys.append(flat[at:at + n])
                    at += n
            else:
                polys = [idx(p.text or "") for p in prim.iter("p")]
            for poly in polys:
                if prim.tag == "tristrips":
                    for k in range(len(poly) - 2):
                        a, b, c = poly[k:k + 3]
                        corners += [a, b, c] if k % 2 == 0 else [b, a, c]
                else:  # polygon and fan: a fan from the first corner
                    for k in range(1, len(poly) - 1):
                        corners += [poly[0], poly[k], poly[k + 1]]
        return points, corners

    def find_sid(self, sid, roots):
        for r in roots:
            for i in self.under(r):
                if self.placed[i][0].get("sid") == sid:
                    return self.placed[i][1], "skeleton"
        for i, (node, _, _) in enumerate(self.placed):
            if node.get("sid") == sid:
                return self.placed[i][1], "scene"
        return self.unplaced(lambda n: n.get("sid") == sid, sid)

    def find_id(self, node_id):
        for i, (node, _, _) in enumerate(self.placed):
            if node.get("id") == node_id:
                return self.placed[i][1], "scene"
        return self.unplaced(lambda n: n.get("id") == node_id, node_id)

    def unplaced(self, match, name):
        """A joint no instance brings into the scene: its chain inside library_nodes alone."""
        parents = {c: p for p in self.root.iter() for c in p}
        for node in self.root.iterfind("library_nodes//node"):
            if match(node):
                chain = [node]
                while parents[chain[-1]].tag == "node":
                    chain.append(parents[chain[-1]])
                world = list(I4)
                for n in reversed(chain):
                    world = mul(world, self.local(n))
                return world, "library only"
        raise KeyError("joint not found: " + name)

    def skin(self, instance, node_world, mode, max_influences, log):
        controller = self.ref(instance.get("url"))
        skin = controller.find("skin")
        points, corners = self.mesh(self.ref(skin.get("source")))
        bsm = floats(skin.findtext("bind_shape_matrix")) or list(I4)
        if mode != "skin":
            m = {"unskinned": mul(node_world, bsm), "placed": node_world, "bsm": bsm, "raw": I4}[mode]
            return [apply(m, p) for p in points], corners
        joints = skin.find("joints")
        names, _, kind = self.source(joints.find("input[@semantic='JOINT']").get("source"))
        ibms = self.source(joints.find("input[@semantic='INV_BIND_MATRIX']").get("source"))[0]
        roots = []
        for s in instance.findall("skeleton"):
            target = self.ref(s.text)
            roots += [i for i, (n, _, parent) in enumerate(self.placed)
                      if n is target or (target.tag == "visual_scene" and parent < 0)]
        skinning, worst, at_bind, found = [], 0.0, 0, {}
        for j, name in enumerate(names):
            world, where = self.find_id(name) if kind == "IDREF_array" else self.find_sid(name, roots)
            found.setdefault(where, []).append(name)
            jw = mul(world, ibms[16 * j:16 * j + 16])
            deviation = max(abs(a - b) for a, b in zip(jw, I4))
            worst, at_bind = max(worst, deviation), at_bind + (deviation < 1e-4)
            skinning.append(mul(jw, bsm))
        log("  %s: %d joints (%s), %d at the bind pose, max |J.IBM - I| = %.3g; found in %s" % (
            controller.get("id"), len(names), kind, at_bind, worst,
            ", ".join("%s: %s" % (k, " ".join(v)) for k, v in found.items())))
        vw = skin.find("vertex_weights")
        inputs = vw.findall("input")
        step = 1 + max(int(i.get("offset")) for i in inputs)
        jo = next(int(i.get("offset")) for i in inputs if i.get("semantic") == "JOINT")
        wi = next(i for i in inputs if i.get("semantic") == "WEIGHT")
        wo, weights = int(wi.get("offset")), self.source(wi.get("source"))[0]
        v = [int(x) for x in vw.findtext("v", "").split()]
        counts = [int(x) for x in vw.findtext("vcount", "").split()]
        posed, at, truncated = [], 0, 0
        for p, n in zip(points, counts):
            slots = []
            for k in range(n):
                pair = (v[at + k * step + jo], weights[v[at + k * step + wo]])
                if max_influences == 0 or len(slots) < max_influences:
                    slots.append(pair)
                    continue
                truncated += 1
                s = next((t for t in range(max_influences - 1, 0, -1) if slots[t][1] < pair[1]), 0)
                if slots[s][1] < pair[1]:
                    slots[s] = pair
            at += n * step
            total = sum(w for _, w in slots)
            q = [0.0, 0.0, 0.0]
            for j, w in slots:
                r = apply(bsm if j < 0 else skinning[j], p)
                for a in range(3):
                    q[a] += (w / total if total else 0.0) * r[a]
            posed.append(q if total else apply(bsm, p))
        if truncated:
            log("  %d influences beyond %d dropped or swapped" % (truncated, max_influences))
        return posed, corners

    def triangles(self, mode="skin", max_influences=4, log=lambda s: None):
        out = []
        for node, world, _ in self.placed:
            for inst in node:
                if inst.tag == "instance_geometry":
                    points, corners = self.mesh(self.ref(inst.get("url")))
                    points = [apply(world, p) for p in points]
                elif inst.tag == "instance_controller" and self.ref(inst.get("url")).find("skin") is not None:
                    points, corners = self.skin(inst, world, mode, max_influences, log)
                else:
                    continue
                out += [self.frame(points[c]) for c in corners]
        return [out[i:i + 3] for i in range(0, len(out) - 2, 3)]


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in argv if a.startswith("--") and "=" in a)
    if len(args) != 2:
        sys.exit(__doc__)
    tris = Scene(args[0]).triangles(opts.get("mode", "skin"), int(opts.get("max-influences", "4")),
                                    lambda s: print(s, file=sys.stderr))
    with open(args[1], "w") as f:
        for t in tris:
            for p in t:
                f.write("v %.9g %.9g %.9g\n" % tuple(p))
        for k in range(len(tris)):
            f.write("f %d %d %d\n" % (3 * k + 1, 3 * k + 2, 3 * k + 3))


if __name__ == "__main__":
    main(sys.argv[1:])
