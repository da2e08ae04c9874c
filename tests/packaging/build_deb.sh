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

jobs=$(nproc)
((jobs > 6)) && jobs=6
log="$work/build.log"
if ! (cd "$work/quintaro" &&
      env -u CMAKE_CXX_COMPILER_LAUNCHER -u MAKEFLAGS DEB_BUILD_OPTIONS="parallel=$jobs" \
        dpkg-buildpackage -us -uc) >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "build_deb: dpkg-buildpackage failed in $work/quintaro (whole log in $log)" >&2
  exit 1
fi
ls "$work"
