#!/usr/bin/env bash
# Checks the bash completion against the program it completes: every
# subcommand of "cadence --help" and every option of each subcommand's help is
# offered, and option values (the quality presets) complete.
#   tests/scripts/completion.sh PROGRAM COMPLETION_FILE
set -euo pipefail
program=$1
# shellcheck source=/dev/null
source "$2"

fail() {
  echo "completion: $*" >&2
  exit 1
}

# The words offered for a command line whose last word is being typed.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _cadence
  echo " ${COMPREPLY[*]} "
}

expect_offered() {
  local words=$1
  shift
  local reply
  reply=$(offered "$@")
  for word in $words; do
    [[ $reply == *" $word "* ]] || fail "\"$*\" does not offer $word (offers:$reply)"
  done
}

subcommands=$("$program" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]*\) .*/\1/p')
[ -n "$subcommands" ] || fail "no subcommands in the program's help"
expect_offered "$subcommands" cadence ""
for subcommand in $subcommands; do
  options=$("$program" "$subcommand" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
  expect_offered "--help $options" cadence "$subcommand" --
done
expect_offered "--help --version --preview --quality" cadence --
expect_offered "$("$program" export --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')" cadence-export --
expect_offered "--size --beat" cadence --preview production --
expect_offered "draft" cadence export --quality ""
expect_offered "draft" cadence --quality d
# Only what fits what is typed.
[ "$(offered cadence exp)" = " export " ] || fail "\"cadence exp\" offers$(offered cadence exp)"
[ "$(offered cadence play --anisotropy "")" = "  " ] || fail "a number is completed"
