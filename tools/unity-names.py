#!/usr/bin/env python3
"""Names that would meet in a unity batch of a folder's files.

A test program's files compile several at a time as one unit, so a name two files define
outside any class meets in the batch that holds both. The same signature does not compile, but
a function of the same name with other parameters does, and a call may then pick the other
file's one without a word; a `using namespace` of one file also reaches the files after it.
This lists, for each folder given (default: every test folder):

  twice: <name>: <files>       a name more than one file defines outside classes
  opened: <ns>::<name> ...     a file defines a name that a namespace another file opens
                               (`using namespace <ns>;`) also declares
  macro: <word> ...            a file names something after one of Qt's keyword macros
                               (`emit`, `signals`, `slots`, ...), which a file including Qt
                               (itself or through a header of the test folders) defines for
                               the files after it

Identical type aliases and a test's PrintTo overloads are harmless; anything else wants a
distinct name or one definition in the folder's test header. Needs universal-ctags.

  tools/unity-names.py [folder...]
"""
import collections
import glob
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_FILE_SCOPE = {'class', 'struct', 'function', 'union', 'enum'}
IGNORED = {'TEST', 'TEST_F', 'TEST_P', 'KELM_PUBLISH'}


def tags(paths):
    out = subprocess.run(['ctags', '--output-format=json', '--fields=+nKZs', '--kinds-C++=fcsgtvnupz', '-f', '-'] + paths,
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        t = json.loads(line)
        if t.get('_type') == 'tag':
            yield t


def file_scope_names(files):
    defs = collections.defaultdict(set)
    for t in tags(files):
        if t.get('scopeKind') in NOT_FILE_SCOPE or t['kind'] in ('member', 'enumerator', 'local', 'parameter',
                                                                'namespace', 'prototype'):
            continue
        if t['name'].startswith('__anon') or t['name'] in IGNORED:
            continue
        scope = re.sub(r'__anon\w+(::)?', '', t.get('scope', '')).strip(':')
        defs[(scope, t['name'])].add(os.path.basename(t['path']))
    return defs


def check(folder):
    files = sorted(glob.glob(os.path.join(folder, '*.cpp')))
    if not files:
        return []
    found = []
    defs = file_scope_names(files)
    for (scope, name), where in sorted(defs.items()):
        if len(where) > 1:
            found.append(f"twice: {scope + '::' if scope else ''}{name}: {' '.join(sorted(where))}")
    opens = collections.defaultdict(set)
    for f in files:
        for m in re.finditer(r'^\s*using namespace (\w+)\s*;', open(f, encoding='utf-8').read(), re.M):
            opens[m.group(1)].add(os.path.basename(f))
    declared = collections.defaultdict(set)
    headers = glob.glob(os.path.join(ROOT, 'tests', '**', '*.h'), recursive=True)
    for t in tags(headers):
        if t.get('scopeKind') == 'namespace' and t.get('scope') in opens:
            declared[t['scope']].add(t['name'])
    for ns, openers in sorted(opens.items()):
        for (scope, name), where in sorted(defs.items()):
            if not scope and name in declared[ns] and where - openers:
                found.append(f"opened: {ns}::{name} by {' '.join(sorted(openers))}; defined in {' '.join(sorted(where))}")
    found += qt_keywords(files)
    return found


QT_KEYWORDS = ('emit', 'signals', 'slots', 'foreach', 'forever', 'Q_SIGNALS', 'Q_SLOTS')


def code_of(path):
    """A file's text without comments and string literals."""
    text = open(path, encoding='utf-8').read()
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', ' ', text, flags=re.S)


def includes_qt(path, seen=None):
    """Whether a file includes a Qt header, itself or through the headers of the test folders."""
    seen = set() if seen is None else seen
    if path in seen or not os.path.exists(path):
        return False
    seen.add(path)
    for m in re.finditer(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', open(path, encoding='utf-8').read(), re.M):
        name = m.group(1)
        if re.match(r'Q[A-Za-z]*(/|$)', name):
            return True
        for base in (os.path.dirname(path), os.path.join(ROOT, 'tests', 'common')):
            if includes_qt(os.path.normpath(os.path.join(base, name)), seen):
                return True
    return False


def qt_keywords(files):
    bringing = [os.path.basename(f) for f in files if includes_qt(f)]
    if not bringing:
        return []
    found = []
    for word in QT_KEYWORDS:
        # A use as Qt means it (emit sig(); signals:) is no clash; a name declared or assigned is.
        users = [os.path.basename(f) for f in files
                 if re.search(r'\b' + word + r'\b\s*(=|;|,|\)|\[|->|\.)', code_of(f))]
        if users:
            found.append(f"macro: {word}: named in {' '.join(users)}; Qt included by {' '.join(bringing)}")
    return found


def main():
    folders = sys.argv[1:] or sorted(os.path.dirname(p) for p in glob.glob(os.path.join(ROOT, 'tests', '**', 'CMakeLists.txt'),
                                                                        recursive=True))
    for folder in folders:
        for line in check(folder):
            print(f"{os.path.relpath(folder, ROOT)}: {line}")


if __name__ == '__main__':
    main()
