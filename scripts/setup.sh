#!/usr/bin/env bash
# Installs every Debian package the project needs that the machine lacks. Run as root on Debian 12.
# Once everything is in place a stamp is kept (.cache/setup-pacotes): while it is newer than the package
# list and than the machine's package database (dpkg changed nothing since), the check costs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

carimbo=.cache/setup-pacotes
if [ -f "$carimbo" ] && [ "$carimbo" -nt scripts/packages.txt ] && [ "$carimbo" -nt /var/lib/dpkg/status ]; then
    exit 0
fi

mapfile -t wanted < <(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
# One query for the whole list; a package dpkg does not know prints nothing and counts as missing.
declare -A instalado=()
while read -r nome status; do
    [ "$status" = "install ok installed" ] && instalado[$nome]=1
done < <(dpkg-query -W -f='${binary:Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
    sed 's/:[a-z0-9]* / /')
missing=()
for p in "${wanted[@]}"; do
    [ -n "${instalado[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "setup: all packages present"
fi
mkdir -p "$(dirname "$carimbo")"
touch "$carimbo"
