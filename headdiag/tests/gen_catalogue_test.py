"""The catalogue generator stops on a slip in the data instead of writing a
wrong table. Run: python3 -m unittest gen_catalogue_test (from this folder)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gen_catalogue  # noqa: E402

TABLES = '[name tables]\n- `NoYesEnum`: "NO" 0, "YES" 1\n'
GOOD = ("- `Status` WS (receives), length 4, buffer 1: `value` at 0 u 0..255 h2 \"$\" "
        "(Flash write status)")


def generate(messages, tables=TABLES):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "catalogue.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("[messages]\n" + messages + "\n" + tables)
        return gen_catalogue.generate(gen_catalogue.read_sections(path))


class RejectsSlips(unittest.TestCase):
    CASES = [
        ("a misspelt action", "- `A` AA, length 1, buffer 1: `value` at 0 u 0..7 d1 "
         "[`SendHeadMesage`] (x)", "line 2: unknown action"),
        ("an unknown name table", "- `A` AA, length 1, buffer 1: `value` at 0 enum `NoYes` (x)",
         "line 2: unknown name table"),
        ("a flag without its mask", "- `A` AA, length 1, buffer 1: `value` at 0 flag "
         "`NoYesEnum` (x)", "line 2: a flag without its mask"),
        ("a number without its display", "- `A` AA, length 1, buffer 1: `value` at 0 u 0..7 (x)",
         "line 2: a number without its display"),
        ("an unknown token", "- `A` AA, length 1, buffer 1: `value` at 0 u 0..7 d1 c32 (x)",
         "line 2: unknown number token"),
        ("two receivers of one pair", "- `A` AA (receives), length 0, buffer 0: no values\n"
         "- `B` AA (receives), length 0, buffer 0: no values", "line 3: two receivers"),
        ("a broken message line", "- `A` AA length 1, buffer 1: no values",
         "line 2: not a message line"),
        ("unbalanced parentheses", "- `A` AA, length 1, buffer 1: `value` at 0 u 0..7 d1 x)",
         "line 2: unbalanced"),
    ]

    def test_each_slip_names_its_line(self):
        for why, line, error in self.CASES:
            with self.subTest(why):
                with self.assertRaises(gen_catalogue.Fail) as caught:
                    generate(line)
                self.assertIn(error, str(caught.exception))

    def test_a_name_table_that_does_not_read_back(self):
        with self.assertRaises(gen_catalogue.Fail) as caught:
            generate(GOOD, '[name tables]\n- `NoYesEnum`: "NO" 0, "YES 1\n')
        self.assertIn("do not read back", str(caught.exception))

    def test_storage_holds_the_send_length(self):
        code = generate(GOOD)
        self.assertIn("uint8_t gBodyStatus[4]", code)
        self.assertIn("MessageRecord gMessageStatus = {4, 0, 'W', 'S', gBodyStatus, 1, nullptr, 4};",
                      code)


if __name__ == "__main__":
    unittest.main()
