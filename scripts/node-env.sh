# Sourced, not run, by every script that runs node, npm or npx. The pages' build tool needs
# Node.js 20.19 or later; where the machine's is older, scripts/install-node.sh unpacks the one
# pinned here into .tools/, and this puts it first on PATH. Without it, PATH stays as it is.
tavelin_node_version=20.20.2
tavelin_node_minimum=20.19.0
case "$(uname -m)" in
  x86_64) tavelin_node_arch=x64 ;;
  aarch64) tavelin_node_arch=arm64 ;;
  *) tavelin_node_arch=unknown ;;
esac
tavelin_node_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node-$tavelin_node_version-linux-$tavelin_node_arch"
if [ -x "$tavelin_node_dir/bin/node" ]; then
  export PATH="$tavelin_node_dir/bin:$PATH"
fi
