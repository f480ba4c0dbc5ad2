#!/usr/bin/env bash
# The manual page against the program: every command and option of `tavorin-cli --help` is
# described in the page, every option the page describes is one the program takes, the exit
# statuses and the version agree, and man renders the page without a warning.
#
#   man_page_test.sh TAVORIN_CLI MANUAL_PAGE
set -u
cli=$1
page=$2
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

help=$("$cli" --help)
# The page's text with the roff escapes of hyphens and fonts taken out.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
section() {  # the lines of one .SH section of the page
  printf '%s\n' "$text" | awk -v name="$1" '/^\.SH /{on = ($0 == ".SH " name); next} on'
}

commands=$(printf '%s\n' "$help" | awk '/^Commands:/{on=1; next} /^$/{on=0} on && /^  [a-z]/{print $1}')
[ -n "$commands" ] || fail "no commands found in --help"
for command in $commands; do
  section COMMANDS | grep -A1 '^\.TP' | grep -qE "^(\.B[IR]? )?$command( |$)" ||
    fail "command $command is not in COMMANDS"
done

help_options=$(printf '%s\n' "$help" | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
page_options=$(section OPTIONS | grep -A1 '^\.TP' | grep -oE '(^|[ ,"])--?[a-z][a-z-]*' | tr -d ' ,"' |
  sort -u)
for option in $help_options; do
  grep -qxF -- "$option" <<<"$page_options" || fail "option $option of --help is not in OPTIONS"
done
for option in $page_options; do
  "$cli" "$option" </dev/null >/dev/null 2>"${TMPDIR:-/tmp}/man_page_test.$$"
  grep -q "unknown option" "${TMPDIR:-/tmp}/man_page_test.$$" && fail "the program does not take $option"
done
rm -f "${TMPDIR:-/tmp}/man_page_test.$$"

help_statuses=$(printf '%s\n' "$help" | tr '\n' ' ' | grep -oE 'Exit status:.*' | grep -oE '\b[0-9]+\b' | sort -u)
page_statuses=$(section "EXIT STATUS" | grep -A1 '^\.TP' | grep -oE '^\.B [0-9]+$' | cut -c4- | sort -u)
[ "$help_statuses" = "$page_statuses" ] ||
  fail "exit statuses: --help has $(echo $help_statuses), the page $(echo $page_statuses)"

version=$("$cli" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+')
grep -qE "^\.TH TAVORIN-CLI 1 .*\"Tavorin $version\"" "$page" || fail "the page is not of version $version"

if command -v man >/dev/null; then
  # In a UTF-8 locale, and in the C locale, which has no glyph for the Chinese texts.
  for locale in C.UTF-8 C; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns in the $locale locale: $warnings"
  done
else
  echo "man is not installed: the page's rendering is not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "manual page: in step with the program"
