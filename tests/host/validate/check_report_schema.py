"""Validates menuhost validate's JSON reports against their schema, with Debian's jsonschema.

    check_report_schema.py SCHEMA REPORT...

Exits 0 when the schema is a valid JSON Schema, every report validates against it, and the reports
hold every outcome a check can come to between them (so that every branch of the schema is used).
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("python3-jsonschema is missing: install it (make deps does, as root)")

OUTCOMES = {"passed", "passed with notes", "skipped", "failed", "crashed", "timed out"}


def main(schema_file, reports):
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    seen = set()
    problems = 0
    for report in reports:
        with open(report, encoding="utf-8") as f:
            data = json.load(f)
        for error in validator.iter_errors(data):
            where = "/".join(str(p) for p in error.absolute_path)
            print(f"{report}: at /{where}: {error.message}")
            problems += 1
        seen.update(check["outcome"] for check in data.get("checks", []))
    missing = OUTCOMES - seen
    if missing:
        print("no report holds the outcome(s): " + ", ".join(sorted(missing)))
        problems += 1
    if problems:
        return 1
    print(f"{len(reports)} report(s) valid against {schema_file}; outcomes: "
          + ", ".join(sorted(seen)))
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
