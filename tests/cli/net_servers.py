#!/usr/bin/python3
"""Servers for the network transfer tests, each on 127.0.0.1 with a port the system picks.

    net_servers.py KIND [ARGUMENT...]

prints "PORT PID" on one line and serves until it is ended (SIGTERM) or the test that started
it is gone:

    ftp FOLDER USER PASSWORD   an FTP server over FOLDER; USER may read and write
    http FOLDER                Python's HTTP file server over FOLDER
    silent                     accepts connections and never sends a byte
    endless                    answers every request with 200 and a body that never ends
    redirect LOCATION          answers every request with 302 to LOCATION
    echo                       answers every request with 200 and the request's header lines
"""

import functools
import http.server
import os
import socket
import sys
import threading
import time


def announce(port):
    print(port, os.getpid(), flush=True)


def end_with_parent():
    """A test that died before it could stop its server leaves no server behind."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.2)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def serve_ftp(folder, user, password):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elradfmw")
    FTPHandler.authorizer = authorizer
    FTPHandler.auth_failed_timeout = 0.01  # a wrong password is answered at once
    server = FTPServer(("127.0.0.1", 0), FTPHandler)
    announce(server.socket.getsockname()[1])
    server.serve_forever()


class Quiet:
    def log_message(self, *arguments):
        pass


class FileHandler(Quiet, http.server.SimpleHTTPRequestHandler):
    pass


class EndlessHandler(Quiet, http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        block = b"x" * 65536
        try:
            while True:
                self.wfile.write(block)
        except OSError:
            pass


def redirect_handler(location):
    class RedirectHandler(Quiet, http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

    return RedirectHandler


class EchoHandler(Quiet, http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = str(self.headers).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve_http(handler):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    announce(server.server_address[1])
    server.serve_forever()


def serve_silent():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    announce(listener.getsockname()[1])
    accepted = []
    while True:
        connection, _ = listener.accept()
        accepted.append(connection)  # held open, never answered


def main(kind, *arguments):
    end_with_parent()
    if kind == "ftp":
        serve_ftp(*arguments)
    elif kind == "http":
        serve_http(functools.partial(FileHandler, directory=arguments[0]))
    elif kind == "silent":
        serve_silent()
    elif kind == "endless":
        serve_http(EndlessHandler)
    elif kind == "redirect":
        serve_http(redirect_handler(arguments[0]))
    elif kind == "echo":
        serve_http(EchoHandler)
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main(*sys.argv[1:])
