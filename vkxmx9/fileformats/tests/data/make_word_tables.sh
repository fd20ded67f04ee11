#!/bin/sh
# Makes word_tables.doc (Word 97) and word_tables.docx from word_tables.fodt with LibreOffice Writer
# (Debian: libreoffice-writer-nogui), so that both hold the same known tables: umlauts and characters beyond
# the Windows code page, empty cells, a cell spanning two columns and one merged down, a cell of two
# paragraphs, one with a field, a line break and a tab, and two tables. The files made are committed; run
# this again only when the source changes (the tests change one byte of the ".doc" at a known place).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
profile=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$profile" "$out"' EXIT
for format in doc docx; do
    HOME="$profile" soffice --headless --norestore "-env:UserInstallation=file://$profile/lo" \
        --convert-to "$format" --outdir "$out" "$here/word_tables.fodt" >/dev/null
    cp "$out/word_tables.$format" "$here/word_tables.$format"
done
