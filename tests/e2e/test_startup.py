import unittest

from launcher import LauncherRun


class CloseBox(unittest.TestCase):
    def test_window_appears_and_close_box_ends_with_status_zero(self):
        run = LauncherRun(self).start()
        run.wait_window()
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
