"""Builds the Blender reference scenes: a COLLADA file and Blender's posed triangles for each.

Run by hand through make_fixtures.sh (CI has no Blender; the outputs are committed):

    blender -b --factory-startup --python make_fixtures.py -- OUTPUT_FOLDER

For each scene NAME it writes NAME.dae (Blender's COLLADA exporter) and NAME.json:

    {"scene": NAME, "fps": 24, "frame_start": 0, "axes": "blender-z-up",
     "frames": [{"frame": f, "time": f / fps, "triangles": [[x,y,z, x,y,z, x,y,z], ...]}]}

The triangles are the depsgraph-evaluated mesh objects in world space, in Blender's own Z-up
axes (the .dae says Z_UP too; a Y-up reader maps (x, y, z) to (x, z, -y)). Blender puts frame f
at f / fps seconds in the file, so "time" is the COLLADA time of that frame. skin_many adds
"triangles_four_largest" per frame (see four_largest_triangles). Numbers keep 6 significant digits.

Before anything is written, collada_meaning.py reads each exported file by the COLLADA rules
alone and must land on Blender's triangles: a fixture never disagrees with its own file.
"""
import json
import math
import os
import re
import sys

import bpy

sys.dont_write_bytecode = True  # keep the fixture folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from collada_meaning import ColladaScene  # noqa: E402

FPS = 24
# Every animation keys its start at frame 0, time 0: sampled at FPS frames a second from its
# first key, frame f is then sample f with no rounding of a start time in between.
FRAME_START, FRAME_END = 0, 24
# How far the file's reading may stray from Blender's, relative to the scene's size: the
# exporter writes 6 significant digits.
SELF_CHECK_TOLERANCE = 2e-4


# ---------------------------------------------------------------- scene building helpers

def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps, scene.render.fps_base = FPS, 1.0
    scene.frame_start, scene.frame_end = FRAME_START, FRAME_END
    return scene


def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


def mesh_object(name, vertices, triangles):
    # Triangles, not quads: the exporter and loop_triangles could split a bent quad differently.
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(vertices, [], triangles)
    mesh.update()
    return link(bpy.data.objects.new(name, mesh))


def box_triangles(corner_of):
    """12 outward triangles of a box whose 8 corners corner_of(i, j, k) gives (i, j, k in 0, 1)."""
    vertices = [corner_of(i, j, k) for i in (0, 1) for j in (0, 1) for k in (0, 1)]
    index = lambda i, j, k: 4 * i + 2 * j + k  # noqa: E731
    quads = [(index(0, 0, 0), index(0, 0, 1), index(0, 1, 1), index(0, 1, 0)),   # -X
             (index(1, 0, 0), index(1, 1, 0), index(1, 1, 1), index(1, 0, 1)),   # +X
             (index(0, 0, 0), index(1, 0, 0), index(1, 0, 1), index(0, 0, 1)),   # -Y
             (index(0, 1, 0), index(0, 1, 1), index(1, 1, 1), index(1, 1, 0)),   # +Y
             (index(0, 0, 0), index(0, 1, 0), index(1, 1, 0), index(1, 0, 0)),   # -Z
             (index(0, 0, 1), index(1, 0, 1), index(1, 1, 1), index(0, 1, 1))]   # +Z
    return vertices, [t for a, b, c, d in quads for t in ((a, b, c), (a, c, d))]


def lopsided_block(name):
    """A box off its pivot with one corner pulled out: no rotation maps it onto itself, so a
    wrong rotation cannot hide in an order-free comparison of triangles."""
    def corner(i, j, k):
        x, y, z = (-0.4, 0.8)[i], (-0.3, 0.5)[j], (-0.2, 0.3)[k]
        return (1.1, 0.7, 0.5) if (i, j, k) == (1, 1, 1) else (x, y, z)
    return mesh_object(name, *box_triangles(corner))


def key(obj, path, index, frame, value, interpolation):
    """Sets one channel and keys it at frame with the given interpolation."""
    getattr(obj, path)[index] = value
    obj.keyframe_insert(path, index=index, frame=frame)
    curve = obj.animation_data.action.fcurves.find(path, index=index)
    for point in curve.keyframe_points:
        if point.co.x == frame:
            point.interpolation = interpolation
    return curve


def key_transforms(obj, interpolation):
    """Translate, rotate and scale keys at uneven frames; X rotation stays static."""
    obj.rotation_mode = "XYZ"
    obj.rotation_euler.x = math.radians(30)
    for frame, x, y, z in [(0, 0.0, 0.0, 0.0), (4, 1.0, -0.5, 0.5), (12, 2.0, 1.0, -0.3), (24, 0.5, 2.0, 1.0)]:
        for axis, value in enumerate((x, y, z)):
            key(obj, "location", axis, frame, value, interpolation)
    for frame, degrees in [(0, 0.0), (9, 75.0), (24, 200.0)]:
        key(obj, "rotation_euler", 2, frame, math.radians(degrees), interpolation)
    for frame, degrees in [(0, 10.0), (16, -35.0), (24, 20.0)]:
        key(obj, "rotation_euler", 1, frame, math.radians(degrees), interpolation)
    for frame, sx, sy, sz in [(0, 1.0, 1.0, 1.0), (6, 1.6, 1.0, 0.7), (24, 0.8, 1.4, 1.2)]:
        for axis, value in enumerate((sx, sy, sz)):
            key(obj, "scale", axis, frame, value, interpolation)


# ---------------------------------------------------------------- the scenes
# Each builder returns (export options, frames to compare).

DECOMPOSED_KEYS = dict(export_animation_type_selection="keys",
                       export_object_transformation_type_selection="decomposed",
                       export_animation_transformation_type_selection="decomposed")
SAMPLED_MATRICES = dict(export_animation_type_selection="sample", sampling_rate=1,
                        export_object_transformation_type_selection="matrix",
                        export_animation_transformation_type_selection="matrix",
                        include_armatures=True)


def build_anim_linear():
    key_transforms(lopsided_block("Block"), "LINEAR")
    return DECOMPOSED_KEYS, [0, 3, 4, 10, 17, 24]


def build_anim_step():
    key_transforms(lopsided_block("Block"), "CONSTANT")
    # Interior keys are left out: a key's time is written rounded, so whether a sample on that
    # very frame falls before or after the step is the rounding's choice, not the scene's.
    return dict(DECOMPOSED_KEYS, stepped=True), [0, 3, 5, 11, 20, 24]


def build_anim_bezier():
    block = lopsided_block("Block")
    block.rotation_mode = "XYZ"
    block.rotation_euler.x = math.radians(-25)
    block.scale = (1.0, 1.5, 0.8)
    # (frame, value, left handle (frames before, value change), right handle (frames after, change))
    curves = {("location", 0): [(0, 0.0, (3, 0.0), (4, 1.5)), (10, 2.0, (2, -0.8), (5, 0.2)),
                                (24, 1.0, (6, 0.9), (3, 0.0))],
              ("location", 2): [(0, 0.0, (3, 0.0), (2, -1.0)), (10, 0.5, (4, 0.6), (3, -0.6)),
                                (24, 1.2, (5, -0.4), (3, 0.0))],
              ("rotation_euler", 2): [(0, 0.0, (3, 0.0), (5, 1.2)), (10, 1.0, (2, 0.1), (6, -0.9)),
                                      (24, 2.5, (4, -0.7), (3, 0.0))]}
    for (path, index), keys in curves.items():
        for frame, value, _, _ in keys:
            curve = key(block, path, index, frame, value, "BEZIER")
        for point, (frame, value, left, right) in zip(curve.keyframe_points, keys):
            point.handle_left_type = point.handle_right_type = "FREE"
            point.handle_left = (frame - left[0], value + left[1])
            point.handle_right = (frame + right[0], value + right[1])
    return dict(DECOMPOSED_KEYS, keep_smooth_curves=True, own_handles=True), [0, 4, 7, 10, 15, 20, 24]


def build_anim_parented():
    base = lopsided_block("Base")
    for frame, x, degrees in [(0, 0.0, 0.0), (8, 1.0, 60.0), (24, -0.5, 150.0)]:
        key(base, "location", 0, frame, x, "LINEAR")
        key(base, "rotation_euler", 2, frame, math.radians(degrees), "LINEAR")
    child = lopsided_block("Child")
    child.parent = base
    child.location = (1.5, 0.2, 0.4)
    child.scale = (0.5, 0.5, 0.5)
    for frame, degrees in [(0, 0.0), (14, 90.0), (24, 45.0)]:
        key(child, "rotation_euler", 0, frame, math.radians(degrees), "LINEAR")
    return DECOMPOSED_KEYS, [0, 5, 8, 16, 24]


def armature(name, bone_count, bone_length, location, degrees_z):
    data = bpy.data.armatures.new(name)
    rig = link(bpy.data.objects.new(name, data))
    rig.location = location
    rig.rotation_euler.z = math.radians(degrees_z)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    parent = None
    for i in range(bone_count):
        bone = data.edit_bones.new("Bone%d" % i)
        bone.head, bone.tail = (i * bone_length, 0, 0), ((i + 1) * bone_length, 0, 0)
        bone.parent, bone.use_connect = parent, parent is not None
        parent = bone
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


def tube_along_x(name, segments, length, half_width):
    """A square tube from x = 0 to length, cut into segments, capped: 8 * segments + 4 triangles."""
    rings = [[(length * s / segments, y, z) for y, z in
              ((-half_width, -half_width), (half_width, -half_width), (half_width, half_width),
               (-half_width, half_width))] for s in range(segments + 1)]
    vertices = [v for ring in rings for v in ring]
    triangles = []
    for s in range(segments):
        for c in range(4):
            a, b = 4 * s + c, 4 * s + (c + 1) % 4
            triangles += [(a, b, b + 4), (a, b + 4, a + 4)]
    last = 4 * segments
    triangles += [(0, 3, 2), (0, 2, 1), (last, last + 1, last + 2), (last, last + 2, last + 3)]
    return mesh_object(name, vertices, triangles)


def skin(mesh, rig, weights_of):
    """Binds mesh, built in the rig's space, to rig; weights_of(vertex position) gives
    {bone index: weight}. The mesh object stays unparented at the origin with its vertices moved
    along the bones: Blender writes an identity bind-shape matrix and puts the mesh object's own
    placement on the node that instances the skin, where COLLADA does not apply it to a skin."""
    groups = [mesh.vertex_groups.new(name=bone.name) for bone in rig.data.bones]
    for vertex in mesh.data.vertices:
        for bone, weight in weights_of(vertex.co).items():
            groups[bone].add([vertex.index], weight, "REPLACE")
    bpy.context.view_layer.update()
    mesh.data.transform(rig.matrix_world)
    mesh.modifiers.new("Armature", "ARMATURE").object = rig


def key_bones(rig, keys):
    """keys: {bone index: [(frame, (x, y, z) degrees)]}, Euler XYZ in the bone's own axes."""
    for bone, frames in keys.items():
        pose_bone = rig.pose.bones["Bone%d" % bone]
        pose_bone.rotation_mode = "XYZ"
        for frame, degrees in frames:
            pose_bone.rotation_euler = [math.radians(d) for d in degrees]
            pose_bone.keyframe_insert("rotation_euler", frame=frame)


def build_skin_arm():
    rig = armature("Rig", 3, 1.0, (0.3, -0.2, 0.5), 20)
    arm = tube_along_x("Arm", 6, 3.0, 0.25)
    # Two bones at most, blended across each joint; the outer ring of a joint leans one way.
    table = {0.0: {0: 1.0}, 0.5: {0: 0.9, 1: 0.1}, 1.0: {0: 0.5, 1: 0.5}, 1.5: {1: 0.75, 0: 0.25},
             2.0: {1: 0.4, 2: 0.6}, 2.5: {2: 0.85, 1: 0.15}, 3.0: {2: 1.0}}
    skin(arm, rig, lambda co: table[round(co.x * 2) / 2])
    # The first frame is the rest pose: the target format stores a skinned mesh posed at its
    # first frame, so the bind pose and frame 1 must agree.
    key_bones(rig, {0: [(0, (0, 0, 0)), (12, (0, 0, 35)), (24, (0, 0, 10))],
                    1: [(0, (0, 0, 0)), (12, (40, 0, 0)), (24, (-20, 0, -30))],
                    2: [(0, (0, 0, 0)), (12, (0, 0, -30)), (24, (25, 0, 35))]})
    return SAMPLED_MATRICES, [0, 6, 12, 18, 24]


def many_weights(co):
    # Overlapping bell curves over a 6-bone chain: the middle of the strip gets 5 or 6 bones.
    raw = {b: math.exp(-((co.x - (b + 0.5) * 0.5) / 0.8) ** 2) for b in range(6)}
    kept = {b: w for b, w in raw.items() if w > 0.02}
    total = sum(kept.values())
    return {b: w / total for b, w in kept.items()}


def build_skin_many():
    rig = armature("Rig", 6, 0.5, (0.0, 0.0, 0.0), 0)
    strip = tube_along_x("Strip", 6, 3.0, 0.2)
    skin(strip, rig, many_weights)
    key_bones(rig, {b: [(0, (0, 0, 0)), (12, (8 * (b % 2), 0, 6 + 2 * b)), (24, (0, 5, -4 - b))]
                    for b in range(6)})
    return SAMPLED_MATRICES, [0, 8, 12, 24]


SCENES = {"anim_linear": build_anim_linear, "anim_step": build_anim_step,
          "anim_bezier": build_anim_bezier, "anim_parented": build_anim_parented,
          "skin_arm": build_skin_arm, "skin_many": build_skin_many}


# ---------------------------------------------------------------- export and evaluation

DECOMPOSED_ORDER = re.compile(
    r"(?P<indent>[ \t]*)(?P<scale><scale sid=\"scale\">[^<]*</scale>)\s*"
    r"(?P<rz><rotate sid=\"rotationZ\">[^<]*</rotate>)\s*"
    r"(?P<ry><rotate sid=\"rotationY\">[^<]*</rotate>)\s*"
    r"(?P<rx><rotate sid=\"rotationX\">[^<]*</rotate>)\s*"
    r"(?P<translate><translate sid=\"location\">[^<]*</translate>)")


def put_decomposed_in_collada_order(text):
    """Blender writes a decomposed node as scale, rotateZ, rotateY, rotateX, translate, but
    COLLADA applies the element written last first, so read as written the node would be
    translated first and scaled last. Blender's own matrix is T * Rz * Ry * Rx * S (Euler XYZ),
    which COLLADA spells translate, rotateZ, rotateY, rotateX, scale: reorder to that."""
    def reorder(match):
        parts = [match.group(g) for g in ("translate", "rz", "ry", "rx", "scale")]
        return match.group("indent") + ("\n" + match.group("indent")).join(parts)
    text, count = DECOMPOSED_ORDER.subn(reorder, text)
    return text, count


def write_own_handles(text):
    """The exporter writes tangents of handles it recomputes (flat at the ends, a third of the
    interval, as if automatic), not the curve's own: put the curve's handles in, as (seconds,
    value) pairs, rotations in degrees like the values."""
    for obj in bpy.context.scene.objects:
        if not obj.animation_data:
            continue
        action = obj.animation_data.action
        for curve in action.fcurves:
            unit = math.degrees(1) if curve.data_path == "rotation_euler" else 1.0
            prefix = "%s_%s_%s_%s" % (obj.name, action.name, curve.data_path, "XYZ"[curve.array_index])
            for name, side in (("intangent", "handle_left"), ("outtangent", "handle_right")):
                pairs = ["%.7g %.7g" % (getattr(p, side).x / FPS, getattr(p, side).y * unit)
                         for p in curve.keyframe_points]
                text, count = re.subn(r'(<float_array id="%s-%s-array"[^>]*>)[^<]*' % (prefix, name),
                                      lambda m: m.group(1) + " ".join(pairs), text)
                assert count == 1, prefix + " " + name
    return text


def export(path, options):
    options = dict(options)
    stepped = options.pop("stepped", False)
    own_handles = options.pop("own_handles", False)
    bpy.context.scene.frame_set(FRAME_START)
    bpy.ops.wm.collada_export(filepath=path, include_animations=True, triangulate=True,
                              use_blender_profile=False, limit_precision=True, **options)
    with open(path) as f:
        text = f.read()
    if options.get("export_object_transformation_type_selection") == "decomposed":
        text, count = put_decomposed_in_collada_order(text)
        nodes = text.count("<node ")
        assert count == nodes, "reordered %d of %d nodes" % (count, nodes)
    if stepped:
        # The exporter writes its keys LINEAR whatever the curve's interpolation; it keys every
        # channel at the union of the object's key frames, which a stepped curve holds exactly.
        text = re.sub(r"(<Name_array [^>]*interpolation-array[^>]*>)([^<]*)",
                      lambda m: m.group(1) + m.group(2).replace("LINEAR", "STEP"), text)
    if own_handles:
        text = write_own_handles(text)
    # Fixed dates keep a regenerated file identical when nothing else changed.
    text = re.sub(r"<(created|modified)>[^<]*<", r"<\1>2024-01-01T00:00:00<", text)
    with open(path, "w") as f:
        f.write(text)


def blender_triangles(frame):
    scene = bpy.context.scene
    scene.frame_set(frame)
    graph = bpy.context.evaluated_depsgraph_get()
    triangles = []
    for obj in scene.objects:
        if obj.type != "MESH":
            continue
        evaluated = obj.evaluated_get(graph)
        mesh = evaluated.to_mesh()
        mesh.calc_loop_triangles()
        world = [evaluated.matrix_world @ v.co for v in mesh.vertices]
        triangles += [[world[i] for i in t.vertices] for t in mesh.loop_triangles]
        evaluated.to_mesh_clear()
    return triangles


def four_largest_triangles(frames):
    """Blender's triangles when every vertex keeps only its four largest weights, renormalised:
    the closest a format with four influences per vertex can come to the full skin."""
    for obj in bpy.context.scene.objects:
        for vertex in obj.data.vertices if obj.type == "MESH" else []:
            ranked = sorted(vertex.groups, key=lambda g: -g.weight)
            kept = [(g.group, g.weight) for g in ranked[:4]]
            total = sum(w for _, w in kept)
            for g in ranked[4:]:
                obj.vertex_groups[g.group].remove([vertex.index])
            for group, weight in kept:
                obj.vertex_groups[group].add([vertex.index], weight / total, "REPLACE")
    return {frame: blender_triangles(frame) for frame in frames}


def mismatch(expected, actual):
    """Largest distance from a triangle of one list to the nearest triangle of the other,
    corners compared in turn with the winding kept; infinite when the counts differ."""
    if len(expected) != len(actual):
        return math.inf

    def one_way(a_list, b_list):
        worst = 0.0
        for a in a_list:
            best = min(max((a[i] - b[(i + shift) % 3]).length for i in range(3))
                       for b in b_list for shift in range(3))
            worst = max(worst, best)
        return worst
    return max(one_way(expected, actual), one_way(actual, expected))


def diagonal(triangles):
    points = [p for t in triangles for p in t]
    return math.dist([min(p[i] for p in points) for i in range(3)],
                     [max(p[i] for p in points) for i in range(3)])


def number(x):
    return float("%.6g" % x) + 0.0  # + 0.0 turns -0.0 into 0.0


def triangle_rows(triangles):
    return [[number(c) for p in t for c in p] for t in triangles]


def write_json(path, record):
    # One triangle per line: readable, and small diffs when a scene changes.
    text = json.dumps(record, separators=(",", ":"))
    text = text.replace("[[", "[\n[").replace("],[", "],\n[").replace("]]", "]\n]")
    with open(path, "w") as f:
        f.write(text + "\n")


def make(name, build, folder):
    reset_scene()
    options, frames = build()
    dae = os.path.join(folder, name + ".dae")
    export(dae, options)
    expected = {frame: blender_triangles(frame) for frame in frames}

    reading = ColladaScene(dae)
    size = max(diagonal(t) for t in expected.values())
    for frame in frames:
        error = mismatch(expected[frame], reading.triangles(frame / FPS))
        print("%s frame %d: file vs Blender %.3g (scene diagonal %.3g)" % (name, frame, error, size))
        if not error <= SELF_CHECK_TOLERANCE * size:
            raise SystemExit("%s: the exported file does not mean Blender's scene at frame %d" % (name, frame))

    record = {"scene": name, "fps": FPS, "frame_start": FRAME_START, "axes": "blender-z-up", "frames": []}
    four = four_largest_triangles(frames) if name == "skin_many" else None
    for frame in frames:
        entry = {"frame": frame, "time": number(frame / FPS), "triangles": triangle_rows(expected[frame])}
        if four:
            entry["triangles_four_largest"] = triangle_rows(four[frame])
            print("%s frame %d: four largest weights vs all %.3g" % (name, frame, mismatch(expected[frame], four[frame])))
        record["frames"].append(entry)
    write_json(os.path.join(folder, name + ".json"), record)


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    folder = os.path.abspath(args[0] if args else os.path.dirname(os.path.abspath(__file__)))
    only = set(args[1:])
    for name, build in SCENES.items():
        if not only or name in only:
            make(name, build, folder)


main()
