#!/usr/bin/env python3
"""Rewrites release archives so that they hold nothing of who made them:
members sorted by name; in a .tar.gz owner and group 0 with no names and
gzip's header with no name or time; in a .zip no extra fields (CPack's carry
the packing user's UID and GID) and Unix modes. Modes become 0755 for folders
and programs, 0644 for other files; times stay as staged.
usage: normalise_archive.py ARCHIVE..."""
import gzip, io, os, sys, tarfile, zipfile


def plain_mode(mode, folder):
    return 0o755 if folder or mode & 0o111 else 0o644


def normalise_tar(path):
    with tarfile.open(path, "r:gz") as source:
        members = sorted(source.getmembers(), key=lambda m: m.name)
        data = {m.name: source.extractfile(m).read() for m in members if m.isfile()}
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as target:
        for member in members:
            member.uid = member.gid = 0
            member.uname = member.gname = ""
            member.mode = plain_mode(member.mode, member.isdir())
            member.pax_headers = {}
            target.addfile(member, io.BytesIO(data[member.name]) if member.isfile() else None)
    return gzip.compress(buffer.getvalue(), compresslevel=9, mtime=0)


def normalise_zip(path):
    buffer = io.BytesIO()
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(buffer, "w") as target:
        seen = set()
        for old in sorted(source.infolist(), key=lambda i: i.filename):
            folder = old.filename.endswith("/")
            # CPack writes a folder shared by two components twice.
            if old.filename in seen:
                if folder:
                    continue
                sys.exit(f"normalise_archive: {path} holds {old.filename} twice")
            seen.add(old.filename)
            info = zipfile.ZipInfo(old.filename, old.date_time)
            info.create_system = 3  # Unix, so that the mode is read
            info.external_attr = ((0o040000 if folder else 0o100000)
                                  | plain_mode(old.external_attr >> 16, folder)) << 16
            if folder:
                info.external_attr |= 0x10  # the MS-DOS folder flag
            info.compress_type = zipfile.ZIP_STORED if folder else zipfile.ZIP_DEFLATED
            target.writestr(info, source.read(old), compresslevel=9)
    return buffer.getvalue()


for path in sys.argv[1:]:
    if path.endswith(".tar.gz"):
        data = normalise_tar(path)
    elif path.endswith(".zip"):
        data = normalise_zip(path)
    else:
        sys.exit(f"normalise_archive: not a .tar.gz or .zip: {path}")
    with open(path + ".tmp", "wb") as out:
        out.write(data)
    os.replace(path + ".tmp", path)
