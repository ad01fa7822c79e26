"""Fails unless the library's documentation and the parvex manual give each
reason's word with the library's own text of it, slc_reason_text(), asked of
the shared library itself.  The documents may add to a text, not change it."""
import ctypes
import re
import sys


def library_texts(library):
    parvex = ctypes.CDLL(library)
    for function in (parvex.slc_reason_name, parvex.slc_reason_text):
        function.restype = ctypes.c_char_p
        function.argtypes = [ctypes.c_int]
    texts = {}
    reason = 0
    while parvex.slc_reason_name(reason) is not None:
        texts[parvex.slc_reason_name(reason).decode()] = parvex.slc_reason_text(reason).decode()
        reason += 1
    return texts


def table_texts(markdown):
    """Word and text of each row "| `SLC_REASON_...` | `word` | text |"."""
    rows = re.findall(r"^\| `SLC_REASON_\w+` \| `(\w+)` \| (.*) \|$", open(markdown).read(), re.M)
    return {word: text.replace("`", "") for word, text in rows}


def manual_texts(page):
    """Word and text of each entry ".TP\\n.B word\\ntext..." of the reasons' list."""
    text = open(page).read()
    start = text.index("The reason is one of these words")
    entries = {}
    for entry in text[start:text.index("\n.PP\n", start)].split(".TP\n")[1:]:
        lines = entry.splitlines()
        body = " ".join(re.sub(r"^\.B\w* ", "", line) for line in lines[1:])
        entries[lines[0][3:]] = body
    return entries


def main(library, markdown, page):
    texts = library_texts(library)
    problems = []
    for where, found in (("docs", table_texts(markdown)), ("manual", manual_texts(page))):
        for word, text in texts.items():
            # The parvex command never fails to load, nor hands the reader no name.
            if where == "manual" and word in ("none", "invalid_argument"):
                continue
            if word not in found:
                problems.append(f"{where}: no entry for {word}")
            elif not found[word].startswith(text):
                problems.append(f"{where}: {word}: {found[word]!r} does not begin with {text!r}")
        problems += [f"{where}: {word} is no reason of the library" for word in found if word not in texts]
    for problem in problems:
        print(problem)
    print(f"{len(texts)} reasons checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
