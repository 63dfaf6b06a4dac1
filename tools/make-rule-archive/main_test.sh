#!/bin/sh
# make-rule-archive asked for help prints its usage with status 0; without its arguments it prints
# the usage as an error.
#   tools/make-rule-archive/main_test.sh MAKE_RULE_ARCHIVE
tool=$1
for help in --help -h; do
  out=$("$tool" "$help" 2>&1) || { echo "FAIL: $help ends with status $?: $out" >&2; exit 1; }
  case $out in
    "usage: make-rule-archive OUTPUT.zip LIST.json..."*) ;;
    *) echo "FAIL: $help prints no usage: $out" >&2; exit 1 ;;
  esac
done
if out=$("$tool" only.zip 2>&1); then
  echo "FAIL: an archive without lists passes: $out" >&2
  exit 1
fi
case $out in
  *"usage: make-rule-archive"*) ;;
  *) echo "FAIL: an archive without lists prints no usage: $out" >&2; exit 1 ;;
esac
echo "make-rule-archive --help, -h and a missing list"
