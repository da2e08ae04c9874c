#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clean-machine check's readers, on files of this test's own: the archive it takes from
# apt's sources, the README blocks it runs, and the mounts it must undo before removing a root.
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

# apt's sources: one-line entries with options and comments, deb-src, deb822 stanzas with
# several URIs and suites, a stanza switched off, a file apt does not read, another release.
mkdir -p "$tmp/apt/sources.list.d"
cat >"$tmp/apt/sources.list" <<'X'
# deb http://old.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://one.example/debian bookworm main contrib # local
deb-src http://one.example/debian bookworm main
deb http://one.example/debian trixie main
X
cat >"$tmp/apt/sources.list.d/debian.sources" <<'X'
Types: deb deb-src
# a comment inside a stanza
URIs: http://two.example/debian http://three.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://two.example/debian-security
Suites: bookworm-security
Components: main non-free-firmware

Types: deb
Enabled: no
URIs: http://off.example/debian
Suites: bookworm
Components: main
X
printf 'Types: deb-src\nURIs: http://src.example/debian\nSuites: bookworm\nComponents: main\n' \
  >"$tmp/apt/sources.list.d/src-only.sources"
echo 'deb http://disabled.example/debian bookworm main' >"$tmp/apt/sources.list.d/x.list.disabled"
expect "apt sources" "$(cat <<'X'
http://one.example/debian bookworm main contrib
http://three.example/debian bookworm main
http://three.example/debian bookworm-updates main
http://two.example/debian bookworm main
http://two.example/debian bookworm-updates main
http://two.example/debian-security bookworm-security main non-free-firmware
X
)" "$(apt_sources bookworm "$tmp/apt")"
expect "no sources at all" "" "$(apt_sources bookworm "$tmp/none")"

# README blocks: a section's first sh block only, never one of the next section (of any
# level), nothing for a section without one or a heading that only starts the same.
cat >"$tmp/README.md" <<'X'
## Play and test

```sh
./run
```

```sh
sudo apt install xvfb xauth
xvfb-run -a ./run
```

## Installing

Text.

```sh
cmake --preset release
sudo cmake --install build/release
```

```sh
not this one
```

### Debian package

```sh
dpkg-buildpackage -us -uc
```

### Debian packages, the old way

```sh
cpack
```

## Empty

No commands.

## Next

```sh
next section
```
X
expect "Installing" $'cmake --preset release\nsudo cmake --install build/release' \
  "$(readme_block "## Installing" "$tmp/README.md")"
expect "Debian package" "dpkg-buildpackage -us -uc" "$(readme_block "### Debian package" "$tmp/README.md")"
expect "a section without a block" "" "$(readme_block "## Empty" "$tmp/README.md")"
expect "a heading not there" "" "$(readme_block "## Missing" "$tmp/README.md")"
expect "xvfb block" $'sudo apt install xvfb xauth\nxvfb-run -a ./run' "$(xvfb_block "$tmp/README.md")"

# The mount table: only the root's own mounts and their children, deepest first, with blanks
# and backslashes unescaped; not a sibling whose name starts the same.
cat >"$tmp/mountinfo" <<'X'
22 28 0:21 / /proc rw,relatime - proc proc rw
40 28 0:50 / /var/tmp/c/roots/first.1/proc rw - proc proc rw
41 28 0:51 / /var/tmp/c/roots/first.1/dev rw - tmpfs dev rw
42 41 0:52 / /var/tmp/c/roots/first.1/dev/pts rw - devpts devpts rw
43 28 0:53 / /var/tmp/c/roots/first.10/proc rw - proc proc rw
44 28 254:0 /x /var/tmp/c/roots/first.1/a\040b\134c rw - ext4 /dev/vda rw
45 28 254:0 /y /var/tmp/c/roots/first.1 rw - ext4 /dev/vda rw
X
expect "mounts under a root" "$(cat <<'X'
/var/tmp/c/roots/first.1/dev/pts
/var/tmp/c/roots/first.1/a b\c
/var/tmp/c/roots/first.1/proc
/var/tmp/c/roots/first.1/dev
/var/tmp/c/roots/first.1
X
)" "$(mounts_under /var/tmp/c/roots/first.1/ "$tmp/mountinfo")"
expect "no mounts" "" "$(mounts_under /var/tmp/c/roots/second.1 "$tmp/mountinfo")"

((failures == 0)) || exit 1
echo "all cases pass"
