@verifies(
    "ACT-1",
    case="a case long enough that the formatter split the call",
)
@pytest.mark.parametrize('text', ['(a', 'b{'])
def test_split(text):
    assert close(text) == text + ')}'


class TestEscapes:
    @vell.verifies(
        "ACT-2",
    )
    def test_module_path(self):
        pass
