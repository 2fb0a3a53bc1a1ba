"""Procedural meshes for the production documents, as "Static Mesh" payloads.

Every mesh carries positions, texture coordinates and normals (mask 7); the torus
also carries tangents (mask 15). Triangles wind clockwise seen from outside: the
solid passes cull the counter-clockwise side.
"""
import math

POSITION, TEXCOORD, NORMAL, TANGENT = 1, 2, 4, 8


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _wind_clockwise(vertices, triangle):
    """The triangle's corners in clockwise order seen from the side its normals face;
    None for a triangle without area (the pole of a sphere)."""
    a, b, c = (vertices[i] for i in triangle)
    facing = _cross(_sub(b['position'], a['position']), _sub(c['position'], a['position']))
    if _dot(facing, facing) < 1e-12:
        return None
    outward = tuple(a['normal'][k] + b['normal'][k] + c['normal'][k] for k in range(3))
    if _dot(facing, outward) > 0.0:  # counter-clockwise from outside
        return (triangle[0], triangle[2], triangle[1])
    return triangle


def _flatten(vertex, mask):
    out = list(vertex['position'])
    if mask & TEXCOORD:
        out += vertex['texcoord']
    if mask & NORMAL:
        out += vertex['normal']
    if mask & TANGENT:
        out += vertex['tangent']
    return out


class Mesh:
    """Vertices (dicts of attributes) and triangles (index triples)."""

    def __init__(self, mask):
        self.mask = mask
        self.vertices = []
        self.triangles = []

    def vertex(self, position, texcoord, normal, tangent=None):
        self.vertices.append({'position': position, 'texcoord': texcoord, 'normal': normal,
                              'tangent': tangent})
        return len(self.vertices) - 1

    def quad(self, a, b, c, d):
        self.triangles += [(a, b, c), (a, c, d)]

    def grid(self, columns, rows):
        """Quads between rows of columns + 1 vertices, added row after row."""
        stride = columns + 1
        for row in range(rows):
            for column in range(columns):
                a = row * stride + column
                self.quad(a, a + 1, a + stride + 1, a + stride)

    def payload(self, indexed, round_to):
        """The "Static Mesh" element members: with indices, or expanded to one vertex
        per triangle corner without them."""
        wound = [t for t in (_wind_clockwise(self.vertices, t) for t in self.triangles) if t]
        if indexed:
            order = list(range(len(self.vertices)))
        else:
            order = [i for t in wound for i in t]
        numbers = [round_to(x) for i in order for x in _flatten(self.vertices[i], self.mask)]
        element = {'format': self.mask, 'vertexcount': len(order), 'vertices': numbers}
        if indexed:
            indices = [i for t in wound for i in t]
            element['indexcount'] = len(indices)
            element['indices'] = indices
        return element


def sphere(radius, slices, stacks):
    mesh = Mesh(POSITION | TEXCOORD | NORMAL)
    for stack in range(stacks + 1):
        theta = math.pi * stack / stacks
        for slice_ in range(slices + 1):
            phi = 2.0 * math.pi * slice_ / slices
            normal = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            mesh.vertex(tuple(radius * n for n in normal), (slice_ / slices, 1.0 - stack / stacks), normal)
    mesh.grid(slices, stacks)
    return mesh


def torus(major_radius, minor_radius, segments, sides):
    mesh = Mesh(POSITION | TEXCOORD | NORMAL | TANGENT)
    for segment in range(segments + 1):
        u = 2.0 * math.pi * segment / segments
        for side in range(sides + 1):
            v = 2.0 * math.pi * side / sides
            normal = (math.cos(v) * math.cos(u), math.sin(v), math.cos(v) * math.sin(u))
            ring = major_radius + minor_radius * math.cos(v)
            position = (ring * math.cos(u), minor_radius * math.sin(v), ring * math.sin(u))
            tangent = (-math.sin(u), 0.0, math.cos(u))
            mesh.vertex(position, (4.0 * segment / segments, side / sides), normal, tangent)
    mesh.grid(sides, segments)
    return mesh


# Faces of a box: (normal, u axis, v axis) with u x v = normal, so that each face's
# texture reads left to right and bottom to top seen from outside.
_BOX_FACES = [
    ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
    ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
    ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
    ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
    ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
]


def box(half_x, half_y, half_z):
    half = (half_x, half_y, half_z)
    mesh = Mesh(POSITION | TEXCOORD | NORMAL)
    for normal, u_axis, v_axis in _BOX_FACES:
        corners = []
        for u, v in ((0, 0), (1, 0), (1, 1), (0, 1)):
            position = tuple(half[k] * (normal[k] + (2 * u - 1) * u_axis[k] + (2 * v - 1) * v_axis[k])
                             for k in range(3))
            corners.append(mesh.vertex(position, (float(u), float(v)), tuple(float(n) for n in normal)))
        mesh.quad(*corners)
    return mesh


def ground_plane(half_size):
    mesh = Mesh(POSITION | TEXCOORD | NORMAL)
    corners = [mesh.vertex((half_size * x, 0.0, -half_size * z), ((x + 1) / 2.0, (z + 1) / 2.0),
                           (0.0, 1.0, 0.0))
               for x, z in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    mesh.quad(*corners)
    return mesh
