"""Writes node-graph documents (".vtr"): a list of typed nodes with ids, payloads and
slot settings, in the JSON layout the player's loader reads.

Nodes get ids in the order they are added; graphs place their members on an
editor grid. The text has one node per line so that a change reads as a small diff.
"""
import json


class NodeId(int):
    """The id of a node of the document, told apart from a plain number setting."""


def number(value, digits=4):
    """A float rounded for the file, written as an integer when it is one."""
    rounded = round(float(value), digits)
    if rounded == int(rounded):
        return int(rounded)
    return rounded


def vec3(x, y, z):
    return {'x': number(x), 'y': number(y), 'z': number(z)}


def vec4(x, y, z, w):
    return {'x': number(x), 'y': number(y), 'z': number(z), 'w': number(w)}


def value(default, source=None):
    """A value slot setting: its default (a number or a vector object) and
    optionally the id of the node it draws from."""
    setting = {'default': number(default) if isinstance(default, (int, float)) else default}
    if source is not None:
        setting['id'] = source
    return setting


def _keys(points, linear):
    return [{'time': number(t), 'value': number(v), 'autotangent': True, 'breakpoint': False,
             'linear': linear} for t, v in points]


class DocumentBuilder:
    def __init__(self):
        self.nodes = []

    def add(self, node_class, name=None, slots=None, **payload):
        """Adds a node and returns its id; payload keys go into the element as they are."""
        element = {'node': node_class, 'id': NodeId(len(self.nodes) + 1)}
        if name:
            element['name'] = name
        element.update(payload)
        if slots:
            element['slots'] = slots
        self.nodes.append(element)
        return element['id']

    def spline(self, name, base=(), linear=False, noise=(), spike_period=(), spike_intensity=(),
               quantized=(), slots=None):
        """A "Float Spline"; each component is a list of (time in beats, value) keys."""
        payload = {}
        for key, points, straight in (('base', base, linear), ('noise', noise, False),
                                      ('beat_spike_frequency', spike_period, False),
                                      ('beat_spike_intensity', spike_intensity, False),
                                      ('beat_quantizer', quantized, True)):
            if points:
                payload[key] = _keys(points, straight)
        return self.add('Float Spline', name, slots, **payload)

    def graph(self, name, members, column):
        """A "Graph" holding members, laid out in one editor column per graph."""
        by_id = {element['id']: element for element in self.nodes}
        for row, member in enumerate(members):
            by_id[member].setdefault('position', {'x': 260 * column, 'y': 90 * row})
        return self.add('Graph', name, {'nodes': list(members)})

    def text(self):
        lines = [json.dumps(element, separators=(',', ':'), ensure_ascii=True)
                 for element in self.nodes]
        return '{"nodes":[\n' + ',\n'.join(lines) + '\n]}\n'
