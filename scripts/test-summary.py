#!/usr/bin/env python3
"""Says what a CTest run did, from its JUnit report: how many tests ran,
passed, were skipped (each skip with the reason its test gave) and failed;
for each failed test its output. Exits 1 when any test failed or none ran.

Usage: test-summary.py STAGE REPORT.xml LOG
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# Lines of a failed test's output shown; the whole is in the log.
SHOWN_LINES = 60


def skip_reason(output):
    """The reason a GoogleTest test gave for its skip: the line after 'Skipped'."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1].strip()
    return "no reason given"


def main():
    stage, report, log = sys.argv[1:4]
    cases = ElementTree.parse(report).getroot().iter("testcase")
    passed, skipped, failed = [], [], []
    for case in cases:
        output = case.findtext("system-out") or ""
        if case.get("status") == "run":
            passed.append(case.get("name"))
        elif case.find("skipped") is not None and case.find("failure") is None:
            skipped.append((case.get("name"), skip_reason(output)))
        else:
            failure = case.find("failure")
            why = (failure.get("message") if failure is not None else "") or case.get("status")
            failed.append((case.get("name"), why, output))
    total = len(passed) + len(skipped) + len(failed)
    print(f"{stage}: {total} tests, {len(passed)} passed, {len(skipped)} skipped, {len(failed)} failed")
    for name, reason in skipped:
        print(f"  skipped {name}: {reason}")
    for name, why, output in failed:
        lines = output.rstrip("\n").splitlines()
        print(f"\n--- FAILED {name} ({why}), its output{' (the end)' if len(lines) > SHOWN_LINES else ''}:")
        for line in lines[-SHOWN_LINES:]:
            print("  " + line)
    if failed:
        print(f"\n{stage}: {len(failed)} failed: " + ", ".join(name for name, _, _ in failed))
        print(f"(every test's output: {log})")
    if total == 0:
        print(f"{stage}: no test ran")
    return 1 if failed or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
