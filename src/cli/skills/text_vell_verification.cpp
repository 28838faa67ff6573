/*
 * Supplies the Markdown text of the skill for proving requirements with tests. It takes the reader
 * round a loop: pick an activity, tag a test with its identifier, check the link, run the tests
 * and record their JUnit XML results, then close out. Reference tables for test commands and
 * coverage states follow, and after them the ways to settle a Suspect requirement. The one
 * function returns all of this as constant text and does no work of its own.
 */
#include "cli/skills/builtin.hpp"

namespace vell::cli::skills {

// Returns a view of a literal that exists for the whole run, so the caller neither frees it nor
// has to copy it.
std::string_view vell_verification_skill() {
  // Being raw, the literal keeps the backslash before the pipe in the Go row, and Markdown needs
  // it there: a bare pipe would start a new table cell even inside a code span. The code samples
  // are indented by three spaces so that they belong to their numbered step; at the left margin
  // they would end the list and break its numbering. The description is unquoted YAML, so a colon
  // followed by a space must not be added to it. The text refers to the vell-requirements skill by
  // name, so renaming that skill means changing the Gap row here as well.
  return R"md(---
name: vell-verification
description: Prove requirements with tests. Link tests to verification activities with verifies, record results with vell verify, close out with vell coverage --strict. Use it when implementing or changing governed behaviour, when a requirement is Suspect, Failed or Planned, or when the user mentions verification, evidence, coverage or an activity identifier such as VA-SYS-0001-01.
license: MIT
compatibility: Requires the vell CLI and a repository set up with vell init.
---

# Verifying requirements with vell

A requirement counts as verified only through recorded test results in `.vell/evidence.toml`.
The evidence is tied to the wording of the requirement and of everything it derives from: when
the requirement, a parent or a satisfied need changes, the requirement turns **Suspect**.

## The loop

1. **Pick the activity.** `vell context SYS-0001 --json` lists the requirement's activities and
   their state. Add a missing one with `vell add-activity SYS-0001 --name "…"`.
2. **Link a test.** Put the activity identifier directly above the test:

   ```python
   @verifies("VA-SYS-0001-01")
   def test_export_writes_header(): ...
   ```

   ```rust
   #[verifies("VA-SYS-0001-01")]
   #[test]
   fn export_writes_header() {}
   ```

   ```cpp
   // vell: verifies VA-SYS-0001-01
   TEST(Export, WritesHeader) {}
   ```

   Any language with `//`, `#`, `/*`, `*` or `--` comments can use the `vell:` marker. For a
   table-driven or parameterised test, tag each case: `@verifies("VA-SYS-0001-02", case="empty")`
   or `// vell: verifies VA-SYS-0001-02 case "empty"` on the row of that case.
3. **Check the link.** `vell scan` shows which tests are linked to which activities and reports
   links it cannot attach.
4. **Run and record.** Run the tests with JUnit XML output, then
   `vell verify --results report.xml`. It exits 1 when a linked test failed, a test name is
   ambiguous, or no result matched a linked test. `vell verify --check` tells whether the
   evidence file is out of date without writing it.
5. **Close out.** `vell lint` and `vell coverage --strict` both exit 0, and
   `.vell/evidence.toml` is committed with the change.

## Test commands that write JUnit XML

| Ecosystem | Command |
|---|---|
| Python (pytest) | `pytest --junitxml=report.xml` |
| Rust (cargo-nextest) | `cargo nextest run --profile ci` with `junit.path` set in `.config/nextest.toml` |
| JavaScript (Jest) | `jest --reporters=default --reporters=jest-junit` |
| JavaScript (Vitest) | `vitest run --reporter=junit --outputFile=report.xml` |
| Go | `go test -v ./... 2>&1 \| go-junit-report > report.xml` |
| C++ (GoogleTest) | `./unit_tests --gtest_output=xml:report.xml` |
| Java (Maven, Gradle) | reports under `target/surefire-reports/` or `build/test-results/` |

## Coverage states

| State | Meaning | What to do |
|---|---|---|
| Verified | every activity passed against the current wording | nothing |
| Suspect | passed once, but something changed since | see below |
| Failed | a linked test failed | fix the code or the test, record again |
| In Progress | some activities done, not all | link and run the rest |
| Planned | activities defined, nothing run yet | link tests and record results |
| Gap | no activities or no success criteria | add them (vell-requirements skill) |

## Settling Suspect

`vell context <ID> --json` names the reason:

- **requirement changed**: the evidence was recorded against another wording. Re-run the tests
  and record them with `vell verify`.
- **tests unchanged**: the tests passed again, but they did not change although the requirement
  did. Either update the tests to match the new wording, or ask the user to confirm that they
  still prove it; the user confirms with `vell review <ID> --note "…"`. Do not run the review
  yourself.
- **upstream changed**: a parent requirement or a satisfied need changed. Read what changed in
  the parent and check that this requirement still follows from it; then record or review.

Hand-written status belongs only to activities verified by inspection, analysis or
demonstration, never to those verified by test.

After a change, `vell impact <BASE>` (for example `vell impact main`) lists the requirements
whose tests to re-run and which downstream items to review.
)md";
}

}  // namespace vell::cli::skills
