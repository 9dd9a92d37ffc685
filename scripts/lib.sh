# Shared helpers for the scripts in this folder; source it, do not run it.
# shellcheck shell=bash

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# Packages from scripts/deps/debian.txt that are not installed yet.
missing_packages() {
  local list="$1" pkg
  grep -vE '^\s*(#|$)' "$list" | while read -r pkg; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

# Installs whatever of the list is missing, as root or through sudo.
ensure_packages() {
  local list="$1" missing
  missing=$(missing_packages "$list" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  echo "Installing missing packages: $missing"
  local run=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      run=(sudo)
    else
      echo "error: missing packages ($missing) and neither root nor sudo is available." >&2
      echo "Install them with your package manager, then run this again." >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${run[@]}" apt-get update -q || { echo "error: apt-get update failed" >&2; return 1; }
  # shellcheck disable=SC2086
  "${run[@]}" apt-get install -y -q --no-install-recommends $missing ||
    { echo "error: could not install: $missing" >&2; return 1; }
}

# Parallel jobs: TESSERA_JOBS when set (a shared machine), else every core.
jobs() { echo "${TESSERA_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Configures (once) and builds one CMake tree: configure_and_build DIR [cmake options...]. With
# BUILD_TARGETS set (names separated by spaces) only those are built, with what they need.
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null ||
    { echo "error: cmake configure failed for $dir" >&2; return 1; }
  local targets=()
  # shellcheck disable=SC2206  # the names are split on purpose
  [ -n "${BUILD_TARGETS:-}" ] && targets=(--target $BUILD_TARGETS)
  cmake --build "$ROOT/$dir" -j "$(jobs)" "${targets[@]}"
}

# The browser build: configures (once) and builds DIR with Debian's emscripten, the targets in
# BUILD_TARGETS (all when unset). web_configure_and_build DIR [cmake options...]
web_configure_and_build() {
  local dir="$1"; shift
  export NODE_PATH=/usr/share/nodejs  # emscripten's own tools look for their modules there
  emcmake cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" \
    >/dev/null || { echo "error: emcmake cmake failed for $dir" >&2; return 1; }
  local targets=()
  # shellcheck disable=SC2206  # the names are split on purpose
  [ -n "${BUILD_TARGETS:-}" ] && targets=(--target $BUILD_TARGETS)
  cmake --build "$ROOT/$dir" -j "$(jobs)" "${targets[@]}"
}

# The browser test's node packages (web/package.json, as its lock file pins them), installed
# when missing or when the lock file changed since.
ensure_web_packages() {
  command -v npm >/dev/null 2>&1 || ensure_packages <(echo npm) || return 1
  local stamp="$ROOT/web/node_modules/.installed-lock"
  if [ -f "$stamp" ] && cmp -s "$stamp" "$ROOT/web/package-lock.json"; then return 0; fi
  echo "Installing the browser test's node packages (web/package-lock.json)"
  (cd "$ROOT/web" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "error: npm ci failed in web/" >&2; return 1; }
  cp "$ROOT/web/package-lock.json" "$stamp"
}
