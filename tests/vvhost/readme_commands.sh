#!/usr/bin/env bash
# Holds the README's command table to vvhost's own command table: the forms in the
# first column of the README's table (a row may hold several, "`a` / `b`"), in
# order, are the forms vvhost --help lists, each a command with its arguments.
#
#   tests/vvhost/readme_commands.sh VVHOST README
#
# Prints "the README lists every command of vvhost --help" and exits 0, or the
# difference (README first) and exits 1.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 VVHOST README" >&2
  exit 64
fi

# The forms vvhost --help lists: the lines after "commands:" that begin with a
# command (two blanks, then a lower-case letter); the help lines are indented further.
help_forms() {
  "$1" --help | sed -n '/^commands:$/,$p' | sed -n 's/^  \([a-z]\)/\1/p'
}

# The forms of the README's command table: each code span of a row's first cell,
# with the table's "\|" read as "|".
readme_forms() {
  sed -n '/^| command | what it shows |$/,/^$/p' "$1" | perl -ne '
    next unless /^\| `/;
    s/^\| //;
    my ($cell) = /^((?:\\.|[^\\|])*?) \|/;
    while ($cell =~ /`((?:[^`])*)`/g) { (my $form = $1) =~ s/\\\|/|/g; print "$form\n"; }'
}

help=$(help_forms "$1") || exit 1
readme=$(readme_forms "$2")
if [ -z "$help" ] || [ -z "$readme" ]; then
  echo "no forms found (vvhost --help: ${help:+some}${help:-none}, README: ${readme:+some}${readme:-none})"
  exit 1
fi
if [ "$readme" = "$help" ]; then
  echo "the README lists every command of vvhost --help"
  exit 0
fi
diff <(printf '%s\n' "$readme") <(printf '%s\n' "$help")
exit 1
