#!/bin/sh
# Installs the packages of scripts/debian-packages.txt that are missing, as root
# or through sudo, and says in one line what it installed or that all were there.
set -eu
list="$(dirname "$0")/debian-packages.txt"
packages=$(sed -e 's/#.*//' "$list")
# One query for all: the installed ones.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null | sed -n 's/ install ok installed$//p')
missing=""
for package in $packages; do
    echo "$installed" | grep -qx "$package" || missing="$missing $package"
done
if [ -z "$missing" ]; then
    echo "Debian packages: all $(echo $packages | wc -w) of $list are installed."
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
