#!/usr/bin/env python3
"""Runs a committed generator into a scratch folder and compares what it
writes, byte for byte, with the committed files: a hand edit of a generated
file, or a generator changed without its output being written again, fails.

Usage:
    check_generated.py file GENERATOR COMMITTED_FILE
        the generator takes the path of the one file it writes
    check_generated.py folder GENERATOR COMMITTED_FOLDER [ARGUMENT...]
        the generator takes a folder (and the arguments, such as table
        numbers) and writes files into it; each file it writes is compared
        with the file of the same name in the committed folder

The generator runs under the interpreter that runs this script. Exit 0 when
every file is the same, 1 with the first differing lines otherwise.
"""

import os
import subprocess
import sys
import tempfile


def first_difference(made, committed):
    """(line number, made line, committed line, differing lines) of two texts."""
    a = made.decode('utf-8', 'replace').split('\n')
    b = committed.decode('utf-8', 'replace').split('\n')
    first = None
    count = 0
    for i in range(max(len(a), len(b))):
        left = a[i] if i < len(a) else '<end of file>'
        right = b[i] if i < len(b) else '<end of file>'
        if left != right:
            count += 1
            if first is None:
                first = (i + 1, left, right)
    return first + (count,) if first else None


def compare(made_path, committed_path, generator):
    with open(made_path, 'rb') as f:
        made = f.read()
    if not os.path.exists(committed_path):
        print('%s writes %s, which is not committed' % (generator, committed_path))
        return False
    with open(committed_path, 'rb') as f:
        committed = f.read()
    if made == committed:
        print('same bytes: %s (%d bytes)' % (committed_path, len(made)))
        return True
    line, left, right, count = first_difference(made, committed) or (0, '', '', 0)
    print('%s differs from what %s writes (%d lines differ; bytes %d against %d)' %
          (committed_path, generator, count, len(committed), len(made)))
    if count:
        print('  first at line %d' % line)
        print('  committed: %s' % right.strip())
        print('  generated: %s' % left.strip())
    print('  rerun %s to write the file again, or undo the edit of the file' % generator)
    return False


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ('file', 'folder'):
        sys.exit(__doc__)
    mode, generator, committed = sys.argv[1], sys.argv[2], sys.argv[3]
    extra = sys.argv[4:]
    with tempfile.TemporaryDirectory(prefix='orbalix-generated-') as scratch:
        if mode == 'file':
            target = os.path.join(scratch, os.path.basename(committed))
            command = [sys.executable, generator, target]
        else:
            command = [sys.executable, generator, scratch] + extra
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if run.returncode != 0:
            sys.stdout.write(run.stdout.decode('utf-8', 'replace'))
            sys.exit('%s failed (exit %d)' % (generator, run.returncode))
        if mode == 'file':
            pairs = [(target, committed)]
        else:
            pairs = [(os.path.join(scratch, name), os.path.join(committed, name))
                     for name in sorted(os.listdir(scratch))]
        if not pairs or not all(os.path.isfile(made) for made, _ in pairs):
            sys.exit('%s wrote nothing to compare' % generator)
        same = [compare(made, kept, generator) for made, kept in pairs]
        if not all(same):
            sys.exit(1)


if __name__ == '__main__':
    main()
