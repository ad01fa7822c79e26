"""The layering check's rule on small call graphs: calls only downwards,
every file listed, every listed name a file."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import file_name, problems  # noqa: E402

ORDER = ["top", "middle", "bottom"]
FILES = ["top", "middle", "bottom"]


class Rule(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("calls one level down and past a level", FILES, {("top", "middle"), ("top", "bottom")}, []),
            ("no calls at all", FILES, set(), []),
            ("a call upwards", FILES, {("bottom", "middle")}, ["bottom calls middle, which is not below it"]),
            ("a cycle through three files, each pair one way",
             FILES, {("top", "middle"), ("middle", "bottom"), ("bottom", "top")},
             ["bottom calls top, which is not below it"]),
            ("a file the list lacks", FILES + ["new"], {("new", "bottom")}, ["new is not in the list: add it at its level"]),
            ("a listed name without its file", ["top", "bottom"], {("top", "bottom")},
             ["middle is listed but is no file of the library"]),
        ]
        for what, files, calls, expected in cases:
            with self.subTest(what):
                self.assertEqual(problems(ORDER, files, calls), expected)

    def test_a_file_of_one_system_goes_by_its_concern(self):
        cases = [
            ("dir/reader.cpp.o", "reader"),
            ("platform_files_posix.cpp.o", "platform_files"),
            ("platform_files_windows.cpp.obj", "platform_files"),
            ("platform_listing_linux.cpp.o", "platform_listing"),
            ("platform_listing_none.cpp.o", "platform_listing"),
            ("system_windows.cpp.o", "system"),
        ]
        for obj, expected in cases:
            with self.subTest(obj):
                self.assertEqual(file_name(obj), expected)

    def test_a_name_listed_twice(self):
        self.assertEqual(problems(["top", "bottom", "top"], ["top", "bottom"], set()), ["top is listed twice"])


if __name__ == "__main__":
    unittest.main()
