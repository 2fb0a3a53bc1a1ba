#!/usr/bin/env python3
"""Generates the bundled production's documents, "demo.vtr" and "loading.vtr".

    tools/make_documents.py [OUTPUT_FOLDER]     (default: production/)

The demo runs MOVIE_BEATS beats at BPM (demo_timing) in four scenes:
  orbit   a torus pulsing with the kick round a bouncing pearl, lit pillars turning
  ring    a ring of instanced boxes hopping in a wave round a glowing core
  monitor a monitor that shows the orbit scene the track below drew this frame
  finale  the ring, the core and the torus under a fading sky-light
Splines play in clip-local beats, and every clip starts on a section boundary,
so beat spikes and quantizer steps fall on the music's beats. The output depends
only on this folder and the library stubs it copies, byte for byte.
"""
import os
import sys

import demo_timing as timing
import meshes
import textures
from document_builder import DocumentBuilder, NodeId, number, value, vec3, vec4

HERE = os.path.dirname(os.path.abspath(__file__))
PRODUCTION = os.path.join(HERE, '..', 'production')


def library_stub(name):
    with open(os.path.join(PRODUCTION, 'engine', 'main', name + '.shader'), encoding='utf-8') as f:
        return f.read()


def document_stub(name):
    with open(os.path.join(HERE, 'document_stubs', name + '.shader'), encoding='utf-8') as f:
        return f.read()


def mesh_node(doc, name, mesh, indexed):
    return doc.add('Static Mesh', name, **mesh.payload(indexed, lambda x: number(x, 4)))


def spike(length, easing):
    return {'Beat spike enabled': value(1), 'Beat spike length': value(length),
            'Beat spike easing': value(easing)}


def noise(velocity):
    return {'Noise enabled': value(1), 'Noise velocity': value(velocity)}


def on_every_beat(doc, name, intensity, length, easing, base=((0, 0),)):
    """A spline that kicks up at the start of every beat."""
    return doc.spline(name, base=base, spike_period=[(0, 1)], spike_intensity=intensity,
                      slots=spike(length, easing))


def setting(default, source_or_default):
    """A value slot setting from either a default or the id of the node to draw from."""
    if isinstance(source_or_default, NodeId):
        return value(default, source_or_default)
    if isinstance(source_or_default, tuple):
        return value(vec3(*source_or_default))
    return value(source_or_default)


def floats_to_vec3(doc, name, x=0.0, y=0.0, z=0.0):
    """A "Floats To Vec3"; each component is a number or the id of a float node."""
    return doc.add('Floats To Vec3', name, {'X': setting(0, x), 'Y': setting(0, y),
                                            'Z': setting(0, z)})


def camera(doc, name, distance, target, pitch, yaw, shake, shake_time):
    orientation = floats_to_vec3(doc, name + ' orientation', x=pitch, y=yaw)
    return doc.add('Camera', name, {
        'Field of view': value(0.95), 'Near Z': value(0.5), 'Far Z': value(150),
        'Distance': value(20, distance), 'Target': value(vec3(0, 0, 0), target),
        'Orientation': value(vec3(0, 0, 0), orientation),
        'Shake': value(0, shake), 'ShakeTime': value(0, shake_time), 'ShakeSpeed': value(7),
    }), orientation


def drawable(doc, name, mesh=None, material=None, children=(), move=None, rotate=None,
             scale=0.0, instances=1):
    """move and rotate are (x, y, z) defaults or the id of a vec3 node."""
    slots = {}
    if mesh:
        slots['Mesh'] = mesh
    if material:
        slots['Material'] = material
    if children:
        slots['Children'] = list(children)
    for key, placement in (('Move', move), ('Rotate', rotate)):
        if placement:
            slots[key] = setting(vec3(0, 0, 0), placement)
    if scale:
        slots['Scale'] = value(scale)
    if instances != 1:
        slots['Instances'] = value(instances)
    return doc.add('Drawable', name, slots)


def scene(doc, name, drawables, camera_id, light_direction, light_color, ambient, box):
    """light_color and ambient are defaults or the id of the node that drives them."""
    return doc.add('Scene', name, {
        'Drawables': list(drawables), 'Camera': camera_id,
        'Shadow map size': value(vec3(*box)), 'Skylight direction': value(vec3(*light_direction)),
        'Skylight color': setting(vec3(1, 1, 1), light_color),
        'Ambient factor': setting(0.3, ambient),
        'Shadow spread': value(2.5), 'Sample spread': value(1.5),
    })


def clip(doc, name, scene_id, start, length, track, copy_to_secondary=False):
    return doc.add('Clip', name, {
        'scene': scene_id, 'Start time': value(start), 'Clip Length': value(length),
        'Track': value(track), 'Clear color buffer': value(1), 'Clear depth buffer': value(1),
        'Copy to secondary buffer': value(1 if copy_to_secondary else 0),
    })


def stub(doc, name, source, parameters=None):
    """A document-made "Stub" with its source text and parameter settings."""
    return doc.add('Stub', name, parameters, source=source)


def document_material(doc, name, solid_vertex, solid_fragment, shadow_vertex, shadow_fragment):
    """A "Material" with two document-made passes: the solid one culls like the solid
    material, the shadow one like the built-in shadow pass. Returns (material, passes)."""
    solid = doc.add('Pass', name + ' solid pass', {
        'Vertex shader': solid_vertex, 'Fragment shader': solid_fragment,
        'Face mode': value(0), 'Blending': value(1)})
    shadow = doc.add('Pass', name + ' shadow pass', {
        'Vertex shader': shadow_vertex, 'Fragment shader': shadow_fragment,
        'Face mode': value(1), 'Blending': value(0)})
    return doc.add('Material', name, {'Solid Pass': solid, 'Shadow Pass': shadow}), [solid, shadow]


def solid_material(doc, name, color, emissive=0.0, specular=0.3, texture=None, uv_scale=1.0):
    """color is an (r, g, b) default or the id of a vec4 node; emissive a default or a node id."""
    slots = {
        'color': (value(vec4(0, 0, 0, 1), color) if isinstance(color, NodeId)
                  else value(vec4(color[0], color[1], color[2], 1))),
        'emissive': setting(0, emissive),
        'specular': value(specular),
    }
    if texture:
        slots['diffuseMap'] = texture
        slots['uvScale'] = value(uv_scale)
    return doc.add('Solid Material', name, slots)


def build_demo():
    doc = DocumentBuilder(library_stub('material/solid/solidPass-fragment'))
    beats = timing.SECTION_BEATS * 2  # every clip lasts two sections

    # Assets ----------------------------------------------------------------
    sphere = mesh_node(doc, 'sphere', meshes.sphere(1.0, 32, 16), indexed=True)
    torus = mesh_node(doc, 'torus', meshes.torus(1.0, 0.28, 64, 20), indexed=True)
    cube = mesh_node(doc, 'cube', meshes.box(1.0, 1.0, 1.0), indexed=False)
    pillar = mesh_node(doc, 'pillar', meshes.box(0.7, 3.0, 0.7), indexed=False)
    panel = mesh_node(doc, 'monitor panel', meshes.box(4.8, 2.7, 0.12), indexed=False)
    ground = mesh_node(doc, 'ground', meshes.ground_plane(60.0), indexed=False)
    tiles = doc.add('Texture', 'floor tiles', **textures.checker_tiles())
    grille = doc.add('Texture', 'aperture grille', **textures.aperture_grille())
    credit = doc.add('String', 'made by tools/make_documents.py')
    assets = [sphere, torus, cube, pillar, panel, ground, tiles, grille, credit]

    # Time and motion shared by the scenes ----------------------------------
    global_time = doc.add('Global Time', 'movie time')
    scene_time = doc.add('Scene Time', 'clip time')
    kick_shake = on_every_beat(doc, 'kick shake', [(0, 0.04), (beats, 0.07)], 0.3, 2.0)
    core_glow = on_every_beat(doc, 'core glow', [(0, 0.7)], 0.45, 2.0, base=[(0, 0.3)])
    torus_glow = doc.spline(
        'torus glow', base=[(0, 0.05), (beats, 0.15)], noise=[(0, 0.03)],
        spike_period=[(0, 1)], spike_intensity=[(0, 0.6), (beats - 4, 0.9), (beats, 0.5)],
        quantized=[(0, 0), (beats, 0.24)],
        slots=dict(noise(6), **spike(0.5, 1.5), **{'Quantizer freq': value(8)}))
    torus_tilt = doc.spline('torus tilt', base=[(0, 1.2), (16, 0.85), (beats, 1.3)],
                            noise=[(0, 0.08)], slots=noise(1.5))
    torus_spin = doc.spline('torus spin', base=[(0, 0), (beats, 3.2)], linear=True)
    torus_turn = floats_to_vec3(doc, 'torus turn', x=torus_tilt, y=torus_spin)
    motion = [global_time, scene_time, kick_shake, core_glow, torus_glow, torus_tilt, torus_spin,
              torus_turn]

    # Materials -------------------------------------------------------------
    pearl = doc.add('Vec4', 'pearl', value=vec4(0.85, 0.88, 0.95, 1))
    floor_material = solid_material(doc, 'floor', (0.34, 0.35, 0.4), specular=0.15, texture=tiles,
                                    uv_scale=30)
    torus_material = solid_material(doc, 'torus', (1.0, 0.3, 0.04), emissive=torus_glow,
                                    specular=0.8)
    pearl_material = solid_material(doc, 'pearl', pearl, specular=1.0)
    pillar_material = solid_material(doc, 'pillar', (0.3, 0.36, 0.5), specular=0.3, texture=tiles,
                                     uv_scale=1)
    core_material = solid_material(doc, 'core', (0.1, 0.42, 1.0), emissive=core_glow,
                                   specular=0.5)

    # The ring: a material of the document's own, whose passes place the
    # instances of one draw round a ring and colour them from a palette stub.
    ring_radius = doc.add('Float', 'ring radius', value=12)
    ring_count = doc.add('Float', 'ring count', value=24)
    ring_twist = doc.spline('ring twist', base=[(0, 0), (beats, 1.6)], linear=True)
    ring_lift = on_every_beat(doc, 'ring hop', [(0, 0.8), (beats, 1.8)], 0.45, 2.0)
    ring_hue = doc.spline('ring hue', quantized=[(0, 0), (beats, 1.0)],
                          slots={'Quantizer freq': value(4)})
    ring_saturation = doc.add('Float', 'ring saturation', value=1)
    ring_glow = on_every_beat(doc, 'ring glow', [(0, 0.3)], 0.35, 1.5, base=[(0, 0.15)])
    placement = stub(doc, 'ring placement', document_stub('ringPlacement'), {
        'radius': value(0, ring_radius), 'count': value(0, ring_count),
        'twist': value(0, ring_twist), 'lift': value(0, ring_lift),
    })
    palette = stub(doc, 'ring palette', document_stub('palette'), {
        'hue': value(0, ring_hue), 'saturation': value(0, ring_saturation),
    })
    ring_vertex = stub(doc, 'ring vertex', library_stub('material/solid/solidPass-vertex'),
                       {'placement': value(vec4(0, 0, 0, 0), placement)})
    ring_fragment = stub(doc, 'ring fragment', library_stub('material/solid/solidPass-fragment'), {
        'color': value(vec4(1, 1, 1, 1), palette), 'emissive': value(0, ring_glow),
        'specular': value(0.6),
    })
    ring_shadow_vertex = stub(doc, 'ring shadow vertex',
                              library_stub('material/solid/shadowPass-vertex'),
                              {'placement': value(vec4(0, 0, 0, 0), placement)})
    shadow_fragment = stub(doc, 'shadow fragment', library_stub('material/solid/shadowPass-fragment'))
    ring_material, ring_passes = document_material(doc, 'ring', ring_vertex, ring_fragment,
                                                   ring_shadow_vertex, shadow_fragment)

    # The monitor: shows the secondary buffer, which its clip fills with what
    # the tracks below it drew.
    screen_brightness = doc.spline('monitor brightness', base=[(0, 0), (2, 1.0), (beats - 2, 1.0),
                                                               (beats, 0)],
                                   spike_period=[(0, 1)], spike_intensity=[(0, 0.2)],
                                   slots=spike(0.3, 2.0))
    screen_vertex = stub(doc, 'monitor vertex', library_stub('material/solid/solidPass-vertex'))
    screen_fragment = stub(doc, 'monitor fragment', document_stub('screen-fragment'), {
        'mask': grille, 'time': value(0, global_time), 'brightness': value(0, screen_brightness),
    })
    plain_shadow_vertex = stub(doc, 'plain shadow vertex',
                               library_stub('material/solid/shadowPass-vertex'))
    screen_material, screen_passes = document_material(doc, 'monitor', screen_vertex,
                                                       screen_fragment, plain_shadow_vertex,
                                                       shadow_fragment)
    materials = [pearl, floor_material, torus_material, pearl_material, pillar_material,
                 core_material, ring_radius, ring_count, ring_twist, ring_lift, ring_hue,
                 ring_saturation, ring_glow, placement, palette, ring_vertex, ring_fragment,
                 ring_shadow_vertex, shadow_fragment, ring_material, screen_brightness,
                 screen_vertex, screen_fragment, plain_shadow_vertex, screen_material]
    materials += ring_passes + screen_passes

    # Drawables -------------------------------------------------------------
    floor = drawable(doc, 'floor', ground, floor_material)
    big_torus = drawable(doc, 'torus', torus, torus_material, move=(0, 3.2, 0), rotate=torus_turn,
                         scale=1.3)
    pearl_bounce = on_every_beat(doc, 'pearl bounce', [(0, 0.7)], 0.6, 2.0, base=[(0, 3.2)])
    pearl_move = floats_to_vec3(doc, 'pearl position', y=pearl_bounce)
    pearl_drawable = drawable(doc, 'pearl', sphere, pearl_material, move=pearl_move, scale=0.2)
    lamps = []
    pillars = []
    for index, (x, z) in enumerate(((8, 8), (-8, 8), (-8, -8), (8, -8))):
        lamp = drawable(doc, 'lamp %d' % index, sphere, core_material, move=(0, 3.6, 0), scale=-1.2)
        lamps.append(lamp)
        pillars.append(drawable(doc, 'pillar %d' % index, pillar, pillar_material,
                                children=[lamp], move=(x, 3.0, z)))
    pillar_spin = doc.spline('pillar spin', base=[(0, 0), (beats, -1.2)], linear=True)
    pillar_turn = floats_to_vec3(doc, 'pillar turn', y=pillar_spin)
    pillar_circle = drawable(doc, 'pillar circle', children=pillars, rotate=pillar_turn)

    ring = drawable(doc, 'ring', cube, ring_material, move=(0, 1.0, 0), scale=-0.5,
                    instances=24)
    core = drawable(doc, 'core', sphere, core_material, move=(0, 3.2, 0), scale=1.0)
    moon_spin = doc.spline('moon spin', base=[(0, 0), (beats, 6.0)], linear=True)
    moon_turn = floats_to_vec3(doc, 'moon turn', y=moon_spin)
    moon_a = drawable(doc, 'moon a', sphere, pearl_material, move=(4.6, 0, 0), scale=-1.0)
    moon_b = drawable(doc, 'moon b', sphere, torus_material, move=(-4.6, 0.6, 0), scale=-1.4)
    moons = drawable(doc, 'moons', move=(0, 3.2, 0), rotate=moon_turn, children=[moon_a, moon_b])
    monitor = drawable(doc, 'monitor', panel, screen_material, move=(0, 3.1, -3))
    small_torus = drawable(doc, 'small torus', torus, torus_material, move=(2.5, 1.4, 3.5),
                           rotate=torus_turn, scale=0.2)
    drawables = [floor, big_torus, pearl_bounce, pearl_move, pearl_drawable] + lamps + pillars + [
        pillar_spin, pillar_turn, pillar_circle, ring, core, moon_spin, moon_turn, moon_a, moon_b,
        moons, monitor, small_torus]

    # Scenes ----------------------------------------------------------------
    warm_sun = doc.add('Vec3', 'warm sun', value=vec3(1.35, 1.2, 1.0))
    centre = doc.add('Vec3', 'centre', value=vec3(0, 2.6, 0))

    orbit_distance = doc.spline('orbit distance', base=[(0, 27), (beats, 17)], noise=[(0, 0.6)],
                                slots=noise(1.2))
    orbit_yaw = doc.spline('orbit yaw', base=[(0, -0.6), (beats, 1.7)], linear=True)
    orbit_camera, orbit_orientation = camera(doc, 'orbit camera', orbit_distance, centre, 0.36,
                                             orbit_yaw, kick_shake, scene_time)
    orbit = scene(doc, 'orbit', [floor, big_torus, pearl_drawable, pillar_circle], orbit_camera,
                  (-0.45, -1.0, -0.35), warm_sun, 0.35, (21, 21, 30))

    ring_distance = doc.spline('ring distance', base=[(0, 25), (16, 18), (beats, 23)])
    ring_yaw = doc.spline('ring yaw', base=[(0, 0.8), (beats, -1.5)], linear=True)
    ring_pitch = doc.spline('ring pitch', base=[(0, 0.12), (beats, 0.5)])
    ring_camera, ring_orientation = camera(doc, 'ring camera', ring_distance, centre,
                                           ring_pitch, ring_yaw, kick_shake,
                                           scene_time)
    ring_scene = scene(doc, 'ring', [floor, ring, core, moons], ring_camera,
                       (0.5, -1.0, -0.25), (0.9, 1.0, 1.15), 0.22, (21, 21, 30))

    monitor_distance = doc.spline('monitor distance', base=[(0, 17), (beats, 12.5)],
                                  noise=[(0, 0.3)], slots=noise(1.0))
    monitor_yaw = doc.spline('monitor yaw', base=[(0, -0.35), (beats, 0.3)], noise=[(0, 0.04)],
                             slots=noise(0.8))
    monitor_camera, monitor_orientation = camera(doc, 'monitor camera', monitor_distance, centre,
                                                 0.1, monitor_yaw, kick_shake, scene_time)
    monitor_scene = scene(doc, 'monitor', [floor, monitor, small_torus, ring],
                          monitor_camera, (-0.3, -1.0, -0.6), warm_sun, 0.3, (16, 16, 25))

    light_fade = doc.spline('light fade', base=[(0, 1.3), (beats - 8, 1.3), (beats, 0)])
    ambient_fade = doc.spline('ambient fade', base=[(0, 0.3), (beats - 8, 0.3), (beats, 0.02)])
    fading_sun = floats_to_vec3(doc, 'fading sun', x=light_fade, y=light_fade,
                                z=light_fade)
    finale_distance = doc.spline('finale distance', base=[(0, 34), (24, 24), (beats, 30)])
    finale_yaw = doc.spline('finale yaw', base=[(0, 0), (beats, 4.2)], linear=True)
    finale_pitch = doc.spline('finale pitch', base=[(0, 0.7), (beats, 0.95)])
    finale_camera, finale_orientation = camera(doc, 'finale camera', finale_distance, centre,
                                               finale_pitch, finale_yaw,
                                               kick_shake, scene_time)
    finale = scene(doc, 'finale', [floor, ring, core, moons, big_torus], finale_camera,
                   (0.2, -1.0, 0.45), fading_sun, ambient_fade, (24, 24, 30))
    scenes = [warm_sun, centre, orbit_distance, orbit_yaw, orbit_orientation, orbit_camera, orbit,
              ring_distance, ring_yaw, ring_pitch, ring_orientation, ring_camera, ring_scene,
              monitor_distance, monitor_yaw, monitor_orientation, monitor_camera, monitor_scene,
              light_fade, ambient_fade, fading_sun, finale_distance, finale_yaw, finale_pitch,
              finale_orientation, finale_camera, finale]

    # Timeline --------------------------------------------------------------
    start = timing.section_start
    clips = [
        clip(doc, 'orbit', orbit, start(0), beats, 0),
        clip(doc, 'ring', ring_scene, start(2), beats, 0),
        clip(doc, 'orbit on the monitor', orbit, start(4), beats, 0),
        clip(doc, 'monitor', monitor_scene, start(4), beats, 1, copy_to_secondary=True),
        clip(doc, 'finale', finale, start(6), beats, 0),
    ]
    movie = doc.add('Movie', 'demo', {'clips': clips})
    properties = doc.add('Properties', 'tempo', {'BPM': value(timing.BPM)})

    graphs = [doc.graph('assets', assets, 0), doc.graph('motion', motion, 1),
              doc.graph('materials', materials, 2), doc.graph('drawables', drawables, 3),
              doc.graph('scenes', scenes, 4), doc.graph('timeline', clips + [movie, properties], 5)]
    doc.add('Document', 'demo', {'graphs': graphs, 'movie': movie, 'properties': properties})
    return doc.text()


def build_loading():
    doc = DocumentBuilder(library_stub('material/solid/solidPass-fragment'))
    torus = mesh_node(doc, 'torus', meshes.torus(1.0, 0.22, 32, 10), indexed=True)
    material = solid_material(doc, 'glowing blue', (0.2, 0.55, 1.0), emissive=1.0, specular=0.5)
    ring = drawable(doc, 'loading ring', torus, material, rotate=(1.25, 0.3, 0))
    view = doc.add('Camera', 'camera', {'Distance': value(6), 'Near Z': value(0.5),
                                        'Far Z': value(50)})
    stage = scene(doc, 'loading', [ring], view, (-0.3, -1.0, -0.4), (1, 1, 1), 0.3, (4, 4, 6))
    shown = clip(doc, 'loading', stage, 0, 1, 0)
    movie = doc.add('Movie', 'loading', {'clips': [shown]})
    properties = doc.add('Properties', 'tempo', {'BPM': value(timing.BPM)})
    members = [torus, material, ring, view, stage, shown, movie, properties]
    graph = doc.graph('loading screen', members, 0)
    doc.add('Document', 'loading', {'graphs': [graph], 'movie': movie, 'properties': properties})
    return doc.text()


def main(arguments):
    folder = arguments[0] if arguments else PRODUCTION
    os.makedirs(folder, exist_ok=True)
    for file_name, text in (('demo.vtr', build_demo()), ('loading.vtr', build_loading())):
        with open(os.path.join(folder, file_name), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
