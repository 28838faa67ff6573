/*
 * Supplies the Markdown text of a skill that has an agent judge a diff against the requirements it
 * touches. The text leads from a base revision the user names, through facts printed by vell
 * commands, to the agent's own judgement and a short report. Nothing here runs those commands: the
 * one function hands out constant text.
 */
#include "cli/skills/builtin.hpp"

namespace vell::cli::skills {

// The view points into a string literal, which lives as long as the program, so a caller may keep
// it without copying.
std::string_view requirements_review_skill() {
  // The three dashes follow the opening delimiter with no line break, because front matter has to
  // start on the first line of the text. The description is quoted since it contains a colon
  // followed by a space, which an unquoted YAML value may not hold.
  return R"md(---
name: requirements-review
description: "Review the changes since a fixed point against the requirements they touch: what changed, what needs re-verifying, and whether the code does what each statement demands. Runs only when the user asks for it by name."
disable-model-invocation: true
license: MIT
compatibility: Requires the vell CLI and a repository set up with vell init.
---

# Requirements review

Review the difference between `HEAD` and a fixed point that the user names: a branch, a tag or a
commit. If the user named none, ask. Check that it exists with `git rev-parse --verify <BASE>`.

## Collect the facts

Run each command with `--json` and keep the results:

- `vell impact <BASE> --json`: the items that changed since the base and everything downstream
  of them.
- `vell lint --json`: findings in the current state.
- `vell coverage --json`: the verification state of every requirement and need.

## Judge

For each requirement that the change touches, read `vell context <ID> --json` and the diff
(`git diff <BASE>...HEAD`), and decide:

- **Implemented**: does the code now do what the statement demands, no more and no less?
- **Proven**: do linked tests exercise the changed behaviour, and were results recorded after
  the change? Suspect and Failed requirements are open points.
- **Downstream**: do children and satisfied needs still follow from the changed wording?

Then list behaviour changes in the diff that no requirement traces: code paths whose behaviour
changed while no governed file or linked test changed with them.

## Report

Two sections, under 400 words in all:

1. **Facts**: what changed, lint findings, coverage states, taken from the commands.
2. **Judgement**: your findings per requirement and the untraced changes, each with the
   identifier or file it concerns.

End with one line: the number of findings and the worst one.

Review debt (a Suspect requirement whose tests still prove it) is settled only by the user. You
may propose the command, with a note that says what was checked, for example
`vell review SYS-0004 --note "Wording clarified; tests still cover the limit"`, but do not run
it yourself.
)md";
}

}  // namespace vell::cli::skills
