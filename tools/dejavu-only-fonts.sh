#!/usr/bin/env bash
# Writes a fontconfig file that shows programs only the DejaVu fonts of this
# machine, as a minimal Debian machine has them:
#   dejavu-only-fonts.sh FOLDER
# makes FOLDER/fonts.conf and its own font cache in FOLDER/cache, and prints
# the font that draws "Helvetica" under it. Run a program with
# FONTCONFIG_FILE=FOLDER/fonts.conf to give it these fonts alone.
#
# The file keeps the machine's own rules (/etc/fonts/conf.d: hinting,
# aliases) but forgets every font folder they name, then names the folders
# that hold the DejaVu fonts. On a machine with fonts-urw-base35, programs
# draw "Helvetica" with Nimbus Sans; under this file they fall back to
# DejaVu Sans, as where no font with Helvetica's widths is installed.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
out="$1"

# A path as XML text.
xml() {
    local text="${1//&/&amp;}"
    text="${text//</&lt;}"
    printf '%s' "${text//>/&gt;}"
}

# The folders of every font whose family is a DejaVu one, as fontconfig
# finds them with the machine's own configuration.
mapfile -t folders < <(fc-list -f '%{family}\t%{file}\n' | awk -F'\t' '$1 ~ /(^|,)DejaVu / { print $2 }' |
    xargs -r -d '\n' dirname | sort -u)
if ((${#folders[@]} == 0)); then
    echo "$0: fontconfig finds no DejaVu font on this machine (fonts-dejavu-core installs them)" >&2
    exit 1
fi

mkdir -p "$out/cache"
out="$(cd "$out" && pwd)"
{
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
    # Folders named by the rules above (a TeX installation's, say) are dropped.
    echo '  <reset-dirs/>'
    for folder in "${folders[@]}"; do
        echo "  <dir>$(xml "$folder")</dir>"
    done
    echo "  <cachedir>$(xml "$out/cache")</cachedir>"
    echo '</fontconfig>'
} >"$out/fonts.conf"

# The cache is filled once here, not by every test that starts at once.
FONTCONFIG_FILE="$out/fonts.conf" fc-cache "${folders[@]}"
echo "$0: fonts of ${folders[*]} alone; \"Helvetica\" is drawn with" \
    "$(FONTCONFIG_FILE="$out/fonts.conf" fc-match -f '%{family[0]}' Helvetica)"
