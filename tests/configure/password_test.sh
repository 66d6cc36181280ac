#!/usr/bin/env bash
# The database password at configure time. A control character (a line break, a tab) is refused
# by the project's own configure; every other character reaches the generated literal exactly,
# quotes, backslashes and ";" included.
#   password_test.sh <cmake> <c++ compiler> <source folder>
set -euo pipefail
cmake=$1
cxx=$2
source_folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

# The project's configure stops at a line break in the password.
if "$cmake" -S "$source_folder" -B "$work/refused" "-DSONDIX_DB_PASSWORD=kqz"$'\n'"590" \
    >"$work/refused.log" 2>&1; then
    fail "a password with a line break was configured"
fi
grep -q 'SONDIX_DB_PASSWORD holds a control character' "$work/refused.log" ||
    fail "the configure failed without saying why: $(tail -n 20 "$work/refused.log")"

generate() {
    "$cmake" "-DPASSWORD=$1" "-DSOURCE=$source_folder" "-DOUT=$work/generated" \
        -P "$source_folder/tests/configure/generate_settings.cmake"
}

for refused in "kqz"$'\t'"590" $'\r' "kqz590"$'\x7f' $'\x01'; do
    if generate "$refused" >"$work/generate.log" 2>&1; then
        fail "the password $(printf '%q' "$refused") was accepted"
    fi
    grep -q 'control character' "$work/generate.log" || fail "$(cat "$work/generate.log")"
done

for password in kqz590 'ab;c590' '"kqz590' "kq\"z'5\\90" ' kqz 590' 'ñandú1' '\x41' '%s%n' ''; do
    generate "$password" >"$work/generate.log" 2>&1 || fail "$(cat "$work/generate.log")"
    "$cxx" -std=c++20 -I "$work/generated" \
        "$source_folder/tests/configure/password_check.cpp" -o "$work/check" ||
        fail "the literal of $(printf '%q' "$password") does not compile"
    "$work/check" "$password" || fail "the literal does not hold $(printf '%q' "$password")"
done
echo "PASSED: control characters refused; every other password carried exactly"
