#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes jiami-cli's help2man include file: the hand-written sections of jiami-cli.h2m, then a
# section per command made from that command's --help (its synopsis, what it does and its
# options), so that the man page says what the program itself says.
#   usage: man-sections.sh JIAMI_CLI IN.h2m OUT.h2m
set -eu
program=$1
in=$2
out=$3

{
    cat "$in"
    LC_ALL=C "$program" --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' |
        while read -r command; do
            printf '\n[JIAMI-CLI %s]\n' "$(echo "$command" | tr a-z A-Z)"
            LC_ALL=C "$program" "$command" --help | awk '
                # roff: backslashes and hyphens escaped, a leading dot or quote made harmless.
                function roff(s) {
                    gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s)
                    if (s ~ /^[.\047]/) s = "\\&" s
                    return s
                }
                # A synopsis longer than a line goes on, indented, up to the blank line after it.
                /^Usage: / { sub(/^Usage: /, ""); usage = $0; state = "usage"; next }
                state == "usage" && /^ / { sub(/^ +/, ""); usage = usage " " $0; next }
                state == "usage" { print ".B \"" roff(usage) "\""; print ".PP"; state = "text"; next }
                /^Options:$/ { state = "options"; next }
                /^Exit status: / { exit }
                state == "text" && /^$/ { next }
                state == "text" { print roff($0); next }
                state == "options" && /^                        / { print roff(substr($0, 25)); next }
                state == "options" && /^  -|^      --/ {
                    # A name too long for its column has the whole line, its text on the next.
                    long = substr($0, 24, 1) != " "
                    name = long ? $0 : substr($0, 3, 22); sub(/ +$/, "", name); sub(/^ +/, "", name)
                    print ".TP"; print "\\fB" roff(name) "\\fR"
                    if (!long && length($0) > 24) print roff(substr($0, 25))
                    next
                }
            '
        done
} >"$out"
