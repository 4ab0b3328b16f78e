#!/usr/bin/env bash
# Installs what the build needs and is not there yet: Debian packages, the npm packages of the lockfile
# and the flexbox engine's sources. Quiet and quick when everything is already in place.
# Sourced by ./run and ./test; safe to run on its own.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

say() { printf 'setup: %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Debian packages, one per line in deps/debian/*.txt ('#' starts a comment).
wanted=$(sed -e 's/#.*//' deps/debian/*.txt | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in $wanted; do
    # Node.js may come from elsewhere than Debian (with npm inside); a working command is enough.
    case "$pkg" in
        nodejs) command -v node >/dev/null && continue ;;
        npm) command -v npm >/dev/null && continue ;;
    esac
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm packages exactly as the lockfile pins them; the stamp remembers which lockfile was installed.
lock_sum=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f node_modules/.installed-lock ] || [ "$(cat node_modules/.installed-lock)" != "$lock_sum" ]; then
    say "installing npm packages from package-lock.json"
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
    echo "$lock_sum" > node_modules/.installed-lock
fi

# The flexbox engine: the ReactCommon/yoga folder of a pinned npm tarball, checked against its integrity.
# shellcheck disable=SC1091
. deps/yoga.lock
yoga_dir=".deps/yoga-$version"
if [ ! -f "$yoga_dir/yoga/Yoga.h" ]; then
    say "fetching the flexbox engine ($package@$version)"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && npm pack "$package@$version" --silent >/dev/null)
    tarball=$(ls "$tmp"/*.tgz)
    got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
    if [ "$got" != "$integrity" ]; then
        say "$package@$version: integrity mismatch (wanted $integrity, got $got); not using it"
        exit 1
    fi
    mkdir -p "$tmp/x" "$yoga_dir"
    tar -xzf "$tarball" -C "$tmp/x" package/ReactCommon/yoga
    rm -rf "$yoga_dir"
    mv "$tmp/x/package/ReactCommon/yoga" "$yoga_dir"
    rm -rf "$tmp"
    trap - EXIT
fi
