#!/usr/bin/env python3
"""The packaged server's unit, read as systemd reads it, with and without the demo drop-in:
the server it starts seeds the demo accounts (whose passwords are published) only when the
drop-in is there. The unit's state folder is a scratch folder and its port a free one;
everything else runs as the unit says. VELTRANO_SERVER names the server binary.
"""
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "packaging/check"))
from systemd_unit import ServiceUnit  # noqa: E402

UNIT = SOURCE / "packaging/server/veltrano-server.service"
DEMO_DROPIN = SOURCE / "packaging/server/seed-demo.conf"
STATE = "/var/lib/veltrano-server"


def server_command(unit, state):
    """The unit's ExecStart= on the built server, in `state`, on a free port."""
    argv = [arg.replace(STATE, state) for arg in unit.commands("ExecStart")[0]]
    argv[0] = os.environ["VELTRANO_SERVER"]
    argv[argv.index("--port") + 1] = "0"
    return argv


class PackagedUnitTest(unittest.TestCase):
    def accounts_after_start(self, unit):
        with tempfile.TemporaryDirectory() as state:
            subprocess.run([SOURCE / "scripts/make-certs", f"{state}/pki", "--without-untrusted"],
                           check=True)
            Path(state, "media-secret").write_text("a media secret of the scratch state\n")
            log = Path(state, "server.log")
            with open(log, "wb") as output:
                server = subprocess.Popen(server_command(unit, state), stdout=output,
                                          stderr=output)
            try:
                deadline = time.monotonic() + 60
                while not re.search("listening on https://", log.read_text()):
                    self.assertIsNone(server.poll(), log.read_text())
                    self.assertLess(time.monotonic(), deadline, "the server did not listen")
                    time.sleep(0.1)
            finally:
                server.terminate()
                server.wait(30)
            with sqlite3.connect(f"{state}/veltrano.sqlite") as db:
                return db.execute("SELECT COUNT(*) FROM accounts").fetchone()[0]

    def test_demo_seeded_only_with_the_drop_in(self):
        for dropins, seeded in (((), False), ((DEMO_DROPIN,), True)):
            with self.subTest(dropins=[d.name for d in dropins]):
                unit = ServiceUnit(UNIT, dropins)
                self.assertEqual(self.accounts_after_start(unit) > 0, seeded)
                # prepare-state makes the demo's media exactly when the server seeds it
                self.assertEqual("--seed-demo" in unit.commands("ExecStartPre")[0], seeded)


if __name__ == "__main__":
    unittest.main()
