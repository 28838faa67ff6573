class CartTest {
  # vell: verifies ACT-8
  @Test
  @DisplayName("Adds")
  fun `adds an item`() {
    cart.add(item)
  }
  it "x" do
    y
  end
}
