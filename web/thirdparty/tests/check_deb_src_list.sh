#!/bin/sh
# deb-src-list.sh against a made-up apt configuration (through APT_CONFIG):
# one-line entries with options and comments, deb822 stanzas of several
# types, a disabled stanza and files apt itself does not read.
# usage: check_deb_src_list.sh WORK-DIR
set -eu
work=$1
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/etc/sources.list.d"
cd "$work"
cat >apt.conf <<CONF
Dir::Etc::SourceList "$work/etc/sources.list";
Dir::Etc::SourceParts "$work/etc/sources.list.d";
CONF
cat >etc/sources.list <<'LIST'
# a comment
deb http://archive.invalid/debian bookworm main contrib
  deb [arch=i386 signed-by=/usr/share/keyrings/k.gpg] http://archive.invalid/debian bookworm-updates main # trailing
deb-src http://archive.invalid/debian bookworm main
# deb http://commented.invalid/debian bookworm main
debian-like http://not-an-entry.invalid/ x y
LIST
cat >etc/sources.list.d/more.list <<'LIST'
deb http://more.invalid/debian sid main
LIST
cat >etc/sources.list.d/off.list.disabled <<'LIST'
deb http://disabled-file.invalid/debian sid main
LIST
cat >etc/sources.list.d/archive.sources <<'SOURCES'
Types: deb
# a comment inside
URIs: http://archive.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb deb-src
URIs: http://both.invalid/debian
Suites: trixie
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: http://sources-only.invalid/debian
Suites: trixie
Components: main

Types: deb
URIs: http://enabled-no.invalid/debian
Suites: trixie
Components: main
Enabled: no
SOURCES
cat >etc/sources.list.d/other.sources.disabled-by-someone <<'SOURCES'
Types: deb
URIs: http://disabled-file.invalid/debian
Suites: sid
Components: main
SOURCES

APT_CONFIG="$work/apt.conf" sh "$here/../deb-src-list.sh" out
cat >want.list <<'LIST'
deb-src http://archive.invalid/debian bookworm main contrib
deb-src [arch=i386 signed-by=/usr/share/keyrings/k.gpg] http://archive.invalid/debian bookworm-updates main
deb-src http://more.invalid/debian sid main
LIST
cat >want.sources <<'SOURCES'
Types: deb-src
URIs: http://archive.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://both.invalid/debian
Suites: trixie
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 -----END PGP PUBLIC KEY BLOCK-----

SOURCES
failures=0
for kind in list sources; do
    if ! diff -u "want.$kind" "out/machine.$kind"; then
        echo "FAIL: machine.$kind is not the machine's deb entries as deb-src (want, got above)"
        failures=$((failures + 1))
    fi
done

# Nothing to take sources from is an error that says so.
: >etc/sources.list
rm etc/sources.list.d/*.list etc/sources.list.d/*.sources
if said=$(APT_CONFIG="$work/apt.conf" sh "$here/../deb-src-list.sh" empty 2>&1); then
    echo "FAIL: a configuration without deb entries was accepted"
    failures=$((failures + 1))
else
    case $said in
    *"has no deb entry"*) ;;
    *) echo "FAIL: without deb entries it said: $said"; failures=$((failures + 1)) ;;
    esac
fi
[ "$failures" -eq 0 ] || exit 1
echo PASS
