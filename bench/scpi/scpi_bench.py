#!/usr/bin/python3
"""Remote-control throughput and latency: MEAS:VOLT? queries per second from one client and from
four, with fast framing and fast polling off and on, against loadctl serve on a simulated load
(loadsim on a pseudo-terminal at 9600 baud). Also the time the server adds over the load's own
exchange: the median round trip of FETC:VOLT?, which answers from the latest reading without
waiting for the load (parsing, answering and both socket trips), next to the median MEAS:VOLT?
round trip, which waits for a reading requested after the query arrived.

usage: scpi_bench.py BIN_DIR [SECONDS]   (BIN_DIR holds loadctl, loadsim and LoadType.dat;
                                          build/release/bin for figures that mean something)"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BIN = sys.argv[1]
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.file = self.sock.makefile("rb")

    def query(self, line):
        self.sock.sendall(line.encode() + b"\n")
        return self.file.readline()

    def close(self):
        self.file.close()
        self.sock.close()


def serve(folder, fast_framing, fast_polling):
    args = [os.path.join(BIN, "loadctl"), "--data-dir", folder, "--port", "COM7"]
    if fast_framing:
        args.append("--fast")
    args += ["serve", "--listen", "127.0.0.1:0"]
    if fast_polling:
        args += ["--fast-polling", "0"]
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    return process, int(line.rsplit(":", 1)[1])


def run_clients(port, count, seconds):
    latencies = [[] for _ in range(count)]
    end = time.monotonic() + seconds

    def work(i):
        client = Client(port)
        while time.monotonic() < end:
            started = time.perf_counter()
            client.query("MEAS:VOLT?")
            latencies[i].append(time.perf_counter() - started)
        client.close()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    all_latencies = [x for per in latencies for x in per]
    return len(all_latencies) / seconds, statistics.median(all_latencies)


def fetch_median(port, count=2000):
    client = Client(port)
    client.query("MEAS:VOLT?")  # a reading exists
    times = []
    for _ in range(count):
        started = time.perf_counter()
        client.query("FETC:VOLT?")
        times.append(time.perf_counter() - started)
    client.close()
    return statistics.median(times)


def main():
    folder = tempfile.mkdtemp(prefix="scpi-bench-")
    shutil.copy(os.path.join(BIN, "LoadType.dat"), folder)
    sim = subprocess.Popen([os.path.join(BIN, "loadsim"), "--data-dir", folder, "--load", "COM7"],
                           stdout=subprocess.PIPE, text=True)
    sim.stdout.readline()
    print("fast framing  fast polling  clients  MEAS:VOLT?/s  median MEAS:VOLT? ms  median FETC:VOLT? ms")
    try:
        for fast_framing in (False, True):
            for fast_polling in (False, True):
                process, port = serve(folder, fast_framing, fast_polling)
                try:
                    fetch = fetch_median(port)
                    for clients in (1, 4):
                        rate, median = run_clients(port, clients, SECONDS)
                        print("%-13s %-13s %7d  %12.1f  %20.1f  %19.3f" % (
                            "on" if fast_framing else "off", "on" if fast_polling else "off", clients, rate,
                            median * 1000, fetch * 1000))
                finally:
                    process.terminate()
                    process.wait()
    finally:
        sim.terminate()
        sim.wait()
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
