#!/usr/bin/python3
"""Writes the page of release packages from the packages themselves.

usage: package_table.py PAGE PACKAGE...

For each .deb, .tar.gz and .zip: what it is for (read from the control fields or the programs'
own headers), what it holds (its file list, folder by folder), its size, and its SHA-256 (read
from the checksum file beside it, which must match). The release stage runs it
(tools/stages/release.sh) on what it has just built and tested.
"""

import collections
import datetime
import hashlib
import io
import os
import struct
import subprocess
import sys
import tarfile
import zipfile

ELF_MACHINES = {3: 'x86', 40: '32-bit ARM', 62: 'x86-64', 183: '64-bit ARM'}
PE_MACHINES = {0x14c: '32-bit x86', 0x8664: 'x86-64'}


def members(path):
    """(name, mode, data, mtime) of every file in the package."""
    if path.endswith('.zip'):
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                if not info.is_dir():
                    yield info.filename, 0o755 if info.filename.endswith('.exe') else 0o644, \
                        archive.read(info), datetime.datetime(*info.date_time).timestamp()
        return
    if path.endswith('.deb'):
        data = subprocess.run(['dpkg-deb', '--fsys-tarfile', path], check=True,
                              stdout=subprocess.PIPE).stdout
        archive = tarfile.open(fileobj=io.BytesIO(data))
    else:
        archive = tarfile.open(path)
    with archive:
        for info in archive.getmembers():
            if info.isfile():
                yield info.name.removeprefix('./'), info.mode, \
                    archive.extractfile(info).read(), info.mtime


def elf_kind(data):
    """The machine of an ELF program, and whether it needs a dynamic loader."""
    machine, = struct.unpack_from('<H', data, 18)
    phoff = struct.unpack_from('<Q' if data[4] == 2 else '<I', data, 32 if data[4] == 2 else 28)[0]
    phentsize, phnum = struct.unpack_from('<HH', data, 54 if data[4] == 2 else 42)
    dynamic = any(struct.unpack_from('<I', data, phoff + i * phentsize)[0] == 3  # PT_INTERP
                  for i in range(phnum))
    return ELF_MACHINES.get(machine, f'machine {machine}'), dynamic


def pe_kind(data):
    """The machine of a Windows program, and whether it runs on the console."""
    offset, = struct.unpack_from('<I', data, 0x3c)
    machine, = struct.unpack_from('<H', data, offset + 4)
    subsystem, = struct.unpack_from('<H', data, offset + 24 + 68)
    return PE_MACHINES.get(machine, f'machine {machine:#x}'), subsystem == 3


def describe(path, files):
    """What the package is for: the system it needs."""
    if path.endswith('.deb'):
        fields = {}
        for name in ['Architecture', 'Depends']:
            fields[name] = subprocess.run(['dpkg-deb', '-f', path, name], check=True,
                                          stdout=subprocess.PIPE, text=True).stdout.strip()
        return f'Debian and its derivatives, {fields["Architecture"]}; Depends: {fields["Depends"]}'
    programs = [data for name, mode, data, _ in files if mode & 0o111]
    if path.endswith('.zip'):
        kinds = {pe_kind(p) for p in programs}
        return '; '.join(f'Windows on {machine}' + (', console programs' if console else '')
                         for machine, console in sorted(kinds))
    kinds = {elf_kind(p) for p in programs}
    return '; '.join(f'Linux on {machine}, ' + (
        'dynamically linked' if dynamic else 'statically linked: needs no library of the system')
                     for machine, dynamic in sorted(kinds))


def holdings(files):
    """The files folder by folder; programs and manual pages counted, other files named."""
    folders = collections.OrderedDict()
    for name, mode, _, _ in sorted(files, key=lambda f: f[0]):
        folder, base = os.path.split(name)
        folders.setdefault(folder, []).append((base, mode))
    parts = []
    for folder, entries in folders.items():
        programs = [b for b, mode in entries if mode & 0o111]
        pages = [b for b, mode in entries if b.endswith(('.1', '.1.gz'))]
        rest = [b for b, mode in entries if b not in programs and b not in pages]
        said = []
        if programs:
            said.append(f'{len(programs)} programs')
        if pages:
            said.append(f'{len(pages)} manual pages')
        said += [f'`{b}`' for b in rest]
        parts.append(f'`{folder or "."}/`: {", ".join(said)}')
    return '; '.join(parts)


def row(path):
    name = os.path.basename(path)
    with open(path, 'rb') as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(path + '.sha256') as f:
        listed = f.read().split()
    if listed != [digest, name]:
        sys.exit(f'{path}.sha256 says {listed}, the package has {digest}')
    files = list(members(path))
    size = os.path.getsize(path)
    dates = {datetime.datetime.fromtimestamp(int(mtime), datetime.timezone.utc).date()
             for _, _, _, mtime in files}
    return (f'| `{name}` | {describe(path, files)} | {holdings(files)} | '
            f'{size / 1000:.1f} kB ({size:,} bytes) | `{digest}` |'), dates


def built_from():
    """The commit of the tree the packages were built in, and whether files outside docs/
    differed from it; a tree without git, or a machine without it (an unpacked source
    package, a fresh root), says so."""
    def git(*args):
        return subprocess.run(['git', *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
    try:
        head = git('rev-parse', '--short', 'HEAD')
    except FileNotFoundError:
        head = None
    if head is None or head.returncode != 0:
        return 'a source tree without git (no commit to name)'
    changed = git('status', '--porcelain', '--', '.', ':!docs').stdout.strip()
    return f'commit {head.stdout.strip()}' + (', with uncommitted changes' if changed else '')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    page, packages = sys.argv[1], sys.argv[2:]
    rows, dates = [], set()
    for path in packages:
        text, days = row(path)
        rows.append(text)
        dates |= days
    lines = [
        '# Release packages as built',
        '',
        'Written by `tools/package_table.py` from the packages that the last run of the release',
        'stage (`tools/test.sh release`) built and tested; do not edit by hand. What the packages',
        'are, how to install them and how to check them: [releases.md](releases.md).',
        '',
        f'Built on {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d} from {built_from()}.'
        f' Dates of the files inside: {", ".join(str(d) for d in sorted(dates))}.',
        '',
        '| package | for | holds | size | SHA-256 |',
        '|---|---|---|---|---|',
    ] + rows
    with open(page, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print(f'{page}: {len(rows)} packages')


if __name__ == '__main__':
    main()
