"""Fixtures of the module's tests."""

import os

import pytest

import parvex


@pytest.fixture
def no_search_path(monkeypatch):
    """The test runs without ZARNSHADERS and SHADERS."""
    monkeypatch.delenv("ZARNSHADERS", raising=False)
    monkeypatch.delenv("SHADERS", raising=False)


@pytest.fixture
def in_directory(monkeypatch, no_search_path):
    """Enters a directory for the test: in_directory(path)."""
    return monkeypatch.chdir


def pytest_configure(config):
    """With PARVEX_MODULE_PREFIX set, the module under test must come from
    there (an installed wheel, say), never from the build tree."""
    prefix = os.environ.get("PARVEX_MODULE_PREFIX")
    if prefix and not os.path.realpath(parvex.__file__).startswith(os.path.realpath(prefix) + os.sep):
        pytest.exit("parvex was imported from %s, not from %s" % (parvex.__file__, prefix), returncode=2)
