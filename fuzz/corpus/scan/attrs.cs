// vell: verifies ACT-6
[Theory(
    DisplayName = "Splits \"a\"",
    Skip = "")]
public async Task Splits()
{
    await Go();
}
-- vell: verifies ACT-7
TEST(MathSuite, Adds) { }
