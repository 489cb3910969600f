#!/usr/bin/env bash
# velmora.exe holds no test code: the tests watch the program through its
# seams, and their records and stand-ins (tests/observers) stay out of the
# program. Fails on any symbol named for tests (...ForTest, ...TestHooks) and
# on the records (g_...Log, g_...Record, g_uiRecordOnly, Reset...Log).
#   no_test_code_test.sh <velmora.exe> <nm>
set -Eeuo pipefail

program="$1"
nm="$2"
symbols="$("$nm" -C "$program")"
found="$(grep -E 'ForTest|TestHooks|TestClock|\bReset[A-Za-z]*Log\b|\bg_[A-Za-z0-9]+(Log|Record)\b|\bg_uiRecordOnly\b' <<< "$symbols" || true)"
if [ -n "$found" ]; then
  echo "$program holds test code:"
  echo "$found"
  exit 1
fi
echo "$program holds no test code ($(wc -l <<< "$symbols") symbols looked at)"
