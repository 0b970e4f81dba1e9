#!/usr/bin/python3
"""Reads an HTML page strictly and prints the cells of its picture grid.

  page_grid.py PAGE.html

The page must close every element it opens, in order (HTML lets a reader
close rows and cells itself; this reader does not): each fault is printed as
"fault=TEXT". Then, for each row of the picture grid (the page's outer table),
"row=N" with the number of cells it holds, and for each row of a picture's
frame (the tables inside the grid's cells), "frame=N" with the columns its
cells span.
"""
import sys
from html.parser import HTMLParser

# The elements that have no end tag.
VOID = {"area", "base", "br", "col", "hr", "img", "input", "link", "meta", "param"}


class Grid(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []  # the open elements, outermost first
        self.tables = []  # for each open table: the cells (or spans) of its open row
        self.faults = []

    def fault(self, text):
        line, column = self.getpos()
        self.faults.append("line %d, column %d: %s" % (line, column + 1, text))

    def handle_starttag(self, tag, attrs):
        if tag in VOID:
            return
        if tag == "tr":
            if not self.open or self.open[-1] not in ("table", "tbody"):
                self.fault("<tr> outside a table (in <%s>)" % (self.open[-1] if self.open else "nothing"))
            if self.tables:
                self.tables[-1] = 0
        if tag == "td":
            if not self.open or self.open[-1] != "tr":
                self.fault("<td> outside a row (in <%s>)" % (self.open[-1] if self.open else "nothing"))
            if self.tables and self.tables[-1] is not None:
                span = dict(attrs).get("colspan") or "1"
                self.tables[-1] += int(span) if len(self.tables) > 1 else 1
        if tag == "table":
            self.tables.append(None)
        self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        if tag not in VOID:
            self.fault("<%s/> is not an element that may be empty" % tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            self.fault("</%s> of an element that has no end" % tag)
            return
        if not self.open or self.open[-1] != tag:
            self.fault("</%s> where <%s> is open" % (tag, self.open[-1] if self.open else "nothing"))
            if tag in self.open:
                while self.open and self.open[-1] != tag:
                    self.open.pop()
            else:
                return
        self.open.pop()
        if tag == "tr" and self.tables:
            print(("row=%d" if len(self.tables) == 1 else "frame=%d") % self.tables[-1])
            self.tables[-1] = None
        if tag == "table" and self.tables:
            self.tables.pop()

    def close(self):
        super().close()
        if self.open:
            self.fault("unclosed at the end: " + " ".join("<%s>" % t for t in self.open))


def main():
    raw = open(sys.argv[1], "rb").read()
    grid = Grid()
    grid.feed(raw.decode("latin-1"))
    grid.close()
    for fault in grid.faults:
        print("fault=" + fault)


if __name__ == "__main__":
    main()
