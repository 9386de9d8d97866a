#!/usr/bin/env bash
# Makes sure the scripts have a Node.js of a version scripts/node-env.sh accepts. Where the node on
# PATH is not one (Debian 12's is 18) or is missing, it fetches, through Debian's npm, the
# official Linux build of Node.js that the npm registry carries as the package node-linux-<arch>,
# at the version pinned in node-env.sh; checks the download against the checksum recorded below
# before anything of it is unpacked; and unpacks the node program into .tools/, which node-env.sh
# puts first on PATH. Nothing is fetched when a recent enough node is already there.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
source "$scripts/node-env.sh"

recent() {
  local have
  have=$(node -p process.versions.node 2>/dev/null) || return 1
  tavelin_node_fits "$have"
}
recent && exit 0

# The SHA-512 of the registry's tarball of node-linux-<arch>@<version> (its "integrity", in hex).
case "$tavelin_node_arch" in
  x64) sha512=3de1d033cc007661ed640d66068732819c6ce4b8945adb097b3413901774898f7cecaa46ac3d4edad544c9dbcc662b9771e45a9f1b7bae34e70c407038fba3a1 ;;
  arm64) sha512=2c25c99cd4c58b21ae601c36819488e4e04531b92300fb7cb2a0ff34aad6a04d90983812b9b4ea16783a19a349f4427c1e9c413067165a96db72ce15a3e0a71a ;;
  *)
    echo "Node.js $tavelin_node_wanted is needed, and none is pinned for $(uname -m): install one and put it on PATH." >&2
    exit 1 ;;
esac
if ! command -v npm >/dev/null; then
  echo "Node.js $tavelin_node_wanted is needed; to fetch it, npm is needed: apt-get install npm" >&2
  exit 1
fi

# What the node first on PATH is: its version and place, or that it does not run (a truncated
# file, a program for another processor), or that there is none.
found_node() {
  local path version
  path=$(command -v node) || { echo "no node on PATH"; return; }
  version=$(node --version 2>/dev/null) || version=
  if [[ $version =~ ^v[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "$version found at $path"
  else
    echo "$path found, which does not run"
  fi
}

package=node-linux-$tavelin_node_arch
echo "Node.js $tavelin_node_wanted is needed ($(found_node)): fetching $package@$tavelin_node_version"
tools=$(dirname "$tavelin_node_dir")
shown=${tavelin_node_dir#"$(dirname "$scripts")/"}
# A copy there now does not run (a working one would have passed the check above): an unpack cut
# short, a damaged file. It goes first: as it is first on PATH, npm would start under it.
if [ -e "$tavelin_node_dir" ] || [ -L "$tavelin_node_dir" ]; then
  echo "The copy in $shown does not run; it is replaced."
  rm -rf "$tavelin_node_dir"
fi
mkdir -p "$tools"
work=$(mktemp -d "$tools/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --loglevel=error "$package@$tavelin_node_version" >/dev/null); then
  echo "Could not fetch $package@$tavelin_node_version from the npm registry (npm's reason is above)." >&2
  exit 1
fi
tarball="$work/$package-$tavelin_node_version.tgz"
if ! echo "$sha512  $tarball" | sha512sum --check --status; then
  echo "The download of $package@$tavelin_node_version does not match its recorded checksum; nothing was unpacked." >&2
  exit 1
fi
# Only the program and its licence: the headers and manual pages are not needed.
tar -xzf "$tarball" -C "$work" package/bin/node package/LICENSE
# -T: never into a folder of that name, should one have appeared meanwhile.
mv -T "$work/package" "$tavelin_node_dir"
echo "Node.js $("$tavelin_node_dir/bin/node" --version) is in $shown"
