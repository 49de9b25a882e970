"""The orders the program's collation is checked against, worked out without the program.

  collation_oracle.py gb2312 <names> <out>   the names (one a line, GB2312 level-1 characters
                                             only) in GB2312 byte order
  collation_oracle.py level1 <out>           GB2312's first level (rows 16 to 55) in code order,
                                             from Python's codec
  collation_oracle.py icu <names> <out>      the names in ICU's Chinese pinyin order (PyICU) with
                                             the first level laid into it as the rule says

The rule, as the program states it: the first level stands in GB2312's code order; a first-level
character that every longest run shared by ICU's order and GB2312's order holds keeps ICU's
place; each other one goes as near its own place as GB2312's order lets it, after the first-level
character before it in GB2312 and before the next one that kept its place. Characters outside
the first level stay where ICU puts them; letters and digits come before Chinese.
"""
import bisect
import re
import sys

import icu


def level_one():
    return [bytes([row, cell]).decode('gb2312')
            for row in range(0xB0, 0xD8) for cell in range(0xA1, 0xFA if row == 0xD7 else 0xFF)]


def han_in_order(pinyin):
    """The Han characters the pinyin collation tailors, without compatibility forms, in its order."""
    primary = icu.Collator.createInstance(icu.Locale('zh@collation=pinyin'))
    primary.setStrength(icu.Collator.PRIMARY)
    nfkd = icu.Normalizer2.getNFKDInstance()
    chars = []
    for item in pinyin.getTailoredSet(icu.UnicodeSet()):
        if len(item) != 1:
            continue
        if icu.Script.getScript(ord(item)).getScriptCode() != icu.UScriptCode.HAN or not nfkd.isNormalized(item):
            continue
        chars.append(item)
    return sorted(chars, key=lambda c: (primary.getSortKey(c), ord(c)))


def longest_run_lengths(values):
    tails, lengths = [], []
    for v in values:
        at = bisect.bisect_left(tails, v)
        lengths.append(at + 1)
        if at == len(tails):
            tails.append(v)
        else:
            tails[at] = v
    return lengths


def level_one_rules(pinyin, level):
    order = han_in_order(pinyin)
    place = {c: i for i, c in enumerate(order)}
    for c in level:
        if c not in place:
            place[c] = len(order)
            order.append(c)
    rank = [place[c] for c in level]
    ending = longest_run_lengths(rank)
    starting = longest_run_lengths([-r for r in reversed(rank)])[::-1]
    longest = max(ending)
    on = {}
    for e, s in zip(ending, starting):
        if e + s - 1 == longest:
            on[e] = on.get(e, 0) + 1
    kept = [e + s - 1 == longest and on[e] == 1 for e, s in zip(ending, starting)]
    moved = {rank[i] for i in range(len(level)) if not kept[i]}
    staying = [p for p in range(len(order)) if p not in moved]

    def staying_before(p):
        at = bisect.bisect_left(staying, p)
        return staying[at - 1] if at else -1

    next_kept = [None] * (len(level) + 1)
    for i in range(len(level) - 1, -1, -1):
        next_kept[i] = rank[i] if kept[i] else next_kept[i + 1]
    placed, previous = [], (-2, 0, 0)
    for i, c in enumerate(level):
        if kept[i]:
            previous = (rank[i], 0, 0)
            continue
        bound = next_kept[i + 1]
        p = (staying_before(rank[i]), 1, i)
        if p <= previous:
            p = (previous[0], 1, i)
        if bound is not None and p[0] >= bound:
            p = (staying_before(bound), 1, i)
        placed.append((p, c))
        previous = p
    placed.sort()
    rules, last = [], None
    for (after, _, _), c in placed:
        if after != last:
            rules.append('&[before 1]' + order[staying[0]] if after < 0 else '&' + order[after])
            last = after
        rules.append('<' + c)
    return ''.join(rules)


def icu_order(names):
    pinyin = icu.Collator.createInstance(icu.Locale('zh@collation=pinyin'))
    # Without the pinyin collation's own script order, letters come before Chinese.
    # Nor the few words it reads otherwise than their characters (&虫<重庆/庆): a word of
    # first-level characters sorts by its characters.
    own = re.sub(r'&\w<\w\w+/\w+(?=&|$)', '', pinyin.getRules())
    rules = own.replace('[reorder Hani]', '') + level_one_rules(pinyin, level_one())
    collator = icu.RuleBasedCollator(rules)
    collator.setStrength(icu.Collator.SECONDARY)
    return sorted(names, key=lambda n: (collator.getSortKey(n), n.upper(), n))


def main():
    mode = sys.argv[1]
    if mode == 'level1':
        out, result = sys.argv[2], level_one()
    else:
        names = open(sys.argv[2], encoding='utf-8').read().split('\n')[:-1]
        out = sys.argv[3]
        result = sorted(names, key=lambda n: n.encode('gb2312')) if mode == 'gb2312' else icu_order(names)
    open(out, 'w', encoding='utf-8', newline='').write(''.join(n + '\n' for n in result))


main()
