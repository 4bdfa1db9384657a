"""Replays every corpus file of the Python readers (seeds and inputs that once showed a defect): each is
accepted or refused with the reader's own error, never anything else."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "python"))

import python_readers  # noqa: E402


class CorpusReplay(unittest.TestCase):
    def test_every_corpus_file_is_accepted_or_refused(self):
        for name in python_readers.READERS:
            files = sorted(python_readers.corpus_folder(name).iterdir())
            self.assertTrue(files, f"{name} has no corpus")
            for path in files:
                with self.subTest(reader=name, file=path.name):
                    self.assertIsNone(python_readers.run_reader(name, path))


if __name__ == "__main__":
    unittest.main()
