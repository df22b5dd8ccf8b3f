"""The support library as a foreign caller sees it: Python's ctypes loads the
shared library file, reads the system type and gets a child's exit code.
Usage: ctypes_check.py LIBRARY PROBE"""
import ctypes
import sys

library = ctypes.CDLL(sys.argv[1])
probe = sys.argv[2].encode()
if library.SysType() != 2:
    sys.exit("SysType gave %d" % library.SysType())
exec_program = library.ExecWindowsProgram
exec_program.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                         ctypes.c_char_p]
exec_program.restype = ctypes.c_int
code = exec_program(None, None, probe + b" - 42", 1, b"WinExecWaitSignal")
if code != 42:
    sys.exit("ExecWindowsProgram gave %d, want 42" % code)
ext = getattr(library, "__GSGetAXExt")
ext.restype = ctypes.c_double
if ext(0) != -1.0:
    sys.exit("__GSGetAXExt gave %r" % ext(0))
print("ok")
