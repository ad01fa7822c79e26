"""Fixtures of the module's tests."""

import pytest


@pytest.fixture
def no_search_path(monkeypatch):
    """The test runs without ZARNSHADERS and SHADERS."""
    monkeypatch.delenv("ZARNSHADERS", raising=False)
    monkeypatch.delenv("SHADERS", raising=False)


@pytest.fixture
def in_directory(monkeypatch, no_search_path):
    """Enters a directory for the test: in_directory(path)."""
    return monkeypatch.chdir
