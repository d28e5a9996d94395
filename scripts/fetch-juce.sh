#!/usr/bin/env bash
# Fetches the JUCE 8.0.6 source tree from Debian's archive and unpacks it into a
# cache folder that outlives fresh clones. Prints the tree's path on stdout.
#
# The archive's address comes from this machine's own apt configuration; apt
# checks the downloaded files against the archive's signed index, and the
# upstream tarball is pinned by its sha256 as well.
set -euo pipefail

version="8.0.6+ds-2"
orig_sha256="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"
cache_root="${VELATONE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velatone}"
dest="$cache_root/juce-$version"

# Bump when the local fix-ups below change, so cached trees are unpacked anew.
fixups_version=1

if [ -f "$dest/CMakeLists.txt" ] && [ "$(cat "$dest/.velatone-complete" 2>/dev/null)" = "$fixups_version" ]; then
    echo "$dest"
    exit 0
fi

archive_uri() {
    local uri=""
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        # First URIs: line of a deb822 file whose suites are not the security ones.
        uri=$(awk '/^URIs:/ {u=$2} /^Suites:/ { if ($0 !~ /security/ && u != "") { print u; exit } }' \
            /etc/apt/sources.list.d/*.sources || true)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 ~ /^deb(-src)?$/ && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
            /etc/apt/sources.list || true)
    fi
    echo "$uri"
}

uri=$(archive_uri)
if [ -z "$uri" ]; then
    echo "fetch-juce: no Debian archive address found in the apt configuration" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/state/lists/partial" "$scratch/cache/archives/partial" "$scratch/src"
echo "deb-src $uri trixie main" > "$scratch/sources.list"

apt_opts=(
    -o "Dir::Etc::sourcelist=$scratch/sources.list"
    -o "Dir::Etc::sourceparts=/dev/null"
    -o "Dir::State=$scratch/state"
    -o "Dir::Cache=$scratch/cache"
    -o "APT::Sandbox::User=root"
)

apt-get "${apt_opts[@]}" update -qq >&2
(cd "$scratch/src" && apt-get "${apt_opts[@]}" source --download-only -qq "juce=$version" >&2)

orig="$scratch/src/juce_8.0.6+ds.orig.tar.xz"
echo "$orig_sha256  $orig" | sha256sum -c --quiet - >&2

mkdir -p "$cache_root"
rm -rf "$dest" "$dest.tmp"
(cd "$scratch/src" && dpkg-source -x "juce_$version.dsc" "$dest.tmp" >&2)
# Local fix-ups.
# Clang 20 and later reject a constructor template of AudioPluginInstance that
# nothing instantiates (it forwards an argument no base constructor takes).
sed -i '/template <size_t numLayouts>/{N;/AudioPluginInstance (const short channelLayoutList/d}' \
    "$dest.tmp/modules/juce_audio_processors/processors/juce_AudioPluginInstance.h"
if grep -q "AudioPluginInstance (const short channelLayoutList" \
    "$dest.tmp/modules/juce_audio_processors/processors/juce_AudioPluginInstance.h"; then
    echo "fetch-juce: could not apply the AudioPluginInstance fix-up" >&2
    exit 1
fi

echo "$fixups_version" > "$dest.tmp/.velatone-complete"
mv "$dest.tmp" "$dest"
echo "$dest"
