"""Writes node-graph documents (".vtr"): a list of typed nodes with ids, payloads and
slot settings, in the canonical layout the player itself saves documents in, so that
"cadence format" leaves the output as it is.

Nodes get ids in the order they are added; graphs place their members on an
editor grid. The canonical layout: two-space indentation, one member per line,
members in the order node, id, name, position, payload, slots; slots in the order
their class builds them, a value slot only when it is connected or off its class's
default; numbers as the shortest text that reads back to the same 32-bit float.
"""
import json
import re
import struct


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


ZERO3 = (0, 0, 0)

# Each class's input slots in the order it builds them, with the default a value
# slot starts from (None for a slot that only takes connections).
CLASS_SLOTS = {
    'Document': [('graphs', None), ('movie', None), ('properties', None)],
    'Graph': [('nodes', None)],
    'Properties': [('BPM', 135)],
    'Movie': [('clips', None)],
    'Clip': [('scene', None), ('Start time', 0), ('Clip Length', 0), ('Track', 0),
             ('Clear color buffer', 0), ('Clear depth buffer', 0),
             ('Copy to secondary buffer', 0)],
    'Scene': [('Drawables', None), ('Camera', None), ('Shadow map size', (30, 30, 50)),
              ('Skylight direction', (0.5, 0.5, 0.5)), ('Skylight color', (1, 1, 1)),
              ('Ambient factor', 0.2), ('Shadow spread', 10), ('Sample spread', 5)],
    'Drawable': [('Mesh', None), ('Material', None), ('Children', None), ('Move', ZERO3),
                 ('Rotate', ZERO3), ('Scale', 0), ('Instances', 1)],
    'Camera': [('Field of view', 1.0471976), ('Far Z', 1000), ('Near Z', 1), ('Distance', 50),
               ('Target', ZERO3), ('Orientation', ZERO3), ('Shake', 0), ('ShakeTime', 0),
               ('ShakeSpeed', 0)],
    'Material': [('Solid Pass', None), ('Shadow Pass', None)],
    'Pass': [('Fragment shader', None), ('Vertex shader', None), ('Face mode', 0),
             ('Blending', 0)],
    'Float Spline': [('Noise enabled', 0), ('Noise velocity', 20), ('Beat spike enabled', 0),
                     ('Beat spike length', 0.5), ('Beat spike easing', 1), ('Quantizer freq', 0)],
    'Floats To Vec3': [('X', 0), ('Y', 0), ('Z', 0)],
}

PAYLOAD_ORDER = ['value', 'base', 'noise', 'beat_spike_frequency', 'beat_spike_intensity',
                 'beat_quantizer', 'width', 'height', 'type', 'base64', 'format', 'vertexcount',
                 'vertices', 'indices', 'indexcount', 'source']
INTEGER_MEMBERS = {'width', 'height', 'format', 'vertexcount', 'indices', 'indexcount'}
PARAMETER_ZERO = {'float': 0, 'vec2': (0, 0), 'vec3': ZERO3, 'vec4': (0, 0, 0, 0)}


def stub_parameters(source):
    """The input slots a stub of this source has: its ":param" lines in order, with
    the zero a parameter slot starts from (None for a texture); mat4 has no slot."""
    slots = []
    for kind, name in re.findall(r'^:param\s+(\w+)\s+(\w+)', source, re.M):
        if kind.startswith('sampler'):
            slots.append((name, None))
        elif kind in PARAMETER_ZERO:
            slots.append((name, PARAMETER_ZERO[kind]))
    return slots


def float32(x):
    return struct.unpack('<f', struct.pack('<f', float(x)))[0]


def float_text(x):
    """The shortest decimal that reads back to the same 32-bit float, in the form
    C++'s std::to_chars gives it: plain or scientific, whichever is shorter."""
    f = float32(x)
    if f == 0:
        return '-0' if str(f).startswith('-') else '0'
    for precision in range(1, 10):
        mantissa = '%.*e' % (precision - 1, f)
        if float32(float(mantissa)) == f:
            break
    sign = '-' if mantissa.startswith('-') else ''
    digits, exponent = mantissa.lstrip('-').split('e')
    digits = digits.replace('.', '').rstrip('0') or '0'
    exponent = int(exponent)
    scientific = sign + digits[0] + ('.' + digits[1:] if len(digits) > 1 else '') + \
        'e' + ('-' if exponent < 0 else '+') + '%02d' % abs(exponent)
    if exponent >= len(digits) - 1:
        plain = digits + '0' * (exponent - len(digits) + 1)
    elif exponent >= 0:
        plain = digits[:exponent + 1] + '.' + digits[exponent + 1:]
    else:
        plain = '0.' + '0' * (-exponent - 1) + digits
    plain = sign + plain
    return plain if len(plain) <= len(scientific) else scientific


def _vector(components):
    return '{' + ', '.join('"%s": %s' % (axis, float_text(c))
                           for axis, c in zip('xyzw', components)) + '}'


def _vector_components(setting):
    if isinstance(setting, dict):
        return tuple(setting[axis] for axis in 'xyzw' if axis in setting)
    return setting


def _same_default(default, class_default):
    if isinstance(class_default, tuple):
        mine = _vector_components(default)
        return tuple(float32(c) for c in mine) == tuple(float32(c) for c in class_default)
    return float32(default) == float32(class_default)


def _value_text(value):
    if isinstance(value, dict):
        return _vector(_vector_components(value))
    return float_text(value)


def _key_text(key):
    return ('{"time": %s, "value": %s, "autotangent": %s, "breakpoint": %s, "linear": %s}'
            % (float_text(key['time']), float_text(key['value']),
               *('true' if key[flag] else 'false'
                 for flag in ('autotangent', 'breakpoint', 'linear'))))


def _payload_text(key, value):
    if key in ('base', 'noise', 'beat_spike_frequency', 'beat_spike_intensity',
               'beat_quantizer'):
        return '[' + ','.join('\n        ' + _key_text(k) for k in value) + '\n      ]'
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, list):
        convert = str if key in INTEGER_MEMBERS else float_text
        return '[' + ', '.join(convert(v) for v in value) + ']'
    if key in INTEGER_MEMBERS:
        return str(value)
    return _value_text(value)


def _slot_text(setting, class_default):
    """The member text of one slot, or None when the class's default stands."""
    if class_default is None or not isinstance(setting, dict):
        if isinstance(setting, list):
            return '[' + ', '.join(str(i) for i in setting) + ']' if setting else None
        return str(setting)
    if 'id' not in setting and _same_default(setting['default'], class_default):
        return None
    text = '{"default": ' + _value_text(setting['default'])
    if 'id' in setting:
        text += ', "id": %d' % setting['id']
    return text + '}'


class DocumentBuilder:
    def __init__(self, solid_material_source=''):
        """solid_material_source: the library's solid fragment stub, whose parameters
        are the slots of every "Solid Material"."""
        self.nodes = []
        self.solid_material_slots = stub_parameters(solid_material_source)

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

    def _class_slots(self, element):
        if element['node'] == 'Solid Material':
            return self.solid_material_slots
        if element['node'] == 'Stub':
            return stub_parameters(element.get('source', ''))
        return CLASS_SLOTS.get(element['node'], [])

    def _element_text(self, element):
        members = ['"node": ' + json.dumps(element['node'], ensure_ascii=False),
                   '"id": %d' % element['id']]
        if element.get('name'):
            members.append('"name": ' + json.dumps(element['name'], ensure_ascii=False))
        position = element.get('position')
        if position and (position['x'] != 0 or position['y'] != 0):
            members.append('"position": ' + _vector((position['x'], position['y'])))
        for key in PAYLOAD_ORDER:
            if key in element:
                members.append('"%s": %s' % (key, _payload_text(key, element[key])))
        settings = element.get('slots') or {}
        slots = []
        for name, class_default in self._class_slots(element):
            if name in settings:
                text = _slot_text(settings[name], class_default)
                if text is not None:
                    slots.append('        %s: %s' % (json.dumps(name, ensure_ascii=False), text))
        unknown = set(settings) - {name for name, _ in self._class_slots(element)}
        if unknown:
            raise ValueError('%s %d: no such slots %s' % (element['node'], element['id'],
                                                          sorted(unknown)))
        if slots:
            members.append('"slots": {\n' + ',\n'.join(slots) + '\n      }')
        return '    {\n' + ',\n'.join('      ' + m for m in members) + '\n    }'

    def text(self):
        if not self.nodes:
            return '{\n  "nodes": []\n}\n'
        return ('{\n  "nodes": [\n' + ',\n'.join(self._element_text(e) for e in self.nodes) +
                '\n  ]\n}\n')
