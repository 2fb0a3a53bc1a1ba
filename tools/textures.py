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
    """RGBA16F monitor mask: red, green and blue stripes brighter than 1, so that the
    picture keeps its brightness on average, and a dark scanline every fourth row."""
    stripes = [(2.4, 0.3, 0.3), (0.3, 2.4, 0.3), (0.3, 0.3, 2.4)]
    texels = []
    for y in range(4):
        for x in range(6):
            r, g, b = stripes[x // 2]
            shade = 0.35 if y == 0 else 1.0
            texels.append((r * shade, g * shade, b * shade, 1.0))
    return _payload(6, 4, 'RGBA16F', '<eeee', texels)
