#!/bin/bash
# SPDX-License-Identifier: MIT
# host_tools.sh: the test command on a host without Debian's tools.  With
# dpkg, apt, lintian, abidiff and the PowerPC cross compiler hidden from
# PATH: install-deps names what goes without each and goes on; a configure
# makes the tests that need them skips that name them; scripts/check skips
# the PowerPC configuration, says why, and fails, nothing having run.  Under
# CI (CI=true) each of them is required.
#
#   host_tools.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

ok() { runs=$((runs + 1)); echo "ok: $*"; }
fail() { runs=$((runs + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# PATH without them: a directory of links to everything else on it.
mkdir "$work/bin"
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
	for f in "$dir"/*; do
		case ${f##*/} in
		dpkg | dpkg-* | apt | apt-get | lintian | abidiff | powerpc-linux-gnu-*) ;;
		*) [ -x "$f" ] && [ ! -e "$work/bin/${f##*/}" ] && ln -s "$f" "$work/bin/" ;;
		esac
	done
done
hidden() { env -u CI PATH="$work/bin" "$@"; }

out=$(hidden "$src/scripts/install-deps" test 2>&1)
status=$?
if [ $status -eq 0 ] && grep -q 'without dpkg-dev (dpkg-shlibdeps), skipped: the Debian packages test' <<<"$out" &&
	grep -q 'without lintian (lintian), skipped' <<<"$out" &&
	grep -q 'without abigail-tools (abidiff), skipped: the ABI check' <<<"$out" &&
	grep -q 'without g++-powerpc-linux-gnu (powerpc-linux-gnu-g++), skipped' <<<"$out"; then
	ok "install-deps names what goes without each tool and goes on"
else
	fail "install-deps without the tools: status $status: $out"
fi
if out=$(PATH="$work/bin" CI=true "$src/scripts/install-deps" test 2>&1); then
	fail "install-deps under CI goes on without them"
elif grep -q 'missing:.*abigail-tools (abidiff).*lintian.*dpkg-dev' <<<"$out"; then
	ok "install-deps under CI stops, naming them"
else
	fail "install-deps under CI: $out"
fi

if hidden cmake -S "$src" -B "$work/build" -G Ninja >"$work/configure.log" 2>&1; then
	if out=$(hidden ctest --test-dir "$work/build" -R '^(abi|deb)$' -V 2>&1) &&
		grep -q 'abi .*Skipped' <<<"$out" && grep -q 'deb .*Skipped' <<<"$out" &&
		grep -q '^[0-9: ]*skipped: abidiff not found' <<<"$out" &&
		grep -q '^[0-9: ]*skipped: dpkg, dpkg-deb, dpkg-shlibdeps, lintian not found' <<<"$out"; then
		ok "configured without them, abi and deb are skipped, naming the tools"
	else
		fail "abi and deb without their tools: $out"
	fi
else
	fail "does not configure without the tools"
	cat "$work/configure.log"
fi
if PATH="$work/bin" CI=true cmake -S "$src" -B "$work/ci" -G Ninja >"$work/ci.log" 2>&1; then
	fail "configured under CI without abidiff"
elif grep -q 'abidiff' "$work/ci.log"; then
	ok "configuring under CI without them fails, naming abidiff"
else
	fail "configuring under CI: $(cat "$work/ci.log")"
fi

out=$(hidden "$src/scripts/check" powerpc 2>&1)
status=$?
if [ $status -ne 0 ] && grep -q '^powerpc  *skipped (powerpc-linux-gnu-g++ not found)$' <<<"$out" &&
	grep -q '^nothing could run$' <<<"$out"; then
	ok "scripts/check skips the powerpc configuration, says why, and fails as nothing ran"
else
	fail "scripts/check powerpc without its compiler: status $status: $out"
fi

echo "host_tools: $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
