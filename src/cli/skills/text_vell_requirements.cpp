/*
 * Supplies the Markdown text of the skill for everyday work with requirements: how items relate,
 * what to read before changing behaviour, how to create items and when the work is done. It covers
 * writing items and leaves the recording of test results to the vell-verification skill, which it
 * mentions by name. The one function returns the whole text as a constant, so commands, options
 * and identifier forms quoted in it are plain words that no compiler checks against the command
 * line.
 */
#include "cli/skills/builtin.hpp"

namespace vell::cli::skills {

// The view refers to a literal with static storage, so it can be kept or passed on freely. Its
// length is fixed at compile time.
std::string_view vell_requirements_skill() {
  // The description is not quoted, so it must stay free of a colon followed by a space and of a
  // space followed by a hash sign, either of which would break or cut the YAML value. There is no
  // disable-model-invocation key here, so the occasions listed in the description are what lets an
  // agent pick the skill unasked. Quotes and closing brackets inside the text need no escaping,
  // because only a closing bracket followed by md and a quote ends the literal.
  return R"md(---
name: vell-requirements
description: Read and write the requirements, needs and stakeholders tracked in .vell/ with the vell command line. Use it when a task changes behaviour that a requirement governs, when the user mentions a requirement, need, stakeholder, a shall statement or an identifier such as SYS-0001, or when editing files under .vell/.
license: MIT
compatibility: Requires the vell CLI and a repository set up with vell init.
---

# Working with requirements in vell

## The model

- **Stakeholders** (`STK-…`) raise **needs** (`NEED-…`): what someone wants, in their words.
- **Requirements** (`SYS-0001`, one prefix per category in `.vell/config.toml`) satisfy needs and
  decompose into child requirements through their parents.
- **Verification activities** (`VA-SYS-0001-01`) belong to one requirement and prove it.
- Every link is by identifier. Each item is one TOML file under `.vell/`.
- Every command takes `--json` and then prints one JSON document. Prefer it when you parse output.

## Before you change behaviour

1. Find the requirement that governs the code you are about to touch:
   `vell search "<words from the task>"` (add `-i` to ignore case).
2. Read its briefing: `vell context SYS-0001 --json`. It gives the statement, the rationale,
   parents, children, satisfied needs, activities and their verification state.
3. The statement is the contract. If the task contradicts it, stop and tell the user which
   requirement and which sentence conflict. Do not reword the requirement to fit the code:
   any change of wording turns its passing tests Suspect until they are re-run and reviewed.

## Writing items

Create items with the commands, never by inventing identifiers. Run each command with
`--dry-run` first, check the output, then run it for real and use the identifier it prints.

- `vell add-stakeholder --name "Operations team" --role "Operator"`
- `vell add-need --title "…" --statement "…" --stakeholders STK-0001`
- `vell add …` for a requirement (see below)
- `vell add-activity SYS-0001 --name "What the activity checks"`

A requirement statement is one sentence with "shall" and a criterion that can be measured:
"The exporter shall write the CSV file within 2 s for 10 000 requirements." Avoid "fast",
"user-friendly", "as appropriate" and other words a test cannot decide.

Give everything a requirement needs to one `vell add` call: rationale, parents, satisfied
needs, success criteria and one activity per behaviour that can be tested on its own.

```sh
vell add --category SYS --type Functional \
  --title "Export to CSV" \
  --statement "The system shall export every requirement to one CSV file with a header row." \
  --rationale "Reviewers work in spreadsheets." \
  --parent SYS-0001 --satisfies NEED-0002 \
  --method Test --level System --phase Development \
  --criteria "The file opens in a spreadsheet with one row per requirement." \
  --activity "Export writes a header row" \
  --activity "Export writes one row per requirement" \
  --dry-run
```

Activity identifiers have the form `VA-`, the category, the requirement number and a two-digit
sequence: `VA-SYS-0007-01`, `VA-SYS-0007-02`.

Fields the commands do not set are edited directly in the TOML files; comments and layout in
those files survive vell's own edits, so keep them tidy. `vell schema requirement` (or `need`,
`stakeholder`, `config`) lists the allowed fields; the allowed values of types, methods, levels,
phases, states and priorities are in `.vell/config.toml`.

Never write a status by hand on an activity that is verified by test: test results are recorded
by `vell verify` (see the vell-verification skill).

## Done

`vell lint` exits 0. For each finding, `vell explain <CODE>` (for example `vell explain VL021`)
says what the rule checks and how to fix it.
)md";
}

}  // namespace vell::cli::skills
