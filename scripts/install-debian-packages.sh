#!/bin/sh
# Installs the packages of scripts/debian-packages.txt that are missing, as root
# or through sudo, and says in one line what it installed or that all were there.
set -eu
list="$(dirname "$0")/debian-packages.txt"
missing=""
for package in $(sed -e 's/#.*//' "$list"); do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
if [ -z "$missing" ]; then
    echo "Debian packages: all $(sed -e 's/#.*//' "$list" | grep -c .) of $list are installed."
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo="env"
elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
else
    echo "Missing packages:$missing; run as root or install sudo." >&2
    exit 1
fi
# Given on the command line: sudo drops exported variables.
$sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
echo "Debian packages: installed$missing."
