#!/usr/bin/env bash
# The main roads of vvhost, one after another on ONE home, with a heading before
# each step and a line that tells its result after it. scripts/demo runs it on the
# release build; the ctest entry demo.main_road on the debug build.
#
#   scripts/demo_steps.sh VVHOST [HOME]
#
# HOME: a fresh temporary folder (removed afterwards) unless given. Every step runs,
# also after one failed; the exit code is 0 only when every step succeeded, and the
# last lines name the steps that failed.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 VVHOST [HOME]" >&2
  exit 64
fi
vvhost=$1
if [ $# -eq 2 ]; then
  home=$2
  mkdir -p "$home" || exit 1
  made_home=
else
  home=$(mktemp -d) || exit 1
  made_home=$home
fi
log=$(mktemp) || exit 1
trap 'rm -f "$log"; [ -z "$made_home" ] || rm -rf "$made_home"' EXIT

# The income month the demo works in.
month=202406
# The home's sample agent (hostapp/home.h).
agent=91310000000000001X

# The steps, in order: heading | "home" when the command runs on the home, "-" when on
# none | vvhost arguments | the line of its output that tells the result (an extended
# regular expression; its first match is shown). A new road is a new line here. No step
# reads the terminal: the host's views answer as nobody typed anything.
steps=(
  "services|-|services|service\(s\) registered"
  "database upgrade|home|upgrade|^version after:"
  "registering the withholding agent from the sample bureau|home|register|^rule files stored:"
  "a second company through the company manager, from the bureau's company list|home|company-register --ticket TK1|^stored:"
  "entering the agent|home|enter $agent|^caption:"
  "enterprise information and identity check|home|enterprise|^VerifyCurrentIdentity:"
  "logging in|home|login|^logged in:"
  "the local companies|home|companies|company\(ies\)"
  "approved information of the agent|home|companies update $agent|rule group\(s\) stored"
  "agents with taxpayer data|home|agents $month|^agent [0-9]+$"
  "income month|home|month $month|^income month:"
  "to-do list|home|todo $month|^to-do file:"
  "online help|home|help|^shown:"
  "report fill modes|home|fillmodes|^mode "
)

echo "vvhost: $vvhost"
echo "home: $home"
failed=()
n=0
for step in "${steps[@]}"; do
  IFS='|' read -r heading on args result <<<"$step"
  n=$((n + 1))
  where=()
  [ "$on" = home ] && where=(--home "$home")
  echo
  echo "== $n. $heading"
  echo "\$ vvhost${where:+ --home HOME} $args"
  # shellcheck disable=SC2086  # the arguments are words of the table above
  "$vvhost" "${where[@]}" $args </dev/null 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  line=$(grep -E -m 1 -- "$result" "$log")
  if [ "$rc" -eq 0 ] && [ -n "$line" ]; then
    echo "-> $n. $heading: ok: $line"
  elif [ "$rc" -eq 0 ]; then
    echo "-> $n. $heading: FAILED: no line matching \"$result\""
    failed+=("$n. $heading")
  else
    echo "-> $n. $heading: FAILED with exit code $rc"
    failed+=("$n. $heading")
  fi
done

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "demo: ${#failed[@]} of $n steps failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "demo: all $n steps done"
