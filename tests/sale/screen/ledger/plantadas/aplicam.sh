#!/usr/bin/env bash
# Every planted fault must still apply to the tree as it stands: a fault whose code moved away would
# silently stop judging the ledger. Dry run only; nothing is changed.
set -u
raiz=${1:?source tree}
falhou=0
for p in "$(dirname "$0")"/*.patch; do
    if ! patch -p1 --dry-run -s -d "$raiz" <"$p" >/dev/null; then
        echo "a falta plantada não se aplica mais: $(basename "$p")"
        falhou=1
    fi
done
exit $falhou
