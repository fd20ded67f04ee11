#!/bin/sh
# Makes resaved.ods, resaved.xlsx and resaved.docx: the program's own export of a list of one column "Name"
# (exported.*: blanks at a text's start, at its end and two inside, a line break, a tab), opened and saved again
# by LibreOffice (Debian: libreoffice-calc-nogui, libreoffice-writer-nogui) as a user would. The files made are
# committed, so that the tests need no LibreOffice; run this again only when exported.* change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
profile=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$profile" "$out"' EXIT
for pair in "ods:calc8" "xlsx:Calc MS Excel 2007 XML" "docx:MS Word 2007 XML"; do
    suffix=${pair%%:*}
    filter=${pair#*:}
    HOME="$profile" soffice --headless --norestore "-env:UserInstallation=file://$profile/lo" \
        --convert-to "$suffix:$filter" --outdir "$out" "$here/exported.$suffix" >/dev/null
    cp "$out/exported.$suffix" "$here/resaved.$suffix"
done
