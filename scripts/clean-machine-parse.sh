# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What scripts/clean-machine-check reads from this machine and from the README, apart so that
# tests/scripts can try it on files of its own.

# apt_sources SUITE [APT_ETC]: "URI suite components..." for SUITE and its -updates and
# -security suites as apt uses them, from sources.list, sources.list.d/*.list and the deb822
# sources.list.d/*.sources under APT_ETC (/etc/apt).
apt_sources() {
  local suite="$1" etc="${2:-/etc/apt}" f
  {
    for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
      [[ -f "$f" ]] || continue
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; print }'
    done
    for f in "$etc"/sources.list.d/*.sources; do
      [[ -f "$f" ]] || continue
      awk '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && enabled !~ /^no$/) {
            nu = split(uris, u, " "); ns = split(suites, s, " ")
            for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j], comps
          }
          types = uris = suites = comps = ""; enabled = "yes"
        }
        BEGIN { enabled = "yes" }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
          if (key == "types") types = $0; else if (key == "uris") uris = $0
          else if (key == "suites") suites = $0; else if (key == "components") comps = $0
          else if (key == "enabled") enabled = tolower($0) }
        END { flush() }' "$f"
    done
  } | awk -v s="$suite" '$2 == s || index($2, s "-") == 1 { $1 = $1; print }' | sort -u
}

# readme_block HEADING FILE: the commands of a README section, its first sh block before the
# next heading.
readme_block() {
  awk -v h="$1" '
    /^#+ / { if (in_sec) exit; in_sec = ($0 == h); next }
    in_sec && !in_code && /^```sh[ \t]*$/ { in_code = 1; next }
    in_code && /^```/ { exit }
    in_code { print }' "$2"
}

# xvfb_block FILE: the README's sh block that runs the game with xvfb-run: the lines before
# that command (getting Xvfb), and the command itself on the last line.
xvfb_block() {
  awk '
    !in_code && /^```sh[ \t]*$/ { in_code = 1; n = 0; next }
    in_code && /^```/ { in_code = 0; next }
    in_code && /^[ \t]*xvfb-run / { for (i = 1; i <= n; i++) print pre[i]; print; exit }
    in_code { pre[++n] = $0 }' "$1"
}

# mounts_under DIR [MOUNTINFO]: the mount points at or below DIR, deepest first, from
# /proc/self/mountinfo (which writes a blank as \040 and a backslash as \134).
mounts_under() {
  local dir
  dir="$(realpath -m "$1")"
  awk -v d="$dir" '{ p = $5; gsub(/\\040/, " ", p); gsub(/\\134/, "\\", p)
                     if (p == d || index(p, d "/") == 1) print p }' "${2:-/proc/self/mountinfo}" |
    awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-
}
