#!/bin/sh
# The installed release tree used by a user other than the one who installed it:
# vvhost upgrade, menus, help, fillmodes and register run as "nobody" with the
# environment cleared, each on a fresh home of that user's, reading the shipped
# keys and files the installer's install made. Skipped, with the reason, where
# the test cannot change user (not root, no such user, no setpriv, or a sandbox
# that refuses it).
# Usage: other_user.sh CMAKE RELEASE_BUILD
cmake=$1 build=$2
skip() { echo "skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "changing to another user needs root; this test runs as $(id -un)"
user=nobody
group=$(id -gn "$user" 2>/dev/null) || skip "no user $user on this machine"
command -v setpriv > /dev/null || skip "no setpriv to change user with"
as_user() { setpriv --reuid="$user" --regid="$group" --clear-groups -- env -i "$@"; }
[ "$(as_user id -u 2> /dev/null)" = "$(id -u "$user")" ] || skip "this machine does not let root become $user"

. "$(dirname "$0")/common.sh"
chmod 755 "$scratch"  # made 0700; the other user must reach the tree inside
p=$scratch/tree
install_tree "$cmake" "$build" "$p" || exit 1
cd /
shows() {  # shows COMMAND PATTERN: the lines of vvhost COMMAND run as the user that match PATTERN, and its exit
  out=$(as_user "$p/bin/vvhost" $1 2>&1); rc=$?
  printf '%s\n' "$out" | grep -E "$2|^vvhost:"
  echo "$1 exit $rc"
}
shows upgrade '^version'
shows menus '^SetMenusState'
shows help '^shown'
shows fillmodes '^mode 1'
shows register '^registered'
