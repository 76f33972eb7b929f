#!/usr/bin/python3
"""loadctl serve on a simulated load over a real pseudo-terminal, driven by PyVISA's own client
(the pure-Python backend) through TCPIP::127.0.0.1::<port>::SOCKET: the identity, CC 1.5 A with
the input on, the readings, CV, each class of error read back from SYST:ERR?, and the simulator's
trace holding exactly the frames each command should send. SIGTERM leaves the load safe.

usage: scpi_pyvisa_test.py LOADCTL LOADSIM DATA_DIR"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pyvisa

LOADCTL, LOADSIM, DATA_DIR = sys.argv[1:4]

READINGS = 95  # the readings request the poll repeats between commands
SET_CC, READ_CC, SET_CV, READ_CV = 42, 43, 44, 45
SET_MODE, READ_MODE, INPUT, CONTROL, RUN_MODE = 40, 41, 33, 32, 93
NOT_A_NUMBER = "9.91E+37"
READS = {READ_MODE, READ_CC, READ_CV, READINGS, 107}


class Trace:
    """The simulator's trace file: request frames as (code, data bytes)."""

    def __init__(self, path):
        self.path = path
        self.mark()

    def _requests(self):
        with open(self.path) as f:
            lines = [line.split() for line in f if " > " in line]
        return [(int(words[4], 16), [int(w, 16) for w in words[5:-1]]) for words in lines]

    def mark(self):
        self.start = len(self._requests())

    def since(self, keep_readings=False):
        """The requests since the mark, without the polled readings requests. A frame sent again
        at once (its answer was late on a busy machine, so the link asked again) counts once."""
        frames = [f for f in self._requests()[self.start:] if keep_readings or f[0] != READINGS]
        return [f for i, f in enumerate(frames) if i == 0 or f != frames[i - 1]]


def le32(data):
    return data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="scpi-pyvisa-")
        shutil.copy(os.path.join(DATA_DIR, "LoadType.dat"), cls.dir)
        trace = os.path.join(cls.dir, "trace")
        cls.sim = subprocess.Popen([LOADSIM, "--data-dir", cls.dir, "--load", "COM5", "--trace", trace],
                                   stdout=subprocess.PIPE, text=True)
        cls.sim.stdout.readline()  # "COM5 <device> <model> <serial>": the port is there
        cls.serve = subprocess.Popen([LOADCTL, "--data-dir", cls.dir, "--port", "COM5", "serve",
                                      "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        line = cls.serve.stdout.readline()
        if not line.startswith("listening on 127.0.0.1:"):
            raise RuntimeError("loadctl serve did not start: " + line + cls.serve.stderr.read())
        cls.port = int(line.rsplit(":", 1)[1])
        cls.trace = Trace(trace)
        cls.rm = pyvisa.ResourceManager("@py")
        cls.load = cls.rm.open_resource("TCPIP::127.0.0.1::%d::SOCKET" % cls.port, read_termination="\n",
                                        write_termination="\n", timeout=15000)

    @classmethod
    def tearDownClass(cls):
        cls.load.close()
        cls.rm.close()
        if cls.serve.poll() is None:
            cls.serve.kill()
            cls.serve.wait()
        cls.sim.terminate()
        cls.sim.wait()
        for stream in (cls.serve.stdout, cls.serve.stderr, cls.sim.stdout):
            stream.close()
        shutil.rmtree(cls.dir)

    def setUp(self):
        self.load.write("*CLS")
        self.assertEqual(self.load.query("*OPC?"), "1")

    def errors(self):
        found = []
        while True:
            entry = self.load.query("SYST:ERR?")
            if entry.startswith("0,"):
                return found
            found.append(entry)

    def test_1_identity(self):
        self.trace.mark()
        fields = self.load.query("*IDN?").split(",")
        self.assertEqual(fields[0], "VELDAR")
        self.assertEqual(fields[1], "VL150")
        self.assertTrue(fields[2])
        self.assertEqual(fields[3], self.load.query("*IDN?").split(",")[3])
        # The bar code read once, with the read-back after it.
        self.assertEqual([code for code, _ in self.trace.since()], [107, READ_CC])

    def test_2_current_and_input(self):
        self.trace.mark()
        self.load.write("SOUR:CURR 1.5A;INP ON")
        self.assertEqual(self.load.query("*OPC?"), "1")
        frames = self.trace.since()
        self.assertEqual([code for code, _ in frames], [SET_CC, READ_CC, INPUT, SET_MODE, READ_CC])
        self.assertEqual(le32(frames[0][1]), 15000)  # 1.5 A in tenths of a milliampere
        self.assertEqual(frames[2][1][0], 1)
        self.assertEqual(frames[3][1][0], 0)  # the mode sent again: CC
        self.assertAlmostEqual(float(self.load.query("MEAS:CURR?")), 1.5, delta=0.05)
        # The supply's 24 V less what its 50 mOhm drop at 1.5 A.
        self.assertAlmostEqual(float(self.load.query("MEAS:VOLT?")), 24 - 1.5 * 0.05, delta=0.2)
        self.assertEqual(self.load.query("CURR?;INP?;FUNC?"), "1.5;1;CURR")
        self.assertEqual(self.errors(), [])

    def test_3_constant_voltage(self):
        self.trace.mark()
        # 23.9 V: the supply's 24 V pulled down across its 50 mOhm by 2 A.
        self.load.write("VOLT 23.9V;FUNC VOLT")
        self.assertEqual(self.load.query("FUNC?"), "VOLT")
        frames = self.trace.since()
        self.assertEqual([code for code, _ in frames], [SET_CV, READ_CV, SET_MODE, READ_MODE, READ_CV])
        self.assertEqual(le32(frames[0][1]), 23900)  # in millivolts
        self.assertEqual(frames[2][1][0], 1)
        self.assertAlmostEqual(float(self.load.query("MEAS:VOLT?")), 23.9, delta=0.02)
        self.assertAlmostEqual(float(self.load.query("MEAS:CURR?")), 2, delta=0.2)
        self.assertEqual(self.errors(), [])

    def test_4_each_error_class(self):
        self.trace.mark()
        for line in ["1CURR 1", "CURR=1", "FOO:BAR ON", "CURR 1e6"]:
            self.load.write(line)
        self.assertEqual(self.load.query("MEAS:VOLTAGE:AC?"), NOT_A_NUMBER)
        self.assertEqual([number.split(",")[0] for number in self.errors()], ["-100", "-102", "-113", "-222", "-113"])
        self.assertEqual(self.trace.since(), [])  # none of it reached the load

        # Panel control: the load itself refuses the setting.
        self.load.write("SYST:LOC;:CURR 1")
        errors = self.errors()
        self.assertEqual(errors, ['-221,"Settings conflict;the load is under panel control"'])
        self.load.write("SYST:REM")
        self.assertEqual(self.load.query("*OPC?"), "1")
        # The settings exactly; the read-backs after a refusal depend on when the next command came.
        settings = [(code, data[0]) for code, data in self.trace.since() if code not in READS]
        self.assertEqual(settings, [(CONTROL, 0), (SET_CC, 0x10), (CONTROL, 1)])

        # A full queue keeps its first errors and says it overflowed.
        for _ in range(20):
            self.load.write("FOO")
        self.assertEqual(self.load.query("SYST:ERR:COUN?"), "16")
        errors = self.errors()
        self.assertEqual(len(errors), 16)
        self.assertEqual(errors[-1], '-350,"Queue overflow"')
        self.assertEqual(self.load.query("*ESR?"), "48")  # command errors and the refusal, an execution error
        self.assertEqual(self.load.query("*ESR?"), "0")

        # A load that stops answering: the query is answered, the error says why.
        os.kill(self.sim.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            self.assertEqual(self.load.query("MEAS:VOLT?"), NOT_A_NUMBER)
            self.assertLess(time.monotonic() - started, 10)
        finally:
            os.kill(self.sim.pid, signal.SIGCONT)
        self.assertEqual(self.errors(), ['-240,"Hardware error;no answer from the load"'])
        deadline = time.monotonic() + 20
        while self.load.query("MEAS:VOLT?") == NOT_A_NUMBER and time.monotonic() < deadline:
            self.errors()
        self.assertAlmostEqual(float(self.load.query("MEAS:VOLT?")), 23.9, delta=0.02)

    def test_5_sigterm_leaves_the_load_safe(self):
        self.assertEqual(self.load.query("INP?"), "1")
        self.trace.mark()
        self.serve.send_signal(signal.SIGTERM)
        status = self.serve.wait(timeout=15)
        self.assertEqual(status, 0, self.serve.stderr.read())
        settings = [(code, data[0]) for code, data in self.trace.since() if code not in READS | {94}]
        # The short opened, then the input off; nothing else was set.
        self.assertIn((INPUT, 0), settings)
        self.assertEqual(settings[0], (RUN_MODE, 0))
        self.assertEqual(set(settings), {(RUN_MODE, 0), (INPUT, 0)})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
