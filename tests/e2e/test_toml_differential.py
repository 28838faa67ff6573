"""Differential test of the TOML parser against Python's tomllib.

Both parsers read the same documents, generated from a seeded random source
and written by hand; they must agree on acceptance and, for accepted
documents, on every value. The parser is driven through the toml_dump tool,
which prints the tagged-JSON tree.
"""

import datetime
import json
import math
import os
import random
import subprocess
import tomllib

import pytest

SEED = 20240611
GENERATED = 400

def dump_tool():
    tool = os.environ.get("VELL_TOML_DUMP")
    if not tool:
        pytest.skip("VELL_TOML_DUMP is not set; run through ctest")
    return tool


def run_vell(tool, texts, tmp_path):
    """For each text: (tree, None) when vell accepts it, (None, error text) otherwise."""
    paths = []
    for i, text in enumerate(texts):
        path = tmp_path / f"doc{i}.toml"
        path.write_bytes(text.encode("utf-8", "surrogatepass"))
        paths.append(str(path))
    done = subprocess.run([tool, "--lines", *paths], capture_output=True, check=True)
    results = []
    for line in done.stdout.decode().splitlines():
        outcome = json.loads(line)
        if "ok" in outcome:
            results.append((outcome["ok"], None))
        else:
            assert outcome["error"].startswith("TOML parse error at line ")
            results.append((None, outcome["error"]))
    assert len(results) == len(texts)
    return results


def run_tomllib(text):
    try:
        return tomllib.loads(text), None
    except tomllib.TOMLDecodeError as error:
        return None, str(error)


def truncate_fraction(text):
    """tomllib keeps microseconds: cut longer fractions to six digits."""
    if "." not in text:
        return text
    head, tail = text.split(".", 1)
    digits = len(tail) - len(tail.lstrip("0123456789"))
    return head + "." + tail[: min(digits, 6)] + tail[digits:]


def untag(node):
    """The tagged-JSON tree as the Python values tomllib produces."""
    if isinstance(node, list):
        return [untag(item) for item in node]
    if set(node) == {"type", "value"} and isinstance(node["type"], str):
        kind, text = node["type"], node["value"]
        if kind == "string":
            return text
        if kind == "integer":
            return int(text)
        if kind == "float":
            return float(text)
        if kind == "bool":
            return text == "true"
        text = truncate_fraction(text)
        if kind in ("datetime", "datetime-local"):
            return datetime.datetime.fromisoformat(text)
        if kind == "date-local":
            return datetime.date.fromisoformat(text)
        if kind == "time-local":
            return datetime.time.fromisoformat(text)
        raise AssertionError("unknown tag " + kind)
    return {key: untag(value) for key, value in node.items()}


def same(a, b, path="$"):
    """Strict equality: types must match (True is not 1), NaN equals NaN."""
    assert type(a) is type(b), f"{path}: {type(a).__name__} vs {type(b).__name__}"
    if isinstance(a, dict):
        assert list(sorted(a)) == list(sorted(b)), f"{path}: keys {sorted(a)} vs {sorted(b)}"
        for key in a:
            same(a[key], b[key], f"{path}.{key}")
    elif isinstance(a, list):
        assert len(a) == len(b), f"{path}: length {len(a)} vs {len(b)}"
        for i, (x, y) in enumerate(zip(a, b)):
            same(x, y, f"{path}[{i}]")
    elif isinstance(a, float):
        if math.isnan(a):
            assert math.isnan(b), path
        else:
            assert a == b and math.copysign(1, a) == math.copysign(1, b), f"{path}: {a} vs {b}"
    elif isinstance(a, datetime.datetime):
        assert a == b and a.utcoffset() == b.utcoffset(), f"{path}: {a} vs {b}"
    else:
        assert a == b, f"{path}: {a!r} vs {b!r}"


def check(text, ours, our_error):
    theirs, their_error = run_tomllib(text)
    assert (ours is None) == (theirs is None), (
        f"acceptance differs for {text!r}:\n vell: {our_error}\n tomllib: {their_error}"
    )
    if ours is not None:
        same(untag(ours), theirs)
        return "accepted"
    return "rejected"


def check_all(texts, tmp_path):
    outcomes = {"accepted": 0, "rejected": 0}
    for text, (ours, our_error) in zip(texts, run_vell(dump_tool(), texts, tmp_path)):
        outcomes[check(text, ours, our_error)] += 1
    return outcomes


# --- generated documents ------------------------------------------------------------------

# A small vocabulary makes keys and tables collide often, which exercises the
# rules on duplicate keys and table redefinition from both sides.
KEYS = ["a", "b", "c", "id", '"d"', "'e f'", "g-h", "1", '"a"', "'b'", '"\\u0061"', '""']


def gen_key(rng, dotted=True):
    parts = rng.randint(1, 3 if dotted else 1)
    sep = rng.choice([".", ".", " . "])
    return sep.join(rng.choice(KEYS) for _ in range(parts))


def gen_string(rng):
    pieces = ["x", "Größe", "✓", " ", "\\t", "\\n", '\\"', "\\\\", "\\u00e9", "\\U0001F600", "'", "#"]
    body = "".join(rng.choice(pieces) for _ in range(rng.randint(0, 5)))
    form = rng.randrange(4)
    if form == 0:
        return '"' + body + '"'
    plain = body.replace("\\", "/").replace("'", "")
    if form == 1:
        return "'" + plain + "'"
    if form == 2:
        lines = [body.replace('"', "") for _ in range(rng.randint(1, 3))]
        joiner = rng.choice(["\n", "\\\n   ", '\n""'])
        return '"""' + rng.choice(["", "\n"]) + joiner.join(lines) + '"""'
    return "'''" + rng.choice(["", "\n"]) + "\n".join(plain for _ in range(rng.randint(1, 3))) + "'''"


def gen_integer(rng):
    value = rng.choice([0, 1, 7, 42, 255, 2**31, 2**63 - 1, 2**63, 2**64, 2**70, rng.randrange(10**6)])
    form = rng.randrange(5)
    if form == 1:
        return hex(value)
    if form == 2:
        return "0o" + format(value, "o")
    if form == 3:
        return bin(value)
    text = str(value)
    if len(text) > 3 and rng.random() < 0.3:
        text = text[0] + "_" + text[1:]
    return rng.choice(["", "+", "-"]) + text


def gen_float(rng):
    return rng.choice(
        [
            "1.5", "-0.0", "+3.25", "1e10", "6.626e-34", "1_000.5", "3.14159e+2", "1e-400",
            "inf", "-inf", "+nan", "nan", "0.1", "2.5E3", "9_9.0_1", "1.7976931348623157e308",
        ]
    )


def gen_datetime(rng):
    date = rng.choice(["1979-05-27", "2000-02-29", "2024-12-31", "0001-01-01"])
    time = rng.choice(["07:32:00", "00:00:00.5", "23:59:59.999999", "12:00:00.1234567"])
    offset = rng.choice(["Z", "z", "+05:30", "-00:00", "-11:00"])
    return rng.choice([date, time, date + "T" + time, date + " " + time, date + "T" + time + offset, date + "t" + time + offset])


def gen_value(rng, depth=0):
    roll = rng.random()
    if depth < 3 and roll < 0.12:
        items = [gen_value(rng, depth + 1) for _ in range(rng.randint(0, 3))]
        sep = rng.choice([", ", ",", ",\n  ", " , # c\n "])
        trailing = rng.choice(["", ",", ",\n"]) if items else ""
        return "[" + sep.join(items) + trailing + "]"
    if depth < 3 and roll < 0.2:
        pairs = [gen_key(rng) + " = " + gen_value(rng, depth + 1) for _ in range(rng.randint(0, 3))]
        return "{" + ", ".join(pairs) + "}"
    return rng.choice([gen_string, gen_integer, gen_float, gen_datetime, lambda r: r.choice(["true", "false"])])(rng)


def gen_document(rng):
    lines = []
    for _ in range(rng.randint(0, 4)):
        lines.append(gen_key(rng) + " = " + gen_value(rng))
    for _ in range(rng.randint(0, 4)):
        name = gen_key(rng)
        lines.append(rng.choice(["[" + name + "]", "[[" + name + "]]", "[ " + name + " ]"]))
        for _ in range(rng.randint(0, 3)):
            line = rng.choice(["", "  ", "\t"]) + gen_key(rng) + rng.choice([" = ", "=", "  =  "]) + gen_value(rng)
            if rng.random() < 0.2:
                line += "  # note ✓"
            lines.append(line)
        if rng.random() < 0.2:
            lines.append(rng.choice(["", "# comment", "   "]))
    newline = "\r\n" if rng.random() < 0.2 else "\n"
    text = newline.join(lines)
    if rng.random() < 0.8:
        text += newline
    return text


MUTATION_BYTES = ['"', "'", "[", "]", "{", "}", "=", ".", ",", "#", "\n", "\r", "\\", "_", "0", "e", "x", " ", "\t", "\x00", "\x7f", "é"]


def mutate(rng, text):
    if not text:
        return rng.choice(MUTATION_BYTES)
    i = rng.randrange(len(text))
    action = rng.randrange(3)
    if action == 0:
        return text[:i] + text[i + 1 :]
    if action == 1:
        return text[:i] + rng.choice(MUTATION_BYTES) + text[i:]
    lines = text.split("\n")
    j = rng.randrange(len(lines))
    return "\n".join(lines[: j + 1] + lines[j:])


def generated_documents():
    rng = random.Random(SEED)
    for _ in range(GENERATED):
        text = gen_document(rng)
        yield text
        yield mutate(rng, text)


def test_generated_documents_agree(tmp_path):
    outcomes = check_all(list(generated_documents()), tmp_path)
    # Guard against a generator that only ever produces one kind of document.
    assert outcomes["accepted"] > GENERATED // 4, outcomes
    assert outcomes["rejected"] > GENERATED // 10, outcomes


HAND_MADE = [
    "",
    "# only a comment",
    "a = 1\r\nb = 'x'\r\n",
    'a = """\r\nline one\r\nline two\\\r\n   joined"""\n',
    "a = '''\n\n'''\n",
    'k = """""quoted"""""\n',
    'str = "\\u00E9\\U0001F600\\b\\f"\n',
    "[a.b.c]\n[a]\nb.d = 1\n",
    "[a.b.c]\n[a]\nb.d = 1\n[a.b]\n",
    "[a]\nb.c = 1\n[a.b.d]\nx = 2\n",
    "[a]\nb.c = 1\n[a.b]\n",
    "a.b.c = 1\na.b.d = 2\na.e = 3\n",
    "a = {b.c = 1, b.d = 2}\n",
    "a = {b = {c = 1}, b.d = 2}\n",
    "[[fruits]]\nname = 'apple'\n[fruits.physical]\ncolor = 'red'\n[[fruits.varieties]]\nname = 'x'\n[[fruits]]\nname = 'b'\n",
    "[[a]]\n[a.b]\n[[a]]\n[a.b]\n",
    "[[a]]\n[a.b]\n[a.b]\n",
    "a = []\n[[a]]\n",
    "a = [{b = 1}]\n[a.c]\n",
    "[a]\n[a.b]\n[a]\n",
    "x = 9223372036854775808\ny = -9223372036854775809\nz = 0xffffffffffffffffffffffffffffffffff\n",
    "f = 1e-400\ng = -0.0\nh = 4.9e-324\n",
    "t = 1979-05-27T07:32:00.123456789+01:00\n",
    "t = 2024-02-30\n",
    "t = 23:60:00\n",
    "t = 1979-05-27 07:32:00\n",
    "t = 1979-05-27 # date then comment\n",
    "'quoted key' = 1\n\"\" = 2\n",
    "a = \"\x7f\"\n",
    "a = 'tab\there'\n",
    "a = [\n  1, # one\n  2,\n]\n",
    "a = {}\nb = [[], [[]], {}]\n",
    "a = 1\n\n\n[b]\n\n",
    "key = \"value\" # comment with \x01 control\n",
    "a = -nan\nb = +inf\n",
    "a = 0b\n",
    "a = 1__0\n",
    "a = 01\n",
    "a = 0_1\n",
    "[ a . b ]\n[a.\"b\".c]\n",
    "1.2 = 3\n",
    "true = false\ninf = nan\n",
]


@pytest.mark.parametrize("text", HAND_MADE)
def test_hand_made_documents_agree(text, tmp_path):
    check_all([text], tmp_path)


def test_out_of_range_floats_parse_as_infinity_and_zero(tmp_path):
    # Whether such a float is acceptable is the record reader's question, not the parser's.
    outcomes = check_all(["big = 1e400\n", "neg = -1e400\n", "small = -1e-400\n"], tmp_path)
    assert outcomes == {"accepted": 3, "rejected": 0}
