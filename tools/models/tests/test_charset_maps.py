"""The generated charset maps and the encoder golden file are current.

    python3 -m unittest discover -s tools/models/tests -t .

The C++ encoder reads charset/charset_maps.inc and is held to
tests/charset/encoder_golden.txt by its unit test; these tests hold both files
to the training encoder, so the C++ encoder writes what the models were
trained on.
"""

import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

from tools.models import encoder_golden
from tools.models import make_charset_maps


class GeneratedFilesTest(unittest.TestCase):
    def test_charset_maps_are_current(self):
        self.assertEqual(make_charset_maps.main(["--check"]), 0)

    def test_encoder_golden_is_current(self):
        self.assertEqual(encoder_golden.main(["--check"]), 0)


if __name__ == "__main__":
    unittest.main()
