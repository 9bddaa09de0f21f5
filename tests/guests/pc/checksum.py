# Makes the bytes of an option ROM add up to 0, as the BIOS wants them to.
import sys

data = bytearray(open(sys.argv[1], "rb").read())
data[-1] = -sum(data[:-1]) & 0xFF
open(sys.argv[2], "wb").write(data)
