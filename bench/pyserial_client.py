#!/usr/bin/env python3
"""The pyserial client that the benchmarks set beside the console and tavro-send: the same
exchange (open, discard, write the command with its carriage return, wait, read the lines
until the device falls silent, discard, close), written the way a lab script would.

  pyserial_client.py exchanges DEVICE COUNT WAIT TIMEOUT
      COUNT exchanges of ld=1, one line on standard output after each
  pyserial_client.py first-byte DEVICE
      one exchange of ld=1 without a wait, as soon as the interpreter has started
"""
import sys
import time

import serial


def exchange(device, command, wait, timeout):
    with serial.Serial(device, 19200, bytesize=8, parity="N", stopbits=1, timeout=timeout) as port:
        port.reset_input_buffer()
        port.reset_output_buffer()
        port.write(command + b"\r")
        time.sleep(wait)
        lines = port.readlines()
        port.reset_input_buffer()
        port.reset_output_buffer()
    return lines


def main():
    if sys.argv[1] == "exchanges":
        device, count, wait, timeout = sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
        for _ in range(count):
            lines = exchange(device, b"ld=1", wait, timeout)
            print(len(lines), flush=True)
    else:
        exchange(sys.argv[2], b"ld=1", 0, 0.05)


main()
