@vell.verifies("ACT-2", case="zero")
@pytest.mark.slow
def test_login(client):
    cases = [
        # vell: verifies ACT-3 case "neg"
        (-1, 1),
    ]
    assert run(cases)
