#!/usr/bin/env bash
# lilv's command-line tools on an installed LV2 bundle.
#   lv2_tools.sh info  LV2_DIR URI: lv2info must describe the plug-in and say
#                                   nothing on stderr nor warn or err on stdout.
#   lv2_tools.sh bench LV2_DIR URI: lv2bench must run it, or skip it only for a
#                                   host feature lv2bench itself lacks.
set -euo pipefail

mode=$1 lv2_dir=$2 uri=$3
export LV2_PATH="$lv2_dir"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

case "$mode" in
info)
    if ! lv2info "$uri" >"$out" 2>"$err"; then
        cat "$out" "$err" >&2
        echo "lv2info failed" >&2
        exit 1
    fi
    if [ -s "$err" ] || grep -qiE 'warn|error' "$out"; then
        cat "$err" >&2
        grep -iE 'warn|error' "$out" >&2 || true
        echo "lv2info reported problems" >&2
        exit 1
    fi
    grep -q "Name: *Velatone" "$out" || { echo "lv2info does not name the plug-in" >&2; exit 1; }
    ports=$(grep -c "^	Port [0-9]*:" "$out")
    echo "lv2info: $ports ports, no warnings"
    ;;
bench)
    if ! lv2bench -n 96000 "$uri" >"$out" 2>"$err"; then
        cat "$out" "$err" >&2
        echo "lv2bench failed" >&2
        exit 1
    fi
    cat "$out" "$err"
    if grep -q "^$uri" "$out"; then
        exit 0
    fi
    # lv2bench offers a host only the URID features; a plug-in that needs the
    # block-size options cannot run in it, and says so.
    unexpected=$(grep -v -e "requires feature <http://lv2plug.in/ns/ext/options#options>" \
        -e "requires feature <http://lv2plug.in/ns/ext/buf-size#boundedBlockLength>" "$err" "$out" | grep -v '^\s*$' || true)
    if [ -n "$unexpected" ] || ! grep -q "<$uri>" "$err" "$out"; then
        echo "lv2bench neither ran the plug-in nor skipped it for a missing host feature" >&2
        exit 1
    fi
    echo "lv2bench skipped the plug-in: it does not offer the options feature"
    ;;
*)
    echo "usage: $0 info|bench LV2_DIR URI" >&2
    exit 2
    ;;
esac
