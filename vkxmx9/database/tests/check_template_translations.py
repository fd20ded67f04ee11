#!/usr/bin/python3
"""Every text of the shipped system templates has a finished English translation.

The program shows a system template's own texts (its title, captions, chart and series titles) in the shown
language by looking up each whole text, field expressions in square brackets included, in the translation
context "SystemTemplates" (SystemTemplates::shownText). A text without words outside its expressions is
shown as it is. This check reads the template files the build ships and the translation files and names every
text that has no finished translation, and every translation whose expressions differ from its text's (a
translation that lost or misspelt a field would print nothing there).

Usage: check_template_translations.py <translation file> -- <template file>...
"""
import json
import re
import sys
import xml.etree.ElementTree as ET

EXPRESSION = re.compile(r"\[[^\]]*\]")


def shown_texts(path):
    doc = json.load(open(path, encoding="utf-8"))
    texts = []

    def chart(c):
        texts.extend([c.get("title", ""), c.get("valueAxisTitle", "")] +
                     [s.get("title", "") for s in c.get("series", [])])

    if doc.get("type") == "chart":
        chart(doc)
    else:
        texts.append(doc.get("title", ""))
        for page in doc.get("pages", []):
            for band in page.get("bands", []):
                for o in band.get("objects", []):
                    if o.get("kind") == "text":
                        texts.append(o.get("text", ""))
                    elif o.get("kind") == "chart":
                        chart(o.get("chart", {}))
    # Letters outside the expressions make a text one to translate.
    return [t for t in texts if re.search(r"[^\W\d_]", EXPRESSION.sub("", t))]


def translations(ts_files):
    found = {}
    for ts in ts_files:
        for context in ET.parse(ts).getroot().iter("context"):
            if context.findtext("name") != "SystemTemplates":
                continue
            for message in context.iter("message"):
                t = message.find("translation")
                done = t is not None and t.get("type") not in ("unfinished", "vanished", "obsolete") and t.text
                found[message.findtext("source")] = t.text if done else None
    return found


def main(argv):
    split = argv.index("--")
    known = translations(argv[1:split])
    problems = []
    for path in argv[split + 1:]:
        for text in shown_texts(path):
            english = known.get(text)
            if english is None:
                problems.append("%s: no English text for %r" % (path, text))
            elif sorted(EXPRESSION.findall(english)) != sorted(EXPRESSION.findall(text)):
                problems.append("%s: the English text of %r has other fields: %r" % (path, text, english))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
