"""What a COLLADA file means, read by the rules alone: world-space triangles at a time.

Covers only what the fixtures beside this file use: node transforms (translate, rotate, scale,
matrix) in document order, scalar and matrix channels with STEP, LINEAR and BEZIER keys, and
skins. make_fixtures.py compares this reading with Blender's own evaluation, so a file whose
meaning differs from the scene Blender shows is caught before it becomes a fixture.

Plain Python and mathutils (column vectors, M @ v), so it runs inside Blender.
"""
import math
import xml.etree.ElementTree as ElementTree

from mathutils import Matrix, Vector

NS = {"c": "http://www.collada.org/2005/11/COLLADASchema"}
SELECTORS = {"X": 0, "Y": 1, "Z": 2, "W": 3, "ANGLE": 3}


def _floats(text):
    return [float(x) for x in (text or "").split()]


def _matrix(values):
    # COLLADA writes a matrix row by row for column vectors.
    return Matrix([values[0:4], values[4:8], values[8:12], values[12:16]])


def _rotation(axis_angle):
    x, y, z, degrees = axis_angle
    return Matrix.Rotation(math.radians(degrees), 4, Vector((x, y, z)).normalized())


def _transform(tag, values):
    if tag == "translate":
        return Matrix.Translation(values)
    if tag == "scale":
        return Matrix.Diagonal((*values, 1.0))
    if tag == "rotate":
        return _rotation(values)
    if tag == "matrix":
        return _matrix(values)
    raise ValueError("transform element not covered: " + tag)


def _bezier(t, t0, v0, out_tangent, in_tangent, t1, v1):
    """Value at time t of the 2D cubic through (t0, v0), the two tangent points and (t1, v1)."""
    def cubic(a, b, c, d, s):
        r = 1.0 - s
        return r * r * r * a + 3 * r * r * s * b + 3 * r * s * s * c + s * s * s * d

    lo, hi = 0.0, 1.0
    for _ in range(60):  # time is monotonic along the curve in a valid file
        mid = 0.5 * (lo + hi)
        if cubic(t0, out_tangent[0], in_tangent[0], t1, mid) < t:
            lo = mid
        else:
            hi = mid
    return cubic(v0, out_tangent[1], in_tangent[1], v1, 0.5 * (lo + hi))


class _Channel:
    def __init__(self, times, values, stride, kinds, tangents_in, tangents_out, selector):
        self.times, self.values, self.stride, self.kinds = times, values, stride, kinds
        self.tangents_in, self.tangents_out, self.selector = tangents_in, tangents_out, selector

    def _key(self, k):
        return self.values[k * self.stride:(k + 1) * self.stride]

    def value(self, t):
        if t <= self.times[0]:
            return self._key(0)
        if t >= self.times[-1]:
            return self._key(len(self.times) - 1)
        k = max(i for i, key_time in enumerate(self.times) if key_time <= t)
        kind = self.kinds[k]
        a, b = self._key(k), self._key(k + 1)
        t0, t1 = self.times[k], self.times[k + 1]
        if kind == "STEP":
            return a
        if kind == "LINEAR":
            f = (t - t0) / (t1 - t0)
            return [x + f * (y - x) for x, y in zip(a, b)]
        if kind == "BEZIER" and self.stride == 1:
            out_t = self.tangents_out[2 * k:2 * k + 2]
            in_t = self.tangents_in[2 * (k + 1):2 * (k + 1) + 2]
            return [_bezier(t, t0, a[0], out_t, in_t, t1, b[0])]
        raise ValueError("interpolation not covered: %s (stride %d)" % (kind, self.stride))


class ColladaScene:
    def __init__(self, path):
        self.root = ElementTree.parse(path).getroot()
        self.by_id = {e.get("id"): e for e in self.root.iter() if e.get("id")}
        self.channels = {}
        for channel in self.root.iterfind(".//c:library_animations//c:channel", NS):
            address, _, selector = channel.get("target").partition(".")
            self.channels.setdefault(address, []).append(self._channel(channel, selector))

    def _source(self, url):
        source = self.by_id[url.lstrip("#")]
        array = source.find("c:float_array", NS)
        if array is None:
            array = source.find("c:Name_array", NS)
            data = array.text.split()
        else:
            data = _floats(array.text)
        accessor = source.find(".//c:accessor", NS)
        return data, int(accessor.get("stride", "1"))

    def _channel(self, channel, selector):
        sampler = self.by_id[channel.get("source").lstrip("#")]
        inputs = {i.get("semantic"): self._source(i.get("source"))
                  for i in sampler.iterfind("c:input", NS)}
        values, stride = inputs["OUTPUT"]
        return _Channel(inputs["INPUT"][0], values, stride, inputs["INTERPOLATION"][0],
                        inputs.get("IN_TANGENT", ([], 0))[0], inputs.get("OUT_TANGENT", ([], 0))[0],
                        selector)

    def _local(self, node, t):
        local = Matrix.Identity(4)
        for element in node:
            tag = element.tag.split("}")[1]
            if tag not in ("translate", "rotate", "scale", "matrix", "lookat", "skew"):
                continue
            values = _floats(element.text)
            for channel in self.channels.get("%s/%s" % (node.get("id"), element.get("sid")), []):
                animated = channel.value(t)
                if channel.selector:
                    values[SELECTORS[channel.selector]] = animated[0]
                else:
                    values = list(animated)
            local = local @ _transform(tag, values)
        return local

    def _walk(self, nodes, parent, t, out):
        for node in nodes:
            world = parent @ self._local(node, t)
            out.append((node, world))
            self._walk(node.iterfind("c:node", NS), world, t, out)

    def _positions(self, geometry):
        mesh = geometry.find("c:mesh", NS)
        vertices = mesh.find("c:vertices/c:input[@semantic='POSITION']", NS)
        data, stride = self._source(vertices.get("source"))
        points = [Vector(data[i:i + 3]) for i in range(0, len(data), stride)]
        corners = []
        for triangles in mesh.iterfind("c:triangles", NS):
            inputs = triangles.findall("c:input", NS)
            step = 1 + max(int(i.get("offset")) for i in inputs)
            offset = next(int(i.get("offset")) for i in inputs if i.get("semantic") == "VERTEX")
            p = [int(x) for x in triangles.find("c:p", NS).text.split()]
            corners += p[offset::step]
        return points, corners

    def _skinned(self, skin, joints_by_sid):
        points, corners = self._positions(self.by_id[skin.get("source").lstrip("#")])
        bind_shape = _matrix(_floats(skin.find("c:bind_shape_matrix", NS).text))
        joint_url = skin.find("c:joints/c:input[@semantic='JOINT']", NS).get("source")
        names = self._source(joint_url)[0]
        ibm_url = skin.find("c:joints/c:input[@semantic='INV_BIND_MATRIX']", NS).get("source")
        ibms = self._source(ibm_url)[0]
        skinning = [joints_by_sid[name] @ _matrix(ibms[16 * j:16 * j + 16]) @ bind_shape
                    for j, name in enumerate(names)]
        weights_element = skin.find("c:vertex_weights", NS)
        inputs = {i.get("semantic"): int(i.get("offset")) for i in weights_element.iterfind("c:input", NS)}
        weight_url = weights_element.find("c:input[@semantic='WEIGHT']", NS).get("source")
        weights = self._source(weight_url)[0]
        counts = [int(x) for x in weights_element.find("c:vcount", NS).text.split()]
        v = [int(x) for x in weights_element.find("c:v", NS).text.split()]
        step, cursor, posed = len(inputs), 0, []
        for point, count in zip(points, counts):
            total = Vector((0.0, 0.0, 0.0))
            for _ in range(count):
                joint, weight = v[cursor + inputs["JOINT"]], weights[v[cursor + inputs["WEIGHT"]]]
                total += weight * (skinning[joint] @ point)
                cursor += step
            posed.append(total)
        return posed, corners

    def triangles(self, t):
        """World-space triangles at time t (seconds), each as three mathutils Vectors."""
        scene_url = self.root.find("c:scene/c:instance_visual_scene", NS).get("url")
        placed = []
        self._walk(self.by_id[scene_url.lstrip("#")].iterfind("c:node", NS), Matrix.Identity(4), t, placed)
        joints_by_sid = {node.get("sid"): world for node, world in placed if node.get("sid")}
        result = []
        for node, world in placed:
            for instance in node.iterfind("c:instance_geometry", NS):
                points, corners = self._positions(self.by_id[instance.get("url").lstrip("#")])
                points = [world @ p for p in points]
                result += [points[c] for c in corners]
            for instance in node.iterfind("c:instance_controller", NS):
                # A skin's joints place it in the world; the instancing node's matrix plays no part.
                skin = self.by_id[instance.get("url").lstrip("#")].find("c:skin", NS)
                points, corners = self._skinned(skin, joints_by_sid)
                result += [points[c] for c in corners]
        return [result[i:i + 3] for i in range(0, len(result), 3)]
