#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the source and binary packages from a copy of the source tree, as Debian builds them:
#   build_deb.sh SOURCE_DIR WORK_DIR
# The copy is WORK_DIR/quintaro (dpkg-buildpackage writes its results to the folder above the
# tree it builds, so they land in WORK_DIR); it holds the files git has, or, outside a git
# checkout, everything but build folders. SOURCE_DATE_EPOCH, when set, is passed on; unset,
# dpkg-buildpackage takes it from debian/changelog. A compiler launcher from the environment
# (ccache) is left out, so every object is compiled for this build.
set -euo pipefail
source_dir=$1
work=$2
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "build_deb: ${tool%%:*} is missing: install the Debian package ${tool#*:}" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/quintaro"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, but not those deleted in the working tree.
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && while IFS= read -r -d '' f; do [[ -e "$f" ]] && printf '%s\0' "$f"; done) |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$work/quintaro" -xf -
else
  tar -C "$source_dir" --exclude=./build --exclude='./obj-*' --exclude=./.git -cf - . |
    tar -C "$work/quintaro" -xf -
fi

# What git would show as new after the build: the copy as a repository of its own, where every
# file is new before the build, so that the build's own leftovers are the files added since.
listed() { git -C "$work/quintaro" ls-files --others --exclude-standard | sort; }
git -C "$work/quintaro" init -q
listed >"$work/files-before"

jobs=$(nproc)
((jobs > 6)) && jobs=6
log="$work/build.log"
# A temporary folder of the build's own shows whether anything in it writes outside the tree.
mkdir "$work/tmp"
if ! (cd "$work/quintaro" &&
      env -u CMAKE_CXX_COMPILER_LAUNCHER -u MAKEFLAGS -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" \
        DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc) >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "build_deb: dpkg-buildpackage failed in $work/quintaro (whole log in $log)" >&2
  exit 1
fi
ls "$work"

faults=0
new_files="$(comm -13 "$work/files-before" <(listed))"
if [[ -n "$new_files" ]]; then
  printf 'build_deb: the build left files that git would show as new:\n%s\n' "$new_files" >&2
  faults=1
fi
if grep -n 'QStandardPaths' "$log" >&2; then
  echo "build_deb: the build's tools complained about their standard paths (above, from $log)" >&2
  faults=1
fi
if [[ -n "$(ls -A "$work/tmp")" ]]; then
  echo "build_deb: the build left in its temporary folder: $(ls -A "$work/tmp")" >&2
  faults=1
fi
exit "$faults"
