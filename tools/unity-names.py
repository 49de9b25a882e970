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
    return found


def main():
    folders = sys.argv[1:] or sorted(os.path.dirname(p) for p in glob.glob(os.path.join(ROOT, 'tests', '**', 'CMakeLists.txt'),
                                                                        recursive=True))
    for folder in folders:
        for line in check(folder):
            print(f"{os.path.relpath(folder, ROOT)}: {line}")


if __name__ == '__main__':
    main()
