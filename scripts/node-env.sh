# Sourced, not run, by every script that runs node, npm or npx. The pages' build tool needs
# Node.js 20.19 or later in the 20 line, or 22.12 or later; where the machine's is none of these,
# scripts/install-node.sh unpacks the one pinned here into .tools/, and this puts it first on
# PATH. Without it, PATH stays as it is.
tavelin_node_version=20.20.2
tavelin_node_wanted="20.19 or later in the 20 line, or 22.12 or later"
# Whether Node.js of the version $1 (such as 22.3.0) is one the build tool runs on.
tavelin_node_fits() {
  local least=22.12.0
  case "$1" in 20.*) least=20.19.0 ;; esac
  [ "$(printf '%s\n%s\n' "$least" "$1" | sort -V | head -n1)" = "$least" ]
}
case "$(uname -m)" in
  x86_64) tavelin_node_arch=x64 ;;
  aarch64) tavelin_node_arch=arm64 ;;
  *) tavelin_node_arch=unknown ;;
esac
tavelin_node_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node-$tavelin_node_version-linux-$tavelin_node_arch"
if [ -x "$tavelin_node_dir/bin/node" ]; then
  export PATH="$tavelin_node_dir/bin:$PATH"
fi
# The fetched Node.js trusts only the certificate list built into it, where Debian's reads the
# system's store: behind a proxy whose certificate is only in that store, npm would be refused.
# The store's bundle (or the one SSL_CERT_FILE names, as OpenSSL reads it for Debian's node) is
# added to what any node the scripts start trusts, unless NODE_EXTRA_CA_CERTS names one already.
# Added rather than swapped in with --use-openssl-ca: nothing node trusts now stops working, no
# flag goes into NODE_OPTIONS (where one of the user's own, such as --use-bundled-ca, would make
# node refuse to start), and it does not hang on where the fetched build's OpenSSL looks.
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r "${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}" ]; then
  export NODE_EXTRA_CA_CERTS="${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}"
fi
