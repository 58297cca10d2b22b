#!/usr/bin/env python3
"""Listing a big POP3 mailbox in the main window, beside Python's poplib listing the same one.

Starts the test Dovecot with one mailbox of N corpus messages (vl_dovecot_fixture), lists it
once each way to warm the server, then R rounds of: the main window checking the mailbox on a
private X server (vl_list_window_bench: its classifier trained first, untimed, on every other
corpus message; then the start of the check to the end of the list, the longest lateness of a
10 ms timer, the most processor time one event took, peak resident memory), then poplib
listing it the way our client does (UIDL, then TOP n 200 for every message). Prints the
medians and the median of the per-round ratios of our time to poplib's, and the window's
rescan of every row after the list (as after a change of the friends list) with its longest
stall.

    bench/main_window/compare_listing.py [--build build] [--messages 10000] [--rounds 5]
        [--corpus DIR]   (default: the data folder of scripts/fetch-corpus.sh)
        [--window PROGRAM ...]   (default: the build's vl_list_window_bench; given more than once,
                                  the programs run in turn in every round, one row each, and
                                  each later one's time is set over the first's round by round)
"""
import argparse
import os
import poplib
import statistics
import subprocess
import sys
import time

LINES = 200
# Corpus mail has lines longer than poplib allows by default.
poplib._MAXLINE = 1 << 20


def python_pop3(host, port, user, password):
    start = time.perf_counter()
    p = poplib.POP3(host, port)
    p.user(user)
    p.pass_(password)
    _, listing, _ = p.uidl()
    count = 0
    for line in listing:
        p.top(line.split()[0].decode(), LINES)
        count += 1
    p.quit()
    return count, time.perf_counter() - start


def ours(bench, host, port, user, password, corpus):
    out = subprocess.run([bench, host, str(port), user, password, corpus], capture_output=True, text=True).stdout
    fields = out.split()
    if not fields or fields[0] != "messages":
        sys.exit("vl_list_window_bench: " + out.strip())
    values = dict(zip(fields[0::2], fields[1::2]))
    # The processor time of the longest event, where the program gives it.
    return (int(values["messages"]), float(values["seconds"]), float(values["stall_ms"]),
            float(values.get("event_cpu_ms", "nan")), float(values["rss_mb"]),
            float(values.get("rescan_s", "nan")), float(values.get("rescan_stall_ms", "nan")))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("--messages", type=int, default=10000)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--window", action="append")
    ap.add_argument("--corpus", default=os.path.join(here, "..", "..", "corpus-cache", "spam-assassin", "package",
                                                     "data"))
    a = ap.parse_args()
    windows = a.window or [os.path.join(a.build, "bench", "main_window", "vl_list_window_bench")]
    fixture = os.path.join(a.build, "bench", "incoming", "vl_dovecot_fixture")
    server = subprocess.Popen([fixture, str(a.messages), a.corpus], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    try:
        host, pop3, _, _, _, user, password, _ = server.stdout.readline().split()
        port = int(pop3)
        for window in windows:
            ours(window, host, port, user, password, a.corpus)
        python_pop3(host, port, user, password)
        rows = {window: [] for window in windows}
        for _ in range(a.rounds):
            runs = [(window, ours(window, host, port, user, password, a.corpus)) for window in windows]
            theirs, python_seconds = python_pop3(host, port, user, password)
            for window, (count, seconds, stall, cpu, rss, rescan, rescan_stall) in runs:
                if count != a.messages or theirs != a.messages:
                    sys.exit("listed %d (ours) and %d (poplib) of %d" % (count, theirs, a.messages))
                rows[window].append((seconds, python_seconds, seconds / python_seconds, stall, cpu, rss, rescan,
                                     rescan_stall))
        print("| program | messages | window s | poplib s | ratio | longest stall ms (max) "
              "| most processor time of one event ms (max) | peak RSS MB | rescan s | rescan stall ms (max) |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for window in windows:
            r = rows[window]
            med = [statistics.median(x[i] for x in r) for i in range(8)]
            print("| %s | %d | %.2f | %.2f | %.2f | %.0f (%.0f) | %.0f (%.0f) | %.0f | %.2f | %.0f (%.0f) |" % (
                window, a.messages, med[0], med[1], med[2], med[3], max(x[3] for x in r), med[4],
                max(x[4] for x in r), med[5], med[6], med[7], max(x[7] for x in r)))
        # Programs side by side: each one's time over the first's in the same round.
        first = rows[windows[0]]
        for window in windows[1:]:
            ratios = [mine[0] / theirs[0] for mine, theirs in zip(rows[window], first)]
            print("%s over %s, median of the per-round ratios: %.2f (%s)" % (
                window, windows[0], statistics.median(ratios), " ".join("%.2f" % x for x in ratios)))
    finally:
        server.stdin.close()
        server.wait(timeout=60)


if __name__ == "__main__":
    main()
