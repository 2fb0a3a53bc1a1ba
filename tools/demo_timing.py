"""Tempo and form of the bundled production, shared by the music and the documents.

Both generators read these numbers so that the picture and the sound agree on
where every beat and every section falls.
"""

BPM = 120.0                 # beats per minute of the music and of the "BPM" property
BEATS_PER_BAR = 4
SECTION_BEATS = 16          # one section: four bars
SECTION_COUNT = 8
MOVIE_BEATS = SECTION_BEATS * SECTION_COUNT   # 128 beats, 64 seconds
MUSIC_TAIL_BEATS = 4        # the last chord rings out after the picture ends
MUSIC_BEATS = MOVIE_BEATS + MUSIC_TAIL_BEATS

SECONDS_PER_BEAT = 60.0 / BPM


def section_start(index):
    """Beat at which section index (0 to SECTION_COUNT - 1) starts."""
    return index * SECTION_BEATS
