#!/usr/bin/env bash
# Fails when a tracked C or C++ source does not follow .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.hpp' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' -o -name '*.c')
[ ${#files[@]} -gt 0 ] || exit 0
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/zv-format.$$; then
    grep -o '^[^: ]*\.\(cpp\|h\|c\|hpp\):' /tmp/zv-format.$$ | sort -u | sed 's/:$/: not formatted (clang-format -i)/' >&2
    rm -f /tmp/zv-format.$$
    exit 1
fi
rm -f /tmp/zv-format.$$
echo "format: ${#files[@]} files follow .clang-format"
