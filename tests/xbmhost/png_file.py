"""The PNG container for the test scripts' own pictures, written with nothing
but zlib, so that the files do not depend on the library under test."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(w, h, depth, colour_type, idat, before_idat=b"", interlace=False):
    """A whole file: the header, the chunks before_idat holds, then idat (the
    compressed image data, made by the caller) as one IDAT chunk."""
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 1 if interlace else 0)
    return (SIGNATURE + chunk(b"IHDR", ihdr) + before_idat + chunk(b"IDAT", idat)
            + chunk(b"IEND", b""))
