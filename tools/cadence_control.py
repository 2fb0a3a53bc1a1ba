#!/usr/bin/env python3
"""Sends requests to a running preview's control port and prints the replies.

    tools/cadence_control.py ADDRESS [REQUEST ...]

ADDRESS is what the preview was started with (`cadence --preview --control
ADDRESS`): a port number on 127.0.0.1, or a Unix socket path containing "/".
Each REQUEST is one JSON object, e.g. '{"do": "state"}'; without any, requests
are read from standard input, one per line. Every reply is printed on a line
of its own, in order. The exit status is 1 when a reply says "ok": false.
"""
import json
import socket
import sys


def connect(address):
    if "/" in address:
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.connect(address)
    else:
        connection = socket.create_connection(("127.0.0.1", int(address)))
    return connection


def main(arguments):
    if not arguments or arguments[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    requests = arguments[1:] or (line for line in sys.stdin if line.strip())
    status = 0
    with connect(arguments[0]) as connection:
        replies = connection.makefile("r", encoding="utf-8", newline="\n")
        for request in requests:
            connection.sendall(request.strip().encode("utf-8") + b"\n")
            reply = replies.readline()
            if not reply:
                print("the preview closed the connection", file=sys.stderr)
                return 1
            print(reply.rstrip("\n"), flush=True)
            try:
                if not json.loads(reply).get("ok"):
                    status = 1
            except ValueError:
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
