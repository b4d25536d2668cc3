# Sourced by the install tests: a scratch folder that goes when the test ends,
# and the installer.
scratch=$(mktemp -d) || exit 1
trap 'cd / && rm -rf "$scratch"' EXIT

# install_tree CMAKE BUILD PREFIX: the tree of the build folder BUILD installed at
# PREFIX; what the installer said only when it failed.
install_tree() {
  "$1" --install "$2" --prefix "$3" > "$scratch/install.log" 2>&1 && return 0
  cat "$scratch/install.log"
  echo "install: FAILED"
  return 1
}
