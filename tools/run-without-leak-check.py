#!/usr/bin/env python3
"""Runs the tests that failed in a build folder's last CTest run once more, each exactly as CTest
runs it (its command, environment and folder) but with the leak check off: the address and
behaviour checks stay on. For tests whose only failure was the leak checker crashing by itself.

    tools/run-without-leak-check.py build-sanitize

Exits 0 when every one of them passes, 1 otherwise.
"""
import json
import os
import subprocess
import sys


def main(folder):
    with open(os.path.join(folder, "Testing", "Temporary", "LastTestsFailed.log")) as log:
        failed = {line.split(":", 1)[1].strip() for line in log if ":" in line}
    if not failed:
        print("No failed tests on record.")
        return 1
    shown = subprocess.run(["ctest", "--test-dir", folder, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True).stdout
    tests = {test["name"]: test for test in json.loads(shown)["tests"]}
    ok = True
    for name in sorted(failed):
        test = tests.get(name)
        if test is None:
            print(f"{name}: not among the tests")
            ok = False
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = dict(os.environ)
        for setting in properties.get("ENVIRONMENT", []):
            key, value = setting.split("=", 1)
            environment[key] = value
        environment["LSAN_OPTIONS"] = environment.get("LSAN_OPTIONS", "") + ":detect_leaks=0"
        try:
            code = subprocess.run(test["command"], env=environment,
                                  cwd=properties.get("WORKING_DIRECTORY", folder),
                                  timeout=float(properties.get("TIMEOUT", 1500))).returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
        print(f"{name} without the leak check: {'passed' if code == 0 else f'FAILED ({code})'}", flush=True)
        ok = ok and code == 0
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
