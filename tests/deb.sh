#!/bin/bash
# SPDX-License-Identifier: MIT
# deb.sh: the Debian packages, libssp1 and libssp-dev, made by CPack from a
# build laid out for them: their contents, lintian with no error (each
# warning that remains is expected, below), and installing and removing
# both in a scratch root, after which nothing of them is left.
#
#   deb.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 runs=0

ok() { runs=$((runs + 1)); echo "ok: $*"; }
fail() { runs=$((runs + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }

# As README gives the steps: no build type, which then defaults to Release.
if ! { cmake -S "$src" -B "$work/build" -G Ninja \
	-DBUILD_TESTING=OFF -DSSP_PACKAGE_DEB=ON -DCMAKE_INSTALL_PREFIX=/usr &&
	cmake --build "$work/build" && (cd "$work/build" && cpack -G DEB); } >"$work/log" 2>&1; then
	cat "$work/log"
	echo "FAIL: the packages do not build"
	exit 1
fi
runtime=$(echo "$work"/build/libssp1_*.deb) dev=$(echo "$work"/build/libssp-dev_*.deb)

contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./||; s|/$||' | grep -v '^$' | sort; }
contents "$runtime" | grep -q 'usr/lib/.*/libssp\.so\.1\.[0-9.]*$' &&
	! contents "$runtime" | grep -qE 'include|\.a$|libssp\.so$' &&
	ok "libssp1 holds the shared library alone" || fail "libssp1's contents: $(contents "$runtime" | tr '\n' ' ')"
for f in include/ssp/stdio.h include/ssp/fortify/stdio.h 'libssp\.a' 'libssp\.so$' pkgconfig/ssp-fortify.pc \
	include/ssp/wchar.h include/ssp/fortify/wchar.h cmake/ssp/ssp-config.cmake ssp/ssp-fortify.specs \
	man3/__vsprintf_chk.3.gz man3/__vswprintf_chk.3.gz man3/__swprintf_chk.3.gz; do
	contents "$dev" | grep -q "$f" || fail "libssp-dev lacks $f"
done
ok "libssp-dev holds the development files"
dpkg-deb -f "$runtime" Depends | grep -q 'libc6' && ok "libssp1 depends on the C library" ||
	fail "libssp1 depends on: $(dpkg-deb -f "$runtime" Depends)"
dpkg-deb -f "$dev" Depends | grep -q 'libssp1 (= ' && ok "libssp-dev depends on its libssp1" ||
	fail "libssp-dev depends on: $(dpkg-deb -f "$dev" Depends)"
dpkg-deb --ctrl-tarfile "$runtime" | tar -tf - | grep -q 'shlibs' &&
	dpkg-deb --ctrl-tarfile "$runtime" | tar -tf - | grep -q 'symbols' &&
	ok "libssp1 has shlibs and symbols" || fail "libssp1 lacks shlibs or symbols"
dpkg-deb -x "$runtime" "$work/runtime"
dpkg-deb -e "$runtime" "$work/control"
so=$(echo "$work"/runtime/usr/lib/*/libssp.so.1.*)
[ "$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$work/control/symbols" | sort)" = \
	"$(nm -D --defined-only "$so" | awk '{sub("@@", "@", $3); if ($3 !~ /@/) $3 = $3 "@" $3; print $3}' | sort)" ] &&
	ok "the symbols file lists each export at its version" ||
	fail "the symbols file: $(cat "$work/control/symbols") against $(nm -D --defined-only "$so")"
# Under /usr the pkg-config files name plain system paths, which pkg-config
# drops as it does the system's own.
dpkg-deb -x "$dev" "$work/dev"
pc=$(dirname "$(find "$work/dev" -name ssp.pc)")
[ "$(PKG_CONFIG_PATH=$pc pkg-config --cflags ssp)" = "" ] &&
	PKG_CONFIG_PATH=$pc pkg-config --libs ssp | grep -q -- "-L/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH),--push-state" &&
	! grep -q '\.\.' "$pc/ssp.pc" "$pc/ssp-fortify.pc" &&
	ok "the pkg-config files name plain system paths" ||
	fail "the pkg-config files: $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs ssp)"
# Optimised objects: the Release configuration of the CMake package, and no
# frame set up in the formatter (as an unoptimised build does).
contents "$dev" | grep -q 'ssp-targets-release\.cmake$' && ! contents "$dev" | grep -q noconfig &&
	! objdump -d --disassemble=__vsprintf_chk "$so" | grep -q 'mov *%rsp,%rbp' &&
	ok "the packaged library is built optimised (Release)" ||
	fail "the packaged library is not optimised: $(contents "$dev" | grep targets-)"

# lintian: no error.  Expected warnings: CPack's own ldconfig calls in
# postinst and postrm (beside the trigger), and a first Debian changelog
# entry that closes no bug (these are not uploads to Debian).
expected='maintscript-calls-ldconfig|initial-upload-closes-no-bugs'
report=$(lintian --tag-display-limit 0 "$runtime" "$dev" 2>&1 | grep -E '^[EWX]:')
if grep -q '^E:' <<<"$report"; then
	fail "lintian reports errors:"$'\n'"$report"
elif grep -vE "$expected" <<<"$report" | grep -q .; then
	fail "lintian reports unexpected warnings:"$'\n'"$report"
else
	ok "lintian: no error, and only the expected warnings ($(grep -c . <<<"$report"))"
fi

# A scratch root with an empty package database; the C library is not in
# it, so dependencies are not checked; ldconfig, which the maintainer
# scripts call, is a stub.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$work/bin"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/ldconfig"
chmod +x "$work/bin/ldconfig"
dpkg_root() {
	PATH=$work/bin:$PATH dpkg --root="$root" --force-depends --force-script-chrootless \
		--force-not-root --log=/dev/null "$@"
}
if dpkg_root -i "$runtime" "$dev" >"$work/install.log" 2>&1 &&
	[ -e "$root/usr/include/ssp/stdio.h" ] && ls "$root"/usr/lib/*/libssp.so.1 >/dev/null 2>&1; then
	ok "both install in a scratch root"
else
	fail "install in a scratch root:"$'\n'"$(cat "$work/install.log")"
fi
if dpkg_root --purge libssp-dev libssp1 >"$work/remove.log" 2>&1 &&
	[ -z "$(find "$root/usr" -type f -o -type l 2>/dev/null)" ]; then
	ok "both remove cleanly, leaving no file"
else
	fail "remove from the scratch root:"$'\n'"$(cat "$work/remove.log")"$'\n'"$(find "$root/usr" -type f -o -type l)"
fi

echo "deb: $((runs - failures)) passed, $failures failed"
exit $((failures > 0))
