#!/usr/bin/env bash
# Runs a table of vvhost cases: each case a few command lines through vvhost, each
# line checked for its exit status and for what it printed.
#
#   tests/vvhost/run_table.sh VVHOST TABLE [MEDIA]
#
# MEDIA is the build's sample media file ($MEDIA in the table). The table, one
# step a line ("#" starts a comment line):
#
#   case NAME     a new case: a fresh home $H (not made yet) in a folder $C of its own
#   sh CMD        a step that prepares the case; it must end with 0
#   in TEXT       standard input of the next run (printf %b: "\n" ends a line)
#   run CMD       the row's command line; "vvhost" stands for the program under test
#   exit N        the exit status of the last run
#   out TEXT      a line of the last run's standard output holds TEXT
#   err TEXT      a line of its standard error holds TEXT
#   no TEXT       neither of them holds TEXT
#   noout TEXT    the standard output does not hold TEXT
# and line by line through the standard output, from its first line on:
#   line TEXT     the next line is TEXT, exactly
#   like RE       the next line is matched whole by the extended regular expression RE
#   then TEXT     a line from the next one on holds TEXT; the lines up to it are passed
#   end           no line is left
#
# An expected TEXT (or RE) may hold $H and $C, which stand for the case's folders.
# CMD is shell text (quotes and $H, $C, $V, $MEDIA expand). Every run has the
# case's own temporary folder as TMPDIR, and a case fails when a temporary home of
# vvhost is left there at its end. Helpers a step may use: lock/unlock DIR (read
# only, for root too), interrupt, at_once and holding (below).
#
# Prints "ok NAME" or "FAILED NAME" with the reasons per case; exits 0 only when
# every case passed. Leaves nothing behind.
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 VVHOST TABLE [MEDIA]" >&2
  exit 64
fi
# The cases run in folders of their own: the files named absolute.
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
V=$(absolute "$1")
TABLE=$2
MEDIA=${3:+$(absolute "$3")}
export V MEDIA

T=$(mktemp -d) || exit 1
# The cases' folders may be locked read-only: unlocked before they go.
trap 'unlock "$T" 2>/dev/null; rm -rf "$T"' EXIT

vvhost() { "$V" "$@"; }

# DIR and all below it read-only (immutable for root, whom modes do not stop), and back.
lock() { if [ "$(id -u)" = 0 ]; then chattr -R +i "$1"; else chmod -R a-w "$1"; fi; }
unlock() { if [ "$(id -u)" = 0 ]; then chattr -R -i "$1"; else chmod -R u+w "$1"; fi; }

# interrupt SIGNAL ARGS...: vvhost ARGS on a temporary home, its terminal a pipe
# that never answers; once vvhost has written its first byte (it waits for the
# terminal then), SIGNAL. Prints the exit status and the temporary homes left.
interrupt() {
  local signal=$1 pid rc
  shift
  # A job of its own, so that the shell does not start it with interrupts ignored.
  set -m
  mkfifo "$C/in.fifo" "$C/out.fifo"
  "$V" "$@" <"$C/in.fifo" >"$C/out.fifo" 2>/dev/null &
  pid=$!
  exec 7>"$C/in.fifo" 8<"$C/out.fifo"
  dd bs=1 count=1 <&8 >/dev/null 2>&1
  kill -s "$signal" "$pid"
  wait "$pid"
  rc=$?
  exec 7>&- 8<&-
  echo "exit $rc"
  echo "temporary homes left: $(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'vvhost-home-*' | wc -l)"
}

# at_once ARGS...: two vvhost ARGS started together on the same home; prints each
# one's exit status and output, the one that succeeded first.
at_once() {
  local a b ra rb
  "$V" "$@" >"$C/a.out" 2>&1 &
  a=$!
  "$V" "$@" >"$C/b.out" 2>&1 &
  b=$!
  wait "$a"; ra=$?
  wait "$b"; rb=$?
  if [ "$rb" -lt "$ra" ]; then
    echo "exit $rb"; cat "$C/b.out"; echo "exit $ra"; cat "$C/a.out"
  else
    echo "exit $ra"; cat "$C/a.out"; echo "exit $rb"; cat "$C/b.out"
  fi
}

# holding ARGS...: vvhost ARGS on the home $H while another program holds it; the
# hold ends once vvhost has said that it waits. Prints that line, then vvhost's
# exit status and output.
holding() {
  local pid rc line
  mkdir -p "$H"
  mkfifo "$C/err.fifo"
  exec 9<"$H"
  flock -x 9
  "$V" "$@" >"$C/h.out" 2>"$C/err.fifo" &
  pid=$!
  exec 6<"$C/err.fifo"
  IFS= read -r line <&6
  echo "$line"
  flock -u 9
  exec 9<&-
  cat <&6 >"$C/h.err"
  exec 6<&-
  wait "$pid"
  rc=$?
  echo "exit $rc"
  cat "$C/h.out" "$C/h.err"
}

export -f vvhost lock unlock interrupt at_once holding

cases=0
failed=0
name=
problems=()

fail() { problems+=("$1"); }

# The case that ran: reported, and its temporary folder looked at.
end_case() {
  [ -n "$name" ] || return 0
  local left
  left=$(find "$C/tmp" -mindepth 1 -maxdepth 1 -name 'vvhost-*' 2>/dev/null | wc -l)
  [ "$left" -eq 0 ] || fail "a temporary folder of vvhost was left in TMPDIR ($left)"
  cases=$((cases + 1))
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok $name"
  else
    failed=$((failed + 1))
    echo "FAILED $name"
    printf '  %s\n' "${problems[@]}"
    if [ -n "$ran" ]; then
      echo "  last run: $ran (exit $rc)"
      sed 's/^/  | /' "$C/out"
      sed 's/^/  ! /' "$C/err"
    fi
  fi
  problems=()
  name=
}

# The line-by-line checks of the last run: its standard output's lines and the
# index of the next one.
lines=()
next_line=0

# The next line of the last run's standard output, or a failure saying there is none.
take_line() {
  if [ "$next_line" -ge ${#lines[@]} ]; then
    fail "no line left for: $1"
    return 1
  fi
  taken=${lines[$next_line]}
  next_line=$((next_line + 1))
}

n=0
ran=
rc=0
input=
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in '' | '#'*) continue ;; esac
  word=${line%% *}
  rest=${line#"$word"}
  rest=${rest# }
  # An expected text may name the case's folders as $H and $C.
  case "$word" in out | err | no | noout | line | like | then) rest=${rest//\$H/$H}; rest=${rest//\$C/$C} ;; esac
  case "$word" in
    case)
      end_case
      n=$((n + 1))
      name=$rest
      C=$T/$n
      H=$C/home
      mkdir -p "$C/tmp"
      export C H
      : >"$C/out"; : >"$C/err"
      ran=
      input=
      lines=()
      next_line=0
      ;;
    sh)
      (cd "$C" && TMPDIR="$C/tmp" bash -c "$rest" </dev/null >"$C/sh.out" 2>&1) ||
        fail "the step \"$rest\" failed: $(tail -n 3 "$C/sh.out" | tr '\n' ' ')"
      ;;
    in) input=$rest ;;
    run)
      ran=$rest
      printf '%b' "$input" >"$C/in"
      input=
      (cd "$C" && TMPDIR="$C/tmp" bash -c "$rest" <"$C/in" >"$C/out" 2>"$C/err")
      rc=$?
      mapfile -t lines <"$C/out"
      next_line=0
      ;;
    exit) [ "$rc" = "$rest" ] || fail "exit $rc, not $rest" ;;
    out) grep -qF -- "$rest" "$C/out" || fail "no output line holds: $rest" ;;
    err) grep -qF -- "$rest" "$C/err" || fail "no error line holds: $rest" ;;
    no) ! grep -qF -- "$rest" "$C/out" "$C/err" || fail "the output holds: $rest" ;;
    noout) ! grep -qF -- "$rest" "$C/out" || fail "the standard output holds: $rest" ;;
    line) take_line "$rest" && { [ "$taken" = "$rest" ] || fail "line $next_line is \"$taken\", not: $rest"; } ;;
    like) take_line "$rest" && { printf '%s\n' "$taken" | grep -qxE -- "$rest" ||
      fail "line $next_line is \"$taken\", not like: $rest"; } ;;
    then)
      while take_line "$rest" && [[ "$taken" != *"$rest"* ]]; do :; done
      ;;
    end) [ "$next_line" -ge ${#lines[@]} ] || fail "line $((next_line + 1)) is left: ${lines[$next_line]}" ;;
    *) fail "the table has a line this runner does not know: $line" ;;
  esac
done <"$TABLE"
end_case

if [ "$failed" -gt 0 ]; then
  echo "$failed of $cases cases failed"
  exit 1
fi
echo "all $cases cases passed"
