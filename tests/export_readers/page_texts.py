#!/usr/bin/python3
"""Reads an HTML page as a browser would and prints, one a line, what it
shows under its pictures and names for them.

  page_texts.py PAGE.html

Lines: "caption=TEXT" for the text of every <font size="3"> element (the
caption under a picture), "alt=TEXT" for every picture's alt text and
"src=PATH" for every picture's file, the bytes its URL stands for; the
texts as UTF-8.
The page is read with the character set its <meta> names.
"""
import re
import sys
import urllib.parse
from html.parser import HTMLParser


class Texts(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0
        self.caption = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "font" and attrs.get("size") == "3":
            self.caption = ""
        if tag == "img" and attrs.get("alt"):
            print("alt=" + attrs["alt"], flush=True)
            # The file's name as the bytes the URL stands for.
            sys.stdout.buffer.write(b"src=" + urllib.parse.unquote_to_bytes(attrs["src"]) + b"\n")
            sys.stdout.buffer.flush()

    def handle_endtag(self, tag):
        if tag == "font" and self.caption is not None:
            print("caption=" + self.caption, flush=True)
            self.caption = None

    def handle_data(self, data):
        if self.caption is not None:
            self.caption += data


def main():
    raw = open(sys.argv[1], "rb").read()
    found = re.search(rb"charset=([-\w]+)", raw)
    text = raw.decode(found.group(1).decode("ascii") if found else "utf-8")
    sys.stdout.reconfigure(encoding="utf-8")
    Texts().feed(text)


if __name__ == "__main__":
    main()
