#!/usr/bin/env bash
# Validates a built LV2 bundle's Turtle against the installed LV2 vocabularies, as LV2 hosts'
# packagers do: every class, property and value must be one the vocabularies define.
#   run-lv2-validate.sh <bundle.lv2>
# Skipped with exit code 77 without lv2_validate (lv2-dev) and sord_validate (sordi).
set -euo pipefail
bundle=${1:?usage: run-lv2-validate.sh <bundle.lv2>}

command -v lv2_validate >/dev/null && command -v sord_validate >/dev/null ||
    { echo "SKIPPED: lv2_validate or sord_validate is missing (tools/install-deps.sh)"; exit 77; }

status=0
report=$(lv2_validate "$bundle"/*.ttl 2>&1) || status=$?
echo "$report"
if ((status != 0)) || ! grep -q '^Found 0 errors' <<<"$report"; then
    echo "FAIL: $(grep -c '^error:' <<<"$report") errors in $bundle"
    exit 1
fi
echo "PASS: $bundle validates"
