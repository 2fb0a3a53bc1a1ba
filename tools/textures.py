"""Procedural textures for the production documents, as "Texture" payloads.

Texels are stored blue, green, red, alpha, rows from texture coordinate v = 0 up.
"""
import base64
import struct


def _payload(width, height, type_name, texel_format, texels):
    data = b''.join(struct.pack(texel_format, b, g, r, a) for r, g, b, a in texels)
    return {'width': width, 'height': height, 'type': type_name,
            'base64': base64.b64encode(data).decode('ascii')}


def checker_tiles(size=128, tile=32):
    """RGBA8 floor tiles: two greys in a checker with a thin light joint between tiles
    (gamma-encoded, as the shaders expect of 8-bit colour)."""
    texels = []
    for y in range(size):
        for x in range(size):
            dark = ((x // tile) + (y // tile)) % 2 == 0
            joint = x % tile in (0, tile - 1) or y % tile in (0, tile - 1)
            grey = 235 if joint else (120 if dark else 178)
            texels.append((grey, grey, min(255, grey + 8), 255))
    return _payload(size, size, 'RGBA8', '<BBBB', texels)


def aperture_grille():
    """RGBA16F monitor mask, four by four: columns tinted red, green, blue and white and
    a dark scanline every fourth row. Values go above 1 so that the mask keeps the
    picture's brightness on average, and the power-of-two size lets its mipmaps
    average out to grey instead of beating into coloured bands."""
    tints = [(1.45, 0.8, 0.8), (0.8, 1.45, 0.8), (0.8, 0.8, 1.45), (0.95, 0.95, 0.95)]
    texels = []
    for y in range(4):
        shade = 0.45 if y == 0 else 1.18
        texels += [(r * shade, g * shade, b * shade, 1.0) for r, g, b in tints]
    return _payload(4, 4, 'RGBA16F', '<eeee', texels)
