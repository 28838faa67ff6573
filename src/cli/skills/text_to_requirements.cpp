/*
 * Supplies the Markdown text of a skill that turns a conversation, a specification or tickets into
 * needs and requirements. Its six steps are ordered so that the user approves a draft before
 * anything is written, and parents and needs are created before the items that refer to them,
 * because the later commands take the identifiers printed by the earlier ones.
 */
#include "cli/skills/builtin.hpp"

namespace vell::cli::skills {

// Returns a view of static text, so no allocation takes place and the view stays valid until the
// program ends.
std::string_view to_requirements_skill() {
  // In a raw literal a backslash at the end of a line stays in the text and does not join the
  // lines, so the multi-line shell command reaches the reader as typed. The ellipses are not
  // ASCII, so the source has to be read as UTF-8 for them to come out intact. The literal's last
  // line break makes the text end in a line feed.
  return R"md(---
name: to-requirements
description: "Turn the current conversation, a spec or a set of tickets into stakeholder needs and verifiable requirements in .vell/. Runs only when the user asks for it by name."
disable-model-invocation: true
license: MIT
compatibility: Requires the vell CLI and a repository set up with vell init.
---

# From conversation to requirements

Turn what the user described (this conversation, a specification they name, or a set of
tickets) into needs and requirements tracked by vell. Work through the six steps in order and do
not write anything before the user approves the draft.

## 1. Gather

- Read the source: the conversation so far, or the file or tickets the user named.
- Read `.vell/config.toml` for the categories, types, verification methods, levels and phases
  you may use.
- Look for what already exists: `vell search "<key words>" --json`, and
  `vell context <ID> --json` for each hit. Extend or change existing items rather than
  duplicating them.

## 2. Draft

For each stakeholder concern, draft:

- **Needs**: title, statement in the stakeholder's words, rationale, stakeholders.
- **Requirements**: one "shall" sentence each with a measurable criterion, a rationale, the
  parent requirement, the need it satisfies, success criteria and one verification activity per
  behaviour that can be tested on its own.

Mark every item **new** or **changed** (with the identifier of the item it changes). Keep
requirements small: one behaviour, one statement.

## 3. Quiz the user

Present the draft as a numbered list and ask about everything you guessed: missing numbers,
ambiguous words, scope, priority. Revise and present again until the user approves it.

## 4. Write

Write parents before children, needs before the requirements that satisfy them, and use the
identifiers that the commands print:

```sh
vell add-need --title "…" --statement "…" --stakeholders STK-0001 --rationale "…" --json
vell add --category SYS --type Functional --title "…" --statement "The system shall …" \
  --rationale "…" --parent SYS-0001 --satisfies NEED-0003 --criteria "…" \
  --activity "…" --json
```

Changes to existing items are edits of their TOML files under `.vell/`.

## 5. Check

- `vell lint` exits 0; `vell explain <CODE>` explains any finding.
- `vell coverage` shows the new requirements as Planned: they have activities, and no test is
  linked yet.

## 6. Hand over

Report the identifiers you created or changed, grouped by need. Suggest putting the requirement
and activity identifiers into the tickets that implement them, so the tests written later can be
linked with `verifies`.
)md";
}

}  // namespace vell::cli::skills
