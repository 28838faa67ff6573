"""The JUnit reader against real runner output.

Every file of the shared JUnit corpus is read by the junit_dump tool and by a reference
reader built here on ElementTree that applies the same rules (outcome elements, result and
status attributes, local names, the second entity decoding, a raw `<` in an attribute value
taken as the character, as runners write it). Files the reference accepts must give the same
test cases, names and outcomes; the malformed ones must fail as a whole with an error naming
the file.
"""

import csv
import json
import os
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

SHARED = pathlib.Path(__file__).resolve().parents[2].parent / "shared"
CORPUS = SHARED / "conformance" / "junit"

FAILED_WORDS = {"fail", "failed", "failure", "error"}
SKIPPED_WORDS = {"skip", "skipped", "notrun", "not run", "disabled", "suppressed"}


def local(name):
    return name.rsplit("}", 1)[-1].split(":", 1)[-1] if "}" in name else name.split(":", 1)[-1]


def decode_entities(text):
    for entity, char in (("&gt;", ">"), ("&lt;", "<"), ("&quot;", '"'), ("&apos;", "'"), ("&amp;", "&")):
        text = text.replace(entity, char)
    return text


def case_record(attrib):
    record = {"name": None, "classname": "", "file": None, "value_param": None, "state": "passed"}
    for key, value in attrib.items():
        key = local(key)
        if key in ("name", "classname"):
            record[key] = decode_entities(value)
        elif key in ("file", "value_param"):
            record[key] = value
        elif key in ("result", "status"):
            word = value.strip().lower()
            if word in FAILED_WORDS:
                record["state"] = "failed"
            elif word in SKIPPED_WORDS:
                record["state"] = "skipped"
    assert record["name"] is not None, "<testcase> without a name attribute"
    return record


# A start or empty-element tag whose quoted values may hold a raw `<`.
TAG = re.compile(r"""<[\w:.-]+(?:\s+[\w:.-]+\s*=\s*(?:"[^"]*"|'[^']*'))*\s*/?>""")
VALUE = re.compile(r"""("[^"]*"|'[^']*')""")


def escape_raw_less_than(text):
    """The text with each raw `<` inside a tag's attribute values escaped, which ElementTree
    refuses and the reader takes as the character."""
    return TAG.sub(lambda tag: tag[0][0] + VALUE.sub(lambda v: v[0].replace("<", "&lt;"), tag[0][1:]),
                   text)


def read_document(text):
    parser = ET.XMLPullParser(events=("start", "end"))
    parser.feed(escape_raw_less_than(text))
    parser.close()
    results, pending = [], None
    for event, element in parser.read_events():
        name = local(element.tag)
        if event == "start":
            if name == "testcase":
                pending = case_record(element.attrib)
            elif pending and name in ("failure", "error"):
                pending["state"] = "failed"
            elif pending and name == "skipped" and pending["state"] == "passed":
                pending["state"] = "skipped"
        elif name == "testcase" and pending:
            results.append(pending)
            pending = None
    return results


def reference(path):
    """The test cases by the reader's rules, documents split at each declaration."""
    text = path.read_bytes().decode("utf-8-sig")
    results = []
    for piece in text.split("<?xml"):
        if not piece.strip():
            continue
        if "?>" in piece and piece.lstrip().startswith("version"):
            piece = piece[piece.index("?>") + 2 :]
        results += read_document(piece)
    return [[r["name"], r["classname"], r["file"], r["value_param"], r["state"]] for r in results]


def corpus_index():
    with open(CORPUS / "index.tsv", newline="", encoding="utf-8") as handle:
        return list(csv.DictReader(handle, delimiter="\t"))


def test_every_corpus_file_reads_like_the_reference():
    tool = os.environ.get("VELL_JUNIT_DUMP")
    if not tool:
        pytest.skip("VELL_JUNIT_DUMP is not set; run through ctest")
    if not CORPUS.is_dir():
        pytest.skip(f"{CORPUS} is missing")
    rows = corpus_index()
    paths = [CORPUS / row["path"] for row in rows]
    done = subprocess.run([tool, *map(str, paths)], capture_output=True, check=True, timeout=120)
    outcomes = [json.loads(line) for line in done.stdout.decode().splitlines()]
    assert len(outcomes) == len(rows)

    read = failed = 0
    for row, path, outcome in zip(rows, paths, outcomes):
        try:
            expected = reference(path)
        except ET.ParseError:
            expected = None
        if expected is not None:
            assert "ok" in outcome, f"{row['path']}: {outcome}"
            assert outcome["ok"] == expected, row["path"]
            if row["et_parse"] == "ok":
                assert len(expected) == int(row["et_testcases"]), row["path"]
            read += 1
        else:
            assert "error" in outcome, f"{row['path']} was read: {outcome}"
            assert outcome["error"].startswith(f"failed to parse test results {path}: "), outcome
            failed += 1
    # Of the three files ElementTree refuses, two only hold a raw `<` in a test case's value.
    assert read > 50 and failed == 1
