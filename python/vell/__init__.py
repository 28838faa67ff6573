"""Requirements traceability from Python: run the vell command line and mark tests.

``run_cli(argv)`` runs the command line in-process and returns its exit code;
``verifies(activity_id, *, case=None)`` declares which verification activity a
test verifies.
"""

from vell._vell import run_cli, verifies

__all__ = ["run_cli", "verifies"]
