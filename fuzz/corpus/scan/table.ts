it.each([
  // vell: verifies ACT-4 case "one"
  [1, 2],
])('inc %i', (a, b) => {
  expect(a + 1).toBe(b);
});
describe.skip("g", () => {
  /* vell: verifies ACT-5 */
  test.only(`t {x}`, () => {});
});
