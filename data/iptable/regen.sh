#!/bin/sh
# Regenerates ipranges.txt.gz beside this script from the npm package ip2region 2.3.0.
# Run by a developer (needs npm and node); setup and the build only read the result.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent ip2region@2.3.0 >/dev/null && tar xzf ip2region-2.3.0.tgz)
node "$here/regen.js" "$work/package/data/ip2region.db" "$here/ipranges.txt.gz"
