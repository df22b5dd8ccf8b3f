"""libkvisa.so driven by an independent VISA client (pyvisa) against the
emulated instruments, and our header's numbers checked against pyvisa's.

usage: pyvisa_client.py <libkvisa.so> <directory of r740-head and r760-set> <visa.h>
"""
import os
import re
import subprocess
import sys
import unittest

import pyvisa
import pyvisa.constants

LIBRARY, BIN_DIR, HEADER = sys.argv[1:4]


def start(program, *args):
    proc = subprocess.Popen([os.path.join(BIN_DIR, program), *args],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = proc.stdout.readline().strip()
    if not first:
        proc.kill()
        raise RuntimeError(f"{program} printed nothing")
    return proc, first


def stop(proc):
    proc.terminate()
    proc.wait(timeout=10)
    proc.stdout.close()


class PyvisaClient(unittest.TestCase):
    def setUp(self):
        self.rm = pyvisa.ResourceManager(LIBRARY)

    def tearDown(self):
        self.rm.close()

    def open_on_pty(self, program, number):
        proc, device = start(program, "--pty")
        self.addCleanup(stop, proc)
        os.environ[f"KESTROVA_COM{number}"] = device
        self.addCleanup(os.environ.pop, f"KESTROVA_COM{number}")
        res = self.rm.open_resource(f"ASRL{number}::INSTR")
        self.addCleanup(res.close)
        return res

    def test_text_set_identity_over_socket(self):
        proc, address = start("r760-set", "--tcp", "0")
        self.addCleanup(stop, proc)
        port = address.rsplit(":", 1)[1]
        res = self.rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                                    read_termination="\n", write_termination="\n")
        self.addCleanup(res.close)
        self.assertEqual(res.query("*Idn?"), "Zorvik,R770,04211234,10.00,0")

    def test_text_set_identity_over_serial(self):
        res = self.open_on_pty("r760-set", 11)
        res.read_termination = "\n"
        res.write_termination = "\n"
        self.assertEqual(res.query("*Idn?"), "Zorvik,R770,04211234,10.00,0")

    def test_head_frame_over_serial(self):
        res = self.open_on_pty("r740-head", 12)
        res.write_raw(bytes([0x05, 0x01, 0x5A, 0x49, 0xA9, 0x52]))
        self.assertEqual(res.read_bytes(7), bytes([0x06, 0x01, 0x5A, 0x49, 0xAA, 0x01, 0x55]))

    def test_read_without_answer_times_out(self):
        res = self.open_on_pty("r760-set", 13)
        res.timeout = 50
        res.read_termination = "\n"
        with self.assertRaises(pyvisa.errors.VisaIOError) as caught:
            res.read()
        self.assertEqual(caught.exception.error_code, pyvisa.constants.StatusCode.error_timeout)

    def test_header_numbers_match(self):
        base = -2147483648
        checked = 0
        ours_by_name = {}
        with open(HEADER) as header:
            for line in header:
                match = re.match(r"#define (VI_\w+) (.+)$", line.strip())
                if not match:
                    continue
                text = match.group(2).replace("_VI_ERROR", str(base))
                text = re.sub(r"(0x[0-9A-Fa-f]+|\d+)U?L*\b", r"\1", text)
                # numbers, + and names defined above only
                ours = eval(text, {"__builtins__": {}}, ours_by_name)
                ours_by_name[match.group(1)] = ours
                if not hasattr(pyvisa.constants, match.group(1)):
                    continue
                theirs = getattr(pyvisa.constants, match.group(1))
                with self.subTest(match.group(1)):
                    self.assertEqual(ours % 2**32, int(theirs) % 2**32)
                checked += 1
        self.assertGreater(checked, 80)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
