#!/usr/bin/env python3
"""Counts the results of one ctest run for scripts/test.sh.

    test_totals.py LABEL CTEST_JUNIT_XML REPORTS_FOLDER [TAILS_FILE]

Each ctest entry that left a GoogleTest XML report (REPORTS_FOLDER/<entry>.xml)
counts its test cases; an entry that failed although its report shows no
failed case (a crash at exit, a leak found at exit) adds one failure of its
own. An entry without a report (a non-GoogleTest check, or a test program
that died before writing it) counts as one test.

A test case that skipped itself counts as a failure: inside the test command
every condition a test waits for is arranged (the stand-ins, the network
namespace, the locale), so a skip there hides whatever the case checks.
Disabled cases (DISABLED_, measurements run by hand) are counted apart.

Prints one line per failure ("FAILED label: name"), then "passed failed disabled".
With TAILS_FILE, the last lines of the output of every ctest entry that
failed are added to that file, for the test command's closing summary.
"""
import os
import sys
import xml.etree.ElementTree as ET


def parse_report(path):
    """A GoogleTest report. Its failure messages hold the program's own texts
    as they were printed, code page 932 included, which is not the UTF-8 the
    report claims: such bytes are replaced, so that a failed case is counted
    and named rather than the whole report lost."""
    with open(path, 'rb') as report:
        text = report.read().decode('utf-8', errors='replace')
    return ET.fromstring(text.encode('utf-8'))


def count_gtest_report(path, label, failures):
    passed = failed = disabled = 0
    for case in parse_report(path).iter('testcase'):
        name = f"{case.get('classname')}.{case.get('name')}"
        skip = case.find('skipped')
        if case.find('failure') is not None or case.find('error') is not None:
            failed += 1
            failures.append(f'{label}: {name}')
        elif case.get('status') == 'notrun' or case.get('result') == 'suppressed':
            disabled += 1
        elif case.get('result') == 'skipped' or skip is not None:
            failed += 1
            reason = skip.get('message', '') if skip is not None else ''
            failures.append(f'{label}: {name} (skipped itself: {reason.strip()})')
        else:
            passed += 1
    return passed, failed, disabled


TAIL_LINES = 40


def output_tail(entry, label):
    """The last lines of a failed entry's output as ctest kept it."""
    out = entry.find('system-out')
    text = (out.text or '') if out is not None else ''
    lines = text.rstrip().splitlines()[-TAIL_LINES:]
    head = f'--- {label}: {entry.get("name")}, the last {len(lines)} lines of its output:'
    if not lines:
        head = f'--- {label}: {entry.get("name")} wrote no output'
    return '\n'.join([head] + ['    ' + line for line in lines]) + '\n'


def main(label, junit, reports, tails_file=None):
    passed = failed = disabled = 0
    failures = []
    tails = []
    entries = parse_report(junit).iter('testcase') if os.path.exists(junit) else []
    for entry in entries:
        name = entry.get('name')
        status = entry.get('status')
        entry_ok = status == 'run' and entry.find('failure') is None
        report = os.path.join(reports, name + '.xml')
        if status == 'disabled':
            disabled += 1
            continue
        if not entry_ok:
            tails.append(output_tail(entry, label))
        if os.path.exists(report):
            try:
                p, f, s = count_gtest_report(report, label, failures)
            except ET.ParseError as error:
                p, f, s = 0, 1, 0
                failures.append(f'{label}: {name} (its report {report} cannot be read: {error})')
                entry_ok = False
            passed, failed, disabled = passed + p, failed + f, disabled + s
            if not entry_ok and f == 0:
                failed += 1
                failures.append(f'{label}: {name} (the program failed although no test case did)')
        elif entry_ok:
            passed += 1
        else:
            failed += 1
            failures.append(f'{label}: {name} ({status})')
    if tails_file and tails:
        with open(tails_file, 'a', encoding='utf-8') as out:
            out.writelines(tails)
    for failure in failures:
        print('FAILED ' + failure)
    print(passed, failed, disabled)
    return 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:5]))
